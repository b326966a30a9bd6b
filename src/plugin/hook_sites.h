#pragma once
// Every call of the game's code that the plug-in redirects, one row each.
// Each feature's Install patches its own rows in their order, and OnDataReady
// installs the features one after the other: together they decide which site
// takes which jump slot. A new site is a Site, a row here, its offset in
// game::offset, its replacement's code and the stand-in's row
// (ARCHITECTURE.md, "Adding a hook"); a Site without its row, or rows out of
// the order of Site, do not build.

#include "game/game.h"
#include "nametext/name_hooks.h"
#include "support/branch_trampoline.h"
#include "widget/target_lookup_hook.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <type_traits>

// The hooked sites, as game::offset and the log's lines name them.
enum class Site : unsigned { A, B, C, D };
inline constexpr std::size_t kSiteCount = static_cast<std::size_t>(Site::D) + 1;
constexpr std::size_t Index(Site site) noexcept { return static_cast<std::size_t>(site); }

// What switches a site's patch on: the name text ([Main] "orrivane") or the
// health widget (either of its two texts).
enum class Feature { NameText, HealthWidget };

// A replacement's address, read when start-up runs.
using ReplacementAddress = std::uintptr_t (*)() noexcept;
template <auto Replacement>
std::uintptr_t AddressOf() noexcept {
  return reinterpret_cast<std::uintptr_t>(Replacement);
}

struct HookSite {
  Site site;
  // Fixed text: what the call is for, as every log line about the site names
  // it to the player.
  const char* name;
  std::uintptr_t offset;  // game::offset
  ReplacementAddress replacement;
  // The one record of whether the replacement goes on to the call it
  // displaces: where it finds that call (null: it takes the call's place).
  std::uintptr_t* goesOnTo;
  std::uintptr_t gameCallee;  // with goesOnTo: game::offset of what the game's own call reaches
  Feature feature;
};

inline constexpr HookSite kHookSites[] = {
    {Site::A, "enemy name (plain)", game::offset::SiteA, AddressOf<&NameHookPlain>, nullptr, 0, Feature::NameText},
    {Site::B, "enemy name (markup)", game::offset::SiteB, AddressOf<&NameHookMarkup>, nullptr, 0, Feature::NameText},
    {Site::C, "enemy name text (html flag)", game::offset::SiteC, AddressOf<&NameHookHtmlFlag>, &htmlFlagCallee,
     game::offset::SiteCCallee, Feature::NameText},
    {Site::D, "enemy lookup (health widget)", game::offset::SiteD, AddressOf<&TargetLookupHook>, &targetLookupCallee,
     game::offset::ResolveRefHandle, Feature::HealthWidget},
};

// The site's call as BranchTrampoline::RedirectCall takes it.
inline CallSite CallSiteOf(const HookSite& row) noexcept {
  return {game::Address(row.offset), row.name, row.goesOnTo,
          row.goesOnTo != nullptr ? game::Address(row.gameCallee) : 0};
}

namespace hook_sites_checks {
constexpr bool RowsFollowTheSites() {
  for (std::size_t i = 0; i < std::size(kHookSites); ++i) {
    if (Index(kHookSites[i].site) != i) return false;
  }
  return true;
}
constexpr bool EveryForwardNamesTheGameCallee() {
  for (const HookSite& row : kHookSites) {
    if ((row.goesOnTo != nullptr) != (row.gameCallee != 0)) return false;
  }
  return true;
}
}  // namespace hook_sites_checks
static_assert(std::size(kHookSites) == kSiteCount, "every Site has its row in kHookSites");
static_assert(hook_sites_checks::RowsFollowTheSites(), "kHookSites' rows follow the order of Site");
static_assert(hook_sites_checks::EveryForwardNamesTheGameCallee(),
              "a row that goes on names the game's callee, and only such a row");
// The name sites' replacements take the place of the game's function.
static_assert(std::is_convertible_v<decltype(&NameHookPlain), game::EnemyBarName*>);
static_assert(std::is_convertible_v<decltype(&NameHookMarkup), game::EnemyBarName*>);
