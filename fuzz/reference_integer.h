#pragma once
// The integer conversions as the C library reads them, for comparison with
// the settings' own conversions. glibc's strtol reads "0x" with no hex digit
// after it as the number 0; the game's runtime, and so the settings, reject
// it. That one case is an invalid argument here too.
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <stdexcept>
#include <string>

#include "config/settings_rules.h"

namespace reference {

inline bool IsCSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

inline bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

// std::stoi(text, nullptr, 0), with the "0x" case above.
inline IntegerParse Stoi(const std::string& text, std::int32_t& value) {
  std::size_t i = 0;
  while (i < text.size() && IsCSpace(text[i])) ++i;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) ++i;
  if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X') &&
      (i + 2 == text.size() || !IsHexDigit(text[i + 2])))
    return IntegerParse::InvalidArgument;
  try {
    value = std::stoi(text, nullptr, 0);
    return IntegerParse::Ok;
  } catch (const std::invalid_argument&) {
    return IntegerParse::InvalidArgument;
  } catch (const std::out_of_range&) {
    return IntegerParse::OutOfRange;
  }
}

// A level-difference key: strtoll in base 10, then held to 32 bits.
inline std::int32_t LevelDifference(const std::string& key) {
  long long number = std::strtoll(key.c_str(), nullptr, 10);
  if (number > INT32_MAX) number = INT32_MAX;
  if (number < INT32_MIN) number = INT32_MIN;
  return static_cast<std::int32_t>(number);
}

}  // namespace reference
