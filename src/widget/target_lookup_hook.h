#pragma once
// The replacement for the enemy-bar code's lookup of the enemy by its handle
// (site D), which drives the health widget on the way.

#include "game/game.h"

bool TargetLookupHook(RefHandle* handle, GameRef** slot) noexcept;

// What site D called before it was redirected: the game's ResolveRefHandle,
// or another plug-in's hook that got there first. Set by widget::Install
// before the site is written; 0 (the game's own) until then.
extern std::uintptr_t targetLookupCallee;
