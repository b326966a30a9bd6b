// BranchTrampoline in a real process under Wine. This test program plays the
// game: its own image is the "game image", and four genuine routines inside it
// (sub rsp,28h; call Original; add rsp,28h; ret) hold the 5-byte call sites.
#include "support/branch_trampoline.h"

#include "../../shared/site_routine.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Builds small routines in a page of this program's image, lets BranchTrampoline redirect the
// calls inside them, then checks both the bytes and what the routines return. A redirected call
// goes from its site to a slot in a nearby block, and from there by an absolute jump to the
// replacement. WriteRoutines() has to run before a routine is called or its site is redirected.
// The first test needs the two global blocks untouched, and releases them at its end. Cases that
// should end the process are disabled tests, which RunChild() starts by name in a second copy of
// this program and judges by exit code and printed lines.
constexpr int kSites = 4;
// Bytes per slot: a 6-byte indirect jump followed by the 8-byte address it reads.
constexpr std::uint64_t kSlot = 14;

// Lies in the image's .bss; made executable and read-only like game code.
alignas(4096) std::uint8_t codePage[4096];

// Kept out of line so that there is a real function for the routines to call. Its 100 shows that a
// site still has its first target.
__attribute__((noinline)) int OriginalCallee() { return 100; }
template <int N>
__attribute__((noinline)) int Replacement() {
  // A different value for each site, so a call that ends in the wrong replacement shows up.
  return 1000 + N;
}
using Routine = int (*)();
const Routine kTargets[kSites] = {Replacement<0>, Replacement<1>, Replacement<2>, Replacement<3>};

// Routines are 14 bytes long and start 16 apart: routine 2 begins at offset 32 and its call at 36,
// after the 4-byte stack adjustment.
std::uint8_t* RoutineAt(int i) { return codePage + 16 * i; }
std::uintptr_t Site(int i) { return reinterpret_cast<std::uintptr_t>(RoutineAt(i) + 4); }
// A site description for tests that do not look at the displaced target: the null pointer gives no
// place to store it.
CallSite Call(int i) { return {Site(i), "test call", nullptr, 0}; }
int CallRoutine(int i) { return reinterpret_cast<Routine>(RoutineAt(i))(); }
// Two overloads, because a function pointer does not convert to const void* by itself.
std::uintptr_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
std::uintptr_t Address(Routine f) { return reinterpret_cast<std::uintptr_t>(f); }

void WriteRoutines() {
  DWORD old = 0;
  ASSERT_TRUE(VirtualProtect(codePage, sizeof codePage, PAGE_READWRITE, &old));
  for (int i = 0; i < kSites; ++i) {
    std::uint8_t* r = RoutineAt(i);
    const std::int64_t displ = static_cast<std::int64_t>(Address(OriginalCallee) - (Site(i) + 5));
    ASSERT_TRUE(displ >= INT32_MIN && displ <= INT32_MAX);
    const auto bytes = fixture::SiteRoutineBytes(static_cast<std::int32_t>(displ));
    std::memcpy(r, bytes.data(), bytes.size());
  }
  ASSERT_TRUE(VirtualProtect(codePage, sizeof codePage, PAGE_EXECUTE_READ, &old));
  FlushInstructionCache(GetCurrentProcess(), codePage, sizeof codePage);
}

// A failed query is recorded as a test failure and returns zeroed facts, which then fail the
// callers' comparisons too.
MEMORY_BASIC_INFORMATION Query(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  EXPECT_NE(VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info), 0u);
  return info;
}

std::string Hex(std::uintptr_t address, std::size_t count) {
  std::string text;
  char two[3];
  for (std::size_t i = 0; i < count; ++i) {
    std::snprintf(two, sizeof two, "%02x", reinterpret_cast<const std::uint8_t*>(address)[i]);
    text += two;
  }
  return text;
}

// Returns a copy, not a view. The braces pick the vector's range constructor, since a pointer
// cannot become a byte element.
std::vector<std::uint8_t> Bytes(std::uintptr_t address, std::size_t count) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(address);
  return {p, p + count};
}

