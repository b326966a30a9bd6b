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

// Copy loops stay loops: under Wine the C runtime's copies are slow, and a
// call costs more than a name's few dozen bytes.
#if defined(__clang__)
#define NoLibraryCopies __attribute__((no_builtin("memcpy", "memmove", "memset")))
#elif defined(__GNUC__)
#define NoLibraryCopies __attribute__((optimize("no-tree-loop-distribute-patterns")))
#else
#define NoLibraryCopies
#endif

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
NoLibraryCopies void MoveDown(char* to, const char* from, std::size_t count) noexcept {
  for (; count >= 8; count -= 8, to += 8, from += 8) {
    std::uint64_t word;
    std::memcpy(&word, from, sizeof word);
    std::memcpy(to, &word, sizeof word);
  }
  while (count-- > 0) *to++ = *from++;
}

#if defined(__SSE2__)
// Texts up to this long, as nearly every composed name is, are stripped from
// bit masks of their brackets and quotes, with no search per tag.
constexpr std::size_t kMaskedTextLimit = 64;

// An unaligned load or store of a few bytes: a copy of a fixed size is
// inlined, even where NoLibraryCopies holds.
template <class T>
T LoadBytes(const char* at) noexcept {
  T value;
  std::memcpy(&value, at, sizeof value);
  return value;
}
template <class T>
void StoreBytes(char* at, T value) noexcept {
  std::memcpy(at, &value, sizeof value);
}

// Moves `count` bytes from `from` down to `to` (to <= from) in whole
// pieces, the last one ending at the end: each piece is loaded before any
// store that could overlap it, the last before all.
NoLibraryCopies inline void MovePiecesDown(char* to, const char* from, std::size_t count) noexcept {
  if (count >= 16) {
    const __m128i last = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + count - 16));
    for (std::size_t at = 0; at + 16 < count; at += 16)
      _mm_storeu_si128(reinterpret_cast<__m128i*>(to + at),
                       _mm_loadu_si128(reinterpret_cast<const __m128i*>(from + at)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to + count - 16), last);
  } else if (count >= 8) {
    const std::uint64_t first = LoadBytes<std::uint64_t>(from), last = LoadBytes<std::uint64_t>(from + count - 8);
    StoreBytes(to, first);
    StoreBytes(to + count - 8, last);
  } else if (count >= 4) {
    const std::uint32_t first = LoadBytes<std::uint32_t>(from), last = LoadBytes<std::uint32_t>(from + count - 4);
    StoreBytes(to, first);
    StoreBytes(to + count - 4, last);
  } else if (count >= 2) {
    const std::uint16_t first = LoadBytes<std::uint16_t>(from), last = LoadBytes<std::uint16_t>(from + count - 2);
    StoreBytes(to, first);
    StoreBytes(to + count - 2, last);
  } else if (count == 1) {
    *to = *from;
  }
}

// The bits of the 16 bytes `bytes` that equal `c`, the lowest `drop` left
// out, the rest placed from bit `shift` up.
std::uint64_t MaskOf(__m128i bytes, char c, unsigned shift, unsigned drop) noexcept {
  const unsigned found = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_set1_epi8(c))));
  return static_cast<std::uint64_t>(found >> drop) << shift;
}

// Bit i: an odd number of `bits` at positions 0 to i.
std::uint64_t PrefixParity(std::uint64_t bits) noexcept {
  for (unsigned step = 1; step < 64; step *= 2) bits ^= bits << step;
  return bits;
}

// The long path's rule, below, on at most kMaskedTextLimit bytes. A '<' or
// '>' at bit i has an odd number of quotes before it exactly when
// PrefixParity(quotes) has bit i (it is no quote itself); a removed tag holds
// an even number, so the parity over the whole text is the one the long path
// keeps as it reads.
NoLibraryCopies std::size_t StripMasked(char* const data, const std::size_t size) noexcept {
  // The masks are read straight from the text, with no copy: a load of bytes
  // just stored in pieces would wait for the stores.
  std::uint64_t opens = 0, closes = 0, quotes = 0;
  const auto note = [&](__m128i bytes, unsigned shift, unsigned drop) {
    opens |= MaskOf(bytes, '<', shift, drop);
    closes |= MaskOf(bytes, '>', shift, drop);
    quotes |= MaskOf(bytes, '\'', shift, drop);
  };
  unsigned at = 0;
  for (; at + 16 <= size; at += 16) note(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + at)), at, 0);
  if (at < size) {
    if (size >= 16) {
      // The last sixteen bytes, those before `at` dropped.
      note(_mm_loadu_si128(reinterpret_cast<const __m128i*>(data + size - 16)), at,
           at + 16 - static_cast<unsigned>(size));
    } else {
      for (; at < size; ++at) {
        const std::uint64_t bit = std::uint64_t{1} << at;
        opens |= data[at] == '<' ? bit : 0;
        closes |= data[at] == '>' ? bit : 0;
        quotes |= data[at] == '\'' ? bit : 0;
      }
    }
  }
  const std::uint64_t odd = PrefixParity(quotes);
  std::size_t write = 0, kept = 0;  // kept: the first byte not yet moved down
  while (opens != 0) {
    const unsigned open = static_cast<unsigned>(std::countr_zero(opens));
    const std::uint64_t sameParity = (odd >> open & 1u) != 0 ? odd : ~odd;
    const std::uint64_t ends = closes & sameParity & (~std::uint64_t{0} << open);
    if (ends == 0) {
      // This '<' is text, and so is every later one of its parity.
      opens &= ~sameParity;
      continue;
    }
    const unsigned close = static_cast<unsigned>(std::countr_zero(ends));
    if (write != kept) MovePiecesDown(data + write, data + kept, open - kept);
    write += open - kept;
    kept = close + 1;
    opens &= close == 63 ? 0 : ~std::uint64_t{0} << (close + 1);
  }
  if (write != kept) MovePiecesDown(data + write, data + kept, size - kept);
  return write + size - kept;
}
#endif

}  // namespace

std::size_t StripMarkup(char* const data, const std::size_t size) noexcept {
#if defined(__SSE2__)
  if (size <= kMaskedTextLimit) return StripMasked(data, size);
#endif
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
