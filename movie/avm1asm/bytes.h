// Writers for the SWF file and its action stream: little-endian integers and
// NUL-terminated strings.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace avm1asm {

using Bytes = std::vector<std::uint8_t>;

inline void U8(Bytes& b, unsigned v) { b.push_back(static_cast<std::uint8_t>(v)); }
inline void U16(Bytes& b, unsigned v) {
  U8(b, v & 0xFF);
  U8(b, (v >> 8) & 0xFF);
}
inline void U32(Bytes& b, std::uint32_t v) {
  U16(b, v & 0xFFFF);
  U16(b, v >> 16);
}
// A string and its closing NUL.
inline void Str(Bytes& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

}  // namespace avm1asm
