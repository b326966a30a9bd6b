// The enemy name text's three sites in the HUD's enemy-bar code, patched once
// the settings have switched the feature on.
#include "nametext/install.h"

#include "game/game.h"
#include "nametext/name_hooks.h"
#include "support/branch_trampoline.h"
#include "support/init_order.h"

namespace {
// The sites' addresses, computed at library initialisation (game/game.h says
// what each call is).
ORRIVANE_INIT_GLOBALS const GameAddress SiteA(game::offset::SiteA);
ORRIVANE_INIT_GLOBALS const GameAddress SiteB(game::offset::SiteB);
ORRIVANE_INIT_GLOBALS const GameAddress SiteC(game::offset::SiteC);
}  // namespace

// Fixed text: the sites' names appear in the log lines about them.
// Sites A and B replace the name outright; site C goes on to its former call.
void nametext::Install(BranchTrampoline& trampoline) noexcept {
  trampoline.RedirectCall({SiteA, "enemy name (plain)", false}, reinterpret_cast<std::uintptr_t>(&NameHookPlain));
  trampoline.RedirectCall({SiteB, "enemy name (markup)", false}, reinterpret_cast<std::uintptr_t>(&NameHookMarkup));
  trampoline.RedirectCall({SiteC, "enemy name text (html flag)", true},
                          reinterpret_cast<std::uintptr_t>(&NameHookHtmlFlag), &htmlFlagCallee);
}
