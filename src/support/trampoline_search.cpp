#include "support/trampoline_search.h"

#include "support/log.h"

// Fixed text: the three log lines, which players' logs and the tests read.
bool AllocateBlockBelowImage(BranchTrampoline& block, AddressSpace& space) noexcept {
  const std::uint64_t imageBase = space.ImageBase();
  const std::uint64_t lowest = LowestTrampolineAddress(imageBase);
  if (block.m_base != nullptr) return true;

  std::uint64_t address = imageBase - 1;
  for (;;) {
    AddressRegion region;
    if (!space.Query(address, region)) {
      LogError("VirtualQuery failed: %08X", static_cast<unsigned>(space.LastError()));
      return false;
    }
    // The top 64 KB of a free region: as close to the image as it allows.
    const std::uint64_t candidate = region.base + region.size - kTrampolineBlockSize;
    // Never ask for address 0: the system would place the block anywhere,
    // likely out of the sites' reach.
    if (region.state == kRegionFree && region.size >= kTrampolineBlockSize && candidate != 0) {
      if (void* memory = space.Allocate(candidate, kTrampolineBlockSize)) {
        block.m_base = memory;
        block.m_capacity = kTrampolineBlockSize;
        block.m_used = 0;
        return true;
      }
      LogWarning("trampoline alloc %016I64Xx%016I64X failed (%08X)", static_cast<unsigned long long>(candidate),
                 static_cast<unsigned long long>(kTrampolineBlockSize), static_cast<unsigned>(space.LastError()));
    }
    // The region at address 0 has nothing below it: base - 1 would wrap to the
    // top of the address space, which is neither below the image nor in reach.
    if (region.base == 0 || region.base - 1 < lowest) {
      LogError("couldn't allocate trampoline, no free space before image");
      return false;
    }
    address = region.base - 1;
  }
}
