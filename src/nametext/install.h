#pragma once
// The enemy name text, as start-up sees it: one call patches its sites.

class BranchTrampoline;

namespace nametext {

// Redirects the name text's rows of kHookSites (plugin/hook_sites.h), in
// their order, through `trampoline`'s next jump slots to NameHookPlain,
// NameHookMarkup and NameHookHtmlFlag; with site C left as it is, site B's
// text comes without its markup (markupRendered).
void Install(BranchTrampoline& trampoline) noexcept;

}  // namespace nametext
