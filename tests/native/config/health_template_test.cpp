// The health figures' template: the line after "[EnemyHealthText]" as the
// widget gets it, its lines in the dump, and the snapshot's count of changes.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_templates.h"
#include "config/settings_watch.h"
#include "default_dump.h"
#include "support/log_capture.h"

namespace {

TEST(ConfigHealthTemplate, KnownPlaceholdersAndLiteralTextStay) {
  const struct {
    const char* line;
    const char* cleaned;
  } cases[] = {
      {"${health} / ${max} (${percent}%)", "${health} / ${max} (${percent}%)"},
      {"HP ${health}", "HP ${health}"},
      {"<b>${percent}</b>%", "<b>${percent}</b>%"},  // the widget shows tags as typed
      {"${Health} ${PERCENT}", " "},                 // placeholders are case-sensitive
      {"${name} ${level}${foo}", " "},               // the name template's are unknown here
      {"a$b$", "ab"},
      {"${abc", "abc"},
      {"${{health}}", "}"},
      {"${health", "health"},
      {"$${health}", "${health}"},
      {"${}", ""},
      {"  trailing  ", "  trailing  "},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(CleanHealthTemplateLine(c.line), c.cleaned) << '"' << c.line << '"';
    // What a reload measures before it cleans a line is what the clean text holds.
    EXPECT_EQ(HealthTemplateLineBytes(c.line), sizeof(std::string) + std::string(c.cleaned).size())
        << '"' << c.line << '"';
  }
}

// The header and line rules are the name template's; the two sections are
// found independently, whichever comes first.
TEST(ConfigHealthTemplate, ReadFromTheFilesBytes) {
  const struct {
    const char* file;
    HealthTemplate health;
    NameTemplate name;
  } cases[] = {
      {"[EnemyHealthText]\n${percent}%\n", "${percent}%", {}},
      {"[EnemyHealthText]\r\n\r\n  ; comment\r\n \t ${health} / ${max}  \r\nlater\r\n", "${health} / ${max}  ", {}},
      {"[EnemyHealthText]\n${foo}\n", "", {}},
      {"[EnemyHealthText]\n; only comments\n\n", std::nullopt, {}},
      {"[EnemyHealthText] \n${health}\n", std::nullopt, {}},
      {"[enemyhealthtext]\n${health}\n", std::nullopt, {}},
      {"\xEF\xBB\xBF[EnemyHealthText]\n${health}\n", "${health}", {}},  // the byte-order mark is skipped
      {"[EnemyHealthText]\nfirst\n[EnemyHealthText]\nsecond\n", "first", {}},
      {"[EnemyHealthText]\n${percent}%\n[EnemyNameText]\n${name}\n", "${percent}%", {"$2", ""}},
      {"[EnemyNameText]\n${name}\n[EnemyHealthText]\nHP ${health}", "HP ${health}", {"$2", ""}},
      // Neither reader looks for headers: each takes the other's as its line.
      {"[EnemyNameText]\n[EnemyHealthText]\n${health}\n", "${health}", {"[EnemyHealthText]"}},
      {"[EnemyHealthText]\n[Main]\n", "[Main]", {}},
      {"[Main]\norrivane=true\n", std::nullopt, {}},
  };
  for (const auto& c : cases) {
    const SettingsFileText text = SettingsFileTextOf(c.file);
    EXPECT_EQ(text.EnemyHealthText, c.health) << ::testing::PrintToString(std::string(c.file));
    EXPECT_EQ(text.EnemyNameText, c.name) << ::testing::PrintToString(std::string(c.file));
  }
}

std::vector<std::string> DumpOfFile(const std::string& contents) {
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orrivane_health_dump." + std::to_string(::getpid()) + ".ini");
  std::ofstream(path, std::ios::binary) << contents;
  SetLogEcho(false);
  SettingsRecord record;
  record.IniPath = path.string();
  record.Load();
  ClearCapturedLog();
  record.Dump();
  std::filesystem::remove(path);
  std::vector<std::string> texts;
  for (const CapturedLogLine& line : CapturedLog()) texts.push_back(line.text);
  return texts;
}

// Without a template the dump is the specified one, line for line; with one,
// two lines follow the name template's.
TEST(ConfigHealthTemplate, TheDumpShowsTheTemplateLast) {
  std::vector<std::string> expected = fixture::DefaultDump();
  EXPECT_EQ(DumpOfFile("[Main]\n"), expected);
  EXPECT_EQ(DumpOfFile("[EnemyHealthText]\n; ${health} commented out\n"), expected);

  expected.insert(expected.end(), {"   ${name}", "   ", "EnemyHealthText", "   ${health} of ${max}: 100%"});
  EXPECT_EQ(DumpOfFile("[EnemyHealthText]\n${health} of ${max}: 100%${nothing}\n[EnemyNameText]\n${name}\n"), expected);
  expected.back() = "   ";
  EXPECT_EQ(DumpOfFile("[EnemyNameText]\n${name}\n[EnemyHealthText]\n${foo}\n"), expected);
}

// The driver sends the template again only when its revision moved: a change
// of the template alone moves it, a change of a style alone does not, and
// taking the template out is a change too (the widget goes back to its own).
TEST(ConfigHealthTemplate, OnlyATemplateChangeCountsItsRevision) {
  SettingsRecord record;
  ASSERT_TRUE(PublishLiveSettings(record));
  const auto revisions = [] {
    const LiveSettings& live = CurrentLiveSettings();
    return std::pair{live.StyleRevision, live.HealthTextRevision};
  };
  const auto [style, health] = revisions();

  record.EnemyHealthText = "${percent}%";
  ASSERT_TRUE(PublishLiveSettings(record));
  EXPECT_EQ(revisions(), std::pair(style, health + 1));
  EXPECT_EQ(CurrentLiveSettings().EnemyHealthText, HealthTemplate("${percent}%"));

  record.EnemyHealthNumbers.Scale = 150;
  ASSERT_TRUE(PublishLiveSettings(record));
  EXPECT_EQ(revisions(), std::pair(style + 1, health + 1));

  record.EnemyHealthText = "";  // a template with nothing left in it is still one
  ASSERT_TRUE(PublishLiveSettings(record));
  EXPECT_EQ(revisions(), std::pair(style + 1, health + 2));

  record.EnemyHealthText.reset();
  ASSERT_TRUE(PublishLiveSettings(record));
  EXPECT_EQ(revisions(), std::pair(style + 1, health + 3));
  EXPECT_FALSE(CurrentLiveSettings().EnemyHealthText.has_value());
}

}  // namespace
