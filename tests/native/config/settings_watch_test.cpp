// Reading the settings file again while the game runs, one look at a time, on
// a clock of the test's own (the watcher thread's looks): saves applied only
// once they rest, what a reload logs and publishes, saves that change nothing,
// saves that keep the size and time, a lost or oversized template, a huge
// file, a vanished or emptied one, and a reload's lines kept together.
#include "config/settings_watch.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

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
    // The process's own name too: the sanitized builds run the same tests.
    path_ = ::testing::TempDir() + "orrivane_watch_" + ::testing::UnitTest::GetInstance()->current_test_info()->name() +
            "." + std::to_string(::getpid()) + ".ini";
    Write("[EnemyNameText]\n${name}\n");
    Settings = SettingsRecord{};
    Settings.IniPath = path_;
    watcher_.WatchFile(Settings);
    Settings.Load();
    ASSERT_TRUE(PublishLiveSettings(Settings));
    ClearCapturedLog();
  }
  void TearDown() override {
    std::remove(path_.c_str());
    watcher_.WatchFile(Settings);  // a file that is gone and stays gone: later looks find nothing new
  }

  void Write(const std::string& text) { std::ofstream(path_, std::ios::binary | std::ios::trunc) << text; }

  SettingsWatcher watcher_;

  // One look at the test's clock, then the clock moves on by `then`; returns
  // when the look asked to look again, relative to it.
  std::uint64_t Look(std::uint64_t then = 1) {
    const std::uint64_t at = clock_;
    const std::uint64_t wanted = watcher_.Look(at);
    clock_ += then;
    return wanted == kNoLookDue ? kNoLookDue : wanted - at;
  }
  // The two looks that apply a save: one that finds it, one a settle time later.
  void Settle() {
    Look(kSettingsSettleTime);
    Look();
  }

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
  std::uint64_t clock_ = 1000000;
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
  Settle();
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

  EXPECT_TRUE(Settings.DisplayEnemyNameText);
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
  EXPECT_EQ(Look(), kNoLookDue);
  EXPECT_EQ(&CurrentLiveSettings(), &live);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
}

// Copies that keep the time, coarse timestamps: a save of the same size with
// the same last-write time is still read, by its bytes, though not by a look
// that takes only the stamp (the watcher's quiet looks).
TEST_F(SettingsWatch, ASaveKeepingSizeAndTimeIsApplied) {
  const timespec time = WriteTime();
  Write("[EnemyNameText]\n${name}!");  // as long as the file before
  SetWriteTime(time);
  struct stat status {};
  ASSERT_EQ(stat(path_.c_str(), &status), 0);
  ASSERT_EQ(status.st_size, 24);
  EXPECT_EQ(watcher_.Look(clock_, kSettingsSettleTime, true), kNoLookDue);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
  Settle();
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"$2", "!"}));
}

// A save without a usable template keeps the one in use, with one line after
// the dump (which shows the kept one); the other sections follow the file.
TEST_F(SettingsWatch, ALostTemplateIsKept) {
  Write("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n; being edited\n");
  Settle();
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
  Settle();
  Settle();
  const std::string tooLarge =
      "Orrivane.ini is larger than 16 MB (16777217 bytes): it is not read while the game runs; the current settings "
      "stay until the next start";
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{tooLarge});
  EXPECT_EQ(&CurrentLiveSettings(), before);
  // Saved smaller again: read as usual.
  Write("[EnemyNameText]\nSmall ${name}\n");
  Settle();
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"Small ", "$2", ""}));
}

// A vanished file and an emptied one each keep the settings, with one line
// once they have stayed so (said once); the next file under the name is read.
TEST_F(SettingsWatch, GoneAndEmptyFilesKeepTheSettings) {
  const LiveSettings* before = &CurrentLiveSettings();
  const std::string gone = "Orrivane.ini is gone: keeping the current settings";
  const std::string empty = "Orrivane.ini is empty: keeping the current settings";
  std::remove(path_.c_str());
  EXPECT_EQ(Look(kSettingsSettleTime - 1), kSettingsSettleTime);
  EXPECT_EQ(Look(), 1u);  // not yet: an editor deleting and renaming is back in a moment
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
  Look();
  Settle();
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{gone});
  Write("");
  Settle();
  Settle();
  EXPECT_EQ(LoggedTexts(), (std::vector<std::string>{gone, empty}));
  EXPECT_EQ(&CurrentLiveSettings(), before);
  Write("[EnemyNameText]\n${name}\n");  // the file as before it went: one line says nothing changed
  Settle();
  EXPECT_EQ(LoggedTexts(),
            (std::vector<std::string>{gone, empty, "Orrivane.ini changed: read again, no setting changed"}));
  EXPECT_EQ(&CurrentLiveSettings(), before);
  Write("");
  Settle();
  EXPECT_EQ(LoggedTexts().back(), empty);  // emptied again: said again
}

// A save is applied only once two looks a settle time apart found the same
// bytes: a file caught half-written (truncated, its first piece written) is
// never applied, and a save that goes on restarts the wait.
TEST_F(SettingsWatch, OnlyASaveThatRestsIsApplied) {
  const LiveSettings* before = &CurrentLiveSettings();
  const std::string whole = "[EnemyHealthNumbers]\nColor=0xFF0000\n[EnemyNameText]\nLv.${level} ${name}\n";
  Write(whole.substr(0, 34));  // "...Color=0xFF000": the first piece
  EXPECT_EQ(Look(200), kSettingsSettleTime);
  Write(whole);
  EXPECT_EQ(Look(kSettingsSettleTime - 1), kSettingsSettleTime);  // other bytes: the wait starts again
  EXPECT_EQ(Look(), 1u);
  EXPECT_EQ(&CurrentLiveSettings(), before);
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{});
  EXPECT_EQ(Look(), kNoLookDue);
  EXPECT_EQ(CurrentLiveSettings().EnemyHealthNumbers.Color, 0xFF0000);
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"Lv.", "$1", " ", "$2", ""}));
  EXPECT_EQ(CurrentLiveSettings().Replaced, before);
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
}

