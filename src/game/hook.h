#pragma once
// A hook: the plug-in's replacement for one 5-byte call of the game's code.
// Each hook is a struct in the folder of the feature it serves:
//
//   struct NameHookHtmlFlag {
//     static constexpr const char* kName = "enemy name text (html flag)";
//     static constexpr std::uintptr_t kOffset = game::offset::SiteC;
//     static std::uint64_t thunk(std::uint64_t, std::uint64_t, std::uint64_t, bool) noexcept;
//     static inline game::Onward<game::EnemyBarText, game::offset::SetEnemyBarText> func;
//   };
//
// `thunk` is what the site calls from then on; `func`, where there is one, is
// the call it displaced, which `thunk` forwards to. A hook without `func`
// takes the call's place and names the game function it stands in for as
// `Replaces`. Either way `thunk` must have that function's type, or the
// feature's list of sites (SiteOf) does not build.

#include "game/game.h"
#include "support/branch_trampoline.h"
#include "support/log.h"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>

namespace game {

template <class Function, std::uintptr_t kGameCallee>
class Onward;

// The call a site held before the plug-in redirected it: the game's own
// function at kGameCallee, or another plug-in's hook that got there first.
// RedirectCall stores it before it writes the site, and the hook may run on
// any game thread from then on: the release store pairs with the acquire load
// here, so a module pinned for that call is pinned for whoever calls it.
template <class R, class... Args, std::uintptr_t kGameCallee>
class Onward<R(Args...), kGameCallee> {
 public:
  using Function = R(Args...);
  static constexpr std::uintptr_t kCallee = kGameCallee;

  // Until the site is patched (tests and benchmarks run hooks without it),
  // the game's own function.
  R operator()(Args... args) const noexcept {
    std::uintptr_t to = m_target.load(std::memory_order_acquire);
    if (to == 0) to = Address(kGameCallee);
    return reinterpret_cast<Function*>(to)(args...);
  }

  std::atomic<std::uintptr_t> m_target{0};
};

}  // namespace game

// What a site's failure to patch means, given where its feature lists it:
//   (nothing)            the feature works on without it;
//   Required{f, c}       feature `f` cannot work without it: the install stops
//                        with "<f> off: its <c> call could not be patched";
//   FallsBackTo<Hook>{}  Hook's row runs its fallback until this site is
//                        patched, and for good if it cannot be.
struct Required {
  const char* feature;  // Fixed text: the failure's line names the feature
  const char* call;     // and what the call is
};
template <class Hook>
struct FallsBackTo {};

// One hooked site as its feature lists it. The lists' order is the order in
// which the sites take their jump slots.
struct HookSite {
  const char* name;  // Fixed text: every log line about the site quotes it
  std::uintptr_t offset;
  std::uintptr_t (*thunk)() noexcept;     // the replacement's address, read at start-up
  std::atomic<std::uintptr_t>* goesOnTo;  // null: the replacement takes the call's place
  std::uintptr_t gameCallee;              // with goesOnTo: what the game's own call reaches
  Required required{nullptr, nullptr};    // feature null: the feature works on without the site
  std::uintptr_t fallsBack = 0;           // the offset of the row that falls back without it; 0: none
};

// A feature's hooks reach its one object through this pointer, set before any
// of its sites is patched; the thunks stay static functions that the game calls.
template <class Feature>
struct FeatureHook {
  static inline Feature* self = nullptr;
};

namespace hook_detail {
template <class Hook>
concept GoesOn = requires {
  Hook::func.m_target;
};

template <class R, class... Args>
constexpr bool IsNoexcept(R (*)(Args...) noexcept) {
  return true;
}
template <class R, class... Args>
constexpr bool IsNoexcept(R (*)(Args...)) {
  return false;
}

template <class Hook>
std::uintptr_t ThunkAddress() noexcept {
  return reinterpret_cast<std::uintptr_t>(&Hook::thunk);
}
}  // namespace hook_detail

// The row of `Hook`, checked against the game function its site calls.
template <class Hook>
constexpr HookSite SiteOf() noexcept;

template <class Hook>
constexpr HookSite SiteOf(Required required) noexcept {
  HookSite site = SiteOf<Hook>();
  site.required = required;
  return site;
}

template <class Hook, class Other>
constexpr HookSite SiteOf(FallsBackTo<Other>) noexcept {
  HookSite site = SiteOf<Hook>();
  site.fallsBack = Other::kOffset;
  return site;
}

