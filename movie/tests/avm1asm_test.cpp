// The assembler's output walked by an independent structural checker, a few
// byte layouts known from the SWF format, and the errors for bad listings.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <unistd.h>

#include "avm1asm/assembler.h"
#include "swf_check.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Problems(const swfcheck::Report& r) {
  std::string s;
  for (auto& p : r.problems) s += p + "\n";
  return s;
}

// Nested functions, branches forwards and backwards, a pool and every push type.
const char* kFixture = R"(.stage 320 200 24
        constants "a", "b"
        push "a", "b", "plain", 7, -1, 1.5, true, false, null, undefined, r0
back:   pop
        function2 "outer" regs 3 flags suppress_this params 1:x, 0:y end outer_end
        push r1
        if skip
        function2 "" regs 1 end inner_end
        push "inner"
        return
inner_end:
        pop
skip:   jump outer_end
outer_end:
        storeregister 2
        if back
        stop
)";

TEST(Avm1Asm, BuiltMoviesAreWellFormed) {
  for (const char* path : {WIDGET_MOVIE, HOST_MOVIE}) {
    SCOPED_TRACE(path);
    Bytes swf = ReadFile(path);
    ASSERT_FALSE(swf.empty());
    swfcheck::Report r = swfcheck::Check(swf);
    EXPECT_TRUE(r.problems.empty()) << Problems(r);
    EXPECT_EQ(r.version, 8);
    EXPECT_EQ(r.fileAttributes, 0);  // AS3 bit off: the movie runs as AVM1
    EXPECT_TRUE(r.fileAttributesFirst);
    EXPECT_EQ(r.doActions, 1);
    EXPECT_EQ(r.frameCount, 1);
  }
  swfcheck::Report widget = swfcheck::Check(ReadFile(WIDGET_MOVIE));
  EXPECT_EQ(widget.functions, 5);  // MakeText and the four methods
  EXPECT_GT(widget.branches, 5);
}

TEST(Avm1Asm, FixtureIsWellFormed) {
  Bytes swf = avm1asm::Assemble(kFixture, "fixture.asm");
  swfcheck::Report r = swfcheck::Check(swf);
  EXPECT_TRUE(r.problems.empty()) << Problems(r);
  EXPECT_EQ(r.functions, 2);
  EXPECT_EQ(r.branches, 3);
  EXPECT_EQ(r.functionNames, (std::vector<std::string>{"outer", ""}));
}

// Byte layouts straight from the file format, not from the assembler.
TEST(Avm1Asm, KnownBytes) {
  Bytes swf = avm1asm::Assemble("push 1.5, \"hi\"\n", "t.asm");
  // Header: FWS 8, length, RECT for 640x360 px, 30 fps, one frame.
  const Bytes head = {'F',  'W',  'S',  8,    static_cast<std::uint8_t>(swf.size()),
                      0,    0,    0,    0x78, 0x00,
                      0x06, 0x40, 0x00, 0x00, 0x0E,
                      0x10, 0x00, 0x00, 0x1E, 0x01,
                      0x00};
  ASSERT_GE(swf.size(), head.size());
  EXPECT_EQ(Bytes(swf.begin(), swf.begin() + static_cast<long>(head.size())), head);
  // FileAttributes (69 << 6 | 4) with flags 0, then DoAction (12 << 6 | 17).
  const Bytes tags = {0x44, 0x11, 0, 0, 0, 0, 0x11, 0x03,
                      // Push, length 13: double 1.5 = 0x3FF8000000000000 with its halves swapped.
                      0x96, 0x0D, 0x00, 6, 0x00, 0x00, 0xF8, 0x3F, 0x00, 0x00, 0x00, 0x00, 0, 'h', 'i', 0,
                      0x00,                     // End action
                      0x40, 0x00, 0x00, 0x00};  // ShowFrame, End
  EXPECT_EQ(Bytes(swf.begin() + static_cast<long>(head.size()), swf.end()), tags);
}

// The checker must see each kind of damage, or passing it proves nothing.
TEST(Avm1Asm, CheckerCatchesDamage) {
  Bytes good = avm1asm::Assemble(kFixture, "fixture.asm");
  ASSERT_TRUE(swfcheck::Check(good).problems.empty());
  auto find = [&](std::uint8_t code) {
    for (std::size_t i = 0; i + 1 < good.size(); ++i)
      if (good[i] == code && (code != 0x8E || good[i + 3] == 'o')) return i;
    ADD_FAILURE() << "no action " << int(code);
    return std::size_t{0};
  };
  const std::size_t fn = find(0x8E);  // DefineFunction2 "outer"
  // code, length, "outer", parameter count, register count, flags, (1, "x"), (0, "y"), then the body size
  const std::size_t fnSize = fn + 3 + 6 + 2 + 1 + 2 + 3 + 3;
  const std::size_t branch = find(0x9D);  // if skip, inside "outer"
  const std::size_t jump = find(0x99);    // jump outer_end, the last action of "outer"
  const std::size_t firstTag = 8 + (5 + 4 * (good[8] >> 3) + 7) / 8 + 4;
  struct Damage {
    const char* what;
    std::size_t at;
    int delta;
  } cases[] = {
      {"file length field", 4, 1},
      {"a tag length", firstTag, 1},  // FileAttributes
      {"an action length", jump + 1, 1},
      {"a branch landing inside an action", branch + 3, 1},
      {"a branch leaving its function", jump + 3, 1},
      {"a function body size", fnSize, -1},
      {"a function action length", fn + 1, 1},
  };
  for (const Damage& d : cases) {
    Bytes bad = good;
    bad[d.at] = static_cast<std::uint8_t>(bad[d.at] + d.delta);
    EXPECT_FALSE(swfcheck::Check(bad).problems.empty()) << d.what;
  }
}

