/*
 * Quotes, classifies and trims pieces of text for hints, and guesses which known word a misspelt
 * one means. Quoting steps through the bytes by character and relies on the UTF-8 check to tell
 * what can be copied and what must be escaped. Guessing runs from synonyms through exact names to
 * edit distance, on lower-cased words. The functions keep no state between calls except a constant
 * tag table, and those that return a view point into the caller's text, which must outlive it.
 */
#include "preview_text.h"

#include <algorithm>

#include "config/settings_file.h"

// On failure `offset` is the lead byte of the broken sequence, even when a later byte is the wrong
// one; on success it is left untouched.
bool IsUtf8(std::string_view text, std::size_t& offset) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    // Length 0 marks a byte that cannot start a character: a stray continuation byte, C0 and C1
    // (overlong), or F5 and above.
    std::size_t length = lead < 0x80                      ? 1
                         : (lead >= 0xC2 && lead <= 0xDF) ? 2
                         : (lead >= 0xE0 && lead <= 0xEF) ? 3
                         : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                          : 0;
    // A sequence cut off by the end of the text fails here, which keeps the reads of later bytes
    // below in range.
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length >= 3) {
      const unsigned char second = static_cast<unsigned char>(text[i + 1]);
      // No overlong forms, no surrogates, nothing beyond U+10FFFF.
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
          (lead == 0xF4 && second > 0x8F))
        valid = false;
    }
    if (!valid) {
      offset = i;
      return false;
    }
    i += length;
  }
  return true;
}

namespace {

// A UTF-8 character that controls the text instead of showing: the C1 controls
// and the marks that reorder text or break lines where the reader sees none.
bool IsInvisibleControl(std::string_view character) {
  // C2 80 to C2 9F are U+0080 to U+009F.
  if (character.size() == 2)
    return static_cast<unsigned char>(character[0]) == 0xC2 && static_cast<unsigned char>(character[1]) < 0xA0;
  if (character.size() != 3 || static_cast<unsigned char>(character[0]) != 0xE2) return false;
  const unsigned second = static_cast<unsigned char>(character[1]), third = static_cast<unsigned char>(character[2]);
  // These ranges are U+2028 to U+202E and U+2066 to U+2069.
  return (second == 0x80 && third >= 0xA8 && third <= 0xAE) || (second == 0x81 && third >= 0xA6 && third <= 0xA9);
}

}  // namespace

std::string Shown(std::string_view text, std::size_t limit) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    // Tested before the next character is taken, so text of exactly `limit` characters gets no
    // ellipsis. An escape counts as one character though it adds up to four.
    if (characters >= limit) {
      shown += "\xE2\x80\xA6";  // …
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t bad = 0;
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    // Length 0 sends one byte to the escape branch. The bytes after it then fail the check in
    // their turn, so U+202E comes out as \xE2\x80\xAE.
    if (c >= 0x80 && (!IsUtf8(text.substr(i, length), bad) || IsInvisibleControl(text.substr(i, length)))) length = 0;
    if (c == '\\') {
      shown += "\\\\";
      ++i;
    } else if (c < 0x20 || c == 0x7F || length == 0) {
      shown += "\\x" + Hex2(c);
      ++i;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  return shown;
}

std::string_view FirstCharacter(std::string_view text) {
  if (text.empty()) return text;
  const unsigned char c = static_cast<unsigned char>(text[0]);
  std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
  std::size_t bad = 0;
  if (length > text.size() || !IsUtf8(text.substr(0, length), bad)) length = 1;
  return text.substr(0, length);
}

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

bool IsHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

std::string Hex2(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// "255 // red" gives 4. A '#' or "//" at index 0 has no blank before it and does not count, while
// a ';' there does.
std::size_t CommentStart(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ';') return i;
    const bool afterBlank = i > 0 && IsProfileBlank(value[i - 1]);
    if (afterBlank && (value[i] == '#' || value.substr(i, 2) == "//")) return i;
  }
  return std::string_view::npos;
}

// Asks the trimming function itself, so both agree on what a blank is.
bool IsProfileBlank(char c) noexcept { return TrimProfileBlanks(std::string_view(&c, 1)).empty(); }

bool IsMarkupBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view TrimMarkupBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsMarkupBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsMarkupBlank(text.back())) text.remove_suffix(1);
  return text;
}

// Entries must stay in small letters, since IsHudTag lowers just the name it looks up.
const std::vector<std::string>& HudTagNames() {
  static const std::vector<std::string> names = {"font", "b",  "i",   "u",    "br",        "p",
                                                 "a",    "li", "img", "span", "textformat"};
  return names;
}

bool IsHudTag(std::string_view name) {
  const std::string lower = Lower(name);
  return std::find(HudTagNames().begin(), HudTagNames().end(), lower) != HudTagNames().end();
}

std::string LineName(int number) { return "line " + std::to_string(number); }

std::string KeyList(const std::vector<std::string>& keys) {
  std::string list;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) list += i + 1 == keys.size() ? " and " : ", ";
    list += keys[i];
  }
  return list;
}

std::string WithThousands(std::size_t number) {
  const std::string digits = std::to_string(number);
  std::string grouped;
  for (std::size_t i = 0; i < digits.size(); ++i) {
    // A comma goes where a multiple of three digits remains: 32768 gets it at i = 2, with three
    // left. The test i > 0 keeps 123 from becoming ",123".
    if (i > 0 && (digits.size() - i) % 3 == 0) grouped += ',';
    grouped += digits[i];
  }
  return grouped;
}

// d[i][j] is the cost of turning the first i bytes of `a` into the first j of `b`. It counts
// bytes, so a non-ASCII letter can cost more than one edit.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      // "scael" against "scale" costs 1 through this step instead of 2.
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

std::optional<std::string> MeantPlaceholder(std::string_view word, const std::vector<std::string>& known,
                                            const Synonyms& synonyms) {
  std::string squeezed;
  for (char c : Lower(word))
    if (c != '_' && c != '-' && c != ' ' && c != '.') squeezed += c;
  // Synonyms come first and win over a known name. Their keys must be lower-case and without '_',
  // '-', ' ' or '.', or the squeezed word cannot equal them.
  for (const auto& [other, meant] : synonyms)
    if (squeezed == other) return meant;
  for (const std::string& k : known)
    if (squeezed == k) return k;
  // Takes the word as written, so separators count as edits here.
  return Nearest(word, known);
}

std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& known) {
  // Bounds the table Distance allocates, which grows with the product of both lengths.
  if (word.size() > 64) return std::nullopt;
  const std::string lower = Lower(word);
  std::optional<std::string> best;
  std::size_t bestDistance = 4;
  for (const std::string& candidate : known) {
    const std::size_t d = Distance(lower, Lower(candidate));
    // At most 3 edits, and fewer than half the candidate's length: a four-letter name allows 1, a
    // two-letter name none. On a tie the earlier entry of `known` stays.
    if (d < bestDistance && d * 2 < candidate.size()) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}
