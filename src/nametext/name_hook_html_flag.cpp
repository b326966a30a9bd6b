// Site C: the enemy bar sets its text. The call goes on to the game with the
// html flag forced on, so the markup of site B's text is rendered.
#include "game/game.h"
#include "nametext/name_hooks.h"

std::uint64_t NameHookHtmlFlag(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept {
  return game::SiteCCallee(a, b, c, true);
}
