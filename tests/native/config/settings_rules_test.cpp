// The rules that turn section entries into settings: order, splitting,
// integers, switches, widget styles and the level-colour table.
#include "config/settings_rules.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "integer_cases.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

using Lines = std::vector<std::string>;

// Keeps the texts only; a test that cares about severity has to look at CapturedLog itself.
Lines LoggedTexts() {
  Lines texts;
  for (const CapturedLogLine& line : CapturedLog()) texts.push_back(line.text);
  return texts;
}

class ConfigRules : public ::testing::Test {
 protected:
  // The captured log outlives a single test, so it is emptied here; the checks for an empty log at
  // the end of some tests rely on that.
  void SetUp() override {
    SetLogEcho(false);
    ClearCapturedLog();
  }
};

TEST_F(ConfigRules, SortIsBytewiseUnsignedShorterFirst) {
  // Each entry pins one part of the order: "scale=100" comes before "scale=90" because '1' is
  // below '9', "a" before "ab" as its prefix, and both copies of "a" survive. The byte 0xE9 must
  // come last; compared as a signed char it would be negative and come first.
  IniEntries entries{"b", "scale=90", "\xE9=1", "a", "B", "scale=100", "ab", "a"};
  SortEntriesBytewise(entries);
  EXPECT_EQ(entries, (IniEntries{"B", "a", "a", "ab", "b", "scale=100", "scale=90", "\xE9=1"}));
}

