// Redirecting one call over a scripted view of the process: what each kind of
// site (the game's own call, another plug-in's call, a call elsewhere in the
// image, a jump, a longer patch, a page that will not open) ends up holding,
// what the log says, which call the replacement is handed to go on to and
// which module is kept loaded; another plug-in's jump from in front of the
// site over it, and the game's own bytes there; what another plug-in rewriting the site between
// the check and the store leaves; and what a thread running the site could fetch
// between the stores that write it, for every place of a call in its words.
#include "support/call_redirect.h"
#include "support/log_capture.h"

#include "../../shared/site_routine.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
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
  std::uint64_t value;  // protection, the word stored, or nothing
};

class ScriptedCode final : public ProcessCode {
 public:
  std::uint64_t ImageBase() noexcept override { return kImageBase; }
  std::uint64_t ImageSize() noexcept override { return kImageSize; }
  bool Read(std::uint64_t address, void* out, std::size_t size) noexcept override {
    if (address >= Address(memory) && address + size <= Address(memory) + sizeof memory) {
      std::memcpy(out, reinterpret_cast<const void*>(address), size);
      return true;
    }
    for (const auto& [at, bytes] : readable) {
      if (address >= at && address + size <= at + bytes.size()) {
        std::memcpy(out, bytes.data() + (address - at), size);
        return true;
      }
    }
    return false;
  }
  bool Query(std::uint64_t address, AddressRegion& region) noexcept override {
    for (const auto& [at, r] : regions) {
      if (address >= at && address - at < r.size) {
        region = r;
        return true;
      }
    }
    region = {address & ~std::uint64_t{0xFFF}, 0x1000, kRegionFree, 0x01};  // PAGE_NOACCESS
    return true;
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
  bool ExchangeCodeWord(std::uint64_t address, std::uint64_t& expected, std::uint64_t desired) noexcept override {
    if (address % 8 != 0) {
      calls.push_back({"misaligned store", address, 8, desired});
      return true;
    }
    auto* word = reinterpret_cast<std::uint64_t*>(address);
    if (++exchanges == secondWriterAt && secondWriterAtStores) secondWriter();
    if (interfere) {
      interfere(word);  // another thread changes the word first
      interfere = nullptr;
    }
    if (*word != expected) {
      expected = *word;
      calls.push_back({"stale store", address, 8, desired});
      return false;
    }
    *word = desired;
    calls.push_back({"store", address, 8, desired});
    if (watched != 0) fetched.push_back(Bytes5(watched));
    return true;
  }
  void SynchronizeThreads() noexcept override {
    calls.push_back({"synchronize", 0, 0, 0});
    if (++synchronizations == secondWriterAt && !secondWriterAtStores) secondWriter();
  }
  bool PinModuleAt(std::uint64_t address) noexcept override {
    char name[64];
    const bool found = ModuleNameAt(address, name, sizeof name);
    if (found) calls.push_back({"pin", address, 0, 0});
    return found;
  }
  std::uint32_t LastError() noexcept override { return 0x1E7; }

  static std::vector<std::uint8_t> Bytes5(std::uint64_t address) {
    const auto* p = reinterpret_cast<const std::uint8_t*>(address);
    return {p, p + 5};
  }
  std::vector<std::string> What() const {
    std::vector<std::string> what;
    for (const Call& call : calls) what.push_back(call.what);
    return what;
  }

  std::map<std::uint64_t, std::vector<std::uint8_t>> readable;  // memory another module holds
  std::map<std::uint64_t, AddressRegion> regions;               // by base; anywhere else is free
  std::map<std::uint64_t, std::string> modules;                 // 1 MB images by base
  bool refuseWrite = false;
  void (*interfere)(std::uint64_t* word) = nullptr;
  // Another plug-in, run once: just before the compare-exchange numbered
  // secondWriterAt (counting from 1), or within that synchronization.
  std::function<void()> secondWriter;
  int secondWriterAt = 0;
  bool secondWriterAtStores = true;
  int exchanges = 0;
  int synchronizations = 0;
  std::uint64_t watched = 0;                       // a site whose bytes each store leaves are kept
  std::vector<std::vector<std::uint8_t>> fetched;  // what a thread at `watched` would fetch after each store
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
  std::atomic<std::uintptr_t> displaced{0};
  ASSERT_TRUE(block.RedirectCall(process, {kSite, "enemy name (plain)", &displaced, gameCallee}, kTarget));

  EXPECT_EQ(displaced.load(), gameCallee);
  EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
  EXPECT_EQ(Bytes(Address(blockMemory), 14), Slot(kTarget));
  EXPECT_EQ(block.m_used, 14u);
  EXPECT_EQ(Bytes(Address(blockMemory) + 14, 2), (std::vector<std::uint8_t>{0xCC, 0xCC}));
  EXPECT_EQ(Bytes(kSite + 5, 1), std::vector<std::uint8_t>{0x90}) << "nothing past the call";
  EXPECT_TRUE(Log().empty());
  // Opened, the slot flushed, the call written in one store, put back and
  // flushed; the game's own callee is in no module and pins none.
  ASSERT_EQ(process.What(), (std::vector<std::string>{"open", "flush", "store", "restore", "flush"}));
  EXPECT_EQ(process.calls[0].address, kSite);
  EXPECT_EQ(process.calls[0].size, 5u);
  EXPECT_EQ(process.calls[1].address, Address(blockMemory));
  EXPECT_EQ(process.calls[1].size, 14u);
  EXPECT_EQ(process.calls[2].address, kSite) << "the site starts its word";
  EXPECT_EQ(process.calls[3].value, kFormerProtection);
  EXPECT_EQ(process.calls[4].address, kSite);
  EXPECT_EQ(process.calls[4].size, 5u);

  // A second site takes the next slot.
  const std::uint64_t second = kSite + 0x40;
  std::memcpy(reinterpret_cast<void*>(second), CallTo(second, gameCallee).data(), 5);
  EXPECT_TRUE(block.RedirectCall(process, {second, "enemy name (markup)", nullptr, 0}, kTarget + 1));
  EXPECT_EQ(Bytes(second, 5), CallTo(second, Address(blockMemory) + 14));
  EXPECT_EQ(block.m_used, 28u);
}

// A thread may run the site at any moment of the write. For each place of
// the call in its aligned 8-byte words (the game's sites lie at +1, +3 and
// +4), every state the stores leave is the old call, the new call, or a jump
// to itself in front of bytes no thread runs; a store never reaches past the
// call's five bytes.
TEST_F(CallRedirect, EveryStoreLeavesACallAThreadCanRun) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  using Steps = std::vector<std::string>;
  const Steps one = {"open", "flush", "store", "restore", "flush"};
  const Steps spin = {"open", "flush", "store", "synchronize", "store", "synchronize", "store", "restore", "flush"};
  struct Case {
    unsigned at;  // the call's first byte in its word
    Steps steps;
  };
  const Case cases[] = {{0, one}, {1, one}, {3, one}, {4, spin}, {5, spin}, {6, spin}, {7, one}};
  for (const Case& c : cases) {
    SCOPED_TRACE("call at byte " + std::to_string(c.at) + " of its word");
    SetUp();
    const std::uint64_t site = kSite + c.at;
    const std::vector<std::uint8_t> before = CallTo(site, gameCallee);
    std::memcpy(reinterpret_cast<void*>(site), before.data(), 5);
    process.calls.clear();
    process.fetched.clear();
    process.watched = site;
    std::atomic<std::uintptr_t> displaced{0};
    ASSERT_TRUE(block.RedirectCall(process, {site, "enemy lookup (health widget)", &displaced, gameCallee}, kTarget));
    const std::vector<std::uint8_t> after = CallTo(site, Address(blockMemory));
    ASSERT_NE(before[4], after[4]) << "the displacement's every byte changes";

    EXPECT_EQ(process.What(), c.steps);
    for (const std::vector<std::uint8_t>& state : process.fetched) {
      const bool waits = state[0] == 0xEB && state[1] == 0xFE;
      EXPECT_TRUE(state == before || state == after || waits)
          << "a thread would run " << ::testing::PrintToString(state);
    }
    ASSERT_FALSE(process.fetched.empty());
    EXPECT_EQ(process.fetched.back(), after);
    EXPECT_EQ(Bytes(kSite - 8, 8), std::vector<std::uint8_t>(8, 0x90));
    EXPECT_EQ(Bytes(kSite, c.at), std::vector<std::uint8_t>(c.at, 0x90));
    EXPECT_EQ(Bytes(site + 5, 16), std::vector<std::uint8_t>(16, 0x90));
  }
}

