// The trampoline blocks in the game process: the address space is the real
// one, and call sites are rewritten in the game's code.
#include "support/branch_trampoline.h"
#include "support/call_redirect.h"
#include "support/trampoline_search.h"

#include <windows.h>

#include <cstring>

// Backs the two abstract views of memory, AddressSpace and ProcessCode, with Win32 calls on the
// running process: one serves the search for a block near the executable, the other the reading
// and rewriting of call sites. The views keep no state, so the member functions at the end build
// one on the stack per call and pass it to the shared logic, which makes the decisions. A block
// must be allocated before the first redirect, which asserts on m_base.
BranchTrampoline branchTrampoline;
BranchTrampoline codegenBuffer;

namespace {

constexpr DWORD kAllocationType = MEM_RESERVE | MEM_COMMIT;
// Slots are written into the block after it is allocated and then run from it, so its pages need
// both rights.
constexpr DWORD kBlockProtection = PAGE_EXECUTE_READWRITE;

// Serves both views. On failure `region` keeps what the caller had in it.
bool QueryRegion(std::uint64_t address, AddressRegion& region) noexcept {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(reinterpret_cast<const void*>(address), &info, sizeof info) == 0) return false;
  region = {reinterpret_cast<std::uintptr_t>(info.BaseAddress), info.RegionSize, info.State, info.Protect};
  return true;
}

class ProcessAddressSpace final : public AddressSpace {
 public:
  std::uint64_t ImageBase() noexcept override { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }
  bool Query(std::uint64_t address, AddressRegion& region) noexcept override { return QueryRegion(address, region); }
  void* Allocate(std::uint64_t address, std::uint64_t size) noexcept override {
    // A nonzero address is a demand, not a hint: VirtualAlloc returns null when that range is
    // taken, rather than placing the block elsewhere.
    void* block = VirtualAlloc(reinterpret_cast<void*>(address), size, kAllocationType, kBlockProtection);
    // Bytes no slot uses yet stop a stray jump at once.
    if (block != nullptr) std::memset(block, kUnusedCodeByte, size);
    return block;
  }
  std::uint32_t LastError() noexcept override { return GetLastError(); }
};

// PAGE_GUARD is a modifier set beside a base protection, so it is ruled out first: 0x104 (guard
// plus read-write) would pass the second test, yet reading there raises an exception.
bool Readable(DWORD protection) noexcept {
  if ((protection & (PAGE_GUARD | PAGE_NOACCESS)) != 0) return false;
  return (protection & (PAGE_READONLY | PAGE_READWRITE | PAGE_WRITECOPY | PAGE_EXECUTE_READ | PAGE_EXECUTE_READWRITE |
                        PAGE_EXECUTE_WRITECOPY)) != 0;
}

class GameProcessCode final : public ProcessCode {
 public:
  std::uint64_t ImageBase() noexcept override { return reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }
  // Read from the headers of the loaded executable. With ImageBase it bounds the range in which
  // RedirectCall counts a call's target as the game's own.
  std::uint64_t ImageSize() noexcept override {
    const auto* image = reinterpret_cast<const unsigned char*>(GetModuleHandleA(nullptr));
    const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(image);
    const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(image + dos->e_lfanew);
    return nt->OptionalHeader.SizeOfImage;
  }
  bool Read(std::uint64_t address, void* out, std::size_t size) noexcept override {
    // Another plug-in's code may lie anywhere: read only what is committed
    // and readable, never across into a region that is not.
    MEMORY_BASIC_INFORMATION info;
    if (VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info) == 0) return false;
    const auto end = reinterpret_cast<std::uintptr_t>(info.BaseAddress) + info.RegionSize;
    // The queried region contains `address`, so the subtraction cannot wrap. With a region ending
    // at 0x2000, a 6-byte read at 0x1FFC has 4 bytes left and is refused.
    if (info.State != MEM_COMMIT || !Readable(info.Protect) || end - address < size) return false;
    std::memcpy(out, reinterpret_cast<const void*>(address), size);
    return true;
  }
  bool Query(std::uint64_t address, AddressRegion& region) noexcept override { return QueryRegion(address, region); }
  bool ModuleNameAt(std::uint64_t address, char* name, std::size_t capacity) noexcept override {
    HMODULE module = nullptr;
    // The flags make the call take an address instead of a name, and add no reference that would
    // have to be given back.
    if (!GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            reinterpret_cast<LPCSTR>(address), &module)) {
      return false;
    }
    char path[MAX_PATH];
    const DWORD length = GetModuleFileNameA(module, path, sizeof path);
    // A length equal to the buffer size means the path was cut short.
    if (length == 0 || length >= sizeof path) return false;
    const char* file = path;
    for (const char* p = path; *p != '\0'; ++p) {
      if (*p == '\\' || *p == '/') file = p + 1;
    }
    const std::size_t fileLength = std::strlen(file);
    if (fileLength == 0 || fileLength >= capacity) return false;
    std::memcpy(name, file, fileLength + 1);
    return true;
  }
  bool MakeWritable(std::uint64_t address, std::size_t size, std::uint32_t& former) noexcept override {
    DWORD protection = 0;
    // Execute stays among the rights because other threads may be running code on the same page
    // meanwhile.
    if (!VirtualProtect(reinterpret_cast<void*>(address), size, PAGE_EXECUTE_READWRITE, &protection)) return false;
    former = protection;
    return true;
  }
  void RestoreProtection(std::uint64_t address, std::size_t size, std::uint32_t former) noexcept override {
    DWORD ignored = 0;
    // VirtualProtect fails without a place for the old protection, so it gets one even though
    // nobody reads it.
    VirtualProtect(reinterpret_cast<void*>(address), size, former, &ignored);
  }
  void FlushInstructions(std::uint64_t address, std::size_t size) noexcept override {
    FlushInstructionCache(GetCurrentProcess(), reinterpret_cast<const void*>(address), size);
  }
  bool ExchangeCodeWord(std::uint64_t address, std::uint64_t& expected, std::uint64_t desired) noexcept override {
    // On a mismatch `expected` receives the word's current value, which ExchangeInWord's loop
    // tests and tries again with.
    return __atomic_compare_exchange_n(reinterpret_cast<std::uint64_t*>(address), &expected, desired, false,
                                       __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST);
  }
  // An interrupt on each processor that runs one of the process's threads;
  // the return from it makes that processor fetch its code afresh.
  void SynchronizeThreads() noexcept override { FlushProcessWriteBuffers(); }
  // A pinned module stays loaded until the process ends, however often it is freed, so a forwarded
  // call keeps its target.
  bool PinModuleAt(std::uint64_t address) noexcept override {
    HMODULE module = nullptr;
    return GetModuleHandleExW(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_PIN,
                              reinterpret_cast<LPCWSTR>(address), &module) != 0;
  }
  std::uint32_t LastError() noexcept override { return GetLastError(); }
};

}  // namespace

bool BranchTrampoline::AllocateNearImage() noexcept {
  ProcessAddressSpace space;
  return AllocateBlockBelowImage(*this, space);
}

bool BranchTrampoline::RedirectCall(const CallSite& site, std::uintptr_t target) noexcept {
  GameProcessCode process;
  return RedirectCall(process, site, target);
}

void BranchTrampoline::ReleaseBlock() noexcept {
  if (m_base != nullptr) {
    // MEM_RELEASE demands size 0 and the block's base address. Clearing m_base afterwards makes a
    // second release do nothing.
    VirtualFree(m_base, 0, MEM_RELEASE);
    m_base = nullptr;
  }
}
