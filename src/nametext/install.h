#pragma once
// The enemy name text, as start-up sees it: one call patches its sites.

class BranchTrampoline;

namespace nametext {

// Redirects kNameTextSites, in their order, through `trampoline`'s next jump
// slots; with site C unpatched, site B's text comes without its markup.
void Install(BranchTrampoline& trampoline) noexcept;

}  // namespace nametext
