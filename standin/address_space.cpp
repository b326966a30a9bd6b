// The address space around the image: a scenario can take every free region
// below it that a trampoline block could use.
#include <windows.h>

#include <algorithm>

#include "game_internal.h"

namespace standin {

void ReserveAllBelowImage() {
  const std::uintptr_t lowest = base >= 0x78000000 ? base - 0x78000000 : 0;
  std::uintptr_t at = base - 1;
  int reserved = 0;
  while (at > lowest) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0) break;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    if (info.State == MEM_FREE) {
      std::uintptr_t from = (std::max(start, lowest) + 0xFFFF) & ~std::uintptr_t{0xFFFF};
      std::uintptr_t to = (start + info.RegionSize) & ~std::uintptr_t{0xFFFF};
      if (to > from && VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESERVE, PAGE_NOACCESS)) ++reserved;
    }
    if (start == 0) break;
    at = start - 1;
  }
  Say("game", "reserved %d free region(s) below the image", reserved);
}

}  // namespace standin
