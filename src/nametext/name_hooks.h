#pragma once
// The replacements for the calls of the HUD's enemy-bar code that fetch and
// set the enemy's name (sites A, B and C).

#include <atomic>
#include <cstdint>

struct GameActor;

// Site A: the composed name with every markup tag removed.
const char* NameHookPlain(GameActor* enemy) noexcept;
// Site B: the composed name as it is, or without its tags while
// markupRendered is false.
const char* NameHookMarkup(GameActor* enemy) noexcept;
// Site C: the call the site made before (htmlFlagCallee), its three arguments
// passed on untouched and its html flag forced to true.
std::uint64_t NameHookHtmlFlag(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3) noexcept;

// What site C called before it was redirected: the game's SiteCCallee, or
// another plug-in's hook that got there first. Set by nametext::Install
// before the site is written; 0 (the game's own) until then.
extern std::uintptr_t htmlFlagCallee;

// True while site C makes the bar render site B's text as html. Cleared by
// nametext::Install before it patches the sites and set only when site C is
// patched: without it the bar would show site B's tags as text. True until
// then, as for a game that runs the hooks without the install (tests,
// benchmarks).
extern std::atomic<bool> markupRendered;
