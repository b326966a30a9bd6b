// Reading the settings file again while the game runs, one look at a time (what
// the watcher thread does once a second): what a reload logs and publishes,
// saves that keep the size and time, a lost template, a huge file, a vanished
// one, and a reload's lines kept together.
#include "config/settings_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <atomic>
#include <cstdio>
#include <fstream>
#include <string>
#include <thread>
#include <vector>

#include "config/settings.h"
#include "support/log.h"
#include "support/log_capture.h"

namespace {

std::vector<std::string> LoggedTexts() {
  std::vector<std::string> texts;
  for (const CapturedLogLine& line : CapturedLog()) texts.push_back(line.text);
  return texts;
}

const char kReadAgain[] = "Orrivane.ini changed: read again";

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
    ASSERT_TRUE(PublishLiveSettings(Settings));
    ClearCapturedLog();
  }
  void TearDown() override {
    std::remove(path_.c_str());
    WatchSettingsFile();  // a file that is gone and stays gone: later looks find nothing new
  }

  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << text; }

  // The file's last-write time, and setting it back to one taken before.
  timespec WriteTime() const {
    struct stat status {};
    EXPECT_EQ(stat(path_.c_str(), &status), 0);
    return status.st_mtim;
  }
  void SetWriteTime(timespec time) const {
    const timespec times[2] = {time, time};
    ASSERT_EQ(utimensat(AT_FDCWD, path_.c_str(), times, 0), 0);
  }

  std::string path_;
};

// A reload logs one line, then exactly the lines a start with that file writes;
// it publishes everything but the switches, and Settings stays the start's.
TEST_F(SettingsWatch, AReloadLogsWhatAStartLogsAndKeepsTheSwitches) {
  const std::string retuned =
      "[Main]\nOrrivane=false\nDisplayCombatTarget=true\n"
      "[EnemyHealthNumbers]\nOffsetX=-7\nScale=huge\n"
      "[CombatTarget]\nColor=99999999999\n"
      "[LevelDifferenceColor]\n-2=#00FF00\ndefault=#123456\n"
      "[EnemyNameText]\nLv.${level} ${name}\n";
  Write(retuned);
  const LiveSettings* before = &CurrentLiveSettings();
  LookAtSettingsFile();
  const std::vector<std::string> reload = LoggedTexts();

  SettingsRecord start;
  start.IniPath = path_;
  ClearCapturedLog();
  start.Load();
  start.Dump();
  std::vector<std::string> expected = LoggedTexts();
  expected.insert(expected.begin(), kReadAgain);
  expected.push_back("Main switches changed (Orrivane, DisplayCombatTarget): they take effect at the next start");
  EXPECT_EQ(reload, expected);

  EXPECT_TRUE(Settings.Orrivane);
  EXPECT_FALSE(Settings.DisplayCombatTarget);
  EXPECT_EQ(Settings.EnemyNameText, (NameTemplate{"$2", ""}));
  const LiveSettings& live = CurrentLiveSettings();
  EXPECT_EQ(live.EnemyHealthNumbers.OffsetX, -7);
  EXPECT_EQ(live.EnemyHealthNumbers.Scale, 0);
  EXPECT_EQ(live.CombatTarget.Color, 0);
  EXPECT_EQ(live.LevelDifferenceColor, (LevelColorTable{{-2, "#00FF00"}}));
  EXPECT_EQ(live.DefaultColor, "#123456");
  EXPECT_EQ(live.EnemyNameText, start.EnemyNameText);
  EXPECT_EQ(live.StyleRevision, before->StyleRevision + 1);
  // The snapshot it replaced is untouched and still there.
  EXPECT_EQ(live.Replaced, before);
  EXPECT_EQ(before->EnemyNameText, (NameTemplate{"$2", ""}));

  // The same bytes again: nothing read into the settings, nothing logged.
  ClearCapturedLog();
  LookAtSettingsFile();
  EXPECT_EQ(&CurrentLiveSettings(), &live);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
}