// For a freshly allocated block only, as it expects no slot to be used yet.
void CheckBlock(const BranchTrampoline& block, std::uintptr_t image) {
  const std::uintptr_t base = Address(block.m_base);
  EXPECT_EQ(block.m_capacity, 0x10000u);
  EXPECT_EQ(block.m_used, 0u);
  EXPECT_LE(base + 0x10000, image) << "below the image";
  // A near call reaches back 0x80000000 bytes. A block at this lowest base still leaves 0x7FF0000
  // bytes of the image, counted from its start, from which a call can reach it.
  EXPECT_GE(base, image - 0x78000000 - 0x10000) << "within reach of the image";
  const MEMORY_BASIC_INFORMATION info = Query(base);
  // The block must be an allocation of its own, because VirtualFree releases only from an
  // allocation's base address.
  EXPECT_EQ(Address(info.AllocationBase), base);
  EXPECT_EQ(info.State, static_cast<DWORD>(MEM_COMMIT));
  EXPECT_EQ(info.Protect, static_cast<DWORD>(PAGE_EXECUTE_READWRITE));
  EXPECT_GE(info.RegionSize, 0x10000u);
}

TEST(BranchTrampoline, RedirectsFourSitesThroughBlocksBelowTheImage) {
  const auto image = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  ASSERT_EQ(Address(Query(Address(codePage)).AllocationBase), image) << "the sites lie in the image";
  WriteRoutines();
  for (int i = 0; i < kSites; ++i) ASSERT_EQ(CallRoutine(i), 100);

  ASSERT_EQ(branchTrampoline.m_base, nullptr);
  ASSERT_EQ(branchTrampoline.m_capacity | branchTrampoline.m_used, 0u);
  ASSERT_TRUE(branchTrampoline.AllocateNearImage());
  ASSERT_TRUE(codegenBuffer.AllocateNearImage());
  CheckBlock(branchTrampoline, image);
  CheckBlock(codegenBuffer, image);
  // The second search steps over the first block and ends right below it.
  EXPECT_EQ(Address(codegenBuffer.m_base) + 0x10000, Address(branchTrampoline.m_base));
  void* const first = branchTrampoline.m_base;
  EXPECT_TRUE(branchTrampoline.AllocateNearImage());
  EXPECT_EQ(branchTrampoline.m_base, first);

  const DWORD before = Query(Site(0)).Protect;
  ASSERT_EQ(before, static_cast<DWORD>(PAGE_EXECUTE_READ));
  for (int i = 0; i < kSites; ++i) {
    std::atomic<std::uintptr_t> displaced{0};
    EXPECT_TRUE(branchTrampoline.RedirectCall({Site(i), "test call", &displaced, Address(OriginalCallee)},
                                              Address(kTargets[i])));
    EXPECT_EQ(displaced.load(), Address(OriginalCallee)) << "the call it displaced";
    EXPECT_EQ(branchTrampoline.m_used, kSlot * (i + 1));
    EXPECT_EQ(Query(Site(i)).Protect, before) << "protection restored";
  }
  EXPECT_EQ(codegenBuffer.m_used, 0u);
  // Every byte no slot uses is int3, in both blocks.
  for (const BranchTrampoline* block : {&branchTrampoline, &codegenBuffer}) {
    const std::vector<std::uint8_t> rest = Bytes(Address(block->m_base) + block->m_used, 0x10000 - block->m_used);
    EXPECT_EQ(std::count(rest.begin(), rest.end(), 0xCC), static_cast<std::ptrdiff_t>(rest.size()));
  }

  // What the game sees: each routine now ends up in its replacement.
  for (int i = 0; i < kSites; ++i) EXPECT_EQ(CallRoutine(i), 1000 + i) << "site " << i;

  // The bytes, written out for the independent disassembler (see
  // decode_trampoline.sh): "call <site> <bytes> <slot>" and "jump <slot> <bytes> <target>".
  std::ofstream dump("branch_trampoline_bytes.txt", std::ios::trunc | std::ios::binary);
  char line[256];
  for (int i = 0; i < kSites; ++i) {
    const std::uintptr_t slot = Address(branchTrampoline.m_base) + kSlot * i;
    const auto displ = static_cast<std::uint32_t>(slot - Site(i) - 5);
    EXPECT_EQ(Bytes(Site(i), 5), (std::vector<std::uint8_t>{0xE8, std::uint8_t(displ), std::uint8_t(displ >> 8),
                                                            std::uint8_t(displ >> 16), std::uint8_t(displ >> 24)}));
    std::uint8_t expected[14] = {0xFF, 0x25, 0, 0, 0, 0};
    const std::uint64_t target = Address(kTargets[i]);
    std::memcpy(expected + 6, &target, 8);
    EXPECT_EQ(Bytes(slot, 14), std::vector<std::uint8_t>(expected, expected + 14));
    std::snprintf(line, sizeof line, "call %llx %s %llx\n", (unsigned long long)Site(i), Hex(Site(i), 5).c_str(),
                  (unsigned long long)slot);
    dump << line;
    std::snprintf(line, sizeof line, "jump %llx %s %llx\n", (unsigned long long)slot, Hex(slot, 14).c_str(),
                  (unsigned long long)target);
    dump << line;
  }
  dump.close();
  EXPECT_TRUE(dump.good());

  // At exit: the blocks go back to the system; the counts stay.
  const std::uintptr_t freed = Address(branchTrampoline.m_base);
  codegenBuffer.ReleaseBlock();
  branchTrampoline.ReleaseBlock();
  EXPECT_EQ(branchTrampoline.m_base, nullptr);
  EXPECT_EQ(codegenBuffer.m_base, nullptr);
  EXPECT_EQ(branchTrampoline.m_capacity, 0x10000u);
  EXPECT_EQ(branchTrampoline.m_used, kSlot * kSites);
  EXPECT_EQ(Query(freed).State, static_cast<DWORD>(MEM_FREE));
}