// Another thread changes a byte of the game's code beside the site, in the
// same word, while the call is written: the store tries again and keeps it.
TEST_F(CallRedirect, ANeighbourChangedDuringTheStoreIsKept) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  const std::uint64_t site = kSite + 1;
  std::memcpy(reinterpret_cast<void*>(site), CallTo(site, gameCallee).data(), 5);
  process.interfere = [](std::uint64_t* word) { reinterpret_cast<std::uint8_t*>(word)[7] = 0xC3; };
  std::atomic<std::uintptr_t> displaced{0};
  ASSERT_TRUE(block.RedirectCall(process, {site, "enemy lookup (health widget)", &displaced, gameCallee}, kTarget));
  EXPECT_EQ(Bytes(site, 5), CallTo(site, Address(blockMemory)));
  EXPECT_EQ(Bytes(kSite, 1), std::vector<std::uint8_t>{0x90});
  EXPECT_EQ(Bytes(kSite + 6, 2), (std::vector<std::uint8_t>{0x90, 0xC3}));
  EXPECT_EQ(process.What(), (std::vector<std::string>{"open", "flush", "stale store", "store", "restore", "flush"}));
}

// Another plug-in rewrites the site after it was checked, before the store;
// for a call split over two words also over the jump to itself, while the
// threads are interrupted before the second or the third store. The site
// ends up with that plug-in's bytes whole, or with a call that goes on to
// its new call; never with a write reported that was not made, nor with a
// jump's tail left behind as code.
TEST_F(CallRedirect, ASiteRewrittenBeforeTheStoreIsDecodedAgain) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  const std::uint64_t other = (gameCallee + 0x10000000) & ~std::uint64_t{0xFFFF};
  const std::uint64_t otherJump = 0x00007FF0DEADBEE0;
  enum Writer { kJumpToTheSameTarget, kCallIntoAModule, kAbsoluteJump };
  const char* const writerNames[] = {"an E9 jump to where the call went", "a new E8 call into another module",
                                     "a 14-byte FF 25 jump"};
  for (unsigned at = 0; at < 8; ++at) {
    const bool split = at >= 4 && at <= 6;  // jump to itself first: three stores
    for (int strike = 1; strike <= (split ? 3 : 1); ++strike) {
      for (Writer writer : {kJumpToTheSameTarget, kCallIntoAModule, kAbsoluteJump}) {
        SCOPED_TRACE(std::string(writerNames[writer]) + ", call at byte " + std::to_string(at) + " of its word, " +
                     (strike == 1 ? "before the store" : "over the jump, before store " + std::to_string(strike)));
        SetUp();
        process.calls.clear();
        process.fetched.clear();
        process.exchanges = 0;
        process.synchronizations = 0;
        process.modules = {{other, "Neighbour.dll"}};
        const std::uint64_t site = kSite + at;
        const std::vector<std::uint8_t> before = CallTo(site, gameCallee);
        std::memcpy(reinterpret_cast<void*>(site), before.data(), 5);
        std::vector<std::uint8_t> theirs;
        if (writer == kJumpToTheSameTarget) {
          theirs = before;
          theirs[0] = 0xE9;
        } else if (writer == kCallIntoAModule) {
          // Only the displacement's top byte differs: in a call split over
          // two words, the first word's bytes stay as they were.
          theirs = CallTo(site, gameCallee + 0x10000000);
          ASSERT_EQ(std::vector<std::uint8_t>(theirs.begin(), theirs.begin() + 4),
                    std::vector<std::uint8_t>(before.begin(), before.begin() + 4));
        } else {
          theirs = Slot(otherJump);
        }
        process.secondWriter = [&] { std::memcpy(reinterpret_cast<void*>(site), theirs.data(), theirs.size()); };
        process.secondWriterAt = strike == 1 ? 1 : strike - 1;
        process.secondWriterAtStores = strike == 1;
        process.watched = site;
        std::atomic<std::uintptr_t> displaced{0};
        const bool patched =
            block.RedirectCall(process, {site, "enemy lookup (health widget)", &displaced, gameCallee}, kTarget);
        ASSERT_GE(strike == 1 ? process.exchanges : process.synchronizations + 1, strike)
            << "the second writer never ran";

        char offset[16];
        std::snprintf(offset, sizeof offset, "+0x%X", 0x400100 + at);
        const std::string line = std::string("warning: enemy lookup (health widget) call at ") + offset;
        const std::vector<std::uint8_t> ours = CallTo(site, Address(blockMemory));
        if (writer == kCallIntoAModule) {
          EXPECT_TRUE(patched);
          EXPECT_EQ(Bytes(site, 5), ours);
          EXPECT_EQ(displaced.load(), gameCallee + 0x10000000) << "goes on to the new call, not the one it replaced";
          EXPECT_EQ(Log(),
                    std::vector<std::string>{line + " was already redirected by Neighbour.dll: calls go on to it"});
          EXPECT_EQ(block.m_used, 14u);
          EXPECT_EQ(Bytes(Address(blockMemory), 14), Slot(kTarget));
        } else {
          char held[32];
          std::snprintf(held, sizeof held, " holds %02X %02X %02X %02X %02X", theirs[0], theirs[1], theirs[2],
                        theirs[3], theirs[4]);
          EXPECT_FALSE(patched);
          EXPECT_EQ(Bytes(site, theirs.size()), theirs) << "the other plug-in's bytes, whole";
          EXPECT_EQ(displaced.load(), 0u);
          EXPECT_EQ(Log(), std::vector<std::string>{line + held + ", not a call: left as it is"});
          EXPECT_EQ(block.m_used, 0u) << "no slot taken";
          EXPECT_EQ(Bytes(Address(blockMemory), 14), std::vector<std::uint8_t>(14, 0xCC));
        }
        const std::vector<std::string> what = process.What();
        ASSERT_GE(what.size(), 3u);
        EXPECT_EQ(what.front(), "open");
        EXPECT_EQ(std::vector<std::string>(what.end() - 2, what.end()), (std::vector<std::string>{"restore", "flush"}))
            << "the page's protection back, the site flushed";
        EXPECT_EQ(Bytes(kSite - 8, 8 + at), std::vector<std::uint8_t>(8 + at, 0x90));
        EXPECT_EQ(Bytes(site + theirs.size(), 16), std::vector<std::uint8_t>(16, 0x90));

        // What a thread running the site could fetch after each store: the
        // old call, the new one, the other plug-in's code, or a jump to
        // itself. With the E8 alone at the end of its word, the store of the
        // displacement cannot check it: the E9 meets that displacement
        // until the next store gives the jump its own back.
        std::vector<std::uint8_t> instant = theirs;
        std::copy(ours.begin() + 1, ours.end(), instant.begin() + 1);
        for (const std::vector<std::uint8_t>& state : process.fetched) {
          const bool waits = state[0] == 0xEB && state[1] == 0xFE;
          const bool theirsWhole = std::equal(state.begin(), state.end(), theirs.begin());
          const bool allowedInstant = at == 7 && writer == kJumpToTheSameTarget && state == instant;
          EXPECT_TRUE(state == before || state == ours || theirsWhole || waits || allowedInstant)
              << "a thread would run " << ::testing::PrintToString(state);
        }
      }
    }
  }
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
    EXPECT_FALSE(block.RedirectCall(process, {kSite, "enemy name (markup)", nullptr, 0}, kTarget));
    EXPECT_EQ(Bytes(kSite, 5), c.held);
    EXPECT_EQ(block.m_used, 0u) << "no slot taken";
    EXPECT_EQ(Bytes(Address(blockMemory), 14), std::vector<std::uint8_t>(14, 0xCC));
    EXPECT_TRUE(process.calls.empty()) << "the page is never opened";
    EXPECT_EQ(Log(), std::vector<std::string>{c.line});
  }
}

