#pragma once
// Code bytes as the scenarios print them: two hexadecimal digits a byte,
// separated by blanks ("E8 12 34 56 78").

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace fixture {

inline std::string HexBytes(const std::vector<std::uint8_t>& bytes) {
  std::string text;
  char two[4];
  for (std::uint8_t b : bytes) {
    std::snprintf(two, sizeof two, text.empty() ? "%02X" : " %02X", b);
    text += two;
  }
  return text;
}

}  // namespace fixture
