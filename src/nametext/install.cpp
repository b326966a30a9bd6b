// The enemy name text's sites in the HUD's enemy-bar code, patched once the
// settings have switched the feature on.
#include "nametext/install.h"

#include "game/hook.h"
#include "nametext/name_hooks.h"
#include "support/branch_trampoline.h"

// A site that cannot be patched has logged why; the others work without it.
// Site B's markup renders only through site C, so until C is patched (for
// good, if it cannot be) site B returns its text without the tags.
void nametext::Install(BranchTrampoline& trampoline) noexcept {
  markupRendered.store(false, std::memory_order_relaxed);
  bool htmlFlagPatched = false;
  for (const HookSite& site : kNameTextSites) {
    const bool patched = RedirectSite(trampoline, site);
    if (IsSiteOf<NameHookHtmlFlag>(site)) htmlFlagPatched = patched;
  }
  markupRendered.store(htmlFlagPatched, std::memory_order_relaxed);
}