TEST_F(CallRedirect, APageThatWillNotOpenIsLeftAsItIs) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  const std::vector<std::uint8_t> held = CallTo(kSite, gameCallee);
  Hold(held);
  process.refuseWrite = true;
  std::atomic<std::uintptr_t> displaced{0};
  EXPECT_FALSE(block.RedirectCall(process, {kSite, "enemy lookup (health widget)", &displaced, gameCallee}, kTarget));
  EXPECT_EQ(Bytes(kSite, 5), held);
  EXPECT_EQ(displaced.load(), 0u);
  EXPECT_EQ(block.m_used, 0u);
  EXPECT_EQ(Bytes(Address(blockMemory), 14), std::vector<std::uint8_t>(14, 0xCC));
  ASSERT_EQ(process.calls.size(), 1u) << "no restore of a protection never changed, no flush";
  EXPECT_EQ(process.calls[0].what, "open");
  EXPECT_EQ(Log(), std::vector<std::string>{
                       "warning: enemy lookup (health widget) call at +0x400100: VirtualProtect failed (000001E7): "
                       "left as it is"});
}

// A call into the game's image that is not the game's callee: another build
// of the game, whose function there takes who knows what. A site that goes
// on is left alone; one whose call is replaced does not care where it went.
TEST_F(CallRedirect, ACallElsewhereInTheImageIsLeftWhereTheCallGoesOn) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  const std::uint64_t elsewhere = kImageBase + 0x1328B0;
  struct Case {
    const char* name;
    std::uint64_t target;
    bool goesOn;
    bool patched;
    std::vector<std::string> log;
  };
  const Case cases[] = {
      {"the game's callee, forwarded", gameCallee, true, true, {}},
      {"elsewhere, forwarded",
       elsewhere,
       true,
       false,
       {"warning: enemy lookup (health widget) call at +0x400100 calls +0x1328B0, not the game's +0x1328A0: left as "
        "it is"}},
      {"elsewhere, replaced", elsewhere, false, true, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    process.calls.clear();
    const std::vector<std::uint8_t> held = CallTo(kSite, c.target);
    Hold(held);
    std::atomic<std::uintptr_t> displaced{0};
    const CallSite site{kSite, "enemy lookup (health widget)", c.goesOn ? &displaced : nullptr, gameCallee};
    EXPECT_EQ(block.RedirectCall(process, site, kTarget), c.patched);
    EXPECT_EQ(Log(), c.log);
    if (c.patched) {
      EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
      EXPECT_EQ(displaced.load(), c.goesOn ? c.target : 0u);
    } else {
      EXPECT_EQ(Bytes(kSite, 5), held);
      EXPECT_EQ(displaced.load(), 0u);
      EXPECT_EQ(block.m_used, 0u) << "no slot taken";
      EXPECT_TRUE(process.calls.empty()) << "the page is never opened";
    }
  }
}

