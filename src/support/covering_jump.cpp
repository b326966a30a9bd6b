// The bytes in front of a call site, read for another module's jump over it.
#include "support/covering_jump.h"

#include <cstring>

namespace {

// VirtualQuery's values (no Windows header here).
constexpr std::uint32_t kRegionCommitted = 0x1000;  // MEM_COMMIT
// PAGE_EXECUTE, PAGE_EXECUTE_READ, PAGE_EXECUTE_READWRITE, PAGE_EXECUTE_WRITECOPY
constexpr std::uint32_t kPagesThatRunCode = 0x10 | 0x20 | 0x40 | 0x80;

// The longest jump that starts one byte in front of a site spans this many
// bytes from the site on (48 B8 imm64 FF E0 is 12 bytes long).
constexpr std::uint64_t kPastSite = 11;

bool RunsCode(ProcessCode& process, std::uint64_t address) noexcept {
  AddressRegion region;
  return process.Query(address, region) && region.state == kRegionCommitted &&
         (region.protection & kPagesThatRunCode) != 0;
}

template <typename T>
T ValueAt(const std::uint8_t* bytes) noexcept {
  T value;
  std::memcpy(&value, bytes, sizeof value);
  return value;
}

}  // namespace

bool FindCoveringJump(ProcessCode& process, std::uint64_t site, CoveringJump& jump) noexcept {
  // The game's code around a site is one readable run of its image.
  std::uint8_t window[kCoveringJumpReach + kPastSite];
  const std::uint64_t start = site - kCoveringJumpReach;
  if (!process.Read(start, window, sizeof window)) return false;

  const std::uint64_t imageBase = process.ImageBase();
  const std::uint64_t imageSize = process.ImageSize();
  for (std::uint64_t back = kCoveringJumpReach; back >= 1; --back) {
    const std::uint64_t at = site - back;
    const std::uint8_t* code = window + (at - start);
    std::uint64_t target = 0;
    bool reaches = false;  // the jump's bytes run into [site, site + 5)
    if (code[0] == 0xE9) {
      // jmp rel32
      reaches = back < 5;
      target = at + 5 + static_cast<std::uint64_t>(std::int64_t{ValueAt<std::int32_t>(code + 1)});
    } else if (code[0] == 0xFF && code[1] == 0x25) {
      // jmp qword ptr [rip+disp32]; with disp32 0 the target's bytes follow it.
      const std::int32_t displacement = ValueAt<std::int32_t>(code + 2);
      reaches = back < (displacement == 0 ? 14u : 6u);
      const std::uint64_t pointer = at + 6 + static_cast<std::uint64_t>(std::int64_t{displacement});
      if (reaches && !process.Read(pointer, &target, sizeof target)) continue;
    } else if (code[0] == 0x48 && code[1] == 0xB8 && code[10] == 0xFF && code[11] == 0xE0) {
      // mov rax, imm64 / jmp rax
      reaches = back < 12;
      target = ValueAt<std::uint64_t>(code + 2);
    }
    if (!reaches) continue;
    const bool inImage = target >= imageBase && target - imageBase < imageSize;
    if (inImage || !RunsCode(process, target)) continue;
    jump = {at, target};
    return true;
  }
  return false;
}
