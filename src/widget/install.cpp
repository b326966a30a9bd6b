// The health widget's site in the HUD's enemy-bar code and its menu sink,
// set up once the settings ask for either of the widget's texts.
#include "widget/install.h"

#include "game/game.h"
#include "support/branch_trampoline.h"
#include "support/init_order.h"
#include "support/log.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_manager.h"

namespace {
ORRIVANE_INIT_GLOBALS const GameAddress SiteD(game::offset::SiteD);
}  // namespace

void widget::Install(BranchTrampoline& trampoline, TaskInterface* tasks) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return;
  widgetTaskInterface = tasks;
  // Fixed text: the site's name appears in the log lines about it.
  if (!trampoline.RedirectCall({SiteD, "enemy lookup (health widget)", true},
                               reinterpret_cast<std::uintptr_t>(&TargetLookupHook), &targetLookupCallee)) {
    // Without its site the widget would be loaded and never driven.
    LogError("health widget off: its enemy lookup call could not be patched");
    return;
  }
  game::AddMenuEventSink(game::MenuEventSourceOf(registry), WidgetManagerInstance());
}
