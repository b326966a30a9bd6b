#pragma once
// The health widget, as start-up sees it: one call patches site D and
// registers the widget loader with the game's menu events.

class BranchTrampoline;
struct TaskInterface;

namespace widget {

// With the game's MenuRegistry in place: redirects the widget's row of
// kHookSites (plugin/hook_sites.h), site D, through `trampoline`'s next jump
// slot to TargetLookupHook and registers the widget loader for menu
// open/close events; the loader queues its UI tasks on `tasks`. When site D
// is left as it is (it holds no call, it calls elsewhere in the game's image,
// or its page cannot be opened), the loader is not registered either and an
// error line says so.
// Without a registry it does nothing and logs nothing: with no menus there is
// no HUD to load the widget into, while the name text (patched before) still
// works; start-up has never reported it, and the tests hold it to that.
void Install(BranchTrampoline& trampoline, TaskInterface* tasks) noexcept;

}  // namespace widget
