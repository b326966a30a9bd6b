// The profile reader of the native builds: one section out of an INI file's
// text, delivered the way Windows' GetPrivateProfileSectionA delivers it.
#include "config/settings.h"

namespace {

// Wine's profile reader counts Ctrl-Z as a blank too.
bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view TrimProfileBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

IniEntries ParseIniSection(std::string_view fileText, std::string_view section) {
  IniEntries entries;
  bool inSection = false;
  std::size_t start = 0;
  // The profile reader skips a UTF-8 byte-order mark, so a header on the
  // first line of such a file still counts.
  if (fileText.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < fileText.size()) {
    std::size_t lineFeed = fileText.find('\n', start);
    if (lineFeed == std::string_view::npos) lineFeed = fileText.size();
    const std::string_view line = TrimProfileBlanks(fileText.substr(start, lineFeed - start));
    start = lineFeed + 1;
    if (line.empty()) continue;

    // A header is '[' up to the last ']' of the line, its name trimmed;
    // without a ']' the line is an ordinary entry of the current section.
    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos && close > 0) {
      if (inSection) break;  // only the first section of that name counts
      inSection = SameNameIgnoringCase(TrimProfileBlanks(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection || line.front() == ';') continue;

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      entries.emplace_back(line);
    } else {
      std::string entry(TrimProfileBlanks(line.substr(0, equals)));
      entry += '=';
      entry += TrimProfileBlanks(line.substr(equals + 1));
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}

namespace {

// Windows-1252's characters 0x80-0x9F; 0 where the code page has none.
constexpr char16_t kCp1252High[32] = {0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                      0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0,      0x017D, 0,
                                      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                      0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};

char ToAnsi(char32_t c) noexcept {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) return static_cast<char>(c);
  for (std::size_t i = 0; i < 32; ++i)
    if (kCp1252High[i] != 0 && kCp1252High[i] == c) return static_cast<char>(0x80 + i);
  return '?';
}

std::string Utf16ToAnsi(std::string_view bytes, bool bigEndian) {
  std::string text;
  text.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
    const unsigned char a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
    // Each 16-bit unit on its own, as the conversion goes: a surrogate is '?'.
    text += ToAnsi(bigEndian ? char32_t(a) << 8 | b : char32_t(b) << 8 | a);
  }
  return text;
}

// The reader decodes UTF-8 as Wine's does: a lead byte takes its continuation
// bytes one at a time, and the sequence becomes one replacement character at
// the first byte that is no continuation (that byte is read again) or as soon
// as the value so far can only be an overlong form, a surrogate or beyond
// U+10FFFF (the bytes taken so far go with it). A lead byte C0, C1 or F5-FF, a
// stray continuation byte, and a sequence cut by the end of the text are one
// replacement character each.
std::string Utf8ToAnsi(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const unsigned char lead = static_cast<unsigned char>(bytes[i++]);
    if (lead < 0x80) {
      text += static_cast<char>(lead);
      continue;
    }
    const std::size_t following = lead < 0xC2 ? 0 : lead < 0xE0 ? 1 : lead < 0xF0 ? 2 : lead < 0xF5 ? 3 : 0;
    if (following == 0 || following > bytes.size() - i) {
      text += '?';
      if (following != 0) i = bytes.size();
      continue;
    }
    char32_t c = lead & (following == 1 ? 0x1F : following == 2 ? 0x0F : 0x07);
    bool valid = true;
    for (std::size_t left = following; valid && left > 0; --left) {
      const unsigned char bits = static_cast<unsigned char>(bytes[i]) ^ 0x80;
      if (bits >= 0x40) {
        valid = false;  // not a continuation: read again as the next character
        break;
      }
      c = c << 6 | bits;
      ++i;
      // With `left` - 1 continuations still to come, the value so far tells
      // an overlong form, a surrogate and a value beyond U+10FFFF.
      if (left == 3) valid = c >= 0x10 && c < 0x110;
      if (left == 2) valid = c >= 0x20 && !(c >= 0x360 && c < 0x380);
      if (left == 1) valid = c >= 0x80;
    }
    if (!valid)
      text += '?';
    else
      text += following == 3 ? std::string("??") : std::string(1, ToAnsi(c));  // beyond 16 bits: two units
  }
  return text;
}

}  // namespace

std::string ProfileReaderText(std::string_view fileBytes) {
  if (fileBytes.substr(0, 2) == "\xFF\xFE") return Utf16ToAnsi(fileBytes.substr(2), false);
  if (fileBytes.substr(0, 2) == "\xFE\xFF") return Utf16ToAnsi(fileBytes.substr(2), true);
  if (fileBytes.substr(0, 3) == "\xEF\xBB\xBF") return Utf8ToAnsi(fileBytes.substr(3));
  return std::string(fileBytes);
}

void CutToProfileBuffer(IniEntries& entries) {
  std::size_t room = kProfileSectionBufferSize - 2;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    if (entries[i].size() + 1 <= room) {
      room -= entries[i].size() + 1;
      continue;
    }
    // This text starts inside and is cut; nothing after it arrives.
    entries[i].resize(room);
    entries.resize(room == 0 ? i : i + 1);
    return;
  }
}
