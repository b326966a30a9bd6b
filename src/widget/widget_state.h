#pragma once
// Where the widget's set-up stands, shared by the loader (menu events) and the
// driver (site D) through HealthWidget::stage. Never reset: the widget loads
// once; Setup is sent once, and again whenever a reload changes a style (the
// live settings' StyleRevision).

#include <cstdint>

// Between kWidgetLoaded and kWidgetSetupStage the value counts site-D calls:
// the widget movie gets 60 calls' time to load before Setup is sent.
enum WidgetStage : std::int32_t {
  kWidgetQueuing = -1,      // the loader is queuing its two UI tasks
  kWidgetNotRequested = 0,  // no event has found the HUD open yet
  kWidgetLoaded = 1,        // the tasks are queued; the count starts
  kWidgetSetupStage = 61,   // the delay is over: Setup is due
};
