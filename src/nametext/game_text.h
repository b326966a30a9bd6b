#pragma once
// The game's texts read eight bytes at a time, with no library call: the
// name sites compare the enemy's name with the one they kept and copy it, at
// every call, and a call into the C runtime costs more than the work.
//
// The game's text is loaded in aligned 8-byte words, none past the first that
// holds its NUL or a difference. Each word loaded holds a byte of the text,
// so it lies in that byte's page and the load cannot fault, though it may
// read bytes past the text's end, which decide nothing. AddressSanitizer would
// take those bytes for an overflow, so it does not watch these loads.

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

namespace nametext {

static_assert(std::endian::native == std::endian::little, "a text's first byte is a word's lowest");

// How many NULs a kept text carries after its own, so that any 8 bytes from
// its start up to its NUL may be loaded.
inline constexpr std::size_t kKeptTextPadding = 8;

namespace word {

using Aliasing = std::uint64_t __attribute__((may_alias));

// The load of a word of the game's text: the one AddressSanitizer leaves alone.
__attribute__((no_sanitize("address"))) inline std::uint64_t Aligned(std::uintptr_t at) noexcept {
  return *reinterpret_cast<const Aliasing*>(at);
}

inline std::uint64_t Load(const char* at) noexcept {
  std::uint64_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

inline void Store(char* at, std::uint64_t word) noexcept { std::memcpy(at, &word, sizeof word); }

// The lowest `count` bytes (0 to 8) set.
inline std::uint64_t LowBytes(std::size_t count) noexcept {
  return count >= 8 ? ~std::uint64_t{0} : (std::uint64_t{1} << (8 * count)) - 1;
}

// The high bit of each NUL byte of `word`; exact up to the lowest one set (a
// borrow only runs upwards from a NUL).
inline std::uint64_t Nuls(std::uint64_t word) noexcept {
  return (word - 0x0101010101010101u) & ~word & 0x8080808080808080u;
}

}  // namespace word

// Whether `text`, up to its NUL, has the `size` bytes at `kept`, which are
// followed by kKeptTextPadding NULs. A text shorter than the kept one
// differs at its NUL.
__attribute__((no_sanitize("address"))) inline bool SameText(const char* text, const char* kept,
                                                             std::size_t size) noexcept {
  // The first word starts at the text's aligned address below it; its bytes
  // before the text shift out.
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text);
  const std::size_t skip = at & 7u;
  at -= skip;
  std::uint64_t differ = (word::Aligned(at) >> (8 * skip)) ^ word::Load(kept);
  std::size_t valid = 8 - skip;  // bytes of the text in this word
  std::size_t left = size + 1;   // bytes still to compare, the NUL included
  while (valid < left) {
    if ((differ & word::LowBytes(valid)) != 0) return false;
    left -= valid;
    kept += valid;
    at += 8;
    differ = word::Aligned(at) ^ word::Load(kept);
    valid = 8;
  }
  return (differ & word::LowBytes(left)) == 0;
}

// Copies `text`, up to its NUL, to the start of `kept`, followed by
// kKeptTextPadding NULs, and returns its size. `kept` keeps the size it
// reached (its bytes past the padding mean nothing), so it grows, and
// allocates, only for a text longer than any before.
__attribute__((no_sanitize("address"))) inline std::size_t KeepText(const char* text, std::string& kept) {
  std::uintptr_t at = reinterpret_cast<std::uintptr_t>(text);
  const std::size_t skip = at & 7u;
  at -= skip;
  std::uint64_t raw = word::Aligned(at);
  // The bytes before the text are made non-NUL, so that none is taken for
  // its end and no borrow runs from them.
  std::uint64_t nuls = word::Nuls(raw | word::LowBytes(skip));
  std::uint64_t piece = raw >> (8 * skip);
  std::size_t size = 0;
  std::size_t first = skip;  // where the text's bytes begin in this word
  for (;;) {
    if (kept.size() < size + 8 + kKeptTextPadding) kept.resize(2 * (size + 8 + kKeptTextPadding));
    word::Store(kept.data() + size, piece);
    if (nuls != 0) {
      size += static_cast<std::size_t>(std::countr_zero(nuls)) / 8 - first;
      break;
    }
    size += 8 - first;
    at += 8;
    raw = word::Aligned(at);
    nuls = word::Nuls(raw);
    piece = raw;
    first = 0;
  }
  word::Store(kept.data() + size, 0);
  return size;
}

}  // namespace nametext