std::string Hex16(std::uint64_t value) {
  char text[17];
  std::snprintf(text, sizeof text, "%016llX", static_cast<unsigned long long>(value));
  return text;
}

// Another plug-in's redirection: named in the log; where calls go on to it,
// its module is pinned, so that unloading that plug-in cannot take the code
// the calls reach.
TEST_F(CallRedirect, ACallIntoAnotherModuleIsNamedHandedBackAndKeptLoaded) {
  const std::uint64_t other = Address(code) + 0x10000000;  // far from the image, within a call's reach
  const std::uint64_t otherBlock = Address(code) - 0x20000000;
  const std::string site = "warning: enemy lookup (health widget) call at +0x400100 was already redirected by ";
  struct Case {
    const char* name;
    std::uint64_t target;  // where the site's call goes
    bool forwards;
    std::string line;
    std::vector<std::uint64_t> pinned;  // addresses whose modules are pinned
  };
  const Case cases[] = {
      {"straight into a module, forwarded",
       other + 0x1230,
       true,
       site + "Neighbour.dll: calls go on to it",
       {other + 0x1230}},
      {"straight into a module, replaced",
       other + 0x1230,
       false,
       site + "Neighbour.dll: that redirection is replaced",
       {}},
      {"through the jump slot of another trampoline",
       otherBlock,
       true,
       site + "Neighbour.dll: calls go on to it",
       {other + 0x40}},
      {"into memory of no module",
       otherBlock + 0x100,
       true,
       site + "code outside any module at " + Hex16(otherBlock + 0x100) + ": calls go on to it",
       {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    process.calls.clear();
    process.modules = {{other, "Neighbour.dll"}};
    process.readable = {{otherBlock, Slot(other + 0x40)}};
    Hold(CallTo(kSite, c.target));
    std::atomic<std::uintptr_t> displaced{0};
    const CallSite callSite{kSite, "enemy lookup (health widget)", c.forwards ? &displaced : nullptr,
                            kImageBase + 0x1328A0};
    EXPECT_TRUE(block.RedirectCall(process, callSite, kTarget));
    if (c.forwards) {
      EXPECT_EQ(displaced.load(), c.target) << "the call goes on to what the site called, not past it";
    }
    EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
    EXPECT_EQ(Log(), std::vector<std::string>{c.line});
    std::vector<std::uint64_t> pinned;
    std::size_t pinAt = 0, storeAt = 0;
    for (std::size_t i = 0; i < process.calls.size(); ++i) {
      if (process.calls[i].what == "pin") {
        pinned.push_back(process.calls[i].address);
        pinAt = i;
      }
      if (process.calls[i].what == "store") storeAt = i;
    }
    EXPECT_EQ(pinned, c.pinned);
    if (!pinned.empty()) {
      EXPECT_LT(pinAt, storeAt) << "pinned before a call can reach it";
    }
  }
}

TEST_F(CallRedirect, ASiteRedirectedBeforeThroughThisBlockKeepsWhatTheGameCalled) {
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  Hold(CallTo(kSite, gameCallee));
  std::atomic<std::uintptr_t> displaced{0};
  const CallSite site{kSite, "enemy lookup (health widget)", &displaced, gameCallee};
  ASSERT_TRUE(block.RedirectCall(process, site, kTarget));
  ASSERT_EQ(displaced.load(), gameCallee);
  // Start-up runs a second time: the site now calls this block's first slot.
  EXPECT_TRUE(block.RedirectCall(process, site, kTarget));
  EXPECT_EQ(displaced.load(), gameCallee) << "never the plug-in's own slot: the hook would call itself";
  EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory) + 14));
  EXPECT_TRUE(Log().empty());
}

