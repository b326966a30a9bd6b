// The settings' integer conversions against the C library's on any text.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "config/settings_rules.h"
#include "reference_integer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Built with its length, so NUL bytes inside the input reach both conversions.
  const std::string text(reinterpret_cast<const char*>(data), size);

  // The same marker goes into both, so a value written on failure can be told from one left alone.
  std::int32_t value = 0x5EED, expected = 0x5EED;
  const IntegerParse result = ParseInteger(text, value);
  const IntegerParse wanted = reference::Stoi(text, expected);
  // The outcomes must agree in kind; the numbers are compared only when both succeeded.
  if (result != wanted || (result == IntegerParse::Ok && value != expected)) {
    std::fprintf(stderr, "ParseInteger(\"%s\"): %d/%d, std::stoi: %d/%d\n", text.c_str(), static_cast<int>(result),
                 value, static_cast<int>(wanted), expected);
    std::abort();
  }
  if (result != IntegerParse::Ok && value != 0x5EED) std::abort();  // a failure leaves the value alone

  // This conversion reports no failure, so its result is compared for every text, malformed ones
  // included.
  const std::int32_t difference = ParseLevelDifference(text);
  if (difference != reference::LevelDifference(text)) {
    std::fprintf(stderr, "ParseLevelDifference(\"%s\") = %d, strtoll: %d\n", text.c_str(), difference,
                 reference::LevelDifference(text));
    std::abort();
  }
  return 0;
}
