// Start-up once the game's data is loaded: trampolines, settings, patches and
// the widget loader, in that order.
#include "config/settings.h"
#include "game/game.h"
#include "nametext/name_hooks.h"
#include "plugin/host.h"
#include "support/branch_trampoline.h"
#include "support/log.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_manager.h"

namespace {
template <class Fn>
std::uintptr_t AddressOf(Fn* fn) noexcept {
  return reinterpret_cast<std::uintptr_t>(fn);
}
}  // namespace

void OnDataReady() noexcept {
  if (!branchTrampoline.AllocateNearImage()) {
    LogError("couldn't create branch trampoline. this is fatal. skipping remainder of init process.");
    return;
  }
  if (!codegenBuffer.AllocateNearImage()) {
    LogError("couldn't create codegen buffer. this is fatal. skipping remainder of init process.");
    return;
  }

  Settings.Load();
  Settings.Dump();

  if (Settings.Orrivane) {
    branchTrampoline.RedirectCall(SiteA, AddressOf(NameHookPlain));
    branchTrampoline.RedirectCall(SiteB, AddressOf(NameHookMarkup));
    branchTrampoline.RedirectCall(SiteC, AddressOf(NameHookHtmlFlag));
  }

  if (Settings.DisplayEnemyHealthNumbers || Settings.DisplayCombatTarget) {
    MenuRegistry* registry = game::GetMenuRegistry();
    if (registry == nullptr) return;
    branchTrampoline.RedirectCall(SiteD, AddressOf(TargetLookupHook));
    game::AddMenuEventSink(game::MenuEventSourceOf(registry), WidgetManagerInstance());
  }
}