// `head`, then the `size` low bytes of `value`, then `tail`.
std::vector<std::uint8_t> Join(std::vector<std::uint8_t> head, std::uint64_t value, std::size_t size,
                               const std::vector<std::uint8_t>& tail = {}) {
  for (std::size_t i = 0; i < size; ++i) head.push_back(std::uint8_t(value >> (8 * i)));
  head.insert(head.end(), tail.begin(), tail.end());
  return head;
}

// The jumps other plug-ins write, at `at` to `to`; through a pointer, `to` is
// where the jump reads its target.
enum Jump { kRel32, kThroughPointer, kAbsolute, kThroughRax };
const char* const kJumpNames[] = {"jmp rel32", "jmp [rip+disp32]", "jmp [rip+0] and its target",
                                  "mov rax,imm64 / jmp rax"};
std::vector<std::uint8_t> JumpFrom(Jump jump, std::uint64_t at, std::uint64_t to) {
  switch (jump) {
    case kRel32: return Join({0xE9}, to - (at + 5), 4);
    case kThroughPointer: return Join({0xFF, 0x25}, to - (at + 6), 4);
    case kAbsolute: return Join({0xFF, 0x25, 0, 0, 0, 0}, to, 8);
    case kThroughRax: return Join({0x48, 0xB8}, to, 8, {0xFF, 0xE0});
  }
  return {};
}

