// Redirecting one call over a scripted view of the process: what each kind of
// site (the game's own call, another plug-in's call, a jump, a longer patch, a
// page that will not open) ends up holding, what the log says, and which call
// the replacement is handed to go on to.
#include "support/call_redirect.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace {

// The "game image" and the block live in one array, so that every slot is
// within a call's reach of every site whatever the allocator does.
constexpr std::size_t kCodeSize = 0x1000;
alignas(16) std::uint8_t memory[kCodeSize + 0x10000];
std::uint8_t* const code = memory;
std::uint8_t* const blockMemory = memory + kCodeSize;

std::uint64_t Address(const void* p) { return reinterpret_cast<std::uintptr_t>(p); }
const std::uint64_t kSite = Address(code + 0x100);
const std::uint64_t kImageBase = Address(code) - 0x400000;  // the site lies at +0x400100
constexpr std::uint64_t kImageSize = 0x2F28000;             // the game's
constexpr std::uint32_t kFormerProtection = 0x20;           // PAGE_EXECUTE_READ

struct Call {
  std::string what;
  std::uint64_t address;
  std::size_t size;
  std::uint64_t value;  // protection or nothing
};

class ScriptedCode final : public ProcessCode {
 public:
  std::uint64_t ImageBase() noexcept override { return kImageBase; }
  std::uint64_t ImageSize() noexcept override { return kImageSize; }
  bool Read(std::uint64_t address, void* out, std::size_t size) noexcept override {
    for (const auto& [at, bytes] : readable) {
      if (address >= at && address + size <= at + bytes.size()) {
        std::memcpy(out, bytes.data() + (address - at), size);
        return true;
      }
    }
    return false;
  }
  bool ModuleNameAt(std::uint64_t address, char* name, std::size_t capacity) noexcept override {
    for (const auto& [at, module] : modules) {
      if (address >= at && address - at < 0x100000 && module.size() < capacity) {
        std::memcpy(name, module.c_str(), module.size() + 1);
        return true;
      }
    }
    return false;
  }
  bool MakeWritable(std::uint64_t address, std::size_t size, std::uint32_t& former) noexcept override {
    calls.push_back({"open", address, size, 0});
    if (refuseWrite) return false;
    former = kFormerProtection;
    return true;
  }
  void RestoreProtection(std::uint64_t address, std::size_t size, std::uint32_t former) noexcept override {
    calls.push_back({"restore", address, size, former});
  }
  void FlushInstructions(std::uint64_t address, std::size_t size) noexcept override {
    calls.push_back({"flush", address, size, 0});
  }
  std::uint32_t LastError() noexcept override { return 0x1E7; }

  std::map<std::uint64_t, std::vector<std::uint8_t>> readable;  // memory another module holds
  std::map<std::uint64_t, std::string> modules;                 // 1 MB images by base
  bool refuseWrite = false;
  std::vector<Call> calls;
};

std::vector<std::uint8_t> CallTo(std::uint64_t site, std::uint64_t target) {
  const auto displacement = static_cast<std::uint32_t>(target - site - 5);
  return {0xE8, std::uint8_t(displacement), std::uint8_t(displacement >> 8), std::uint8_t(displacement >> 16),
          std::uint8_t(displacement >> 24)};
}
std::vector<std::uint8_t> Bytes(std::uint64_t address, std::size_t size) {
  const auto* p = reinterpret_cast<const std::uint8_t*>(address);
  return {p, p + size};
}
std::vector<std::uint8_t> Slot(std::uint64_t target) {
  std::vector<std::uint8_t> slot = {0xFF, 0x25, 0, 0, 0, 0};
  for (int i = 0; i < 8; ++i) slot.push_back(std::uint8_t(target >> (8 * i)));
  return slot;
}

class CallRedirect : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogEcho(false);
    ClearCapturedLog();
    std::memset(memory, 0x90, sizeof memory);
    std::memset(blockMemory, kUnusedCodeByte, 0x10000);
    block = {blockMemory, 0x10000, 0};
  }
  void Hold(const std::vector<std::uint8_t>& bytes) { std::memcpy(code + 0x100, bytes.data(), bytes.size()); }
  std::vector<std::string> Log() {
    std::vector<std::string> lines;
    for (const CapturedLogLine& line : CapturedLog()) {
      lines.push_back((line.severity == 2 ? "warning: " : "other: ") + line.text);
    }
    return lines;
  }

  BranchTrampoline block{};
  ScriptedCode process;
  const std::uint64_t kTarget = 0x7FFA12345678;
};

