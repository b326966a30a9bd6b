#pragma once
// Redirection of 5-byte call instructions in the game's code. A block of 64 KB
// of executable memory is placed just below the game's image (within reach of a
// 32-bit displacement); each redirected site calls a 14-byte jump slot in it,
// which jumps on to the plug-in's function through a full 64-bit address.

#include <atomic>
#include <cstdint>

class ProcessCode;

// One call of the game's code that a feature redirects.
struct CallSite {
  std::uintptr_t address;  // the call's first byte
  const char* name;        // what the call is for, as the log names it to the player
  // Where the replacement finds its onward call: the target of the call the
  // site held, stored (release) before the site is written. Null: the
  // replacement takes the call's place, over any other plug-in's redirection.
  std::atomic<std::uintptr_t>* goesOnTo;
  // With goesOnTo: the game's own callee. A call found going elsewhere inside
  // the game's image means the offsets do not fit this executable.
  std::uintptr_t gameCallee;
};

class BranchTrampoline {
 public:
  // Gives this instance its block if it has none. True when it holds one.
  bool AllocateNearImage() noexcept;
  // Makes the call at `site` call `target` through the next jump slot, the
  // displaced call stored first where the replacement forwards. A site that
  // holds no call, that another module's jump from in front of it covers,
  // that forwards but calls elsewhere in the image, or whose page will not
  // open, stays untouched with one log line: false.
  // Assertion failures (no block, no room, slot out of reach) end the process.
  bool RedirectCall(const CallSite& site, std::uintptr_t target) noexcept;
  // The same over any view of the process's code (support/call_redirect.h).
  bool RedirectCall(ProcessCode& process, const CallSite& site, std::uintptr_t target) noexcept;
  // Gives the block back (at process exit).
  void ReleaseBlock() noexcept;

  void* m_base;              // null before creation and after release
  std::uint64_t m_capacity;  // 0x10000 once created
  std::uint64_t m_used;      // grows by 14 per slot, never shrinks
};

// Both start all zero: no constructor runs.
extern BranchTrampoline branchTrampoline;  // the jump slots of every redirected site
// Reserved like the first, released first at exit, never written into
// (OnDataReady says why it stays).
extern BranchTrampoline codegenBuffer;
