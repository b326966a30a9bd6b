// A call site patched over and over while another thread runs it, under Wine:
// the thread must never run half of the old call and half of the new one. The
// site's call alternates between two jump slots whose displacements differ in
// every byte, so a call written in parts calls neither slot; every address
// such a mix can reach holds int3, and a vectored handler counts each trap
// and returns from the broken call. Two places of the call in its aligned
// 8-byte words, those of the game's sites: site C's (+1), where one store
// writes it, and site D's (+4), where its displacement straddles two words.
#include "support/branch_trampoline.h"
#include "support/call_redirect.h"
#include "support/log_capture.h"

#include "../../shared/site_routine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>

namespace {

// Lies in the image's .bss; made executable and read-only like game code.
alignas(4096) std::uint8_t codePage[4096];

__attribute__((noinline)) int OriginalCallee() { return 100; }
template <int N>
__attribute__((noinline)) int Replacement() {
  return 1000 + N;
}
using Routine = int (*)();
constexpr std::uint64_t kTrapped = 0xDEAD;  // what a broken call returns, by the handler

std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t Address(Routine f) { return reinterpret_cast<std::uintptr_t>(f); }

// The harness: the routine `sub rsp,28h / call / add rsp,28h / ret` with its
// call at byte `at` of an aligned word, two slots in a block 16 MB and more
// below it, on either side of the point where the displacement's top byte
// changes, and int3 wherever a mix of their displacements leads.
struct Harness {
  std::uint8_t* routine = nullptr;
  std::uintptr_t site = 0;
  void* block = nullptr;
  void* mixBlock = nullptr;  // where the old call's top byte with the new call's low bytes leads
  std::uint64_t slotOffset[2] = {};

