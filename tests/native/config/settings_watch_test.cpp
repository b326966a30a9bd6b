// Reading the settings file again while the game runs: what a reload logs and
// applies, the once-a-second limit, and a file caught while being written.
#include "config/settings_watch.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "config/settings.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> LoggedTexts() {
  std::vector<std::string> texts;
  for (const CapturedLogLine& line : CapturedLog()) texts.push_back(line.text);
  return texts;
}

// Settings as a start left them, watching a file of the test's own.
class SettingsWatch : public ::testing::Test {
 protected:
  void SetUp() override {
    SetLogEcho(false);
    path_ = ::testing::TempDir() + "orrivane_watch_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            ".ini";
    Write("[EnemyNameText]\n${name}\n");
    Settings = SettingsRecord{};
    Settings.IniPath = path_;
    WatchSettingsFile();
    Settings.Load();
    ClearCapturedLog();
  }
  void TearDown() override {
    std::remove(path_.c_str());
    WatchSettingsFile();  // a file that is gone and stays gone: later checks find nothing new
  }

  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << text; }

  std::string path_;
};

// A reload logs one line, then exactly the lines a start with that file writes;
// it applies everything but the switches.
TEST_F(SettingsWatch, AReloadLogsWhatAStartLogsAndKeepsTheSwitches) {
  const std::string retuned =
      "[Main]\nOrrivane=false\nDisplayCombatTarget=true\n"
      "[EnemyHealthNumbers]\nOffsetX=-7\nScale=huge\n"
      "[CombatTarget]\nColor=99999999999\n"
      "[LevelDifferenceColor]\n-2=#00FF00\ndefault=#123456\n"
      "[EnemyNameText]\nLv.${level} ${name}\n";
  Write(retuned);
  const std::uint32_t revision = widgetStyleRevision;
  CheckSettingsFile(TickMilliseconds(), [](const std::string&) {
    return SettingsFileStamp{true, 42, 1};  // another time and size than the start's
  });
  const std::vector<std::string> reload = LoggedTexts();

  ClearCapturedLog();
  SettingsRecord start;
  start.IniPath = path_;
  start.Load();
  start.Dump();
  std::vector<std::string> expected = {"Orrivane.ini changed: read again"};
  for (const std::string& line : LoggedTexts()) expected.push_back(line);
  expected.push_back("Main switches changed (Orrivane, DisplayCombatTarget): they take effect at the next start");
  EXPECT_EQ(reload, expected);

  EXPECT_TRUE(Settings.Orrivane);
  EXPECT_FALSE(Settings.DisplayCombatTarget);
  EXPECT_EQ(Settings.EnemyHealthNumbers.OffsetX, -7);
  EXPECT_EQ(Settings.EnemyHealthNumbers.Scale, 0);
  EXPECT_EQ(Settings.CombatTarget.Color, 0);
  EXPECT_EQ(Settings.LevelDifferenceColor, (LevelColorTable{{-2, "#00FF00"}}));
  EXPECT_EQ(Settings.DefaultColor, "#123456");
  EXPECT_EQ(Settings.EnemyNameText, start.EnemyNameText);
  EXPECT_EQ(widgetStyleRevision, revision + 1);
}

// The hooks' check looks at the file at most once a second, whatever changed.
TEST_F(SettingsWatch, LooksAtTheFileAtMostOnceASecond) {
  Write("[EnemyNameText]\nfirst ${name}\n");
  const std::uint64_t start = TickMilliseconds();
  settingsCheckedAt = start;
  for (int i = 0; i < 1000; ++i) ReloadSettingsIfDue();
  // The native clock counts whole seconds: a loop that saw one pass proves nothing.
  if (TickMilliseconds() - start >= kSettingsCheckInterval) GTEST_SKIP() << "the clock passed a second";
  EXPECT_TRUE(CapturedLog().empty());
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"$2", ""}));

  settingsCheckedAt = TickMilliseconds() - kSettingsCheckInterval;
  ReloadSettingsIfDue();
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"first ", "$2", ""}));
  ASSERT_FALSE(CapturedLog().empty());
  EXPECT_EQ(CapturedLog().front().text, "Orrivane.ini changed: read again");
}

// A file whose time or size moved while it was read is not applied and not
// logged; the next check reads it again. So is an empty one.
TEST_F(SettingsWatch, AFileCaughtWhileWrittenWaitsForTheNextCheck) {
  Write("[EnemyNameText]\nsecond ${name}\n");
  static int looks;
  looks = 0;
  const auto growing = [](const std::string&) {
    ++looks;
    return SettingsFileStamp{true, 7, static_cast<std::uint64_t>(100 + looks)};
  };
  CheckSettingsFile(TickMilliseconds(), growing);
  EXPECT_EQ(looks, 2);  // before and after the read
  EXPECT_TRUE(CapturedLog().empty());
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"$2", ""}));

  CheckSettingsFile(TickMilliseconds(), [](const std::string&) { return SettingsFileStamp{true, 8, 0}; });
  EXPECT_TRUE(CapturedLog().empty());
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"$2", ""}));

  CheckSettingsFile(TickMilliseconds(), [](const std::string&) { return SettingsFileStamp{true, 8, 200}; });
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"second ", "$2", ""}));
  EXPECT_EQ(CapturedLog().size(), 1u + 17u + 3u);  // the line, the dump of 17 and three tokens
}

}  // namespace
