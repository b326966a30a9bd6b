#pragma once
// The menu open/close sink that loads the widget movie into the HUD: at the
// first event at which the HUD is open it queues the two UI tasks and removes
// itself from the game's event source.

#include "widget/menu_event_sink.h"
#include "widget/widget_loader_sink.h"

#include <type_traits>

class WidgetLoader final : public BSTEventSink<MenuOpenCloseEvent> {
 public:
  constexpr WidgetLoader() noexcept = default;

  EventResult HandleMenuEvent(const MenuOpenCloseEvent* event, MenuEventSource* source) noexcept override;
};

// The game sees a table pointer and nothing else.
static_assert(sizeof(WidgetLoader) == sizeof(void*));
// The compiler registers no exit handler of its own for the static instance;
// DestroyWidgetLoader, in the plug-in's exit order, stands for it.
static_assert(std::is_trivially_destructible_v<WidgetLoader>);
