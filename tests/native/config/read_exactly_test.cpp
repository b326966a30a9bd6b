// The whole-file read both platforms share, over a scripted file: short
// reads, a file that shrank or grew since its size was taken, a failed read.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

#include "config/read_exactly.h"

namespace {

TEST(ReadExactly, ReadsTheFileWholeAndSeesItsEnd) {
  struct Case {
    const char* what;
    std::string file;     // what the reads give
    std::size_t size;     // the size the stamp gave
    std::size_t chunk;    // the most one read gives
    long long failAfter;  // reads that succeed before one fails; -1: none fails
    WholeFileRead result;
  };
  const Case cases[] = {
      {"one read", "[Main]\nx=1\n", 11, 1 << 20, -1, WholeFileRead::kRead},
      {"a byte a read", "[Main]\nx=1\n", 11, 1, -1, WholeFileRead::kRead},
      {"uneven reads", "[Main]\nx=1\n", 11, 5, -1, WholeFileRead::kRead},
      {"empty", "", 0, 4, -1, WholeFileRead::kRead},
      {"shrank", "[Main]\n", 11, 5, -1, WholeFileRead::kChanged},
      {"grew", "[Main]\nx=1\ny=2\n", 11, 5, -1, WholeFileRead::kChanged},
      {"grew from empty", "x", 0, 4, -1, WholeFileRead::kChanged},
      {"failed midway", "[Main]\nx=1\n", 11, 5, 1, WholeFileRead::kHeldShut},
      {"failed at the end", "[Main]\nx=1\n", 11, 1 << 20, 1, WholeFileRead::kHeldShut},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    std::size_t at = 0;
    long long reads = 0;
    std::string bytes = "left over";
    const WholeFileRead result = ReadExactly(bytes, c.size, [&](char* into, std::size_t want) noexcept -> long long {
      if (c.failAfter >= 0 && reads++ == c.failAfter) return -1;
      const std::size_t n = std::min({want, c.chunk, c.file.size() - at});
      std::memcpy(into, c.file.data() + at, n);
      at += n;
      return static_cast<long long>(n);
    });
    EXPECT_EQ(result, c.result);
    if (result == WholeFileRead::kRead) {
      EXPECT_EQ(bytes, c.file);
    }
  }
}

}  // namespace
