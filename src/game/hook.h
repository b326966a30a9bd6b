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

// One hooked site as its feature lists it. The lists' order is the order in
// which the sites take their jump slots.
struct HookSite {
  const char* name;  // Fixed text: every log line about the site quotes it
  std::uintptr_t offset;
  std::uintptr_t (*thunk)() noexcept;     // the replacement's address, read at start-up
  std::atomic<std::uintptr_t>* goesOnTo;  // null: the replacement takes the call's place
  std::uintptr_t gameCallee;              // with goesOnTo: what the game's own call reaches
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

// No two rows of a list share a site or a name.
template <std::size_t N>
constexpr bool SitesAreDistinct(const HookSite (&sites)[N]) noexcept {
  for (std::size_t i = 0; i < N; ++i) {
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
