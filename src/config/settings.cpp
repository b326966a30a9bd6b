// The settings record: its one instance, the settings file's path, Load and
// the dump to the log.
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "config/settings_templates.h"

#include "support/init_order.h"
#include "support/log.h"

ORRIVANE_INIT_GLOBALS SettingsRecord Settings;

// Fixed text: the settings file's name and its section names, as players'
// files and the shipped Orrivane.ini have them.
std::string SettingsRecord::GetIniPath() {
  if (IniPath.empty()) IniPath = PluginsFolder() + "Orrivane.ini";
  return IniPath;
}

namespace {
// The four key/value sections, each taken from `entriesOf` (a section's name
// to its entries) and sorted byte-wise, the order the rules apply them in.
template <typename EntriesOf>
void TakeSortedSections(SettingsFileText& file, EntriesOf entriesOf) {
  const auto sorted = [&entriesOf](const char* section) {
    IniEntries entries = entriesOf(section);
    SortEntriesBytewise(entries);
    return entries;
  };
  file.Main = sorted("Main");
  file.EnemyHealthNumbers = sorted("EnemyHealthNumbers");
  file.CombatTarget = sorted("CombatTarget");
  file.LevelDifferenceColor = sorted("LevelDifferenceColor");
}
}  // namespace

SettingsFileText ReadSettingsFile(const std::string& path, const std::string* fileBytes) {
  SettingsFileText file;
  if (fileBytes != nullptr) {
    TakeSortedSections(file, [&path](const char* section) { return ReadProfileSection(section, path); });
    ReadNameTemplateOf(*fileBytes, file.EnemyNameText);
    ReadHealthTemplateOf(*fileBytes, file.EnemyHealthText);
    return file;
  }
  TakeSortedSections(file, [&path](const char* section) { return ReadIniSection(section, path); });
  std::string bytes;
  if (ReadTemplateFileBytes(path, bytes)) {
    ReadNameTemplateOf(bytes, file.EnemyNameText);
    ReadHealthTemplateOf(bytes, file.EnemyHealthText);
  }
  return file;
}

SettingsFileText SettingsFileTextOf(std::string_view fileBytes, std::uint64_t templateLimit) {
  const ProfileFile profile(fileBytes);
  SettingsFileText file;
  TakeSortedSections(file, [&profile](const char* section) { return profile.Section(section); });
  file.EnemyNameTextTooLarge = !ReadNameTemplateOf(fileBytes, file.EnemyNameText, templateLimit);
  file.EnemyHealthTextTooLarge = !ReadHealthTemplateOf(fileBytes, file.EnemyHealthText, templateLimit);
  return file;
}

void SettingsRecord::Apply(const SettingsFileText& file) {
  ApplyMainSection(file.Main, *this);
  ApplyWidgetSection(file.EnemyHealthNumbers, EnemyHealthNumbers);
  ApplyWidgetSection(file.CombatTarget, CombatTarget);
  ApplyLevelColorSection(file.LevelDifferenceColor, *this);
  // A template once read is kept: the reader never adds to one.
  if (EnemyNameText.empty()) EnemyNameText = file.EnemyNameText;
  if (!EnemyHealthText) EnemyHealthText = file.EnemyHealthText;
}

void SettingsRecord::Load(const std::string* fileBytes) noexcept {
  // Only running out of memory can throw here; the game must not see it, and
  // the record then keeps what was applied so far.
  try {
    const std::string& path = GetIniPath();
    FileOpened = fileBytes != nullptr || FileOpensForReading(path);
    const SettingsFileText file = ReadSettingsFile(path, fileBytes);
    TemplateFound = !file.EnemyNameText.empty();
    Apply(file);
  } catch (...) {
  }
}

// Fixed text: the two lines, which players, the settings preview and the
// tests read.
void SettingsRecord::LogLoadProblems() const noexcept {
  if (!FileOpened) {
    LogMessage(
        "couldn't open the settings file %s: every setting keeps its default, and the enemy health bar "
        "shows no name",
        IniPath.c_str());
  } else if (!TemplateFound && DisplayEnemyNameText) {
    LogMessage(
        "no name template in the settings file: it needs a line [EnemyNameText], exactly so and alone on "
        "its line, with the template on a line after it; the enemy health bar shows no name");
  }
}

// Fixed text, the whole dump: every line, label and run of blanks. Players
// read it, the settings preview reproduces it, and the tests compare it line
// by line (tests/shared/default_dump.h). Do not reword or respace it.
namespace {
void DumpWidgetStyle(const WidgetStyle& style) noexcept {
  LogMessage("   OffsetX  =  %d", style.OffsetX);
  LogMessage("   OffsetY  =  %d", style.OffsetY);
  LogMessage("   Scale  =  %d", style.Scale);
  LogMessage("   Color  =  %d", style.Color);
}
}  // namespace

void SettingsRecord::Dump() const noexcept {
  LogMessage("Main");
  LogMessage("   Orrivane  =  %d", DisplayEnemyNameText ? 1 : 0);
  LogMessage("   DisplayEnemyHealthNumbers  =  %d", DisplayEnemyHealthNumbers ? 1 : 0);
  LogMessage("   DisplayCombatTarget  =  %d", DisplayCombatTarget ? 1 : 0);
  LogMessage("EnemyHealthNumbers");
  DumpWidgetStyle(EnemyHealthNumbers);
  LogMessage("CombatTarget");
  DumpWidgetStyle(CombatTarget);
  LogMessage("LevelDifferenceColor");
  for (auto band = LevelDifferenceColor.rbegin(); band != LevelDifferenceColor.rend(); ++band)
    LogMessage("   %d  =  %s", band->first, band->second.c_str());
  LogMessage("   default  =  %s", DefaultColor.c_str());
  LogMessage("EnemyNameText");
  for (const std::string& token : EnemyNameText) {
    switch (KindOfToken(token)) {
      case TokenKind::kLiteral: LogMessage("   %s", token.c_str()); break;
      case TokenKind::kLevel: LogMessage("   ${level}"); break;
      case TokenKind::kName: LogMessage("   ${name}"); break;
      case TokenKind::kColor: LogMessage("   ${color}"); break;
      case TokenKind::kNothing: break;
    }
  }
  // The health figures' template only when the file has one.
  if (EnemyHealthText) {
    LogMessage("EnemyHealthText");
    LogMessage("   %s", EnemyHealthText->c_str());
  }
}
