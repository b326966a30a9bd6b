// The model of the profile reader (ProfileFile, which the native builds and
// every reload read sections with) against the platform's reader itself, on
// generated files: every kind of line end, byte-order marks, UTF-16 either way,
// NULs, Ctrl-Z, broken headers, '=' and brackets in values, blanks, quotes,
// comments, repeated sections and keys, letter case, sections and lines beyond
// the buffer, and junk. A file that only Wine reads as Unicode goes to it as
// Windows reads it (AsWindowsReadsIt). ORRIVANE_PROFILE_FILES and
// ORRIVANE_PROFILE_SEED set the number of files and the first file's seed
// (scripts/profile-model-run.sh runs many).
#include "config/settings_file.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <vector>

namespace {

std::string ExecutableFolder() {
  std::string path(32768, '\0');
  path.resize(GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path.substr(0, path.rfind('\\') + 1);
}

std::uint64_t Setting(const char* name, std::uint64_t fallback) {
  const char* text = std::getenv(name);
  return text != nullptr && *text != '\0' ? std::strtoull(text, nullptr, 10) : fallback;
}

// One generated file: its text as UTF-16 units, then written in one encoding.
class FileMaker {
 public:
  explicit FileMaker(std::uint64_t seed) : m_random(seed) {}

  std::string Make() {
    const unsigned encoding = Below(100);
    m_wide = encoding >= 60 && encoding < 92;  // a UTF-16 or UTF-8 file holds any 16-bit unit
    if (encoding >= 92) return Junk();

    m_ends = Below(6);
    m_spiced = Below(3) == 0;  // LF, CRLF, CR, or (3 to 5) a different end on every line
    std::u16string text;
    const unsigned lines = Below(4) == 0 ? Below(4) : 2 + Below(40);
    for (unsigned i = 0; i < lines; ++i) {
      text += Line();
      if (i + 1 < lines || Below(4) != 0) text += LineEnd();
    }
    if (Below(8) == 0) text += Long();
    if (Below(10) == 0) text += u'\0';
    if (Below(10) == 0) text += u'\x1a';

    if (encoding < 60) return Ansi(text);
    if (encoding < 70) return "\xEF\xBB\xBF" + Utf8(text);
    return Utf16(text, encoding >= 82);
  }

 private:
  unsigned Below(unsigned n) { return static_cast<unsigned>(m_random() % n); }

  template <std::size_t N>
  const char* Pick(const char* const (&choices)[N]) {
    return choices[Below(N)];
  }

  static std::u16string Units(const char* text) {
    std::u16string units;
    for (; *text != '\0'; ++text) units += static_cast<char16_t>(static_cast<unsigned char>(*text));
    return units;
  }

  std::u16string LineEnd() {
    static const char* const kEnds[] = {"\n", "\r\n", "\r", "\n\r", "\r\r\n", "\n\n", "\r\r"};
    return Units(m_ends < 3 ? kEnds[m_ends] : Pick(kEnds));
  }

  std::u16string Blanks() {
    static const char* const kBlanks[] = {"", "", "", " ", "  ", "\t", " \t", "\x1a", "\v", "\f", " \x1a "};
    return Units(Pick(kBlanks));
  }

  // A character that could be anything: the file's own bytes, or for a
  // Unicode file any unit, the look-alikes of '=', '[', ']', ';' and blanks
  // that the ANSI code page maps onto them among them.
  char16_t AnyUnit() {
    if (!m_wide || Below(3) == 0) return static_cast<char16_t>(Below(256));
    static const char16_t kAwkward[] = {0x00E9, 0x20AC, 0x4E2D, 0xFF1D, 0xFF3B, 0xFF3D, 0xFF1B, 0x3000, 0x00A0,
                                        0x0100, 0xFEFF, 0xFFFD, 0xD83D, 0xDE00, 0x2028, 0x0085, 0x0130, 0x212A};
    return Below(2) == 0 ? kAwkward[Below(sizeof kAwkward / sizeof kAwkward[0])] : static_cast<char16_t>(Below(65536));
  }

  std::u16string Word(const char* const* pool, std::size_t count) {
    std::u16string word = Below(12) == 0 ? std::u16string() : Units(pool[Below(static_cast<unsigned>(count))]);
    // In some files, now and then a character anywhere in it, a NUL or anything else.
    if (m_spiced && Below(6) == 0)
      word.insert(Below(static_cast<unsigned>(word.size()) + 1), 1, Below(2) ? u'\0' : AnyUnit());
    return word;
  }

  std::u16string SectionName() {
    static const char* const kNames[] = {"Main",
                                         "main",
                                         "MAIN",
                                         "EnemyHealthNumbers",
                                         "enemyhealthnumbers",
                                         "CombatTarget",
                                         "COMBATTARGET",
                                         "LevelDifferenceColor",
                                         "leveldifferencecolor",
                                         "EnemyNameText",
                                         "Other",
                                         "Main]x",
                                         "Ma in",
                                         "Main ;",
                                         ""};
    return Word(kNames, sizeof kNames / sizeof kNames[0]);
  }

  std::u16string Key() {
    static const char* const kKeys[] = {"orrivane", "DisplayCombatTarget",
                                        "Scale",    "scale",
                                        "OffsetX",  "color",
                                        "default",  "-5",
                                        "01",       "a b",
                                        "\"key\"",  "[key]",
                                        "key]",     "#key",
                                        ";key"};
    return Word(kKeys, sizeof kKeys / sizeof kKeys[0]);
  }

  std::u16string Value() {
    static const char* const kValues[] = {"true",
                                          "false",
                                          "0xFF0000",
                                          "#FF0000",
                                          "\"quoted\"",
                                          "'quoted'",
                                          "a=b",
                                          "[x]",
                                          "x]",
                                          "=",
                                          "${name}",
                                          "<font color='#FF0000'>",
                                          "; not a comment",
                                          "1 ; note",
                                          "TRUE"};
    return Word(kValues, sizeof kValues / sizeof kValues[0]);
  }

  std::u16string Line() {
    switch (Below(16)) {
      case 0:
      case 1:
      case 2: {  // a header, now and then without its ']' or with something after it
        static const char* const kAfter[] = {"]", "]", "]", "]", "", "] ; note", "]x", "]]", "] x]"};
        return Blanks() + u"[" + Blanks() + SectionName() + Blanks() + Units(Pick(kAfter)) + Blanks();
      }
      case 3: {
        static const char* const kComments[] = {";", "#", "; ", ";key=value", "#key=value"};
        return Blanks() + Units(Pick(kComments)) + Value();
      }
      case 4: return Blanks();
      case 5: {  // junk
        std::u16string junk;
        for (unsigned n = Below(20); n > 0; --n) junk += AnyUnit();
        return junk;
      }
      case 6:  // no '=' at all, or an empty key
        return Below(2) ? Blanks() + Key() + Blanks() : Blanks() + u"=" + Blanks() + Value();
      default: {
        static const char* const kEquals[] = {"=", "=", "=", " = ", "\t=\t", "==", "= =", "=\x1a"};
        return Blanks() + Key() + Blanks() + Units(Pick(kEquals)) + Blanks() + Value() + Blanks();
      }
    }
  }

  // A line or a section longer than the plug-in's buffer.
  std::u16string Long() {
    std::u16string text = u"[" + SectionName() + u"]" + LineEnd();
    if (Below(2) == 0) {
      text += Key() + u"=" + std::u16string(32700 + Below(200), u'v') + LineEnd() + u"after=1" + LineEnd();
    } else {
      for (unsigned i = 0; text.size() < 33000 + Below(3000); ++i)
        text += u"k" + Units(std::to_string(i).c_str()) + u"=" + std::u16string(Below(40), u'x') + LineEnd();
    }
    return text;
  }

  // An ANSI file holds bytes: a unit beyond 0xFF stands for one of them.
  static std::string Ansi(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) bytes += static_cast<char>(unit & 0xFF);
    return bytes;
  }

  // Surrogates are written as the three bytes of their value (which the reader
  // takes as malformed), and now and then a stray byte.
  std::string Utf8(const std::u16string& text) {
    std::string bytes;
    for (char16_t unit : text) {
      if (Below(200) == 0) bytes += static_cast<char>(0x80 + Below(128));
      if (unit < 0x80) {
        bytes += static_cast<char>(unit);
      } else if (unit < 0x800) {
        bytes += static_cast<char>(0xC0 | unit >> 6);
        bytes += static_cast<char>(0x80 | (unit & 0x3F));
      } else {
        bytes += static_cast<char>(0xE0 | unit >> 12);
        bytes += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
        bytes += static_cast<char>(0x80 | (unit & 0x3F));
      }
    }
    return bytes;
  }

  static std::string Utf16(const std::u16string& text, bool bigEndian) {
    std::string bytes = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char16_t unit : text) {
      const char high = static_cast<char>(unit >> 8), low = static_cast<char>(unit & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  }

  // Bytes at random, now and then behind a mark or around a header. A
  // UTF-16 file of an odd length is made even: the platform's reader then
  // takes a byte past the file's end.
  std::string Junk() {
    static const char* const kStarts[] = {"", "", "\xFF\xFE", "\xFE\xFF", "\xEF\xBB\xBF", "[Main]\r\n", "\xFF"};
    std::string bytes = Pick(kStarts);
    for (unsigned n = Below(600); n > 0; --n) bytes += static_cast<char>(Below(256));
    if (Below(3) == 0) bytes += "\n[Main]\na=1\n";
    const bool utf16 = bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
    if (utf16 && bytes.size() % 2 != 0) bytes += '\n';
    return bytes;
  }

  std::mt19937_64 m_random;
  unsigned m_ends = 0;
  bool m_spiced = false;
  bool m_wide = false;
};

// Wine's reader decodes a file that begins with a UTF-8 or a big-endian UTF-16
// byte-order mark; Windows reads such a file byte for byte, as the model does.
// Behind a line end, Wine reads the same bytes byte for byte too, to the same
// sections: the first line, mark and all, lies before any header either way.
std::string AsWindowsReadsIt(const std::string& bytes) {
  const bool wineDecodes = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
  return wineDecodes ? "\n" + bytes : bytes;
}

std::string Hex(const std::string& bytes) {
  std::string text;
  char part[8];
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    if (i % 32 == 0) {
      std::snprintf(part, sizeof part, "%s%05X ", i == 0 ? "" : "\n", static_cast<unsigned>(i));
      text += part;
    }
    std::snprintf(part, sizeof part, " %02X", static_cast<unsigned char>(bytes[i]));
    text += part;
  }
  return text;
}

std::string Shown(const IniEntries& entries) {
  std::string text = std::to_string(entries.size()) + " entries:";
  for (const std::string& entry : entries) {
    text += "\n    \"";
    for (char c : entry) {
      char part[8];
      const unsigned char b = static_cast<unsigned char>(c);
      std::snprintf(part, sizeof part, b >= 0x20 && b < 0x7F && b != '\\' ? "%c" : "\\x%02X", b);
      text += part;
    }
    text += '"';
  }
  return text;
}

TEST(ProfileModel, EveryUnitConvertsAsThePlatformConverts) {
  for (unsigned u = 1; u < 0x10000; ++u) {
    const wchar_t unit = static_cast<wchar_t>(u);
    char byte = 0;
    ASSERT_EQ(WideCharToMultiByte(CP_ACP, 0, &unit, 1, &byte, 1, nullptr, nullptr), 1) << std::hex << u;
    ASSERT_EQ(AnsiByteOfUnit(static_cast<char16_t>(u)), byte) << "U+" << std::hex << u;
  }
}

TEST(ProfileModel, ReadsGeneratedFilesAsThePlatformReads) {
  ASSERT_EQ(GetACP(), 1252u) << "the model hands entries out in Windows-1252";
  const std::uint64_t files = Setting("ORRIVANE_PROFILE_FILES", 2500);
  const std::uint64_t firstSeed = Setting("ORRIVANE_PROFILE_SEED", 1);
  // A folder of its own for every series, so that series can run side by side.
  const std::string folder = ExecutableFolder() + "profile_model_" + std::to_string(firstSeed) + "\\";
  CreateDirectoryA(folder.c_str(), nullptr);

  std::uint64_t differing = 0, crOnly = 0, marked = 0, nuls = 0, beyondBuffer = 0;
  for (std::uint64_t seed = firstSeed; seed < firstSeed + files; ++seed) {
    const std::string bytes = FileMaker(seed).Make();
    // A new name for every file: the platform may keep a file it read a moment
    // ago if its time stamp has not moved.
    const std::string path = folder + "file" + std::to_string(seed) + ".ini";
    std::ofstream(path, std::ios::binary) << AsWindowsReadsIt(bytes);

    const ProfileFile model(bytes);
    bool differs = false;
    for (const char* section : {"Main", "EnemyHealthNumbers", "CombatTarget", "LevelDifferenceColor", "Other"}) {
      const IniEntries platform = ReadIniSection(section, path);
      const IniEntries modelled = model.Section(section);
      std::size_t used = 0;
      for (const std::string& entry : platform) used += entry.size() + 1;
      beyondBuffer += used >= kProfileSectionBufferSize - 2;
      if (platform == modelled) continue;
      if (!differs && ++differing <= 3)
        ADD_FAILURE() << "file " << seed << " (" << bytes.size() << " bytes), [" << section
                      << "]\nplatform: " << Shown(platform) << "\nmodel:    " << Shown(modelled) << "\nthe file:\n"
                      << Hex(bytes);
      differs = true;
    }
    DeleteFileA(path.c_str());
    const bool isMarked = bytes.compare(0, 2, "\xFF\xFE") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0 ||
                          bytes.compare(0, 3, "\xEF\xBB\xBF") == 0;
    crOnly += bytes.find('\r') != std::string::npos && bytes.find('\n') == std::string::npos;
    marked += isMarked;
    nuls += !isMarked && bytes.find('\0') != std::string::npos;
  }
  RemoveDirectoryA(folder.c_str());
  std::printf(
      "profile model: %llu files from seed %llu, %llu differing; %llu with CR ends only, %llu with a byte-order mark, "
      "%llu ANSI with NULs, %llu sections filling the buffer\n",
      static_cast<unsigned long long>(files), static_cast<unsigned long long>(firstSeed),
      static_cast<unsigned long long>(differing), static_cast<unsigned long long>(crOnly),
      static_cast<unsigned long long>(marked), static_cast<unsigned long long>(nuls),
      static_cast<unsigned long long>(beyondBuffer));
  EXPECT_EQ(differing, 0u);
}

}  // namespace
