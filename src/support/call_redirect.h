#pragma once
// Rewriting one 5-byte call of the game's code so that it calls a jump slot of
// a BranchTrampoline. Other plug-ins patch the same code: a site is written
// only while it still holds a call, the call it displaces is decoded so that
// the replacement can go on to it, and a redirection found in another module
// is named in the log (and that module kept loaded, where calls go on to it).
// The game's threads may be running the site while it is written: the stores
// are chosen so that none of them ever runs half of a call. Written against a
// small view of the process so that it runs in the game (VirtualProtect, the
// module list) and, in tests, over a scripted one.

#include "support/branch_trampoline.h"
#include "support/trampoline_search.h"

#include <cstddef>
#include <cstdint>

inline constexpr std::size_t kCallSize = 5;  // E8 and a signed 32-bit displacement
inline constexpr std::uint8_t kCallOpcode = 0xE8;
inline constexpr std::uint64_t kJumpSlotSize = 14;     // FF 25 00000000, then the absolute target
inline constexpr std::uint8_t kUnusedCodeByte = 0xCC;  // int3: stray execution stops at once
inline constexpr std::uint64_t kCodeWordSize = 8;      // the aligned word a store changes whole

class ProcessCode {
 public:
  // The game executable's image: [ImageBase, ImageBase + ImageSize).
  virtual std::uint64_t ImageBase() noexcept = 0;
  virtual std::uint64_t ImageSize() noexcept = 0;
  // Copies `size` bytes at `address` when all of them can be read.
  virtual bool Read(std::uint64_t address, void* out, std::size_t size) noexcept = 0;
  // The region holding `address`, as VirtualQuery gives it; false when it
  // cannot be queried.
  virtual bool Query(std::uint64_t address, AddressRegion& region) noexcept = 0;
  // The file name, without its folder, of the module whose image holds
  // `address`; false when no module does.
  virtual bool ModuleNameAt(std::uint64_t address, char* name, std::size_t capacity) noexcept = 0;
  // Opens `size` bytes at `address` for writing and gives their former
  // protection; false when the system refuses.
  virtual bool MakeWritable(std::uint64_t address, std::size_t size, std::uint32_t& former) noexcept = 0;
  virtual void RestoreProtection(std::uint64_t address, std::size_t size, std::uint32_t former) noexcept = 0;
  // Makes the processor see freshly written code.
  virtual void FlushInstructions(std::uint64_t address, std::size_t size) noexcept = 0;
  // One compare-exchange of the aligned 8-byte word at `address`: stores
  // `desired` if the word still holds `expected`, else puts what it holds
  // into `expected`. True when stored.
  virtual bool ExchangeCodeWord(std::uint64_t address, std::uint64_t& expected, std::uint64_t desired) noexcept = 0;
  // Interrupts every processor that runs a thread of the process, so that
  // none goes on with code bytes it fetched before the call.
  virtual void SynchronizeThreads() noexcept = 0;
  // Keeps the module whose image holds `address` loaded for the life of the
  // process; false when no module holds it.
  virtual bool PinModuleAt(std::uint64_t address) noexcept = 0;
  // Error code of the last refused MakeWritable.
  virtual std::uint32_t LastError() noexcept = 0;

 protected:
  ~ProcessCode() = default;
};

// The target of the `call rel32` in `bytes` (the five bytes at `site`), or 0
// when they hold anything else.
std::uint64_t DecodeCall(const std::uint8_t (&bytes)[kCallSize], std::uint64_t site) noexcept;

// BranchTrampoline::RedirectCall(process, site, target) makes `site` call
// `target` through the block's next jump slot, if it still holds a call, no
// other module's jump from in front of it covers it (support/covering_jump.h)
// and its page can be opened; otherwise it is left byte for byte and one line
// says why. For a site that goes on (site.goesOnTo), the call it held must go
// to the game's callee, into another module or into this block: a call to
// anywhere else in the game's image is left as it is with one line. Before
// the site is rewritten, the target of the call it held goes into
// *site.goesOnTo, and a module holding it is pinned, unless that call already
// went into this block, which means this plug-in redirected the site before
// and *site.goesOnTo already holds what the game called. True when the site
// now calls `target`. The write checks all five bytes it replaces against
// those decoded: a site that another plug-in rewrites in between is decoded
// again, so that the call goes on to that plug-in's new call, or a jump it
// wrote is left whole with the line of any site that holds no call. Without
// a block, without room for a slot, or with the slot out of the site's
// reach, an assertion fails and ends the process.
