// The markup stripper: what a tag is, markup.h says.
#include "nametext/markup.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

#if defined(__SSE2__)
// The positions in the 16 bytes at `at` that hold `a` or `b`, one bit each,
// the first byte lowest.
unsigned Matches(const char* at, __m128i a, __m128i b) noexcept {
  const __m128i bytes = _mm_loadu_si128(reinterpret_cast<const __m128i*>(at));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(_mm_cmpeq_epi8(bytes, a), _mm_cmpeq_epi8(bytes, b))));
}
#endif

// The position of the first `a` or `b` in data[from, size), or `size`. Sixteen
// bytes at a time, the last step the text's final sixteen bytes with the
// positions before `from` shifted out.
std::size_t Find(const char* data, std::size_t from, std::size_t size, char a, char b) noexcept {
#if defined(__SSE2__)
  const __m128i wantA = _mm_set1_epi8(a);
  const __m128i wantB = _mm_set1_epi8(b);
  for (; from + 16 <= size; from += 16) {
    const unsigned found = Matches(data + from, wantA, wantB);
    if (found != 0) return from + static_cast<std::size_t>(std::countr_zero(found));
  }
  if (from == size) return size;
  if (size >= 16) {
    const unsigned found = Matches(data + size - 16, wantA, wantB) >> (from - (size - 16));
    return found != 0 ? from + static_cast<std::size_t>(std::countr_zero(found)) : size;
  }
#endif
  while (from < size && data[from] != a && data[from] != b) ++from;
  return from;
}

// Moves `count` bytes from `from` down to `to` (to < from), eight at a time:
// each eight are loaded before the store that may overlap them.
void MoveDown(char* to, const char* from, std::size_t count) noexcept {
  for (; count >= 8; count -= 8, to += 8, from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
  }
  while (count-- > 0) *to++ = *from++;
}

}  // namespace

std::size_t StripMarkup(char* const data, const std::size_t size) noexcept {
  // Reading items from a '<' toggles "inside quotes" at each single quote, and
  // a '>' ends the tag only outside them. So the tag opened by a '<' ends at
  // the first '>' after it with as many single quotes before it, counted from
  // the start of the text, modulo 2, as the '<' has. Without such a '>' the
  // '<' is text, and so is every later '<' of that parity: a failed reading
  // is made at most once per parity, so each byte is read at most three times
  // (once when every '<' opens a tag). The text is searched eight bytes at a
  // time, with no library call: names are a few dozen bytes, and a call per
  // tag would cost more than the search.
  bool failed[2] = {false, false};
  unsigned parity = 0;  // of the single quotes before `read`; a removed tag holds an even number
  std::size_t write = 0;
  std::size_t read = 0;
  while (read < size) {
    // The text up to the next '<' or quote stays as it is.
    const std::size_t special = Find(data, read, size, '<', '\'');
    if (write != read) MoveDown(data + write, data + read, special - read);
    write += special - read;
    read = special;
    if (read == size) break;
    const char c = data[read];
    if (c == '<' && !failed[parity]) {
      std::size_t at = read + 1;
      unsigned quotes = parity;
      for (;; ++at) {
        at = Find(data, at, size, '>', '\'');
        if (at == size) break;
        if (data[at] == '\'') {
          quotes ^= 1u;
        } else if (quotes == parity) {
          break;
        }
      }
      if (at < size) {
        read = at + 1;
        continue;
      }
      failed[parity] = true;
    }
    parity ^= c == '\'' ? 1u : 0u;
    data[write++] = c;
    ++read;
  }
  return write;
}
