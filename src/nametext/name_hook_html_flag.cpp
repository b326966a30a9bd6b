// Site C: the enemy bar sets its text. The call goes on to the game with the
// html flag forced on, so the markup of site B's text is rendered.
#include "game/game.h"
#include "nametext/name_hooks.h"

std::uint64_t NameHookHtmlFlag(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3) noexcept {
  return game::SiteCCallee(siteArg1, siteArg2, siteArg3, true);
}