constexpr std::uint32_t kCommitted = 0x1000;  // MEM_COMMIT
constexpr std::uint32_t kReserved = 0x2000;   // MEM_RESERVE
constexpr std::uint32_t kExecuteRead = 0x20;  // PAGE_EXECUTE_READ
constexpr std::uint32_t kReadWrite = 0x04;    // PAGE_READWRITE
// Another plug-in's image, far from the game's, and code in it.
constexpr std::uint64_t kNeighbourImage = 0x00007FF612300000;
constexpr std::uint64_t kFarDetour = kNeighbourImage + 0x40000;

class CoveredSite : public CallRedirect {
 protected:
  const std::uint64_t gameCallee = kImageBase + 0x1328A0;
  // Within a rel32's reach below the image, in memory of no module: from 4
  // bytes in front of the site an E9 reaches it with E8 as the top byte of
  // its displacement, so the call's five bytes still read as the game's.
  const std::uint64_t nearDetour = kSite + 1 - 0x17800000;
  // Where a jmp [rip+disp32] in front of the site reads its target; from 4
  // bytes in front, E8 is its displacement's third byte, at the site.
  const std::uint64_t pointer = kSite + 0xE80100;

  void Place(std::uint64_t at, const std::vector<std::uint8_t>& bytes) {
    std::memcpy(reinterpret_cast<void*>(at), bytes.data(), bytes.size());
  }
  // The game's routine around the site's call: sub rsp,28h / call / add rsp,28h / ret.
  void HoldRoutine() {
    const auto routine = fixture::SiteRoutineBytes(static_cast<std::int32_t>(gameCallee - kSite - 5));
    Place(kSite - fixture::kSiteInRoutine, {routine.begin(), routine.end()});
  }
  bool Redirect(bool goesOn, std::atomic<std::uintptr_t>& displaced) {
    return block.RedirectCall(
        process, {kSite, "enemy lookup (health widget)", goesOn ? &displaced : nullptr, gameCallee}, kTarget);
  }
  std::vector<std::string> CoverLines() {
    std::vector<std::string> lines;
    for (const std::string& line : Log()) {
      if (line.find("is covered by") != std::string::npos) lines.push_back(line);
    }
    return lines;
  }
};

