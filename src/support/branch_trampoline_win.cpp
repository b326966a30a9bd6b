// The trampoline blocks in the game process: the address space is the real
// one, and call sites are rewritten in the game's code.
#include "support/branch_trampoline.h"
#include "support/log.h"
#include "support/trampoline_search.h"

#include <windows.h>

#include <climits>
#include <cstring>

#if !defined(_I32_MIN)
#define _I32_MIN (-2147483647 - 1)
#endif
#if !defined(_I32_MAX)
#define _I32_MAX 2147483647
#endif

BranchTrampoline branchTrampoline;
BranchTrampoline codegenBuffer;

namespace {

constexpr DWORD kAllocationType = MEM_RESERVE | MEM_COMMIT;
constexpr DWORD kBlockProtection = PAGE_EXECUTE_READWRITE;
constexpr std::uint64_t kSlotSize = 14;
constexpr std::size_t kCallSize = 5;
// A site is not aligned: its first four bytes are stored as one unaligned word.
typedef std::uint32_t __attribute__((aligned(1), may_alias)) UnalignedWord;

class ProcessAddressSpace final : public AddressSpace {
 public:
  std::uint64_t ImageBase() noexcept override {
    return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  }
  bool Query(std::uint64_t address, AddressRegion& region) noexcept override {
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == 0) return false;
    region.base = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    region.size = info.RegionSize;
    region.state = info.State;
    return true;
  }
  void* Allocate(std::uint64_t address, std::uint64_t size) noexcept override {
    return VirtualAlloc(reinterpret_cast<void*>(address), size, kAllocationType, kBlockProtection);
  }
  std::uint32_t LastError() noexcept override { return GetLastError(); }
};

}  // namespace

bool BranchTrampoline::AllocateNearImage() noexcept {
  ProcessAddressSpace space;
  return AllocateBlockBelowImage(*this, space);
}

// Fixed text: the three assertions' expressions are part of their log lines,
// and a test finds each line by its expression. Keep them as written.
void BranchTrampoline::RedirectCall(std::uintptr_t site, std::uintptr_t target) noexcept {
  ORRIVANE_ASSERT(m_base);
  const bool result = m_capacity - m_used >= kSlotSize;  // room for one more slot
  ORRIVANE_ASSERT(result);
  auto* slot = static_cast<std::uint8_t*>(m_base) + m_used;
  m_used += kSlotSize;

  // jmp qword ptr [rip+0], followed by the absolute address it jumps to.
  const std::uint8_t jump[6] = {0xFF, 0x25, 0x00, 0x00, 0x00, 0x00};
  const std::uint64_t absolute = target;
  std::memcpy(slot, jump, sizeof jump);
  std::memcpy(slot + sizeof jump, &absolute, sizeof absolute);

  const std::int64_t trampolineDispl = static_cast<std::int64_t>(reinterpret_cast<std::uintptr_t>(slot) - site - kCallSize);
  ORRIVANE_ASSERT((trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX));

  // The game's code is read-only: open the five bytes for the write, then put
  // back the protection they had.
  auto* code = reinterpret_cast<std::uint8_t*>(site);
  DWORD former = 0;
  const bool opened = VirtualProtect(code, kCallSize, PAGE_EXECUTE_READWRITE, &former) != 0;
  const auto displacement = static_cast<std::uint32_t>(trampolineDispl);
  // E8 and the low three displacement bytes in one 4-byte store, then the top byte.
  *reinterpret_cast<volatile UnalignedWord*>(code) = 0xE8u | (displacement << 8);
  *reinterpret_cast<volatile std::uint8_t*>(code + 4) = static_cast<std::uint8_t>(displacement >> 24);
  // Without a former protection there is nothing to put back.
  DWORD ignored = 0;
  if (opened) VirtualProtect(code, kCallSize, former, &ignored);
}

void BranchTrampoline::ReleaseBlock() noexcept {
  if (m_base != nullptr) {
    VirtualFree(m_base, 0, MEM_RELEASE);
    m_base = nullptr;
  }
}