  bool Build(unsigned at, std::string& why) {
    DWORD old = 0;
    if (!VirtualProtect(codePage, sizeof codePage, PAGE_READWRITE, &old)) return why = "VirtualProtect", false;
    std::memset(codePage, 0xCC, sizeof codePage);
    routine = codePage + 0x800 + at - 4;
    site = Address(routine) + 4;
    const std::int64_t displ = static_cast<std::int64_t>(Address(OriginalCallee)) - static_cast<std::int64_t>(site + 5);
    const auto bytes = fixture::SiteRoutineBytes(static_cast<std::int32_t>(displ));
    std::memcpy(routine, bytes.data(), bytes.size());
    if (!VirtualProtect(codePage, sizeof codePage, PAGE_EXECUTE_READ, &old)) return why = "VirtualProtect", false;
    FlushInstructionCache(GetCurrentProcess(), codePage, sizeof codePage);
    // The displacement -k * 16 MB lies inside the block: the slots 0x40
    // below and above it have displacements FE FF FF C0 - and FF 00 00 40 -
    // alike, differing in every byte.
    for (std::uint64_t k = 1; k < 64 && block == nullptr; ++k) {
      const std::uintptr_t point = site + 5 - k * 0x1000000;
      const std::uintptr_t base = point & ~std::uintptr_t{0xFFFF};
      block = VirtualAlloc(reinterpret_cast<void*>(base), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
      if (block == nullptr) continue;
      std::memset(block, 0xCC, 0x10000);
      slotOffset[0] = point - base - 0x40;
      slotOffset[1] = point - base + 0x40;
      // A mix of slot 1's low bytes under slot 0's top byte leads 16 MB lower.
      const std::uintptr_t mix = (point - 0x1000000) & ~std::uintptr_t{0xFFFF};
      mixBlock = VirtualAlloc(reinterpret_cast<void*>(mix), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
      if (mixBlock != nullptr) std::memset(mixBlock, 0xCC, 0x10000);
    }
    if (block == nullptr) return why = "no block below the site", false;
    // Slot 0's low bytes under slot 1's top byte lead just in front of the
    // site, into the int3 of the code page.
    return true;
  }
  ~Harness() {
    if (block != nullptr) VirtualFree(block, 0, MEM_RELEASE);
    if (mixBlock != nullptr) VirtualFree(mixBlock, 0, MEM_RELEASE);
  }
  int Call() const { return reinterpret_cast<Routine>(routine)(); }
  std::uint32_t Displacement(int slot) const {
    return static_cast<std::uint32_t>(Address(block) + slotOffset[slot] - (site + 5));
  }
};

// Counts a trap inside the broken call (its return address on top of the
// stack) and returns from it with kTrapped.
std::atomic<std::uintptr_t> returnAddress{0};
std::atomic<int> traps{0};
LONG CALLBACK ReturnFromABrokenCall(EXCEPTION_POINTERS* exception) {
  CONTEXT* context = exception->ContextRecord;
  const std::uintptr_t back = returnAddress.load();
  if (back == 0 || *reinterpret_cast<const std::uintptr_t*>(context->Rsp) != back) return EXCEPTION_CONTINUE_SEARCH;
  traps.fetch_add(1);
  context->Rip = back;
  context->Rsp += 8;
  context->Rax = kTrapped;
  return EXCEPTION_CONTINUE_EXECUTION;
}

struct Runner {
  const Harness* harness;
  std::atomic<bool> stop{false};
  std::atomic<long long> calls{0};
  std::atomic<long long> results[3] = {};  // Replacement<0>, Replacement<1>, anything else

  static DWORD WINAPI Run(void* self) {
    auto& r = *static_cast<Runner*>(self);
    while (!r.stop.load(std::memory_order_relaxed)) {
      const int result = r.harness->Call();
      r.results[result == 1000 ? 0 : result == 1001 ? 1 : 2].fetch_add(1, std::memory_order_relaxed);
      r.calls.fetch_add(1, std::memory_order_release);
    }
    return 0;
  }
};

class TornWrite : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogEcho(false);
    handler = AddVectoredExceptionHandler(1, ReturnFromABrokenCall);
    traps = 0;
  }
  void TearDown() override {
    returnAddress = 0;
    RemoveVectoredExceptionHandler(handler);
    ClearCapturedLog();
  }
  void* handler = nullptr;
};

// The handler sees a torn call: the old call's top byte under the new call's
// low bytes, as a write of four bytes and then one would leave it between
// its stores.
TEST_F(TornWrite, AHalfWrittenCallTrapsAndIsCounted) {
  for (unsigned at : {1u, 4u}) {
    SCOPED_TRACE("call at byte " + std::to_string(at) + " of its word");
    Harness h;
    std::string why;
    ASSERT_TRUE(h.Build(at, why)) << why;
    returnAddress = h.site + 5;
    traps = 0;
    BranchTrampoline block{h.block, 0x10000, h.slotOffset[0]};
    ASSERT_TRUE(block.RedirectCall({h.site, "torn write", nullptr, 0}, Address(Replacement<0>)));
    ASSERT_EQ(h.Call(), 1000);
    block.m_used = h.slotOffset[1];
    ASSERT_TRUE(block.RedirectCall({h.site, "torn write", nullptr, 0}, Address(Replacement<1>)));
    ASSERT_EQ(h.Call(), 1001);

    DWORD old = 0;
    ASSERT_TRUE(VirtualProtect(codePage, sizeof codePage, PAGE_EXECUTE_READWRITE, &old));
    for (int from : {0, 1}) {
      const std::uint32_t mixed = (h.Displacement(1 - from) & 0x00FFFFFF) | (h.Displacement(from) & 0xFF000000);
      std::memcpy(reinterpret_cast<void*>(h.site + 1), &mixed, 4);
      FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
      EXPECT_EQ(h.Call(), static_cast<int>(kTrapped));
    }
    EXPECT_EQ(traps.load(), 2);
    VirtualProtect(codePage, sizeof codePage, old, &old);
  }
}

// The real thing: RedirectCall over and over, a thread running the site all
// the while. After each patch the main thread waits for the runner's next
// call, so every patch meets a running thread.
TEST_F(TornWrite, ARunningThreadNeverRunsAHalfWrittenCall) {
  constexpr int kPatches = 100000;
  for (unsigned at : {1u, 4u}) {
    SCOPED_TRACE("call at byte " + std::to_string(at) + " of its word");
    Harness h;
    std::string why;
    ASSERT_TRUE(h.Build(at, why)) << why;
    BranchTrampoline block{h.block, 0x10000, h.slotOffset[0]};
    ASSERT_TRUE(block.RedirectCall({h.site, "torn write", nullptr, 0}, Address(Replacement<0>)));
    returnAddress = h.site + 5;
    traps = 0;

    Runner runner{&h};
    HANDLE thread = CreateThread(nullptr, 0, &Runner::Run, &runner, 0, nullptr);
    ASSERT_NE(thread, nullptr);
    for (int i = 1; i <= kPatches; ++i) {
      const int slot = i % 2;
      block.m_used = h.slotOffset[slot];  // each slot is written again with the bytes it holds
      if (!block.RedirectCall({h.site, "torn write", nullptr, 0},
                              slot == 0 ? Address(Replacement<0>) : Address(Replacement<1>))) {
        ADD_FAILURE() << "patch " << i << " refused";
        break;
      }
      // On a busy machine the runner may share this processor: give it the
      // processor rather than spin through its time slice.
      const long long seen = runner.calls.load(std::memory_order_acquire);
      for (int spins = 0; runner.calls.load(std::memory_order_acquire) == seen; ++spins) {
        if (spins < 1000) {
          YieldProcessor();
        } else {
          SwitchToThread();
        }
      }
      if (i % 1000 == 0) ClearCapturedLog();
    }
    runner.stop = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);

    std::printf("call at byte %u: %d patches, %lld calls (%lld to slot 0, %lld to slot 1, %lld else), %d traps\n", at,
                kPatches, runner.calls.load(), runner.results[0].load(), runner.results[1].load(),
                runner.results[2].load(), traps.load());
    EXPECT_EQ(traps.load(), 0);
    EXPECT_EQ(runner.results[2].load(), 0);
    EXPECT_GT(runner.results[0].load(), 0);
    EXPECT_GT(runner.results[1].load(), 0);
  }
}