// Each form of jump another plug-in writes, starting 14 bytes to 1 byte in
// front of the call, where the call goes on and where it is replaced. One
// whose bytes reach into the call's five leaves every byte as it is, with one
// line naming where it leads; one that ends in front of the call changes
// nothing.
TEST_F(CoveredSite, AJumpFromInFrontIntoAnotherModuleLeavesTheSiteAlone) {
  struct Form {
    Jump jump;
    std::uint64_t to;  // the detour, or for jmp [rip+disp32] where it reads it
    std::string into;  // where the line says it leads
    std::size_t kept;  // from 4 bytes in front: the site's bytes that still read as the game's call
  };
  const Form forms[] = {
      {kRel32, nearDetour, "code outside any module at " + Hex16(nearDetour), 5},
      {kThroughPointer, pointer, "Neighbour.dll", 1},
      {kAbsolute, kFarDetour, "Neighbour.dll", 0},
      {kThroughRax, kFarDetour, "Neighbour.dll", 0},
  };
  for (const Form& form : forms) {
    for (std::uint64_t back = 1; back <= 14; ++back) {
      for (const bool goesOn : {true, false}) {
        SCOPED_TRACE(std::string(kJumpNames[form.jump]) + " " + std::to_string(back) +
                     " bytes in front of a call that " + (goesOn ? "goes on" : "is replaced"));
        SetUp();
        process = ScriptedCode{};
        process.regions = {{nearDetour & ~0xFFFull, {nearDetour & ~0xFFFull, 0x1000, kCommitted, kExecuteRead}},
                           {kFarDetour, {kFarDetour, 0x1000, kCommitted, kExecuteRead}}};
        process.modules = {{kNeighbourImage, "Neighbour.dll"}};
        process.readable = {{pointer, Join({}, kFarDetour, 8)}};
        HoldRoutine();
        const std::vector<std::uint8_t> jump = JumpFrom(form.jump, kSite - back, form.to);
        Place(kSite - back, jump);
        const bool reaches = back < jump.size();
        if (back == 4) {
          const std::vector<std::uint8_t> game = CallTo(kSite, gameCallee);
          ASSERT_EQ(Bytes(kSite, form.kept), std::vector<std::uint8_t>(game.begin(), game.begin() + form.kept))
              << "the site's bytes that still read as the game's call";
        }
        const std::vector<std::uint8_t> around = Bytes(kSite - 16, 32);

        std::atomic<std::uintptr_t> displaced{0};
        const bool patched = Redirect(goesOn, displaced);
        if (reaches) {
          char offsets[64];
          std::snprintf(offsets, sizeof offsets, "+0x400100 is covered by a jump at +0x%X into ",
                        static_cast<unsigned>(0x400100 - back));
          EXPECT_FALSE(patched);
          EXPECT_EQ(Log(), std::vector<std::string>{"warning: enemy lookup (health widget) call at " +
                                                    std::string(offsets) + form.into + ": left as it is"});
          EXPECT_EQ(Bytes(kSite - 16, 32), around) << "every byte as it was";
          EXPECT_EQ(block.m_used, 0u) << "no slot taken";
          EXPECT_TRUE(process.calls.empty()) << "the page is never opened";
          EXPECT_EQ(displaced.load(), 0u);
        } else {
          EXPECT_TRUE(patched);
          EXPECT_TRUE(Log().empty()) << ::testing::PrintToString(Log());
          EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
          EXPECT_EQ(Bytes(kSite - back, jump.size()), jump) << "the jump in front as it was";
          if (goesOn) {
            EXPECT_EQ(displaced.load(), gameCallee);
          }
        }
      }
    }
  }
}

