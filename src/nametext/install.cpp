// The enemy name text's sites in the HUD's enemy-bar code, patched once the
// settings have switched the feature on.
#include "nametext/name_text.h"
#include "support/branch_trampoline.h"

void NameText::Install(BranchTrampoline& trampoline) noexcept { PatchSites(trampoline, kNameTextSites, fallbacks); }
