#pragma once
// A stand-in for the game inside a native program, for the benchmarks and the
// robustness tests: ModuleBase points at an executable region as large as the
// game's image, each game function the hooks call gets a jump to a native stub
// at its offset, and each global the pointer the hooks expect. The hooks and
// the catalogue's calls run unchanged; only what they reach is ours.

#include <cstdint>
#include <string>

#include "game/game.h"

// One object of the world: a reference, and a character when `isActor`. The
// game's fields sit in `bytes` at the catalogue's positions.
struct StubRef {
  alignas(16) unsigned char bytes[0x100] = {};
  bool isActor = true;
  std::uint16_t level = 1;
  float health = 100.0f;
  float secondHealthFigure = 50.0f;
  std::string name;

  GameRef* AsRef() noexcept { return reinterpret_cast<GameRef*>(this); }
  GameActor* AsActor() noexcept { return reinterpret_cast<GameActor*>(this); }
  // The actor's combat target, a handle that ResolveRefHandle knows (0: none).
  void SetCombatTarget(RefHandle handle) noexcept;
};

namespace stubgame {

// Builds the image once and points ModuleBase at it; later calls do nothing.
void Install();

// Puts a 12-byte jump to `destination` at the game function's `offset`, so
// that the catalogue's calls of it reach `destination`.
void WriteJump(std::uintptr_t offset, const void* destination);

// Handles ResolveRefHandle resolves: 1 the enemy, 2 its combat target, 3 a
// reference that is no character. Any other handle fails with a null slot.
inline constexpr RefHandle kEnemyHandle = 1;
inline constexpr RefHandle kTargetHandle = 2;
inline constexpr RefHandle kObjectHandle = 3;

StubRef& Player();
StubRef& Enemy();
StubRef& Target();
StubRef& Object();

// Whether the HUD menu has a movie (GetHudMovie finds it through the menu
// table) and how many ActionScript calls that movie received.
void SetHudMovie(bool present) noexcept;
std::uint64_t MovieInvokeCount() noexcept;
// The last call's path and its first number argument.
const char* LastInvokePath() noexcept;
double LastInvokeFirstNumber() noexcept;
// How many SetHealthFormat calls with one text the movie received.
std::uint64_t HealthFormatCount() noexcept;

}  // namespace stubgame
