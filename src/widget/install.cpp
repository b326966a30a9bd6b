// The health widget's site in the HUD's enemy-bar code and its menu sink,
// set up once the settings ask for either of the widget's texts.
#include "widget/install.h"

#include "game/game.h"
#include "game/hook.h"
#include "support/branch_trampoline.h"
#include "support/log.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_loader_sink.h"

void widget::Install(BranchTrampoline& trampoline, TaskInterface* tasks) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return;
  widgetTaskInterface = tasks;
  for (const HookSite& site : kWidgetSites) {
    if (!RedirectSite(trampoline, site)) {
      // Without its site the widget would be loaded and never driven.
      // Fixed text.
      LogError("health widget off: its enemy lookup call could not be patched");
      return;
    }
  }
  game::AddMenuEventSink(game::MenuEventSourceOf(registry), WidgetLoaderSink());
}