template <class Hook>
constexpr HookSite SiteOf() noexcept {
  static_assert(hook_detail::IsNoexcept(&Hook::thunk), "a hook's thunk is noexcept: the game's frames are below it");
  if constexpr (hook_detail::GoesOn<Hook>) {
    using Function = typename std::remove_cvref_t<decltype(Hook::func)>::Function;
    static_assert(std::is_convertible_v<decltype(&Hook::thunk), Function*>,
                  "a hook's thunk has the type of the call it goes on to");
    return {Hook::kName, Hook::kOffset, &hook_detail::ThunkAddress<Hook>, &Hook::func.m_target,
            std::remove_cvref_t<decltype(Hook::func)>::kCallee};
  } else {
    static_assert(std::is_convertible_v<decltype(&Hook::thunk), typename Hook::Replaces*>,
                  "a hook's thunk has the type of the game function it replaces");
    return {Hook::kName, Hook::kOffset, &hook_detail::ThunkAddress<Hook>, nullptr, 0};
  }
}

template <class Hook>
bool IsSiteOf(const HookSite& site) noexcept {
  return site.thunk == &hook_detail::ThunkAddress<Hook>;
}

// The row of the site at `offset` in `sites`; N when it has none.
template <std::size_t N>
constexpr std::size_t RowAt(const HookSite (&sites)[N], std::uintptr_t offset) noexcept {
  std::size_t row = 0;
  while (row < N && sites[row].offset != offset) ++row;
  return row;
}
// The row of `Hook` in `sites`.
template <class Hook, std::size_t N>
constexpr std::size_t RowOf(const HookSite (&sites)[N]) noexcept {
  return RowAt(sites, Hook::kOffset);
}

// Per row of a feature's list: whether the row runs its fallback now. All
// false until the feature's sites are patched (tests and benchmarks run hooks
// without that). Read by the hooks on any game thread.
template <std::size_t N>
class SiteFallbacks {
 public:
  bool On(std::size_t row) const noexcept { return m_on[row].load(std::memory_order_relaxed); }
  void Set(std::size_t row, bool on) noexcept { m_on[row].store(on, std::memory_order_relaxed); }

 private:
  std::atomic<bool> m_on[N] = {};
};

// No two rows of a list share a site or a name, and a row that falls back
// on another names a row of the same list.
template <std::size_t N>
constexpr bool SitesAreDistinct(const HookSite (&sites)[N]) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
    if (sites[i].fallsBack != 0 && RowAt(sites, sites[i].fallsBack) == N) return false;
    for (std::size_t j = i + 1; j < N; ++j) {
      if (sites[i].offset == sites[j].offset) return false;
      const char* a = sites[i].name;
      const char* b = sites[j].name;
      while (*a != '\0' && *a == *b) ++a, ++b;
      if (*a == *b) return false;
    }
  }
  return true;
}

// Patches `site` through the trampoline's next jump slot (RedirectCall logs
// why when it cannot).
inline bool RedirectSite(BranchTrampoline& trampoline, const HookSite& site) noexcept {
  const CallSite call{game::Address(site.offset), site.name, site.goesOnTo,
                      site.goesOnTo != nullptr ? game::Address(site.gameCallee) : 0};
  return trampoline.RedirectCall(call, site.thunk());
}

// Patches a feature's sites in their order, each as its row says: a row that
// another falls back on runs its fallback from the start until that other is
// patched. False, with the row's line, when a required site could not be
// patched; the later rows are then left alone.
template <std::size_t N>
bool PatchSites(BranchTrampoline& trampoline, const HookSite (&sites)[N], SiteFallbacks<N>& fallbacks) noexcept {
  for (const HookSite& site : sites)
    if (site.fallsBack != 0) fallbacks.Set(RowAt(sites, site.fallsBack), true);
  for (const HookSite& site : sites) {
    if (RedirectSite(trampoline, site)) {
      if (site.fallsBack != 0) fallbacks.Set(RowAt(sites, site.fallsBack), false);
    } else if (site.required.feature != nullptr) {
      // Fixed text, with the row's words: "health widget off: its enemy lookup
      // call could not be patched".
      LogError("%s off: its %s call could not be patched", site.required.feature, site.required.call);
      return false;
    }
  }
  return true;
}
