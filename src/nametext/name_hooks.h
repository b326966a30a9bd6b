#pragma once
// The replacements for the three calls of the HUD's enemy-bar code that fetch
// and set the enemy's name (sites A, B and C).

#include <cstdint>

struct GameActor;

// Site A: the composed name with every markup tag removed.
const char* NameHookPlain(GameActor* enemy) noexcept;
// Site B: the composed name as it is.
const char* NameHookMarkup(GameActor* enemy) noexcept;
// Site C: the game's own call, with its last argument forced to true.
std::uint64_t NameHookHtmlFlag(std::uint64_t a, std::uint64_t b, std::uint64_t c) noexcept;
