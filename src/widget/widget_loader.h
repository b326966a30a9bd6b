#pragma once
// The menu open/close sink that loads the widget movie into the HUD: at the
// first event at which the HUD is open it queues the two UI tasks and removes
// itself from the game's event source.

#include "widget/menu_event_sink.h"

#include <cstddef>
#include <type_traits>

struct HealthWidget;

class WidgetLoader final : public BSTEventSink<MenuOpenCloseEvent> {
 public:
  explicit constexpr WidgetLoader(HealthWidget& widget) noexcept : m_widget(&widget) {}

  EventResult HandleMenuEvent(const MenuOpenCloseEvent* event, MenuEventSource* source) noexcept override;

 private:
  HealthWidget* m_widget;  // the plug-in's own: the game reads only the table pointer before it
};

// The compiler registers no exit handler of its own for the sink; the one in
// the plug-in's exit order stands for its destructor.
static_assert(std::is_trivially_destructible_v<WidgetLoader>);
