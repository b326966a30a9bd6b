#include "nametext/markup.h"

#include <cstddef>
#include <cstring>

#include "nametext/name_composer.h"

namespace {

constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

// The position of the first `c` in text[from, to), or `to`. The platform's
// byte search looks at many bytes a step, so the scans below cost little more
// than the copy for names without markup.
std::size_t Find(const char* text, char c, std::size_t from, std::size_t to) noexcept {
  if (from >= to) return to;
  const void* hit = std::memchr(text + from, c, to - from);
  return hit != nullptr ? static_cast<std::size_t>(static_cast<const char*>(hit) - text) : to;
}

// Whether text[from, to) holds an odd number of single quotes.
bool OddQuotes(const char* text, std::size_t from, std::size_t to) noexcept {
  bool odd = false;
  for (std::size_t quote = Find(text, '\'', from, to); quote < to; quote = Find(text, '\'', quote + 1, to)) odd = !odd;
  return odd;
}

// Where the tag opened by the '<' just before `at` ends (the position of its
// '>'), or kNoTag. A tag is read item by item: a '>' closes it, a single quote
// skips to the next single quote (none: no tag), anything else is one item.
// This reading is deterministic, so the pattern's backtracking never finds
// another way to match. Each byte is searched at most once for a '>' and once
// for a quote: the '>' found stays the candidate until a quoted stretch
// passes it.
std::size_t TagEnd(const char* text, std::size_t at, std::size_t size) noexcept {
  std::size_t close = Find(text, '>', at, size);
  for (;;) {
    const std::size_t quote = Find(text, '\'', at, close);
    if (quote == close) return close == size ? kNoTag : close;
    const std::size_t partner = Find(text, '\'', quote + 1, size);
    if (partner == size) return kNoTag;
    at = partner + 1;
    if (at > close) close = Find(text, '>', at, size);
  }
}

}  // namespace

void StripMarkup(std::string& text) noexcept {
  // Reading a tag from a '<' depends only on the text after it, and quotes
  // pair up from the first one it meets. Two '<'s with the same parity of
  // single quotes before them pair the same quotes, so the later reading joins
  // the earlier one at an item boundary. Once a reading fails (no '>' before
  // the end, or a quote with no partner, after which no '<' of that parity is
  // left), every later '<' of its parity fails too and is not read again: at
  // most two readings fail, and the scan stays linear. Until a reading fails
  // the parity decides nothing, so the quotes are counted only from then on.
  char* const data = text.data();
  const std::size_t size = text.size();
  bool failed[2] = {false, false};
  bool anyFailed = false;
  // Once anyFailed: the parity of the single quotes before `read` (a removed
  // tag holds an even number).
  unsigned quotes = 0;
  std::size_t write = 0;
  std::size_t read = 0;
  while (read < size) {
    // The text up to the next '<' stays as it is.
    const std::size_t open = Find(data, '<', read, size);
    if (anyFailed && OddQuotes(data, read, open)) quotes ^= 1u;
    if (write != read) std::memmove(data + write, data + read, open - read);
    write += open - read;
    read = open;
    if (read == size) break;
    if (!anyFailed || !failed[quotes & 1]) {
      const std::size_t end = TagEnd(data, read + 1, size);
      if (end != kNoTag) {
        read = end + 1;
        continue;
      }
      if (!anyFailed) {
        // The text kept so far is the text before `read` without its tags.
        anyFailed = true;
        quotes = OddQuotes(data, 0, write) ? 1u : 0u;
      }
      failed[quotes & 1] = true;
    }
    data[write++] = '<';
    ++read;
  }
  text.resize(write);
}

void StripMarkup() noexcept { StripMarkup(composedName); }
