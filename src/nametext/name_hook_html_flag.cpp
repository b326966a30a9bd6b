// Site C: the enemy bar sets its text. The call goes on to whatever the site
// called before (the game, or another plug-in in front of it) with the html
// flag forced on, so the markup of site B's text is rendered.
#include "game/game.h"
#include "nametext/name_hooks.h"

std::uintptr_t htmlFlagCallee = 0;

std::uint64_t NameHookHtmlFlag(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3) noexcept {
  if (htmlFlagCallee == 0) return game::SiteCCallee(siteArg1, siteArg2, siteArg3, true);
  return game::SiteCCalleeAt(htmlFlagCallee, siteArg1, siteArg2, siteArg3, true);
}
