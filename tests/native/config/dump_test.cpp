// The settings dump: every line, in order, exactly as the log receives it.
#include "config/settings.h"
#include "default_dump.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>

namespace {

// The capture is emptied just before Dump, so the returned texts are that one dump's lines in
// logging order. A line whose severity is not 3 fails the calling test but is still returned, so
// the caller's comparison goes on.
std::vector<std::string> DumpLines(const SettingsRecord& record) {
  SetLogEcho(false);
  ClearCapturedLog();
  record.Dump();
  std::vector<std::string> texts;
  for (const CapturedLogLine& line : CapturedLog()) {
    EXPECT_EQ(line.severity, 3) << line.text;
    texts.push_back(line.text);
  }
  return texts;
}

TEST(ConfigDump, InitialValuesGiveSeventeenLines) { EXPECT_EQ(DumpLines(SettingsRecord{}), fixture::DefaultDump()); }

// This record takes the dump from 17 lines to 27: three colours and seven tokens are added, as the
// eighth token, $9, gives no line.
TEST(ConfigDump, TableLargestKeyFirstAndTokenLines) {
  SettingsRecord record;
  record.DisplayEnemyNameText = false;
  record.DisplayCombatTarget = true;
  // In order: OffsetX, OffsetY, Scale, Color. The smallest 32-bit integer is written as a
  // subtraction because 2147483648 alone does not fit an int.
  record.EnemyHealthNumbers = {-1, -2147483647 - 1, 7, 0};
  // Percent signs must reach the log unchanged; taken as a format string, %s%d would read
  // arguments that do not exist.
  record.LevelDifferenceColor = {{-5, "#0000FF"}, {0, "%s%d"}, {3, "#FF0000"}};
  record.DefaultColor = "% grey";
  // $1, $2 and $3 are dumped as ${level}, ${name} and ${color}. The empty token keeps its line,
  // which is just the three-space indent.
  record.EnemyNameText = {"Lv.", "$1", " x", "", "$2", "$3", "$9", "50%"};
  const std::vector<std::string> lines = DumpLines(record);
  // Stops the test on a short dump, because the fixed indexes and begin() + 14 below would run
  // past the end.
  ASSERT_EQ(lines.size(), 27u);
  EXPECT_EQ(lines[1], "   Orrivane  =  0");
  EXPECT_EQ(lines[3], "   DisplayCombatTarget  =  1");
  EXPECT_EQ(lines[5], "   OffsetX  =  -1");
  EXPECT_EQ(lines[6], "   OffsetY  =  -2147483648");
  EXPECT_EQ(std::vector<std::string>(lines.begin() + 14, lines.end()), (std::vector<std::string>{
                                                                           "LevelDifferenceColor",
                                                                           "   3  =  #FF0000",
                                                                           "   0  =  %s%d",
                                                                           "   -5  =  #0000FF",
                                                                           "   default  =  % grey",
                                                                           "EnemyNameText",
                                                                           "   Lv.",
                                                                           "   ${level}",
                                                                           "    x",
                                                                           "   ",
                                                                           "   ${name}",
                                                                           "   ${color}",
                                                                           "   50%",
                                                                       }));
}

// What Load found decides the line after the dump: a file it could not open
// (whatever the switches), a file without a template while the name text is
// on, or nothing.
TEST(ConfigDump, LoadProblemsAfterTheDump) {
  const std::string folder = ::testing::TempDir() + "load_problems/";
  std::filesystem::create_directories(folder);
  const std::string noFile = "couldn't open the settings file " + folder +
                             "absent.ini: every setting keeps its default, and the enemy health bar shows no name";
  const std::string noTemplate =
      "no name template in the settings file: it needs a line [EnemyNameText], exactly so and alone on its line, "
      "with the template on a line after it; the enemy health bar shows no name";
  const struct {
    const char* file;
    const char* text;  // null: no file
    std::vector<std::string> lines;
  } cases[] = {
      {"absent.ini", nullptr, {noFile}},
      {"template.ini", "[EnemyNameText]\n${name}\n", {}},
      {"no_template.ini", "[Main]\nDisplayCombatTarget=true\n", {noTemplate}},
      {"header_only.ini", "[EnemyNameText]\n; later\n", {noTemplate}},
      {"name_text_off.ini", "[Main]\nOrrivane=false\n", {}},
  };
  SetLogEcho(false);
  for (const auto& c : cases) {
    const std::string path = folder + c.file;
    // A file left by an earlier run would give the absent.ini case something to open.
    std::remove(path.c_str());
    // The temporary stream closes at the end of this statement, so the text is written out before
    // Load opens the file.
    if (c.text != nullptr) std::ofstream(path, std::ios::binary) << c.text;
    SettingsRecord record;
    record.IniPath = path;
    record.Load();
    // Cleared after Load, so that only the lines of LogLoadProblems are compared.
    ClearCapturedLog();
    record.LogLoadProblems();
    std::vector<std::string> lines;
    for (const CapturedLogLine& line : CapturedLog()) lines.push_back(line.text);
    EXPECT_EQ(lines, c.lines) << c.file;
  }
}

}  // namespace
