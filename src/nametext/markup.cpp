#include "nametext/markup.h"

#include <cstddef>
#include <cstring>

#include "nametext/name_composer.h"

namespace {

constexpr std::size_t kNoTag = static_cast<std::size_t>(-1);

// Where the tag opened by the '<' just before `at` ends (the position of its
// '>'), or kNoTag. A tag is read item by item: a '>' closes it, a single quote
// skips to the next single quote (none: no tag), anything else is one item.
// This reading is deterministic, so the pattern's backtracking never finds
// another way to match.
std::size_t TagEnd(const char* text, std::size_t at, std::size_t size) noexcept {
  while (at < size) {
    const char c = text[at];
    if (c == '>') return at;
    if (c == '\'') {
      const void* closing = std::memchr(text + at + 1, '\'', size - at - 1);
      if (closing == nullptr) return kNoTag;
      at = static_cast<std::size_t>(static_cast<const char*>(closing) - text);
    }
    ++at;
  }
  return kNoTag;
}

}  // namespace

void StripMarkup(std::string& text) noexcept {
  // Reading a tag from a '<' depends only on the text after it, and quotes
  // pair up from the first one it meets. Two '<'s with the same parity of
  // single quotes before them pair the same quotes, so the later reading joins
  // the earlier one at an item boundary. Once a reading fails (no '>' before
  // the end, or a quote with no partner, after which no '<' of that parity is
  // left), every later '<' of its parity fails too and is not read again: at
  // most two readings fail, and the scan stays linear.
  char* const data = text.data();
  const std::size_t size = text.size();
  bool failed[2] = {false, false};
  unsigned quotes = 0;  // single quotes before `read`; a removed tag holds an even number
  std::size_t write = 0;
  std::size_t read = 0;
  while (read < size) {
    const char c = data[read];
    if (c == '<' && !failed[quotes & 1]) {
      const std::size_t end = TagEnd(data, read + 1, size);
      if (end != kNoTag) {
        read = end + 1;
        continue;
      }
      failed[quotes & 1] = true;
    } else if (c == '\'') {
      ++quotes;
    }
    data[write++] = c;
    ++read;
  }
  text.resize(write);
}

void StripMarkup() noexcept { StripMarkup(composedName); }