TEST(Avm1Asm, BadListingsNameTheLine) {
  struct Case {
    const char* listing;
    const char* message;
  } cases[] = {
      {"push 1\npish 2\n", "bad.asm:2: unknown instruction 'pish'"},
      {"stop\n  jump nowhere\n", "bad.asm:2: undefined label 'nowhere'"},
      {"a:\nstop\na: stop\n", "bad.asm:3: label 'a' already defined on line 1"},
      {"push \"open\n", "bad.asm:1: unterminated text"},
      {"push \"\\q\"\n", "bad.asm:1: unknown escape \\q"},
      {"push 1\npush 4294967296\n",
       "bad.asm:2: '4294967296' is out of range for a 32-bit integer (-2147483648 to 2147483647)"},
      {"push 1,\n", "bad.asm:1: expected a value after ','"},
      {"push banana\n", "bad.asm:1: 'banana' is not a value (texts go in double quotes)"},
      {"push r256\n", "bad.asm:1: '256' is out of range for a register number (0 to 255)"},
      {"e:\nfunction2 \"f\" regs 2 end e\n", "bad.asm:2: end label 'e' comes before the function body"},
      {"function2 \"f\" regs 2 params 2:x end e\ne:\n", "bad.asm:1: parameter 'x' uses register 2 but regs is 2"},
      {"function2 \"f\" regs 1\n", "bad.asm:1: function2 needs 'end <label>' to mark the end of its body"},
      {"stop\n.stage 10 10 30\n", "bad.asm:2: .stage must come before the first action"},
  };
  for (const Case& c : cases) {
    try {
      avm1asm::Assemble(c.listing, "bad.asm");
      ADD_FAILURE() << "accepted: " << c.listing;
    } catch (const avm1asm::AsmError& e) {
      EXPECT_EQ(std::string(e.what()), c.message);
    }
  }
}

TEST(Avm1Asm, BranchTooFarIsAnError) {
  std::string listing = "jump far\n";
  for (int i = 0; i < 3300; ++i) listing += "push \"0123456789\"\n";  // 16 bytes each
  listing += "far: stop\n";
  try {
    avm1asm::Assemble(listing, "big.asm");
    ADD_FAILURE() << "accepted";
  } catch (const avm1asm::AsmError& e) {
    EXPECT_EQ(std::string(e.what()), "big.asm:1: branch to 'far' is too far");
  }
}

TEST(Avm1Asm, FailedRunLeavesNoFile) {
  namespace fs = std::filesystem;
  fs::path dir = fs::temp_directory_path() / ("avm1asm_test_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  auto write = [](const fs::path& p, const std::string& s) { std::ofstream(p, std::ios::binary) << s; };
  write(dir / "good.asm", "push \"x\"\npop\n");
  write(dir / "bad.asm", "push \"x\"\nbogus\n");

  // A fresh output is not created when the listing is bad.
  EXPECT_THROW(avm1asm::AssembleFile((dir / "bad.asm").string(), (dir / "new.swf").string()), avm1asm::AsmError);
  EXPECT_FALSE(fs::exists(dir / "new.swf"));
  EXPECT_FALSE(fs::exists(dir / "new.swf.tmp"));

  // A good run writes the whole movie and no temporary file; a later bad run keeps it.
  avm1asm::AssembleFile((dir / "good.asm").string(), (dir / "out.swf").string());
  Bytes first = ReadFile((dir / "out.swf").string());
  EXPECT_TRUE(swfcheck::Check(first).problems.empty());
  EXPECT_THROW(avm1asm::AssembleFile((dir / "bad.asm").string(), (dir / "out.swf").string()), avm1asm::AsmError);
  EXPECT_EQ(ReadFile((dir / "out.swf").string()), first);
  EXPECT_FALSE(fs::exists(dir / "out.swf.tmp"));

  // An output folder that does not exist: an error, and nothing left behind.
  EXPECT_THROW(avm1asm::AssembleFile((dir / "good.asm").string(), (dir / "missing" / "o.swf").string()),
               std::runtime_error);
  fs::remove_all(dir);
}

}  // namespace
