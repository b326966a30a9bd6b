#pragma once
// Another plug-in's detour that starts in front of a call site: a jump written
// a few bytes before the call, over the call's first bytes or all of them. The
// five bytes of the call may still read as the game's, yet the game runs the
// jump and never reaches them: a patch there would never run, or would cut the
// other plug-in's jump in two.

#include "support/call_redirect.h"

#include <cstdint>

// The bytes in front of a site that are looked at: as many as FF 25 00000000
// and its 8-byte target take, the longest of the common detours.
inline constexpr std::uint64_t kCoveringJumpReach = 14;

struct CoveringJump {
  std::uint64_t at;      // the jump's first byte
  std::uint64_t target;  // where it leads
};

// Looks at the bytes in front of `site` for `jmp rel32` (E9), `jmp qword ptr
// [rip+disp32]` (FF 25, its target's 8 bytes right behind it when disp32 is 0)
// and `mov rax, imm64` / `jmp rax` (48 B8 ... FF E0) whose bytes reach into the
// site's five. One counts only when it leads into committed executable memory
// outside the game's image, where a detour of another module lies: the game's
// own jumps stay inside its image. True with the one that starts farthest in
// front, since the target bytes of a long jump may read as a shorter one.
bool FindCoveringJump(ProcessCode& process, std::uint64_t site, CoveringJump& jump) noexcept;
