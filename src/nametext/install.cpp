// The enemy name text's sites in the HUD's enemy-bar code, patched once the
// settings have switched the feature on.
#include "nametext/install.h"

#include "game/hook.h"
#include "nametext/name_hooks.h"
#include "support/branch_trampoline.h"

// A site that could not be patched has said so in the log, and the others
// work without it, all but site B's markup: the bar renders that as html only
// through site C. Until site C is patched, and for good when it is not, site
// B hands back its text without the tags, which the bar would show as text.
void nametext::Install(BranchTrampoline& trampoline) noexcept {
  markupRendered.store(false, std::memory_order_relaxed);
  bool htmlFlagPatched = false;
  for (const HookSite& site : kNameTextSites) {
    const bool patched = RedirectSite(trampoline, site);
    if (IsSiteOf<NameHookHtmlFlag>(site)) htmlFlagPatched = patched;
  }
  markupRendered.store(htmlFlagPatched, std::memory_order_relaxed);
}
