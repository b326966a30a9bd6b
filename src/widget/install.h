#pragma once
// The health widget, as start-up sees it: one call patches site D and
// registers the widget loader with the game's menu events.

class BranchTrampoline;
struct TaskInterface;

namespace widget {

// Redirects kWidgetSites through `trampoline`'s next jump slots and registers
// the widget loader, which queues its UI tasks on `tasks`, for menu
// open/close events. When site D cannot be patched, the loader is not
// registered either and an error line says so. Without the game's
// MenuRegistry there is no HUD to load the widget into: nothing is done and
// nothing logged, while the name text (patched before) still works.
void Install(BranchTrampoline& trampoline, TaskInterface* tasks) noexcept;

}  // namespace widget
