// The settings file shipped with the mod loads without a message and holds
// the documented defaults.
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "support/log_capture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace {

TEST(ConfigShippedIni, LoadsWithDefaultsAndNoMessage) {
  SetLogEcho(false);
  ClearCapturedLog();
  SettingsRecord record;
  record.IniPath = ORRIVANE_SHIPPED_INI;
  record.Load();
  EXPECT_TRUE(CapturedLog().empty()) << CapturedLog().front().text;

  const SettingsRecord defaults;
  EXPECT_EQ(record.DisplayEnemyNameText, defaults.DisplayEnemyNameText);
  EXPECT_EQ(record.DisplayEnemyHealthNumbers, defaults.DisplayEnemyHealthNumbers);
  EXPECT_EQ(record.DisplayCombatTarget, defaults.DisplayCombatTarget);
  for (auto [loaded, initial] : {std::pair{record.EnemyHealthNumbers, defaults.EnemyHealthNumbers},
                                 std::pair{record.CombatTarget, defaults.CombatTarget}}) {
    EXPECT_EQ(loaded.OffsetX, initial.OffsetX);
    EXPECT_EQ(loaded.OffsetY, initial.OffsetY);
    EXPECT_EQ(loaded.Scale, initial.Scale);
    EXPECT_EQ(loaded.Color, initial.Color);
  }
  EXPECT_EQ(record.DefaultColor, defaults.DefaultColor);
  EXPECT_EQ(record.LevelDifferenceColor,
            (LevelColorTable{
                {-10, "#4F8FFF"}, {-5, "#5FD35F"}, {-1, "#FFFFFF"}, {3, "#FFD700"}, {7, "#FF8C00"}, {12, "#FF3030"}}));
  EXPECT_EQ(record.EnemyNameText, (NameTemplate{"<font color='", "$3", "'>Lv.", "$1", "</font> ", "$2", ""}));
  EXPECT_FALSE(record.EnemyHealthText.has_value()) << *record.EnemyHealthText;
}

// The two commented-out examples of [EnemyHealthText]: each, with its ';'
// removed, is the template, and every placeholder in it is one the widget
// knows (nothing is dropped).
TEST(ConfigShippedIni, EachHealthExampleUncommentedIsTheTemplate) {
  std::ifstream file(ORRIVANE_SHIPPED_INI, std::ios::binary);
  ASSERT_TRUE(file.is_open());
  std::stringstream stream;
  stream << file.rdbuf();
  const std::string text = stream.str();
  const std::size_t header = text.find("\n[EnemyHealthText]\n");
  ASSERT_NE(header, std::string::npos);
  int examples = 0;
  for (std::size_t at = text.find("\n;$", header); at != std::string::npos; at = text.find("\n;$", at + 1)) {
    const std::size_t end = text.find('\n', at + 1);
    const std::string example = text.substr(at + 2, end == std::string::npos ? std::string::npos : end - at - 2);
    std::string uncommented = text;
    uncommented.erase(at + 1, 1);
    EXPECT_EQ(SettingsFileTextOf(uncommented).EnemyHealthText, HealthTemplate(example));
    ++examples;
  }
  EXPECT_EQ(examples, 2);
}

// Every key line is one the plug-in knows, and no comment holds an '=': a
// profile reader that delivered comment lines would otherwise turn them into
// entries (a level band at 0, or an invalid-argument message).
TEST(ConfigShippedIni, EveryLineIsAKnownKeyOrAHarmlessComment) {
  std::ifstream file(ORRIVANE_SHIPPED_INI, std::ios::binary);
  ASSERT_TRUE(file.is_open());
  std::stringstream text;
  text << file.rdbuf();
  for (const char* section : {"Main", "EnemyHealthNumbers", "CombatTarget", "LevelDifferenceColor"}) {
    const IniEntries entries = ParseIniSection(text.str(), section);
    EXPECT_FALSE(entries.empty()) << section;
    for (const std::string& entry : entries) {
      const std::vector<std::string> pieces = SplitAtEquals(entry);
      ASSERT_EQ(pieces.size(), 2u) << entry;
      EXPECT_EQ(pieces[0].find_first_of(" \t"), std::string::npos) << entry;
    }
  }
  std::string line;
  text.clear();
  text.seekg(0);
  while (std::getline(text, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string::npos && line[first] == ';') {
      EXPECT_EQ(line.find('='), std::string::npos) << line;
    }
  }
}

}  // namespace
