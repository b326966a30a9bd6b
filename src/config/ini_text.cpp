// The profile reader of the native builds: one section out of an INI file's
// bytes, delivered the way Windows' GetPrivateProfileSectionA delivers it.
#include "config/settings_file.h"

#include <cstdint>
#include <type_traits>

namespace {

// The reader's blanks: ASCII white space and Ctrl-Z (a DOS end-of-file mark).
template <typename Unit>
bool IsBlank(Unit c) noexcept {
  return (c >= 0x09 && c <= 0x0D) || c == 0x1A || c == 0x20;
}

template <typename Unit>
bool IsLineEnd(Unit c) noexcept {
  return c == '\n' || c == '\r';
}

template <typename Unit>
std::basic_string_view<Unit> Trimmed(std::basic_string_view<Unit> text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

// The reader keeps names and values with their length but hands them out as
// C strings: a NUL ends what the plug-in receives.
template <typename Unit>
std::basic_string_view<Unit> UpToNul(std::basic_string_view<Unit> text) noexcept {
  const std::size_t nul = text.find(Unit(0));
  return nul == std::basic_string_view<Unit>::npos ? text : text.substr(0, nul);
}

template <typename Unit>
bool SameNameIgnoringCase(std::basic_string_view<Unit> a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    const auto lower = [](char32_t c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    using Unsigned = std::make_unsigned_t<Unit>;
    if (lower(static_cast<Unsigned>(a[i])) != lower(static_cast<unsigned char>(b[i]))) return false;
  }
  return true;
}

void AppendAnsi(std::string& out, std::string_view text) { out += text; }

void AppendAnsi(std::string& out, std::u16string_view text) {
  for (char16_t unit : text) out += AnsiByteOfUnit(unit);
}

// What the reader does with a file's text, line by line: a line ends at CR or
// LF, and blanks around it are dropped. A line that starts with '[' and holds a
// ']' is a header; the name between '[' and the last ']' is trimmed. Any other
// line is a key, up to its first '=' (blanks before the '=' and after it
// dropped), with a value after it. A key with an empty name directly after one
// whose name is empty or begins with a NUL is dropped when the file is read.
// The first section of the name is delivered, less its comments (a name
// beginning with ';') and its lines whose name begins with a NUL and have no
// '='.
//
// With a `budget`, the walk ends at the first entry that, with the NULs after
// the ones before it, does not fit in that many bytes: the profile buffer
// cuts it, and nothing after it arrives (CutToProfileBuffer), so a section of
// 16 MB costs its first 32 KB of entries and a scan, not a string per line.
template <typename Unit>
IniEntries SectionOfText(std::basic_string_view<Unit> text, std::string_view section, std::size_t budget = SIZE_MAX) {
  using View = std::basic_string_view<Unit>;
  IniEntries entries;
  std::size_t used = 0;  // the entries so far, each with its NUL
  bool inSection = false;
  bool afterUnnamedKey = false;  // the section's last key so far has an empty name or one beginning with a NUL
  std::size_t next = 0;
  while (next < text.size()) {
    const std::size_t start = next;
    while (next < text.size() && !IsLineEnd(text[next])) ++next;
    const View line = Trimmed(text.substr(start, next - start));
    while (next < text.size() && IsLineEnd(text[next])) ++next;
    if (line.empty()) continue;

    const std::size_t close = line.rfind(Unit(']'));
    if (line.front() == '[' && close != View::npos) {
      if (inSection) break;  // only the first section of that name counts
      inSection = SameNameIgnoringCase(UpToNul(Trimmed(line.substr(1, close - 1))), section);
      afterUnnamedKey = false;
      continue;
    }
    if (!inSection) continue;

    const std::size_t equals = line.find(Unit('='));
    const View name = equals == View::npos ? line : Trimmed(line.substr(0, equals));
    if (name.empty() && afterUnnamedKey) continue;
    afterUnnamedKey = name.empty() || name.front() == 0;
    if ((name.empty() || name.front() == 0) && equals == View::npos) continue;
    if (!name.empty() && name.front() == ';') continue;

    std::string entry;
    AppendAnsi(entry, UpToNul(name));
    if (equals != View::npos) {
      entry += '=';
      AppendAnsi(entry, UpToNul(Trimmed(line.substr(equals + 1))));
    }
    used += entry.size() + 1;
    entries.push_back(std::move(entry));
    if (used > budget) break;
  }
  return entries;
}

// The little-endian 16-bit units after the mark; an odd last byte is no unit.
std::u16string Utf16Units(std::string_view bytes) {
  std::u16string units;
  units.reserve(bytes.size() / 2);
  for (std::size_t i = 0; i + 1 < bytes.size(); i += 2)
    units +=
        static_cast<char16_t>(static_cast<unsigned char>(bytes[i + 1]) << 8 | static_cast<unsigned char>(bytes[i]));
  return units;
}

}  // namespace

ProfileFile::ProfileFile(std::string_view fileBytes)
    : m_bytes(fileBytes), m_unicode(fileBytes.substr(0, 2) == "\xFF\xFE") {
  if (m_unicode) m_units = Utf16Units(fileBytes.substr(2));
}

IniEntries ProfileFile::Section(std::string_view name) const {
  // The buffer keeps room for the two NULs that end it.
  constexpr std::size_t kRoom = kProfileSectionBufferSize - 2;
  IniEntries entries =
      m_unicode ? SectionOfText(std::u16string_view(m_units), name, kRoom) : SectionOfText(m_bytes, name, kRoom);
  CutToProfileBuffer(entries);
  return entries;
}

std::string ProfileFile::Text() const {
  if (!m_unicode) return std::string(m_bytes);
  std::string text;
  text.reserve(m_units.size());
  AppendAnsi(text, m_units);
  return text;
}

IniEntries ParseIniSection(std::string_view fileText, std::string_view section) {
  return SectionOfText(fileText, section);
}

std::string ProfileReaderText(std::string_view fileBytes) { return ProfileFile(fileBytes).Text(); }

std::string_view TrimProfileBlanks(std::string_view text) noexcept { return Trimmed(text); }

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
