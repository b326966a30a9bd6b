#pragma once
// The search for a trampoline block below the game's image, written against a
// small view of the address space so that it runs on Windows (VirtualQuery,
// VirtualAlloc) and, in tests, over a scripted address space.

#include "support/branch_trampoline.h"

#include <cstdint>

inline constexpr std::uint64_t kTrampolineBlockSize = 0x10000;
inline constexpr std::uint64_t kTrampolineReach = 0x78000000;  // farthest a block may start below the image
inline constexpr std::uint32_t kRegionFree = 0x10000;          // VirtualQuery's MEM_FREE (no Windows header here)

// One region of the address space: what VirtualQuery reports for an address.
struct AddressRegion {
  std::uint64_t base;
  std::uint64_t size;
  std::uint32_t state;
  std::uint32_t protection;  // of its pages, when committed
};

class AddressSpace {
 public:
  // Load address of the game executable.
  virtual std::uint64_t ImageBase() noexcept = 0;
  // The region holding `address`; false when it cannot be queried.
  virtual bool Query(std::uint64_t address, AddressRegion& region) noexcept = 0;
  // Reserves and commits `size` executable bytes at `address`; null on failure.
  virtual void* Allocate(std::uint64_t address, std::uint64_t size) noexcept = 0;
  // Error code of the last failed Query or Allocate.
  virtual std::uint32_t LastError() noexcept = 0;

 protected:
  ~AddressSpace() = default;
};

// Lowest address at which the search may still look for a block.
constexpr std::uint64_t LowestTrampolineAddress(std::uint64_t imageBase) noexcept {
  return imageBase >= kTrampolineReach ? imageBase - kTrampolineReach : 0;
}

// Gives `block` the highest free 64 KB below the image that can be allocated,
// walking down region by region. Does nothing when it already holds a block.
// True when it holds one afterwards; failures are logged.
bool AllocateBlockBelowImage(BranchTrampoline& block, AddressSpace& space) noexcept;
