// Site C: the enemy bar sets its text. The call goes on to whatever the site
// called before (the game, or another plug-in in front of it) with the html
// flag forced on, so the markup of site B's text is rendered.
#include "nametext/name_hooks.h"

std::uint64_t NameHookHtmlFlag::thunk(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3,
                                      bool /*html*/) noexcept {
  return func(siteArg1, siteArg2, siteArg3, true);
}
