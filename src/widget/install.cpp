// The health widget's site in the HUD's enemy-bar code and its menu sink,
// set up once the settings ask for either of the widget's texts.
#include "game/game.h"
#include "game/hook.h"
#include "support/branch_trampoline.h"
#include "widget/health_widget.h"

void HealthWidget::Install(BranchTrampoline& trampoline, const Switches& on) noexcept {
  switches = on;
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return;
  if (!PatchSites(trampoline, kWidgetSites, fallbacks)) return;
  game::AddMenuEventSink(game::MenuEventSourceOf(registry), &loader);
}
