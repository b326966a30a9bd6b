// The health widget's site in the HUD's enemy-bar code and its menu sink,
// set up once the settings ask for either of the widget's texts.
#include "widget/install.h"

#include "game/game.h"
#include "support/branch_trampoline.h"
#include "support/init_order.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_manager.h"

namespace {
ORRIVANE_INIT_GLOBALS const GameAddress SiteD(game::offset::SiteD);
}  // namespace

void widget::Install(BranchTrampoline& trampoline, TaskInterface* tasks) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return;
  widgetTaskInterface = tasks;
  trampoline.RedirectCall(SiteD, reinterpret_cast<std::uintptr_t>(&TargetLookupHook));
  game::AddMenuEventSink(game::MenuEventSourceOf(registry), WidgetManagerInstance());
}
