// The settings subsystem on Windows: the path from the game executable's own
// folder, GetPrivateProfileSectionA, and Load on real files.
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "integer_cases.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace {

// A null module asks for the running test program's own path. The call returns the length without
// the terminator, so the resize cuts the buffer to the text; a failed call returns 0 and leaves an
// empty string.
std::string ExecutablePath() {
  std::string path(32768, '\0');
  path.resize(GetModuleFileNameA(nullptr, path.data(), static_cast<DWORD>(path.size())));
  return path;
}

// Keeps the last backslash, so callers append a name directly: "C:\game\test.exe" gives
// "C:\game\". Without a backslash, rfind's npos plus 1 wraps to 0 and the result is empty.
std::string ExecutableFolder() {
  const std::string path = ExecutablePath();
  return path.substr(0, path.rfind('\\') + 1);
}

// Replaces an existing file and creates its parent folders first, since an ofstream does not.
// Binary mode keeps "\n" from becoming "\r\n", so the line ends on disk are the ones the test
// chose. The temporary stream closes at the end of its statement, before a reader opens the file.
void WriteBytes(const std::string& path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// A file that cannot be opened gives an empty string, not an error, so a test that depends on the
// content must check for that itself.
std::string ReadBytes(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  std::stringstream text;
  text << file.rdbuf();
  return text.str();
}

// Expects text with bare "\n" ends; a "\r\n" already there would become "\r\r\n".
std::string WithCrLf(const std::string& text) {
  std::string crlf;
  for (char c : text) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  return crlf;
}

// Wine's profile reader decodes a file that begins with a UTF-8 or a
// big-endian UTF-16 byte-order mark; Windows reads such a file byte for byte,
// as the model does. Behind a line end, Wine reads the same bytes byte for byte
// too, to the same sections: the first line, mark and all, lies before any
// header either way.
std::string AsWindowsReadsIt(const std::string& bytes) {
  // compare clamps the count to the text's length, so files shorter than a mark are handled. The
  // little-endian mark FF FE is not in the list and such a file passes through unchanged.
  const bool wineDecodes = bytes.compare(0, 3, "\xEF\xBB\xBF") == 0 || bytes.compare(0, 2, "\xFE\xFF") == 0;
  return wineDecodes ? "\n" + bytes : bytes;
}

// The path is set before Load because a filled IniPath is used as it is, in place of the path
// built from the executable's folder.
SettingsRecord LoadFrom(const std::string& path) {
  SettingsRecord record;
  record.IniPath = path;
  record.Load();
  return record;
}

void ExpectStyle(const WidgetStyle& actual, const WidgetStyle& expected) {
  EXPECT_EQ(actual.OffsetX, expected.OffsetX);
  EXPECT_EQ(actual.OffsetY, expected.OffsetY);
  EXPECT_EQ(actual.Scale, expected.Scale);
  EXPECT_EQ(actual.Color, expected.Color);
}

// The expected values come from a fresh record, so a changed default needs no edit here. IniPath
// is left out, since LoadFrom has already set it.
void ExpectInitialValues(const SettingsRecord& record) {
  const SettingsRecord initial;
  EXPECT_EQ(record.DisplayEnemyNameText, initial.DisplayEnemyNameText);
  EXPECT_EQ(record.DisplayEnemyHealthNumbers, initial.DisplayEnemyHealthNumbers);
  EXPECT_EQ(record.DisplayCombatTarget, initial.DisplayCombatTarget);
  ExpectStyle(record.EnemyHealthNumbers, initial.EnemyHealthNumbers);
  ExpectStyle(record.CombatTarget, initial.CombatTarget);
  EXPECT_TRUE(record.LevelDifferenceColor.empty());
  EXPECT_EQ(record.DefaultColor, initial.DefaultColor);
  EXPECT_TRUE(record.EnemyNameText.empty());
}

// The test program plays the game executable here: ExecutableFolder works out the folder
// separately, and the production functions must arrive at the same text. The first GetIniPath call
// also has to store its result in IniPath.
TEST(WinConfig, PathsComeFromTheExecutablesFolder) {
  EXPECT_EQ(GameFolder(), ExecutableFolder());
  EXPECT_EQ(PluginsFolder(), ExecutableFolder() + "data\\SKSE\\Plugins\\");
  SettingsRecord record;
  const std::string path = record.GetIniPath();
  EXPECT_EQ(path, ExecutableFolder() + "data\\SKSE\\Plugins\\Orrivane.ini");
  EXPECT_EQ(record.IniPath, path);
  // GameFolder ends in a backslash, so a joined part that began with another one would show up
  // here as a double.
  EXPECT_EQ(path.find("\\\\"), std::string::npos);
  record.IniPath = "C:\\preset.ini";  // the cached text is used as it is
  EXPECT_EQ(record.GetIniPath(), "C:\\preset.ini");
}

TEST(WinConfig, LoadReadsTheFileBesideTheGame) {
  const std::string path = ExecutableFolder() + "data\\SKSE\\Plugins\\Orrivane.ini";
  // Each line exercises one rule: blanks around "=", key and section names in another case,
  // repeated keys, octal and hexadecimal numbers, values that cannot be read, and comments.
  // DisplayEnemyHealthNumbers is left out on purpose to show that a missing key keeps its initial
  // value.
  WriteBytes(path, WithCrLf("[Main]\n"
                            "Orrivane = false\n"
                            "DisplayCombatTarget=TRUE\n"
                            "[EnemyHealthNumbers]\n"
                            "; a comment\n"
                            "OffsetX=-10\n"
                            "offsety=010\n"
                            "Scale=50\n"
                            "scale=80\n"
                            "color=0xFF0000\n"
                            "[combattarget]\n"
                            "OffsetX=0x20\n"
                            "OffsetY=abc\n"
                            "Color=0xFFFFFFFF\n"
                            "[LevelDifferenceColor]\n"
                            "default=#111111\n"
                            "-5=#0000FF\n"
                            "01=#00FF00\n"
                            "1=#FFFFFF\n"
                            "5=#FF0000\n"
                            "[EnemyNameText]\n"
                            "; the template\n"
                            "\n"
                            "  [${level}] ${name} \n"));
  SettingsRecord record;
  record.Load();
  // The record is already filled, so the file can go before the checks. It lies at the default
  // path, where a later Load without a path of its own would find it.
  std::filesystem::remove(path);

  EXPECT_EQ(record.IniPath, path);
  EXPECT_FALSE(record.DisplayEnemyNameText);
  EXPECT_TRUE(record.DisplayEnemyHealthNumbers);
  EXPECT_TRUE(record.DisplayCombatTarget);
  // The leading zero makes 010 octal, hence 8, and of the two Scale lines the later one, 80,
  // counts.
  ExpectStyle(record.EnemyHealthNumbers, {-10, 8, 80, 0xFF0000});
  // 0x20 is 32. "abc" is no number and 0xFFFFFFFF does not fit a signed 32-bit integer, so OffsetY
  // and Color stay 0; Scale is not in the file and stays 100.
  ExpectStyle(record.CombatTarget, {32, 0, 100, 0});
  // "01" and "1" are the same level, and here the first line wins, unlike the repeated Scale. The
  // "default" line goes to DefaultColor and adds no entry to the table.
  EXPECT_EQ(record.LevelDifferenceColor, (LevelColorTable{{-5, "#0000FF"}, {1, "#00FF00"}, {5, "#FF0000"}}));
  EXPECT_EQ(record.DefaultColor, "#111111");
  // "$1" stands for ${level} and "$2" for ${name}, with the literal text between them. The blanks
  // before the template are dropped, the one after it is kept as the last token.
  EXPECT_EQ(record.EnemyNameText, (NameTemplate{"[", "$1", "] ", "$2", " "}));
}

// Here the folder is missing as well as the file. Both the whole Load and a single section read
// must treat that as nothing to read.
TEST(WinConfig, MissingFileLeavesEveryInitialValue) {
  const SettingsRecord record = LoadFrom(ExecutableFolder() + "no\\such\\Orrivane.ini");
  ExpectInitialValues(record);
  EXPECT_TRUE(ReadIniSection("Main", ExecutableFolder() + "no\\such\\Orrivane.ini").empty());
}

TEST(WinConfig, TemplateFiles) {
  // The name becomes part of the file name as well as the failure message, so it must be valid in
  // a path. "lf" and "crlf" expect the same tokens: no "\r" may reach the last one.
  // "after_comments" takes the first line that is neither blank nor a comment and ignores "later";
  // "header_blank" shows that a blank after the bracket hides the section.
  const struct {
    const char* name;
    std::string bytes;
    NameTemplate tokens;
  } cases[] = {
      {"lf", "[Main]\norrivane=true\n[EnemyNameText]\nLv.${level} ${name}\n", {"Lv.", "$1", " ", "$2", ""}},
      {"crlf", WithCrLf("[Main]\norrivane=true\n[EnemyNameText]\nLv.${level} ${name}\n"), {"Lv.", "$1", " ", "$2", ""}},
      {"after_comments", WithCrLf("[EnemyNameText]\n\n   \n; comment\n\t; indented\n\t${name}\nlater\n"), {"$2", ""}},
      {"header_blank", "[EnemyNameText] \n${name}\n", {}},
      {"bom", "\xEF\xBB\xBF[EnemyNameText]\r\n${name}\r\n", {"$2", ""}},
  };
  for (const auto& c : cases) {
    const std::string path = ExecutableFolder() + "template_" + c.name + ".ini";
    WriteBytes(path, c.bytes);
    const SettingsRecord record = LoadFrom(path);
    std::filesystem::remove(path);
    EXPECT_EQ(record.EnemyNameText, c.tokens) << c.name;
  }
}

// The native builds' reader stands in for this one, so both must deliver the
// same entries from the same file.
TEST(WinConfig, ProfileReaderAgreesWithTheNativeReader) {
  // The odd lines are those where two readers could part: a line without "=", a value with a
  // second "=", an empty value, a repeated section with blanks inside its brackets, and a header
  // that is never closed. The test states no expected entries, just that both readers return the
  // same ones.
  const std::string text = WithCrLf(
      "; before any section\n"
      "[main]\n"
      "  Orrivane = false \n"
      "\n"
      "; a comment = not an entry\n"
      "\tdisplaycombattarget\t=\ttrue\n"
      "no equals here\n"
      "key=a = b\n"
      "empty=\n"
      "[EnemyHealthNumbers]\n"
      "scale=90\n"
      "Scale=50\n"
      "[ Main ]\n"
      "second=copy\n"
      "[ Other\t]\n"
      "other=1\n"
      "[Main\n"
      "last=line\n");
  const std::string path = ExecutableFolder() + "profile_compare.ini";
  WriteBytes(path, text);
  // The names cover a different case, a header padded with blanks, and a section the file does not
  // have.
  for (const char* section : {"Main", "MAIN", "EnemyHealthNumbers", "Other", "CombatTarget"}) {
    EXPECT_EQ(ReadIniSection(section, path), ParseIniSection(text, section)) << '"' << section << '"';
  }
  std::filesystem::remove(path);
}

// The native model of the platform's reader (the preview's Linux build and the
// native tests use it) against the real one, on sections around the buffer's
// size and on files that begin with a byte-order mark.
TEST(WinConfig, NativeModelMatchesTheProfileReader) {
  const auto nativeRead = [](const std::string& bytes, const char* section) {
    return ProfileFile(bytes).Section(section);
  };
  std::vector<std::pair<std::string, std::string>> files;  // what, bytes
  std::string many = "[Main]\n";
  // Starting at 10000 keeps each key at five digits, so every line is 30 bytes and the section
  // comes to 90,000, well past 32,767.
  for (int i = 0; i < 3000; ++i) many += "key" + std::to_string(10000 + i) + "=value of some length\n";
  files.emplace_back("3000 entries", many);
  // The "k=" counts towards the size, hence size - 2. With a terminator after each entry, "a=b"
  // takes 4 characters and the long entry size + 1, so 32762 ends at exactly 32767 and the next
  // sizes step over that edge. The entries before and after it, and [Other], show what becomes of
  // its neighbours.
  for (int size : {32762, 32764, 32765, 32766, 32767, 40000})
    files.emplace_back("one entry of " + std::to_string(size),
                       "[Main]\na=b\nk=" + std::string(size - 2, 'v') + "\nz=1\n[Other]\nx=y\n");
  // Splits each 16-bit unit into two bytes in the chosen order: U+4E2D becomes 4E 2D big-endian
  // and 2D 4E little-endian. The mark U+FEFF goes through the same way and so comes out right for
  // either order.
  auto utf16 = [](const std::u16string& text, bool bigEndian) {
    std::string bytes;
    for (char16_t c : text) {
      const char high = static_cast<char>(c >> 8), low = static_cast<char>(c & 0xFF);
      bytes += bigEndian ? std::string{high, low} : std::string{low, high};
    }
    return bytes;
  };
  const std::u16string unicode = u"\xFEFF[Main]\r\nName=caf\xE9 \x20AC \x4E2D\r\nScale = 5\r\n[Other]\r\nx=1\r\n";
  files.emplace_back("UTF-16", utf16(unicode, false));
  files.emplace_back("UTF-16 big-endian", utf16(unicode, true));
  files.emplace_back("UTF-16 without its mark", utf16(unicode.substr(1), false));
  files.emplace_back("UTF-8 with its mark", "\xEF\xBB\xBF[Main]\nName=caf\xC3\xA9 \xE2\x82\xAC \xE4\xB8\xAD \xC3\n");
  // Malformed UTF-8: overlong forms (a NUL, a '/'), a surrogate, beyond
  // U+10FFFF, leads that start nothing, a sequence broken off, one cut by
  // the end of the file.
  files.emplace_back("UTF-8, malformed",
                     "\xEF\xBB\xBF[Main]\nA=1\xC0\x80"
                     "2\nB=3\xE0\x80\xAF"
                     "4\nC=5\xED\xA0\x80"
                     "6\nD=7\xF4\x90\x80\x80"
                     "8\nE=9\xC1\xBF"
                     "0\nF=1\xF0\x80\x80\x80"
                     "2\nG=\xF5\x80"
                     "3\nH=\xE2\x82"
                     "A\xBF\nI=4\xE2\x82");
  // No mark, so nothing announces an encoding: C3 A9 is the same pair as in the UTF-8 file, while
  // 81, 8D and 90 have no character in code page 1252.
  files.emplace_back("ANSI", "[Main]\nName=caf\xC3\xA9 \x81\x8D\x90 \xE9\n");

  const std::string path = ExecutableFolder() + "profile_model.ini";
  for (const auto& [what, bytes] : files) {
    // The file on disk may get the extra line end, but the model below is given the original
    // bytes, so its own handling of the marks is what gets compared.
    WriteBytes(path, AsWindowsReadsIt(bytes));
    for (const char* section : {"Main", "Other"}) {
      EXPECT_EQ(ReadIniSection(section, path), nativeRead(bytes, section)) << what << ", [" << section << "]";
    }
  }
  std::filesystem::remove(path);
}

// The start reads the sections through the platform's profile reader, a
// reload from the file's bytes, read once, through the model of that reader:
// the same file must give the same lines (unreadable values, the dump) both
// ways. On files as players write them, Unicode ones and long sections.
TEST(WinConfig, AReloadLogsWhatTheStartLogs) {
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  for (const auto& entry : std::filesystem::directory_iterator(ExecutableFolder() + "player_files"))
    if (entry.path().extension() == ".ini")
      files.emplace_back(entry.path().filename().string(), ReadBytes(entry.path().string()));
  // Stops the test when the sample files were not copied beside the program; otherwise the loop
  // would pass on the few files built below.
  ASSERT_GE(files.size(), 15u);
  files.emplace_back("shipped", ReadBytes(ExecutableFolder() + "shipped_Orrivane.ini"));
  std::string unicode = "\xFF\xFE";
  // A zero byte after each character makes little-endian UTF-16, which holds for characters below
  // U+0100: E9 becomes E9 00.
  for (char c : std::string("[EnemyHealthNumbers]\r\nScale=x\r\n[LevelDifferenceColor]\r\n1=caf\xE9\r\n"
                            "[EnemyNameText]\r\n${name}\r\n"))
    unicode += std::string{c, '\0'};
  files.emplace_back("UTF-16", unicode);
  files.emplace_back("UTF-8 with its mark",
                     "\xEF\xBB\xBF[Main]\r\ndisplaycombattarget=true\r\n[LevelDifferenceColor]\r\n"
                     "0=\xC3\xA9\r\n[EnemyNameText]\r\nLv.${level}\r\n");
  std::string longSection = "[EnemyHealthNumbers]\n";
  for (int i = 0; longSection.size() < 40000; ++i) longSection += "k" + std::to_string(i) + "=x\n";
  files.emplace_back("a section past the buffer", longSection);

  SetLogEcho(false);
  const std::string path = ExecutableFolder() + "start_and_reload.ini";
  const std::string windowsPath = ExecutableFolder() + "start_and_reload_as_windows.ini";
  // Collects what loading the record logged together with its dump, then empties the capture, so
  // the next record's lines start from nothing.
  const auto logOf = [](const SettingsRecord& record) {
    record.Dump();
    std::vector<std::string> lines;
    for (const CapturedLogLine& line : CapturedLog()) lines.push_back(line.text);
    ClearCapturedLog();
    return lines;
  };
  for (const auto& [name, bytes] : files) {
    WriteBytes(path, bytes);
    ClearCapturedLog();
    SettingsRecord start;
    start.IniPath = path;
    // Unchanged bytes can go through the real Load. Files with one of the two marks Wine decodes
    // take the other branch, which puts the same input together from two reads.
    if (AsWindowsReadsIt(bytes) == bytes) {
      start.Load();
    } else {
      // The sections as Windows reads them, the templates from the file.
      WriteBytes(windowsPath, AsWindowsReadsIt(bytes));
      SettingsFileText text = ReadSettingsFile(path);
      const SettingsFileText sections = ReadSettingsFile(windowsPath);
      // These four replace what was read from the unprefixed file, and the template text stays. A
      // further section read through the profile reader would need its line here too.
      text.Main = sections.Main;
      text.EnemyHealthNumbers = sections.EnemyHealthNumbers;
      text.CombatTarget = sections.CombatTarget;
      text.LevelDifferenceColor = sections.LevelDifferenceColor;
      start.Apply(text);
    }
    const std::vector<std::string> startLog = logOf(start);
    // A fresh record, so that no value from the start can hide a difference. It gets the original
    // bytes, without the added line end.
    SettingsRecord reload;
    reload.Apply(SettingsFileTextOf(bytes));
    EXPECT_EQ(logOf(reload), startLog) << name;
  }
  std::filesystem::remove(path);
  std::filesystem::remove(windowsPath);
}

// The conversion is written by hand so that no exception can leave Load; it
// must still agree with std::stoi(text, nullptr, 0) of this platform.
TEST(WinConfig, ParseIntegerAgreesWithStoi) {
  std::vector<std::string> texts;
  for (const IntegerCase& c : kIntegerCases) texts.emplace_back(c.text);
  // All 13 × 13 × 13 = 2197 three-character texts from signs, blanks, prefixes and digits on both
  // sides of each base's limit. "019", for example, is octal and stops before the 9, giving 1.
  const std::string alphabet = " \t+-0x19fFgG8";
  for (std::size_t a = 0; a < alphabet.size(); ++a)
    for (std::size_t b = 0; b < alphabet.size(); ++b)
      for (std::size_t c = 0; c < alphabet.size(); ++c) texts.push_back({alphabet[a], alphabet[b], alphabet[c]});
  // Values around 32 bits, where a careless conversion would wrap: 4294967296 cut to 32 bits is 0
  // and 4294967295 is -1, yet both are out of range. 0x7fffffff is the largest that fits.
  for (const char* big : {"4294967295", "4294967296", "-4294967296", "0x100000000", "0x7fffffff", "-0x7FFFFFFF"})
    texts.emplace_back(big);

  for (const std::string& text : texts) {
    IntegerParse expected = IntegerParse::Ok;
    std::int32_t expectedValue = 0;
    try {
      expectedValue = std::stoi(text, nullptr, 0);
    } catch (const std::invalid_argument&) {
      expected = IntegerParse::InvalidArgument;
    } catch (const std::out_of_range&) {
      expected = IntegerParse::OutOfRange;
    }
    std::int32_t value = 0;
    // ASSERT rather than EXPECT, so one wrong rule does not fail thousands of times. The quotes
    // make blanks and tabs in the text visible.
    ASSERT_EQ(ParseInteger(text, value), expected) << '"' << text << '"';
    // After a failed parse the value is not compared, since stoi throws and gives none.
    if (expected == IntegerParse::Ok) {
      ASSERT_EQ(value, expectedValue) << '"' << text << '"';
    }
  }
}

TEST(WinConfig, ShippedFileLoadsThroughTheProfileReader) {
  const std::string path = ExecutableFolder() + "shipped_Orrivane.ini";
  const std::string text = ReadBytes(path);
  // A missing file reads as empty, and the comparison below could then agree on nothing at all.
  ASSERT_FALSE(text.empty());
  for (const char* section : {"Main", "EnemyHealthNumbers", "CombatTarget", "LevelDifferenceColor"}) {
    EXPECT_EQ(ReadIniSection(section, path), ParseIniSection(text, section)) << section;
  }
  const SettingsRecord record = LoadFrom(path);
  const SettingsRecord initial;
  EXPECT_TRUE(record.DisplayEnemyNameText);
  EXPECT_TRUE(record.DisplayEnemyHealthNumbers);
  EXPECT_FALSE(record.DisplayCombatTarget);
  // The shipped file must leave the styles at the built-in defaults, whether it repeats them or
  // omits them, so changing one side alone fails here.
  ExpectStyle(record.EnemyHealthNumbers, initial.EnemyHealthNumbers);
  ExpectStyle(record.CombatTarget, initial.CombatTarget);
  EXPECT_EQ(record.DefaultColor, "#999999");
  EXPECT_EQ(record.LevelDifferenceColor.size(), 6u);
  // "$3" sits in the font tag's color attribute. The empty last token is the literal text after
  // "$2", present even when the template ends there.
  EXPECT_EQ(record.EnemyNameText, (NameTemplate{"<font color='", "$3", "'>Lv.", "$1", "</font> ", "$2", ""}));
}

}  // namespace
