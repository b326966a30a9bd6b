#pragma once
// The widget's process-wide progress, shared by the loader (menu events) and
// the driver (site D). Never reset: the widget loads once; Setup is sent once,
// and again whenever a reload changes a style (the live settings'
// StyleRevision).

#include <atomic>
#include <cstdint>
#include <string>

// Where the widget's set-up stands. Between kWidgetLoaded and
// kWidgetSetupStage the value counts site-D calls: the widget movie gets 60
// calls' time to load before Setup is sent.
enum WidgetStage : std::int32_t {
  kWidgetQueuing = -1,      // the loader is queuing its two UI tasks
  kWidgetNotRequested = 0,  // no event has found the HUD open yet
  kWidgetLoaded = 1,        // the tasks are queued; the count starts
  kWidgetSetupStage = 61,   // the delay is over: Setup is due
};

// A WidgetStage, or a count between kWidgetLoaded and kWidgetSetupStage. The
// loader writes it only while it is kWidgetNotRequested and the driver only
// from kWidgetLoaded on, on different threads; each access is one whole 32-bit
// load or store.
extern std::atomic<std::int32_t> widgetStage;

extern bool widgetReady;              // Setup has been sent
extern bool numbersShown;             // UpdateText sent since the last HideText
extern std::string combatTargetName;  // the current enemy's combat target, for UpdateText
