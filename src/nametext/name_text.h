#pragma once
// The enemy name text as one object: the name sites' own texts and what the
// failure of a site left to the others. Built once at data ready (plugin/);
// its hooks reach it through FeatureHook<NameText>::self.

#include <cstddef>
#include <iterator>

#include "game/hook.h"
#include "nametext/kept_name.h"
#include "nametext/name_hooks.h"

class BranchTrampoline;

struct NameText {
  // The texts the name hooks hand the game, one per site: site A's (tags
  // removed) and site B's. Each is its site's own, so a call at one site
  // never changes the text the other handed back; a site's text stays valid
  // until the next call at that site. The game makes the calls of one site
  // one at a time, on the thread that updates the HUD's enemy bar.
  nametext::KeptName plainName;
  nametext::KeptName markupName;
  // Per row of kNameTextSites: whether it runs its fallback (site B without C).
  SiteFallbacks<std::size(kNameTextSites)> fallbacks;

  // Whether site B hands back its text without the tags.
  bool MarkupStripped() const noexcept {
    static constexpr std::size_t kRow = RowOf<NameHookMarkup>(kNameTextSites);
    return fallbacks.On(kRow);
  }

  // Redirects kNameTextSites, in their order, through `trampoline`'s next
  // jump slots (the DLL only). A site that cannot be patched has logged why.
  void Install(BranchTrampoline& trampoline) noexcept;
};