// Not run by ctest: the same race with the bare stores and no protection
// calls between them, for figures. The old write (four bytes, then one)
// against one compare-exchange of the word.
TEST_F(TornWrite, DISABLED_FiguresOfTheOldAndTheNewStore) {
  constexpr long long kStores = 14000000;
  Harness h;
  std::string why;
  ASSERT_TRUE(h.Build(1, why)) << why;
  BranchTrampoline block{h.block, 0x10000, h.slotOffset[0]};
  ASSERT_TRUE(block.RedirectCall({h.site, "torn write", nullptr, 0}, Address(Replacement<0>)));
  block.m_used = h.slotOffset[1];
  ASSERT_TRUE(block.RedirectCall({h.site, "torn write", nullptr, 0}, Address(Replacement<1>)));
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(codePage, sizeof codePage, PAGE_EXECUTE_READWRITE, &old));
  returnAddress = h.site + 5;
  for (int way = 0; way < 2; ++way) {
    traps = 0;
    Runner runner{&h};
    HANDLE thread = CreateThread(nullptr, 0, &Runner::Run, &runner, 0, nullptr);
    while (runner.calls.load() == 0) YieldProcessor();
    auto* word = reinterpret_cast<std::uint64_t*>(h.site & ~std::uintptr_t{7});
    for (long long i = 0; i < kStores; ++i) {
      const std::uint32_t d = h.Displacement(static_cast<int>(i % 2));
      if (way == 0) {
        *reinterpret_cast<volatile std::uint32_t*>(h.site) = 0xE8u | (d << 8);
        *reinterpret_cast<volatile std::uint8_t*>(h.site + 4) = static_cast<std::uint8_t>(d >> 24);
      } else {
        std::uint64_t held = __atomic_load_n(word, __ATOMIC_ACQUIRE);
        const std::uint64_t mask = 0xFFFFFFFFull << 16;  // bytes 2..5: the displacement at +1
        while (!__atomic_compare_exchange_n(word, &held, (held & ~mask) | (std::uint64_t{d} << 16), false,
                                            __ATOMIC_SEQ_CST, __ATOMIC_SEQ_CST)) {
        }
      }
    }
    runner.stop = true;
    WaitForSingleObject(thread, INFINITE);
    CloseHandle(thread);
    std::printf("%s: %lld stores, %lld calls, %d traps\n", way == 0 ? "4 bytes, then 1" : "one 8-byte compare-exchange",
                kStores, runner.calls.load(), traps.load());
  }
  VirtualProtect(codePage, sizeof codePage, old, &old);
}

}  // namespace
