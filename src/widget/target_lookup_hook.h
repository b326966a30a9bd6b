#pragma once
// The replacement for the enemy-bar code's lookup of the enemy by its handle
// (site D), which drives the health widget on the way.

#include "game/game.h"

bool TargetLookupHook(RefHandle* handle, GameRef** slot) noexcept;
