#pragma once
// The widget's process-wide progress, shared by the loader (menu events) and
// the driver (site D). Never reset: the widget loads and sets up once.

#include <atomic>
#include <cstdint>
#include <string>

// 0: not requested; -1: the loader is queuing its tasks; 1..60: counting
// site-D calls after the load; 61: delay over, Setup due. The loader writes it
// only while it is 0 and the driver only once it is 1 or more, on different
// threads; each access is one whole 32-bit load or store.
extern std::atomic<std::int32_t> widgetStage;
inline constexpr std::int32_t kWidgetSetupStage = 61;

extern bool widgetReady;              // Setup has been sent
extern bool numbersShown;             // UpdateText sent since the last HideText
extern std::string combatTargetName;  // the current enemy's combat target, for UpdateText