// Copies that keep the time, coarse timestamps: a save of the same size with
// the same last-write time is still read, by its bytes.
TEST_F(SettingsWatch, ASaveKeepingSizeAndTimeIsApplied) {
  const timespec time = WriteTime();
  Write("[EnemyNameText]\n${level}\n");  // as long as "${name}"
  SetWriteTime(time);
  LookAtSettingsFile();
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"$1", ""}));
}

// A save without a usable template keeps the one in use, with one line after
// the dump (which shows the kept one); the other sections follow the file.
TEST_F(SettingsWatch, ALostTemplateIsKept) {
  Write("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n; being edited\n");
  LookAtSettingsFile();
  const std::vector<std::string> lines = LoggedTexts();
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[lines.size() - 3], "   ${name}");
  EXPECT_EQ(lines[lines.size() - 2], "   ");
  EXPECT_EQ(lines.back(),
            "no name template in Orrivane.ini: it needs a line [EnemyNameText], exactly so and alone on its line, "
            "with the template on a line after it; keeping the name template in use");
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"$2", ""}));
  EXPECT_EQ(CurrentLiveSettings().LevelDifferenceColor, (LevelColorTable{{0, "#FF0000"}}));
}

// A file above the limit is not read: one line per save, the settings stay.
TEST_F(SettingsWatch, AFileAboveTheLimitIsNotRead) {
  std::string huge = "[EnemyNameText]\nHuge ${name}\n";
  huge.resize(kLiveSettingsReadLimit + 1, ';');
  Write(huge);
  const LiveSettings* before = &CurrentLiveSettings();
  LookAtSettingsFile();
  LookAtSettingsFile();
  const std::string tooLarge =
      "Orrivane.ini is larger than 16 MB (16777217 bytes): it is not read while the game runs; the current settings "
      "stay until the next start";
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{tooLarge});
  EXPECT_EQ(&CurrentLiveSettings(), before);
  // Saved smaller again: read as usual.
  Write("[EnemyNameText]\nSmall ${name}\n");
  LookAtSettingsFile();
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"Small ", "$2", ""}));
}

// A vanished file keeps the settings, with one line; an empty one is a file
// caught half-written and waits; the next file under the name is read.
TEST_F(SettingsWatch, GoneAndEmptyFilesWait) {
  const LiveSettings* before = &CurrentLiveSettings();
  std::remove(path_.c_str());
  LookAtSettingsFile();
  LookAtSettingsFile();
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{"Orrivane.ini is gone: keeping the current settings"});
  Write("");
  LookAtSettingsFile();
  EXPECT_EQ(&CurrentLiveSettings(), before);
  EXPECT_EQ(LoggedTexts().size(), 1u);
  Write("[EnemyNameText]\n${name}\n");  // the same file as before it went: read again all the same
  LookAtSettingsFile();
  EXPECT_EQ(LoggedTexts()[1], kReadAgain);
}

// A reload's lines come out as one block: another thread logging all the while
// never gets a line between them.
TEST_F(SettingsWatch, AReloadsLinesStayTogether) {
  std::string many = "[EnemyHealthNumbers]\n";
  for (int i = 0; i < 2000; ++i) {
    many += 'k';
    many += std::to_string(i);
    many += "=x\n";
  }
  Write(many + "[EnemyNameText]\n${name}\n");
  std::atomic<bool> done{false};
  std::thread other([&done] {
    while (!done.load()) LogMessage("other thread");
  });
  LookAtSettingsFile();
  done = true;
  other.join();
  const std::vector<std::string> lines = LoggedTexts();
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != kReadAgain) ++first;
  ASSERT_LT(first, lines.size());
  std::size_t block = 0;
  for (std::size_t i = first; i < lines.size() && lines[i] != "other thread"; ++i) ++block;
  EXPECT_EQ(block, 1u + 2u * 2000u + 17u + 2u);  // the line, two per unreadable value, the dump, the template
}

}  // namespace