// A save whose settings are those in use (a comment, blanks, keys in another
// order, a value written otherwise) publishes nothing and logs one line; a
// save that changes only a switch is logged in full, with the note, and
// publishes nothing either.
TEST_F(SettingsWatch, ASaveThatChangesNothingLogsOneLine) {
  const LiveSettings* before = &CurrentLiveSettings();
  const std::string unchanged = "Orrivane.ini changed: read again, no setting changed";
  for (const char* same : {"; a comment\n[EnemyNameText]\n${name}\n",
                           "[CombatTarget]\n  Scale = 100 \nOffsetX=110\n[EnemyNameText]\n${name}\n",
                           "[EnemyHealthNumbers]\nColor=16777215\n[EnemyNameText]\n${name}\n"}) {
    ClearCapturedLog();
    Write(same);
    Settle();
    EXPECT_EQ(LoggedTexts(), std::vector<std::string>{unchanged}) << same;
    EXPECT_EQ(&CurrentLiveSettings(), before) << same;
  }
  ClearCapturedLog();
  Write("[Main]\nDisplayCombatTarget=true\n[EnemyNameText]\n${name}\n");
  Settle();
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
  EXPECT_EQ(LoggedTexts().back(), "Main switches changed (DisplayCombatTarget): they take effect at the next start");
  EXPECT_EQ(&CurrentLiveSettings(), before);
  ClearCapturedLog();
  Write("[Main]\nDisplayCombatTarget=true\n; saved again\n[EnemyNameText]\n${name}\n");
  Settle();
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{unchanged});
  // A lost template with nothing else changed: that line alone.
  ClearCapturedLog();
  Write("[Main]\nDisplayCombatTarget=true\n[EnemyNameText]\n");
  Settle();
  ASSERT_EQ(LoggedTexts().size(), 1u);
  EXPECT_EQ(LoggedTexts()[0].rfind("no name template in Orrivane.ini:", 0), 0u);
  EXPECT_EQ(&CurrentLiveSettings(), before);
}

// A template that would keep more than 64 KB is not applied while the game
// runs: the template in use stays, one line says so, the rest is applied.
TEST_F(SettingsWatch, ATemplateAbove64KBIsNotApplied) {
  const std::string large =
      "[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n" + std::string(kLiveTemplateLimit, 'x') + "${name}\n";
  Write(large);
  Settle();
  const std::string note =
      "the name template in Orrivane.ini is larger than 64 KB: it is not applied while the game runs; keeping the "
      "name template in use until the next start";
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
  EXPECT_EQ(LoggedTexts().back(), note);
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"$2", ""}));
  EXPECT_EQ(CurrentLiveSettings().LevelDifferenceColor, (LevelColorTable{{0, "#FF0000"}}));
  // Saved again with only a comment added: that line alone.
  ClearCapturedLog();
  Write("; again\n" + large);
  Settle();
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{note});
  // The bound is on what the template keeps: a string per token, and its text.
  std::string many = "[EnemyNameText]\n";
  for (std::size_t i = 0; i < kLiveTemplateLimit / sizeof(std::string); ++i) many += "${name}";
  Write(many + "\n");
  Settle();
  EXPECT_EQ(LoggedTexts().back(), note);
  EXPECT_EQ(CurrentLiveSettings().EnemyNameText, (NameTemplate{"$2", ""}));
}

// The health figures' template is held to the same bound, at its edge: its
// text and its string.
TEST_F(SettingsWatch, AHealthTemplateAbove64KBIsNotApplied) {
  const std::string note =
      "the health figures' template in Orrivane.ini is larger than 64 KB: it is not applied while the game runs; "
      "keeping the health figures' template in use until the next start";
  const std::string names = "[EnemyNameText]\n${name}\n[EnemyHealthText]\n";
  Write(names + "HP ${health}\n");
  Settle();
  ASSERT_EQ(CurrentLiveSettings().EnemyHealthText, HealthTemplate("HP ${health}"));
  const std::string largest(kLiveTemplateLimit - sizeof(std::string), 'x');
  ClearCapturedLog();
  Write(names + largest + "${}\n");  // an unknown placeholder adds nothing
  Settle();
  EXPECT_EQ(CurrentLiveSettings().EnemyHealthText, HealthTemplate(largest));
  EXPECT_EQ(LoggedTexts().front(), kReadAgain);
  ClearCapturedLog();
  Write(names + largest + "${max}\n");
  Settle();
  EXPECT_EQ(CurrentLiveSettings().EnemyHealthText, HealthTemplate(largest));
  EXPECT_EQ(LoggedTexts(), std::vector<std::string>{note});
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
  Write(many + "[EnemyNameText]\nFoe ${name}\n");  // and a real change
  std::atomic<bool> done{false};
  Look(kSettingsSettleTime);
  std::thread other([&done] {
    while (!done.load()) LogMessage("other thread");
  });
  Look();
  done = true;
  other.join();
  const std::vector<std::string> lines = LoggedTexts();
  std::size_t first = 0;
  while (first < lines.size() && lines[first] != kReadAgain) ++first;
  ASSERT_LT(first, lines.size());
  std::size_t block = 0;
  for (std::size_t i = first; i < lines.size() && lines[i] != "other thread"; ++i) ++block;
  EXPECT_EQ(block, 1u + 2u * 2000u + 17u + 3u);  // the line, two per unreadable value, the dump, the template
}

}  // namespace