TEST_F(CallRedirect, TheGameOwnCallIsReplacedAndHandedBack) {
  const std::uint64_t gameCallee = kImageBase + 0xECCCF0;
  Hold(CallTo(kSite, gameCallee));
  std::uintptr_t displaced = 0;
  ASSERT_TRUE(block.RedirectCall(process, {kSite, "enemy name (plain)", true}, kTarget, &displaced));

  EXPECT_EQ(displaced, gameCallee);
  EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
  EXPECT_EQ(Bytes(Address(blockMemory), 14), Slot(kTarget));
  EXPECT_EQ(block.m_used, 14u);
  EXPECT_EQ(Bytes(Address(blockMemory) + 14, 2), (std::vector<std::uint8_t>{0xCC, 0xCC}));
  EXPECT_EQ(Bytes(kSite + 5, 1), std::vector<std::uint8_t>{0x90}) << "nothing past the call";
  EXPECT_TRUE(Log().empty());
  // Opened, the slot flushed, the call written, put back and flushed.
  ASSERT_EQ(process.calls.size(), 4u);
  EXPECT_EQ(process.calls[0].what + " " + std::to_string(process.calls[0].size), "open 5");
  EXPECT_EQ(process.calls[0].address, kSite);
  EXPECT_EQ(process.calls[1].what, "flush");
  EXPECT_EQ(process.calls[1].address, Address(blockMemory));
  EXPECT_EQ(process.calls[1].size, 14u);
  EXPECT_EQ(process.calls[2].what, "restore");
  EXPECT_EQ(process.calls[2].value, kFormerProtection);
  EXPECT_EQ(process.calls[3].what + " " + std::to_string(process.calls[3].size), "flush 5");
  EXPECT_EQ(process.calls[3].address, kSite);

  // A second site takes the next slot.
  const std::uint64_t second = kSite + 0x40;
  std::memcpy(reinterpret_cast<void*>(second), CallTo(second, gameCallee).data(), 5);
  EXPECT_TRUE(block.RedirectCall(process, {second, "enemy name (markup)", false}, kTarget + 1, nullptr));
  EXPECT_EQ(Bytes(second, 5), CallTo(second, Address(blockMemory) + 14));
  EXPECT_EQ(block.m_used, 28u);
}

TEST_F(CallRedirect, ASiteHoldingNoCallIsLeftByteForByte) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> held;
    const char* line;
  };
  const Case cases[] = {
      {"a jmp rel32 of another plug-in",
       {0xE9, 0x10, 0x20, 0x30, 0x40},
       "warning: enemy name (markup) call at +0x400100 holds E9 10 20 30 40, not a call: left as it is"},
      {"an absolute jump (FF 25), longer than five bytes",
       {0xFF, 0x25, 0x00, 0x00, 0x00},
       "warning: enemy name (markup) call at +0x400100 holds FF 25 00 00 00, not a call: left as it is"},
      {"a breakpoint and nops",
       {0xCC, 0x90, 0x90, 0x90, 0x90},
       "warning: enemy name (markup) call at +0x400100 holds CC 90 90 90 90, not a call: left as it is"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    process.calls.clear();
    Hold(c.held);
    std::uintptr_t displaced = 0x1234;
    EXPECT_FALSE(block.RedirectCall(process, {kSite, "enemy name (markup)", false}, kTarget, &displaced));
    EXPECT_EQ(Bytes(kSite, 5), c.held);
    EXPECT_EQ(displaced, 0x1234u);
    EXPECT_EQ(block.m_used, 0u) << "no slot taken";
    EXPECT_EQ(Bytes(Address(blockMemory), 14), std::vector<std::uint8_t>(14, 0xCC));
    EXPECT_TRUE(process.calls.empty()) << "the page is never opened";
    EXPECT_EQ(Log(), std::vector<std::string>{c.line});
  }
}