TEST_F(ConfigRules, SplitAtEquals) {
  // An empty piece after the last '=' is dropped, so "key=" gives one piece while "key==" gives
  // two, the second empty. The section rules depend on this count: they apply an entry only when
  // it splits into exactly two pieces, so "offsetx==" does reach the integer parser, with an empty
  // text, and "offsetx=" does not.
  const struct {
    const char* entry;
    Lines pieces;
  } cases[] = {
      {"key=value", {"key", "value"}},
      {"key=", {"key"}},
      {"=value", {"", "value"}},
      {"key==", {"key", ""}},
      {"a=b=c", {"a", "b", "c"}},
      {"abc", {"abc"}},
      {"", {}},
      {"=", {""}},
      {"==", {"", ""}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitAtEquals(c.entry), c.pieces) << c.entry;
}

TEST_F(ConfigRules, ParseIntegerFollowsTheRuntimeRules) {
  for (const IntegerCase& c : kIntegerCases) {
    // A start value that no case expects, so a parse that reports Ok without storing its result is
    // noticed. What the variable holds after a failed parse is not checked.
    std::int32_t value = 12345;
    EXPECT_EQ(ParseInteger(c.text, value), c.result) << '"' << c.text << '"';
    if (c.result == IntegerParse::Ok) {
      EXPECT_EQ(value, c.value) << '"' << c.text << '"';
    }
  }
}

TEST_F(ConfigRules, MainSwitches) {
  // Keys and the word true match in any case, but blanks count: "displaycombattarget= true" is not
  // true, and " orrivane=false" is another key. Any other value, even 1 or yes, means off. With
  // contradicting lines the order is irrelevant: one line that is not true turns off a switch that
  // starts on, and one true line turns on the switch that starts off. The last row holds entries
  // that change nothing.
  const struct {
    IniEntries entries;
    bool orrivane, healthNumbers, combatTarget;
  } cases[] = {
      {{}, true, true, false},
      {{"DisplayCombatTarget=TRUE"}, true, true, true},
      {{"displaycombattarget= true"}, true, true, false},
      {{"orrivane=1"}, false, true, false},
      {{"orrivane=yes"}, false, true, false},
      {{"Orrivane=TrUe", "DisplayEnemyHealthNumbers=True"}, true, true, false},
      {{"displayenemyhealthnumbers=false"}, true, false, false},
      {{"orrivane=true", "orrivane=false"}, false, true, false},
      {{"orrivane=false", "orrivane=true"}, false, true, false},
      {{"displaycombattarget=false", "displaycombattarget=true"}, true, true, true},
      {{"displaycombattarget=true", "displaycombattarget=false"}, true, true, true},
      {{" orrivane=false", "orrivane", "orrivane=", "orrivane=false=x", "=false"}, true, true, false},
  };
  for (const auto& c : cases) {
    SettingsRecord record;
    // The rules do not sort for themselves here, so each test sorts a copy first; the failure
    // message still shows the entries as the case lists them.
    IniEntries sorted = c.entries;
    SortEntriesBytewise(sorted);
    ApplyMainSection(sorted, record);
    const std::string where = ::testing::PrintToString(c.entries);
    // The key orrivane is stored in DisplayEnemyNameText.
    EXPECT_EQ(record.DisplayEnemyNameText, c.orrivane) << where;
    EXPECT_EQ(record.DisplayEnemyHealthNumbers, c.healthNumbers) << where;
    EXPECT_EQ(record.DisplayCombatTarget, c.combatTarget) << where;
  }
  EXPECT_TRUE(CapturedLog().empty());
}

TEST_F(ConfigRules, WidgetSection) {
  const Lines invalid{"   invalid stoi argument"};
  // The last entry in sorted order wins, not the last one in the file: "scale=100" sorts before
  // "scale=90", so 90 stays. A value that cannot be parsed sets its field to 0 rather than leaving
  // the old number, as with "scale=abc" after "Scale=50". An unknown key changes no field, yet its
  // value is parsed as well, so "width=99999999999" still logs an error. Entries without exactly
  // two pieces are passed over silently.
  const struct {
    IniEntries entries;
    WidgetStyle expected;  // from {0, 30, 100, 0xFFFFFF}
    Lines log;
  } cases[] = {
      {{"Scale=50", "scale=80"}, {0, 30, 80, 0xFFFFFF}, {}},
      {{"scale=80", "Scale=50"}, {0, 30, 80, 0xFFFFFF}, {}},
      {{"scale=90", "scale=100"}, {0, 30, 90, 0xFFFFFF}, {}},
      {{"color=0xFFFFFF", "offsety=-10", "offsetx=010"}, {8, -10, 100, 16777215}, {}},
      {{"color=16777215", "OFFSETY=08", "scale=75%"}, {0, 0, 75, 16777215}, {}},
      {{"scale= 75"}, {0, 30, 75, 0xFFFFFF}, {}},
      {{"Scale=abc"}, {0, 30, 0, 0xFFFFFF}, {"Scale : invalid argument", "   invalid stoi argument"}},
      {{"scale=abc", "Scale=50"}, {0, 30, 0, 0xFFFFFF}, {"scale : invalid argument", "   invalid stoi argument"}},
      {{"offsety=zz"}, {0, 0, 100, 0xFFFFFF}, {"offsety : invalid argument", "   invalid stoi argument"}},
      {{"color=0xFFFFFFFF"}, {0, 30, 100, 0}, {"color : out of range", "   stoi argument out of range"}},
      {{"offsetx==", "offsety=="},
       {0, 0, 100, 0xFFFFFF},
       {"offsetx : invalid argument", "   invalid stoi argument", "offsety : invalid argument",
        "   invalid stoi argument"}},
      {{"offsety=", "offsety==5", "", "=5", "offsety"}, {0, 30, 100, 0xFFFFFF}, {}},
      {{"The offsets are counted in pixels=of the HUD"},
       {0, 30, 100, 0xFFFFFF},
       {"The offsets are counted in pixels : invalid argument", "   invalid stoi argument"}},
      {{"width=99999999999"}, {0, 30, 100, 0xFFFFFF}, {"width : out of range", "   stoi argument out of range"}},
      {{"%s%n=x"}, {0, 30, 100, 0xFFFFFF}, {"%s%n : invalid argument", "   invalid stoi argument"}},
  };
  for (const auto& c : cases) {
    // Each row compares the whole log, and SetUp clears it only once for the test.
    ClearCapturedLog();
    // Starting values that differ from 0 in all but OffsetX show whether a field was left alone or
    // set to 0 by a failed parse.
    WidgetStyle style{0, 30, 100, 0xFFFFFF};
    IniEntries sorted = c.entries;
    SortEntriesBytewise(sorted);
    ApplyWidgetSection(sorted, style);
    const std::string where = ::testing::PrintToString(c.entries);
    EXPECT_EQ(style.OffsetX, c.expected.OffsetX) << where;
    EXPECT_EQ(style.OffsetY, c.expected.OffsetY) << where;
    EXPECT_EQ(style.Scale, c.expected.Scale) << where;
    EXPECT_EQ(style.Color, c.expected.Color) << where;
    EXPECT_EQ(LoggedTexts(), c.log) << where;
    for (const CapturedLogLine& line : CapturedLog()) EXPECT_EQ(line.severity, 3);
  }
}

TEST_F(ConfigRules, LevelColorSection) {
  // Keys are read more leniently than widget values: "abc" counts as 0, "7th" as 7, and numbers
  // beyond 32 bits are held at the nearest limit. When two keys give the same number the first in
  // sorted order stays, so "01=#222" beats "1=#111". For default it is the last, so "default=#bbb"
  // beats "DEFAULT=#aaa". Values keep their blanks, and an empty key adds no row.
  const struct {
    IniEntries entries;
    LevelColorTable table;
    std::string defaultColor;
  } cases[] = {
      {{"-3=#f00", "+3=#0f0", "abc=#00f"}, {{-3, "#f00"}, {0, "#00f"}, {3, "#0f0"}}, "#999999"},
      {{"1=#111", "01=#222"}, {{1, "#222"}}, "#999999"},
      {{"7th=a", " 8=b", "99999999999=c", "-99999999999=d"},
       {{-2147483647 - 1, "d"}, {7, "a"}, {8, "b"}, {2147483647, "c"}},
       "#999999"},
      {{"2=<b> #FF0000 ", "5=a=b", "6=", "=#000"}, {{2, "<b> #FF0000 "}}, "#999999"},
      {{"Default=#123"}, {}, "#123"},
      {{"default=#bbb", "DEFAULT=#aaa"}, {}, "#bbb"},
      {{"default="}, {}, "#999999"},
  };
  for (const auto& c : cases) {
    SettingsRecord record;
    IniEntries sorted = c.entries;
    SortEntriesBytewise(sorted);
    ApplyLevelColorSection(sorted, record);
    const std::string where = ::testing::PrintToString(c.entries);
    EXPECT_EQ(record.LevelDifferenceColor, c.table) << where;
    EXPECT_EQ(record.DefaultColor, c.defaultColor) << where;
  }
  // Unlike a widget section, a key that is no number is not reported in the log.
  EXPECT_TRUE(CapturedLog().empty());
}

// Each entry's report says what the rule did with it; asking for reports
// changes neither the settings nor the log.
TEST_F(ConfigRules, ReportsTheFateOfEveryEntry) {
  enum Section { kMain, kWidget, kColours };
  const struct {
    Section section;
    // Passed on without sorting, so the rows must already be in bytewise order; overriddenBy is an
    // index into this list.
    IniEntries sorted;  // as the rule gets them
    // The members are fate, column and overriddenBy; those left out keep their defaults. For a
    // value read in part, column is the offset in the value where reading stopped: 8 for "0xFF0000
    // ; red", 1 for "1 50". The overriding entry can also come earlier: "1=#111" names entry 0,
    // "01=#222".
    std::vector<EntryReport> reports;
  } cases[] = {
      {kMain,
       {"", "=true", "Orrivane=true ; on = off", "Orrivane=true // on", "orrivane", "orrivane=", "other=true"},
       {{EntryFate::kEmpty},
        {EntryFate::kEmptyKey},
        {EntryFate::kEqualsTwice},
        {EntryFate::kNotTrue},
        {EntryFate::kNoEquals},
        {EntryFate::kNothingAfterEquals},
        {EntryFate::kUnknownKey}}},
      // The two switches that start on follow their first line that is not
      // true; the third its first true line.
      {kMain,
       {"displaycombattarget=false", "displaycombattarget=true", "orrivane=TRUE", "orrivane=no", "orrivane=off"},
       {{EntryFate::kNotTrue, 0, 1},
        {EntryFate::kUsed},
        {EntryFate::kUsed, 0, 3},
        {EntryFate::kNotTrue},
        {EntryFate::kNotTrue, 0, 3}}},
      {kWidget,
       {"Color=0xFF0000 ; red", "OffsetX=50 ; 0 = centre", "Scale=1 50", "Scale=abc", "scale=90", "width=5"},
       {{EntryFate::kReadInPart, 8},
        {EntryFate::kEqualsTwice},
        {EntryFate::kReadInPart, 1, 4},
        {EntryFate::kNotANumber, 0, 4},
        {EntryFate::kUsed},
        {EntryFate::kUnknownKey}}},
      {kWidget, {"color=0xFFFFFFFF", "offsety=010"}, {{EntryFate::kOutOfRange}, {EntryFate::kUsed}}},
      {kColours,
       {"01=#222", "1=#111", "5=a=b", "DEFAULT=#aaa", "default=#bbb"},
       {{EntryFate::kUsed}, {EntryFate::kUsed, 0, 0}, {EntryFate::kEqualsTwice}, {EntryFate::kUsed, 0, 4}, {}}},
  };
  for (const auto& c : cases) {
    const std::string where = ::testing::PrintToString(c.sorted);
    // The same entries run twice, without and with reports, each time into a fresh record, so any
    // difference comes from asking for reports.
    SettingsRecord quiet, reported;
    EntryReports reports;
    ClearCapturedLog();
    if (c.section == kMain) ApplyMainSection(c.sorted, quiet);
    if (c.section == kWidget) ApplyWidgetSection(c.sorted, quiet.EnemyHealthNumbers);
    if (c.section == kColours) ApplyLevelColorSection(c.sorted, quiet);
    const Lines quietLog = LoggedTexts();
    // Without this the second log would also hold the first run's lines and never match where
    // something was logged.
    ClearCapturedLog();
    if (c.section == kMain) ApplyMainSection(c.sorted, reported, &reports);
    if (c.section == kWidget) ApplyWidgetSection(c.sorted, reported.EnemyHealthNumbers, &reports);
    if (c.section == kColours) ApplyLevelColorSection(c.sorted, reported, &reports);
    EXPECT_EQ(LoggedTexts(), quietLog) << where;
    EXPECT_EQ(reported.DisplayEnemyNameText, quiet.DisplayEnemyNameText) << where;
    EXPECT_EQ(reported.EnemyHealthNumbers.Scale, quiet.EnemyHealthNumbers.Scale) << where;
    EXPECT_EQ(reported.LevelDifferenceColor, quiet.LevelDifferenceColor) << where;
    EXPECT_EQ(reported.DefaultColor, quiet.DefaultColor) << where;
    // There is one report for each entry, in the same order; the loop below indexes both lists and
    // must not run on if the sizes differ.
    ASSERT_EQ(reports.size(), c.reports.size()) << where;
    for (std::size_t i = 0; i < reports.size(); ++i) {
      EXPECT_EQ(static_cast<int>(reports[i].fate), static_cast<int>(c.reports[i].fate)) << c.sorted[i];
      EXPECT_EQ(reports[i].column, c.reports[i].column) << c.sorted[i];
      EXPECT_EQ(reports[i].overriddenBy, c.reports[i].overriddenBy) << c.sorted[i];
    }
  }
}

TEST_F(ConfigRules, NativeSectionReaderDeliversWhatTheProfileReaderDoes) {
  const char* text =
      "; leading comment\r\n"
      "[main]\r\n"
      "  Orrivane = false \r\n"
      "\r\n"
      "; a comment = not an entry\r\n"
      "\tdisplaycombattarget\t=\ttrue\r\n"
      "no equals here\r\n"
      "key=a = b\r\n"
      "[EnemyHealthNumbers]\n"
      "scale=90\n"
      "[ Main ]\n"
      "second=copy\n"
      "[ Other\t]\n"
      "other=1\n"
      "[Main\n"
      "last=line";
  // Section names match in any case and only the first matching section is read, so "second=copy"
  // under "[ Main ]" is missing. Blanks go from both ends of the line and around the first '='
  // only, which leaves "a = b" whole.
  EXPECT_EQ(ParseIniSection(text, "Main"),
            (IniEntries{"Orrivane=false", "displaycombattarget=true", "no equals here", "key=a = b"}));
  EXPECT_EQ(ParseIniSection(text, "enemyhealthnumbers"), (IniEntries{"scale=90"}));
  // Blanks inside the brackets, here a tab, are not part of the name. "[Main" has no closing
  // bracket, so it is an ordinary entry and the section goes on after it.
  EXPECT_EQ(ParseIniSection(text, "other"), (IniEntries{"other=1", "[Main", "last=line"}));
  EXPECT_EQ(ParseIniSection(text, "CombatTarget"), IniEntries{});
}

// What the platform's reader gives on the lines where readers of INI files
// part (each case as Wine's reader reads it, but for the two marks that only
// Wine reads as Unicode; win.profile_model compares the two on random files).
TEST_F(ConfigRules, ProfileFileReadsLineEndsNulsAndUnicodeAsThePlatform) {
  using namespace std::string_literals;
  // Writes the little-endian mark and then the low byte of each unit first, whatever the byte
  // order of the machine running the test.
  const auto utf16 = [](std::u16string_view text) {
    std::string bytes = "\xFF\xFE";
    for (char16_t c : text) bytes += {static_cast<char>(c & 0xFF), static_cast<char>(c >> 8)};
    return bytes;
  };
  const struct {
    const char* what;
    // Rows with a NUL inside need the s suffix, since a plain literal would be cut at the first
    // NUL. The Ctrl-Z row is split into several literals because a hex escape takes in every hex
    // digit that follows it.
    std::string bytes;
    // In the UTF-16 row, lines are split before the text is converted: the wide equals sign
    // becomes '=' only afterwards, so the blanks around it stay. With a UTF-8 mark the first line
    // is no header, so reading starts at the second "[Main]"; the template reader, in contrast,
    // skips that mark.
    IniEntries main;
  } cases[] = {
      {"lone CR ends a line", "[Main]\ra=1\rb=2\r[Other]\rc=3\r", {"a=1", "b=2"}},
      {"any run of CR and LF", "[Main]\r\r\na=1\n\r\n\rb=2\n\r[Other]\r\nc=3", {"a=1", "b=2"}},
      {"a NUL at the end", "[Main]\r\na=1\r\n\0"s, {"a=1"}},
      {"a NUL ends a key and a value", "[Main]\na\0b=c\nk=v\0w\n"s, {"a=c", "k=v"}},
      {"a line beginning with a NUL", "[Main]\n\0=x\n=y\nz=1\n\0k\n=w\n"s, {"=x", "z=1"}},
      {"an empty key after an empty key", "[Main]\n=a\n = b\nk=1\n=c\n;c\n=d\n", {"=a", "k=1", "=c", "=d"}},
      {"Ctrl-Z is a blank",
       "[Main]\n\x1a"
       "a\x1a=\x1a"
       "1\x1a\n\x1a\x1a\n",
       {"a=1"}},
      {"'#' is no comment", "[Main]\n#a=1\n;b=2\n ;c\n", {"#a=1"}},
      {"a header's name up to a NUL", "[Main\0junk]\na=1\n[Ma\0in]\nb=2\n"s, {"a=1"}},
      {"a header to the last ']'", "[Main]x]\na=1\n[ Main ] x\nb=2\n[Main\nc=3\n", {"b=2", "[Main", "c=3"}},
      {"UTF-16: look-alikes are no '=' or '['",
       utf16(u"[Main]\r\na \xFF1D b\r\n\xFF3BOther]\r\n\x0100=\xFF1B\r\n\x3000k=\x4E2D\r\n"),
       {"a = b", "[Other]", "A=;", " k=?"}},
      // Windows reads these marks as ANSI text, unlike Wine.
      {"UTF-8 with its mark", "\xEF\xBB\xBF[Main]\na=1\n[Main]\nb=\xC3\xA9\n", {"b=\xC3\xA9"}},
      {"UTF-16 big-endian", "\xFE\xFF\0[\0M\0a\0i\0n\0]\0\n\0a\0=\0b\n[Main]\nc=1"s, {"c=1"}},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileFile(c.bytes).Section("Main"), c.main) << c.what;
}

}  // namespace
