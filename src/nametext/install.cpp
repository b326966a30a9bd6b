// The enemy name text's sites in the HUD's enemy-bar code, patched once the
// settings have switched the feature on.
#include "nametext/install.h"

#include "nametext/name_hooks.h"
#include "plugin/hook_sites.h"
#include "support/branch_trampoline.h"

// A site left as it is has said so in the log, and the others work without
// it, all but site B's markup: the bar renders that as html only through
// site C. Until site C is patched, and for good when it is left as it is,
// site B hands back its text without the tags, which the bar would show as
// they are.
void nametext::Install(BranchTrampoline& trampoline) noexcept {
  markupRendered.store(false, std::memory_order_relaxed);
  bool patched[kSiteCount] = {};
  for (const HookSite& row : kHookSites) {
    if (row.feature != Feature::NameText) continue;
    patched[Index(row.site)] = trampoline.RedirectCall(CallSiteOf(row), row.replacement());
  }
  markupRendered.store(patched[Index(Site::C)], std::memory_order_relaxed);
}
