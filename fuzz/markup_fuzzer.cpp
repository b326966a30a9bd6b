// The markup stripper against the pattern itself on short texts (the regex
// recurses and backtracks, so only up to 24 bytes), and on every text: it only
// removes, works in place and keeps the text's storage; short texts against
// the same padded.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <regex>
#include <string>

#include "markup_reference.h"
#include "nametext/markup.h"

namespace {

bool IsSubsequence(const std::string& part, const std::string& whole) {
  std::size_t i = 0;
  for (char c : whole)
    if (i < part.size() && part[i] == c) ++i;
  return i == part.size();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string input(reinterpret_cast<const char*>(data), size);
  std::string text = input;
  const char* storage = text.data();
  StripMarkup(text);

  if (text.data() != storage || text.size() > input.size() || !IsSubsequence(text, input)) std::abort();
  // Short texts and long ones are stripped by different code: plain bytes
  // after a text change nothing before them, so the text padded past the
  // short limit strips to the same, padded.
  if (size <= 64) {
    const std::string padding(80, 'x');
    std::string padded = input + padding;
    StripMarkup(padded);
    if (padded != text + padding) {
      std::fprintf(stderr, "StripMarkup gave \"%s\", padded \"%s\"\n", text.c_str(), padded.c_str());
      std::abort();
    }
  }
  if (size <= 24) {
    const std::string expected = reference::RegexStripMarkup(input);
    if (text != expected) {
      std::fprintf(stderr, "StripMarkup gave \"%s\", the pattern \"%s\"\n", text.c_str(), expected.c_str());
      std::abort();
    }
  }
  return 0;
}
