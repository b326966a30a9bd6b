#pragma once
// Redirection of 5-byte call instructions in the game's code. A block of 64 KB
// of executable memory is placed just below the game's image (within reach of a
// 32-bit displacement); each redirected site calls a 14-byte jump slot in it,
// which jumps on to the plug-in's function through a full 64-bit address.

#include <cstdint>

class ProcessCode;

// One call of the game's code that a feature redirects.
struct CallSite {
  std::uintptr_t address;  // the call's first byte
  const char* name;        // what the call is for, as the log names it to the player
  bool forwards;           // the replacement goes on to the call it displaces
};

class BranchTrampoline {
 public:
  // Gives this instance its block if it has none. True when it holds one.
  bool AllocateNearImage() noexcept;
  // Makes the call at `site` call `target` instead, through the next jump
  // slot, and puts the target of the call it displaces into `displaced`
  // before the site is rewritten. A site that holds no call, or whose page
  // cannot be opened, is left as it is with one log line: false. Assertion
  // failures (no block, no room, slot out of reach) end the process.
  bool RedirectCall(const CallSite& site, std::uintptr_t target, std::uintptr_t* displaced = nullptr) noexcept;
  // The same over any view of the process's code (support/call_redirect.h).
  bool RedirectCall(ProcessCode& process, const CallSite& site, std::uintptr_t target,
                    std::uintptr_t* displaced) noexcept;
  // Gives the block back (at process exit).
  void ReleaseBlock() noexcept;

  void* m_base;              // null before creation and after release
  std::uint64_t m_capacity;  // 0x10000 once created
  std::uint64_t m_used;      // grows by 14 per slot, never shrinks
};

// Both start all zero: no constructor runs.
extern BranchTrampoline branchTrampoline;  // the jump slots of every redirected site
// Created like the first and released first at exit, but nothing is written
// into it: kept so that start-up reserves, logs and gives up exactly as it
// always has (a game with no second free block below its image stops there).
extern BranchTrampoline codegenBuffer;
