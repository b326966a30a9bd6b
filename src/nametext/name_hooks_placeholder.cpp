// placeholder until the name-text subsystem lands
#include "nametext/name_hooks.h"
#include "game/game.h"
const char* NameHookPlain(GameActor*) noexcept { return ""; }
const char* NameHookMarkup(GameActor*) noexcept { return ""; }
// Forces the html flag on and calls game::SiteCCallee directly, whatever htmlFlagCallee holds at
// the time.
std::uint64_t NameHookHtmlFlag(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept { return game::SiteCCallee(a, b, c, true); }
