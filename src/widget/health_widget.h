#pragma once
// The health widget as one object: where its set-up stands, what it shows, the
// menu sink that loads it and the host's queue its UI tasks go to. Built once
// at data ready (plugin/); site D's hook reaches it through
// FeatureHook<HealthWidget>::self, the game's menu events through its loader.

#include <atomic>
#include <cstdint>
#include <iterator>
#include <string>

#include "config/live_settings.h"
#include "game/game.h"
#include "game/hook.h"
#include "widget/health_text.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_loader.h"
#include "widget/widget_state.h"

class BranchTrampoline;
struct TaskInterface;

struct HealthWidget {
  // `switches`: which of the widget's texts are on, fixed since data ready;
  // `tasks`: the host's UI-task queue the loader queues its two tasks on.
  HealthWidget(const Switches& on, TaskInterface* queue) noexcept : switches(on), tasks(queue) {}
  HealthWidget(const HealthWidget&) = delete;
  HealthWidget& operator=(const HealthWidget&) = delete;

  // Site D's work after the game's own lookup, every frame: sets the widget
  // up after the delay, then sends it the figures of `ref` or hides its text.
  void Drive(GameRef* ref) noexcept;

  // Takes the start's `on` switches, redirects kWidgetSites through
  // `trampoline`'s next jump slots and registers the loader for menu
  // open/close events (the DLL only). When
  // site D cannot be patched, the loader is not registered either and an
  // error line says so. Without the game's MenuRegistry there is no HUD to
  // load the widget into: nothing is done and nothing logged, while the name
  // text (patched before) still works.
  void Install(BranchTrampoline& trampoline, const Switches& on) noexcept;

  Switches switches;  // fixed once the widget is installed
  TaskInterface* const tasks;
  // A WidgetStage, or a count between kWidgetLoaded and kWidgetSetupStage.
  // The loader writes it only while it is kWidgetNotRequested and the driver
  // only from kWidgetLoaded on, on different threads; each access is one
  // whole 32-bit load or store.
  std::atomic<std::int32_t> stage{kWidgetNotRequested};
  bool ready = false;               // Setup has been sent
  bool numbersShown = false;        // UpdateText sent since the last HideText
  bool reportedMissing = false;     // the line of a HUD without the widget is written
  std::uint32_t setupRevision = 0;  // the widget style revision the last Setup carried
  std::string combatTargetName;     // the current enemy's combat target, for UpdateText
  HealthTextSent healthText;
  // The sink registered with the game: it lives as long as the widget, which
  // is never destroyed, so even an event after the exit handlers finds it.
  WidgetLoader loader{*this};
  SiteFallbacks<std::size(kWidgetSites)> fallbacks;
};
