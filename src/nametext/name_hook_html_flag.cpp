// Site C: the enemy bar sets its name text. The call passes on to what the
// site called before (the game, or another plug-in's hook) with the html flag
// on, so that site B's markup renders.
#include "nametext/name_hooks.h"

std::uint64_t NameHookHtmlFlag::thunk(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3,
                                      bool /*html*/) noexcept {
  return func(siteArg1, siteArg2, siteArg3, true);
}