// Jumps over the site that lead to no other module's code: into the game's
// own image, or into memory that is committed but runs no code, only
// reserved, or free. The game's own bytes may read as such a jump by chance;
// none of them is taken for a detour.
TEST_F(CoveredSite, AJumpThatLeadsToNoOtherModulesCodeCoversNothing) {
  const std::uint64_t elsewhere = nearDetour & ~0xFFFull;
  struct Target {
    const char* name;
    std::uint64_t to;
    AddressRegion region;  // where it leads
  };
  const Target targets[] = {
      {"a function of the game", gameCallee, {kImageBase, kImageSize, kCommitted, kExecuteRead}},
      {"data", nearDetour, {elsewhere, 0x1000, kCommitted, kReadWrite}},
      // The protection of memory that is not committed means nothing.
      {"reserved memory", nearDetour, {elsewhere, 0x1000, kReserved, kExecuteRead}},
      {"free memory", nearDetour, {elsewhere, 0x1000, kRegionFree, 0x01}},
  };
  for (const Target& t : targets) {
    for (const std::uint64_t back : {1u, 4u}) {
      for (const Jump jump : {kRel32, kThroughPointer, kAbsolute, kThroughRax}) {
        SCOPED_TRACE(std::string(kJumpNames[jump]) + " " + std::to_string(back) + " bytes in front, into " + t.name);
        SetUp();
        process = ScriptedCode{};
        // The game's image runs code too: what keeps its own jumps out is
        // that they stay inside it.
        process.regions = {{kImageBase, {kImageBase, kImageSize, kCommitted, kExecuteRead}}};
        if (t.region.base != kImageBase) process.regions[t.region.base] = t.region;
        process.readable = {{pointer, Join({}, t.to, 8)}};
        HoldRoutine();
        Place(kSite - back, JumpFrom(jump, kSite - back, jump == kThroughPointer ? pointer : t.to));
        std::atomic<std::uintptr_t> displaced{0};
        Redirect(true, displaced);
        EXPECT_TRUE(CoverLines().empty()) << ::testing::PrintToString(Log());
      }
    }
  }
}

// The game's own code in front of the routine: bytes that read as part of a
// jump, a jump that ends before the call, an absolute load into rax. The call
// is patched as always, with no line.
TEST_F(CoveredSite, TheGamesOwnBytesInFrontOfASiteAreNoCover) {
  const std::uint64_t importSlot = kSite + 0x200;  // in the image, holding a function of another module
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;  // right in front of the call
  };
  const Case cases[] = {
      {"the routine's sub rsp,28h", {0x48, 0x83, 0xEC, 0x28}},
      // E9 4 bytes in front, E8 the top byte of what would be its displacement.
      {"mov ecx,0E9h", {0xB9, 0xE9, 0x00, 0x00, 0x00}},
      {"a jump through the import table that ends at the call", Join({0xFF, 0x25}, importSlot - kSite, 4)},
      {"mov rax,imm64", Join({0x48, 0xB8}, kFarDetour, 8)},
      {"a 14-byte absolute jump that ends at the call", Join({0xFF, 0x25, 0, 0, 0, 0}, kFarDetour, 8)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    process = ScriptedCode{};
    process.regions = {{kImageBase, {kImageBase, kImageSize, kCommitted, kExecuteRead}},
                       {kNeighbourImage, {kNeighbourImage, 0x100000, kCommitted, kExecuteRead}}};
    process.modules = {{kNeighbourImage, "KERNEL32.dll"}};
    HoldRoutine();
    Place(importSlot, Join({}, kFarDetour, 8));
    Place(kSite - c.bytes.size(), c.bytes);
    std::atomic<std::uintptr_t> displaced{0};
    EXPECT_TRUE(Redirect(true, displaced));
    EXPECT_TRUE(Log().empty()) << ::testing::PrintToString(Log());
    EXPECT_EQ(Bytes(kSite, 5), CallTo(kSite, Address(blockMemory)));
    EXPECT_EQ(displaced.load(), gameCallee);
  }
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
