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

void nametext::Install(BranchTrampoline& trampoline) noexcept {
  trampoline.RedirectCall(SiteA, reinterpret_cast<std::uintptr_t>(&NameHookPlain));
  trampoline.RedirectCall(SiteB, reinterpret_cast<std::uintptr_t>(&NameHookMarkup));
  trampoline.RedirectCall(SiteC, reinterpret_cast<std::uintptr_t>(&NameHookHtmlFlag));
}