TEST_F(CallRedirect, APageThatWillNotOpenIsLeftAsItIs) {
  const std::vector<std::uint8_t> held = CallTo(kSite, kImageBase + 0x1328A0);
  Hold(held);
  process.refuseWrite = true;
  std::uintptr_t displaced = 0;
  EXPECT_FALSE(block.RedirectCall(process, {kSite, "enemy lookup (health widget)", true}, kTarget, &displaced));
  EXPECT_EQ(Bytes(kSite, 5), held);
  EXPECT_EQ(displaced, 0u);
  EXPECT_EQ(block.m_used, 0u);
  EXPECT_EQ(Bytes(Address(blockMemory), 14), std::vector<std::uint8_t>(14, 0xCC));
  ASSERT_EQ(process.calls.size(), 1u) << "no restore of a protection never changed, no flush";
  EXPECT_EQ(process.calls[0].what, "open");
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "warning: enemy lookup (health widget) call at +0x400100: VirtualProtect failed (000001E7): "
                       "left as it is"});
}

std::string Hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

TEST_F(CallRedirect, ACallIntoAnotherModuleIsNamedAndHandedBack) {
  const std::uint64_t other = Address(code) + 0x10000000;  // far from the image, within a call's reach
  const std::uint64_t otherBlock = Address(code) - 0x20000000;
  const std::string site = "warning: enemy lookup (health widget) call at +0x400100 was already redirected by ";
  struct Case {
    const char* name;
    std::uint64_t target;  // where the site's call goes
    bool forwards;
    std::string line;
  };
  const Case cases[] = {
      {"straight into a module, forwarded", other + 0x1230, true, site + "Neighbour.dll: calls go on to it"},
      {"straight into a module, replaced", other + 0x1230, false, site + "Neighbour.dll: that redirection is replaced"},
      {"through the jump slot of another trampoline", otherBlock, true, site + "Neighbour.dll: calls go on to it"},
      {"into memory of no module", otherBlock + 0x100, true,
       site + "code outside any module at " + Hex16(otherBlock + 0x100) + ": calls go on to it"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    process.modules = {{other, "Neighbour.dll"}};
    process.readable = {{otherBlock, Slot(other + 0x40)}};
    Hold(CallTo(kSite, c.target));
    std::uintptr_t displaced = 0;
    EXPECT_TRUE(block.RedirectCall(process, {kSite, "enemy lookup (health widget)", c.forwards}, kTarget, &displaced));
    EXPECT_EQ(displaced, c.target) << "the call goes on to what the site called, not past it";
    EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
    EXPECT_EQ(Log(), std::vector<std::string>{c.line});
  }
}

TEST_F(CallRedirect, ASiteRedirectedBeforeThroughThisBlockKeepsWhatTheGameCalled) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  Hold(CallTo(kSite, gameCallee));
  std::uintptr_t displaced = 0;
  ASSERT_TRUE(block.RedirectCall(process, {kSite, "enemy lookup (health widget)", true}, kTarget, &displaced));
  ASSERT_EQ(displaced, gameCallee);
  // Start-up runs a second time: the site now calls this block's first slot.
  EXPECT_TRUE(block.RedirectCall(process, {kSite, "enemy lookup (health widget)", true}, kTarget, &displaced));
  EXPECT_EQ(displaced, gameCallee) << "never the plug-in's own slot: the hook would call itself";
  EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory) + 14));
  EXPECT_TRUE(Log().empty());
}

TEST(DecodeCall, TargetOfACallAndNothingElse) {
  const std::uint8_t forward[5] = {0xE8, 0x10, 0x00, 0x00, 0x00};
  const std::uint8_t backward[5] = {0xE8, 0xF0, 0xFF, 0xFF, 0xFF};
  const std::uint8_t jump[5] = {0xE9, 0x10, 0x00, 0x00, 0x00};
  EXPECT_EQ(DecodeCall(forward, 0x140001000), 0x140001015u);
  EXPECT_EQ(DecodeCall(backward, 0x140001000), 0x140000FF5u);
  EXPECT_EQ(DecodeCall(jump, 0x140001000), 0u);
}

}  // namespace
