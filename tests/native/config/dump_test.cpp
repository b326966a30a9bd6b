// The settings dump: every line, in order, exactly as the log receives it.
#include "config/settings.h"
#include "default_dump.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

namespace {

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

TEST(ConfigDump, InitialValuesGiveSeventeenLines) { EXPECT_EQ(DumpLines(SettingsRecord{}), golden::DefaultDump()); }

TEST(ConfigDump, TableLargestKeyFirstAndTokenLines) {
  SettingsRecord record;
  record.Orrivane = false;
  record.DisplayCombatTarget = true;
  record.EnemyHealthNumbers = {-1, -2147483647 - 1, 7, 0};
  record.LevelDifferenceColor = {{-5, "#0000FF"}, {0, "%s%d"}, {3, "#FF0000"}};
  record.DefaultColor = "% grey";
  record.EnemyNameText = {"Lv.", "$1", " x", "", "$2", "$3", "$9", "50%"};
  const std::vector<std::string> lines = DumpLines(record);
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

}  // namespace