TEST(BranchTrampoline, ReleaseBlockOnAnEmptyInstanceDoesNothing) {
  BranchTrampoline empty{};
  empty.ReleaseBlock();
  EXPECT_EQ(empty.m_base, nullptr);
  EXPECT_EQ(empty.m_capacity | empty.m_used, 0u);
  // A null base with counts left over is the state after a release. A second release must leave
  // those counts alone.
  BranchTrampoline released{nullptr, 0x10000, 42};
  released.ReleaseBlock();
  EXPECT_EQ(released.m_base, nullptr);
  EXPECT_EQ(released.m_capacity, 0x10000u);
  EXPECT_EQ(released.m_used, 42u);
}

// --- Assertion failures end the process: each runs in a child process. ---

struct ChildRun {
  DWORD exitCode = 0;
  // Output and error text together, in order, without line ends or empty lines. The test
  // framework's own lines are among them.
  std::vector<std::string> lines;
};

// Takes the full name of one test and runs it alone. If the child cannot start, a failure is
// recorded and the result is empty, with exit code 0.
ChildRun RunChild(const char* test) {
  ChildRun run;
  char exe[MAX_PATH];
  GetModuleFileNameA(nullptr, exe, sizeof exe);
  std::string command = std::string("\"") + exe + "\" --gtest_also_run_disabled_tests --gtest_filter=" + test;

  SECURITY_ATTRIBUTES inherit{sizeof inherit, nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  EXPECT_TRUE(CreatePipe(&readEnd, &writeEnd, &inherit, 0));
  // The pipe was created inheritable for the child's sake, but the child needs only the end it
  // writes to.
  SetHandleInformation(readEnd, HANDLE_FLAG_INHERIT, 0);
  STARTUPINFOA startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdOutput = writeEnd;
  startup.hStdError = writeEnd;
  startup.hStdInput = GetStdHandle(STD_INPUT_HANDLE);
  PROCESS_INFORMATION process{};
  const BOOL started =
      CreateProcessA(nullptr, command.data(), nullptr, nullptr, TRUE, 0, nullptr, nullptr, &startup, &process);
  // Our copy of the write end must go before reading: while it is open, the pipe never reports its
  // end and the loop below would wait forever.
  CloseHandle(writeEnd);
  EXPECT_TRUE(started) << command;
  std::string output;
  char chunk[4096];
  DWORD got = 0;
  while (started && ReadFile(readEnd, chunk, sizeof chunk, &got, nullptr) && got > 0) output.append(chunk, got);
  CloseHandle(readEnd);
  if (!started) return run;
  // The wait follows the reading on purpose. A child that filled the pipe with nobody reading
  // would block and never exit.
  WaitForSingleObject(process.hProcess, INFINITE);
  GetExitCodeProcess(process.hProcess, &run.exitCode);
  CloseHandle(process.hThread);
  CloseHandle(process.hProcess);

  std::istringstream in(output);
  for (std::string l; std::getline(in, l);) {
    if (!l.empty() && l.back() == '\r') l.pop_back();
    if (!l.empty()) run.lines.push_back(l);
  }
  return run;
}

// The line of the assertion, read from the source as the compiler saw it.
int SourceLineOf(const std::string& expression) {
  std::ifstream source(ORRIVANE_TRAMPOLINE_SOURCE);
  EXPECT_TRUE(source.is_open()) << ORRIVANE_TRAMPOLINE_SOURCE;
  int number = 0;
  std::string constant;
  for (std::string l; std::getline(source, l);) {
    ++number;
    if (l.find("ORRIVANE_ASSERT(" + expression + ");") != std::string::npos) return number;
    // An assertion whose line quotes a constant: `kName[] = "<expression>";`.
    const std::size_t quoted = l.find("[] = \"" + expression + "\";");
    if (quoted != std::string::npos) constant = l.substr(l.rfind(' ', quoted) + 1, quoted - l.rfind(' ', quoted) - 1);
    if (!constant.empty() && l.find("ORRIVANE_ASSERT_QUOTING(") != std::string::npos &&
        l.find(", " + constant + ");") != std::string::npos)
      return number;
  }
  ADD_FAILURE() << "no assertion " << expression;
  return 0;
}

TEST(BranchTrampoline, AssertionsEndTheProcessWithTheirLine) {
  struct Case {
    const char* child;
    // Used both to find the assertion in the source and to build the expected message, so its
    // spacing must match too.
    const char* expression;
    const char* before;  // printed by the child just before the failing call
  };
  const Case cases[] = {
      {"TrampolineChild.DISABLED_NoBlock", "m_base", "no block"},
      {"TrampolineChild.DISABLED_BlockFull", "result", "last slot reaches replacement"},
      {"TrampolineChild.DISABLED_SlotOutOfReach", "(trampolineDispl >= _I32_MIN) && (trampolineDispl <= _I32_MAX)",
       "block out of reach"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.child);
    const ChildRun run = RunChild(c.child);
    const std::string expected = "Assertion failed in src/support/call_redirect.cpp (" +
                                 std::to_string(SourceLineOf(c.expression)) + "): " + c.expression;
    EXPECT_EQ(run.exitCode, 3u);
    ASSERT_GE(run.lines.size(), 2u);
    // Nothing runs after the assertion line: no test result, no further output.
    EXPECT_EQ(run.lines.back(), expected);
    // Proves that the child got as far as the call meant to fail and did not stop earlier in its
    // setup.
    EXPECT_EQ(run.lines[run.lines.size() - 2], c.before);
  }
}

void Say(const char* text) {
  std::printf("%s\n", text);
  // Flushed at once, since the next call may end the process with the text still in the buffer.
  std::fflush(stdout);
}

TEST(TrampolineChild, DISABLED_NoBlock) {
  WriteRoutines();
  BranchTrampoline empty{};
  Say("no block");
  empty.RedirectCall(Call(0), Address(kTargets[0]));
  // Reached only if the assertion let the call return. It would then follow the expected last line
  // and fail the parent's check.
  Say("returned");
}

TEST(TrampolineChild, DISABLED_BlockFull) {
  WriteRoutines();
  BranchTrampoline block{};
  ASSERT_TRUE(block.AllocateNearImage());
  // 65536 - 14 = 65522 bytes count as used. The first redirection brings that to exactly 65536 and
  // must still work; the second finds no room.
  block.m_used = block.m_capacity - kSlot;  // room for exactly one more slot
  block.RedirectCall(Call(0), Address(kTargets[0]));
  if (CallRoutine(0) == 1000 && block.m_used == block.m_capacity) Say("last slot reaches replacement");
  block.RedirectCall(Call(1), Address(kTargets[1]));
  Say("returned");
}

TEST(TrampolineChild, DISABLED_SlotOutOfReach) {
  WriteRoutines();
  // A block from the top of the address space, far above the image.
  void* distant = VirtualAlloc(nullptr, 0x10000, MEM_RESERVE | MEM_COMMIT | MEM_TOP_DOWN, PAGE_EXECUTE_READWRITE);
  ASSERT_NE(distant, nullptr);
  BranchTrampoline block{distant, 0x10000, 0};
  // Printed only if the distance really exceeds a near call's reach, so a block that happened to
  // land close by fails the parent's check on the line before the assertion.
  if (Address(distant) - Site(0) > 0x80000000u) Say("block out of reach");
  block.RedirectCall(Call(0), Address(kTargets[0]));
  Say("returned");
}

// Code in a view that was mapped read and execute only: Windows will not make
// it writable, so the site is left as it was and no slot is taken. Its call
// goes to code of no module, which is named by its address first.
TEST(TrampolineChild, DISABLED_PageWillNotOpen) {
  HANDLE section = CreateFileMappingA(INVALID_HANDLE_VALUE, nullptr, PAGE_EXECUTE_READWRITE, 0, 0x10000, nullptr);
  ASSERT_NE(section, nullptr);
  auto* writable = static_cast<std::uint8_t*>(MapViewOfFile(section, FILE_MAP_WRITE, 0, 0, 0x10000));
  auto* code = static_cast<std::uint8_t*>(MapViewOfFile(section, FILE_MAP_READ | FILE_MAP_EXECUTE, 0, 0, 0x10000));
  ASSERT_NE(writable, nullptr);
  ASSERT_NE(code, nullptr);
  // The routine calling +0x100, which holds mov eax,100 / ret.
  const auto routine = fixture::SiteRoutineBytes(0x100 - static_cast<std::int32_t>(fixture::kSiteInRoutine + 5));
  const std::uint8_t callee[6] = {0xB8, 100, 0, 0, 0, 0xC3};
  std::memcpy(writable, routine.data(), routine.size());
  std::memcpy(writable + 0x100, callee, sizeof callee);
  FlushInstructionCache(GetCurrentProcess(), code, 0x10000);
  ASSERT_EQ(reinterpret_cast<Routine>(code)(), 100);
  DWORD old = 0;
  ASSERT_FALSE(VirtualProtect(code, 5, PAGE_EXECUTE_READWRITE, &old)) << "the view cannot be made writable";

  // A block within reach of the view.
  void* nearby = nullptr;
  const std::uintptr_t view = Address(code) & ~std::uintptr_t{0xFFFF};
  for (std::uintptr_t step = 0x10000; nearby == nullptr && step < 0x40000000; step += 0x10000) {
    for (const std::uintptr_t at : {view + step, view - step}) {
      if (nearby == nullptr && at > 0x10000 && at < view + 0x40000000) {
        nearby = VirtualAlloc(reinterpret_cast<void*>(at), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
      }
    }
  }
  ASSERT_NE(nearby, nullptr);
  BranchTrampoline block{nearby, 0x10000, 0};
  std::atomic<std::uintptr_t> displaced{0};
  EXPECT_FALSE(block.RedirectCall({Address(code) + 4, "test call", &displaced, 0}, Address(kTargets[0])));
  EXPECT_EQ(Bytes(Address(code), 14), std::vector<std::uint8_t>(routine.begin(), routine.end()));
  EXPECT_EQ(block.m_used, 0u);
  EXPECT_EQ(displaced.load(), 0u);
  EXPECT_EQ(reinterpret_cast<Routine>(code)(), 100);
  if (!::testing::Test::HasFailure()) Say("site left as it was");
  VirtualFree(nearby, 0, MEM_RELEASE);
  UnmapViewOfFile(code);
  UnmapViewOfFile(writable);
  CloseHandle(section);
}

TEST(BranchTrampoline, ASiteWhosePageWillNotOpenIsLeftAsItIs) {
  const ChildRun run = RunChild("TrampolineChild.DISABLED_PageWillNotOpen");
  EXPECT_EQ(run.exitCode, 0u);
  std::vector<std::string> ours;
  for (const std::string& line : run.lines) {
    // Keeps the messages about the call site, which begin with the name given in the site
    // description, and the child's closing line; the framework's output is dropped.
    if (line.rfind("test call call at +0x", 0) == 0 || line == "site left as it was") ours.push_back(line);
  }
  ASSERT_EQ(ours.size(), 3u);
  EXPECT_NE(ours[0].find(" was already redirected by code outside any module at "), std::string::npos) << ours[0];
  EXPECT_NE(ours[1].find(": VirtualProtect failed ("), std::string::npos) << ours[1];
  // The ending is 16 characters long. The error code before it is left unchecked.
  EXPECT_EQ(ours[1].substr(ours[1].size() - 16), "): left as it is");
  EXPECT_EQ(ours[2], "site left as it was");
}

}  // namespace
