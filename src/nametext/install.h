#pragma once
// The enemy name text, as start-up sees it: one call patches its three sites.

class BranchTrampoline;

namespace nametext {

// Redirects sites A, B and C, in this order, through `trampoline`'s next
// jump slots to NameHookPlain, NameHookMarkup and NameHookHtmlFlag.
void Install(BranchTrampoline& trampoline) noexcept;

}  // namespace nametext
