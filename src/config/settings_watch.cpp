// Reading Orrivane.ini again while the game runs, from the enemy-bar hooks.
#include "config/settings_watch.h"

#include "config/settings.h"
#include "support/log.h"

std::uint64_t settingsCheckedAt = 0;
std::uint32_t widgetStyleRevision = 0;

namespace {
bool watching = false;
// The file as it was when last read and applied, or found gone.
SettingsFileStamp knownStamp;

bool SameStyle(const WidgetStyle& a, const WidgetStyle& b) noexcept {
  return a.OffsetX == b.OffsetX && a.OffsetY == b.OffsetY && a.Scale == b.Scale && a.Color == b.Color;
}

// Fixed text: the line players see when a switch was edited while playing.
void NoteChangedSwitches(const SettingsRecord& file) {
  std::string names;
  const auto note = [&names](bool changed, const char* name) {
    if (!changed) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  note(file.Orrivane != Settings.Orrivane, "Orrivane");
  note(file.DisplayEnemyHealthNumbers != Settings.DisplayEnemyHealthNumbers, "DisplayEnemyHealthNumbers");
  note(file.DisplayCombatTarget != Settings.DisplayCombatTarget, "DisplayCombatTarget");
  if (!names.empty()) LogMessage("Main switches changed (%s): they take effect at the next start", names.c_str());
}

// Puts what can change live into Settings; the switches stay as they started.
void TakeLiveSettings(SettingsRecord& file) noexcept {
  if (!SameStyle(file.EnemyHealthNumbers, Settings.EnemyHealthNumbers) ||
      !SameStyle(file.CombatTarget, Settings.CombatTarget))
    ++widgetStyleRevision;
  Settings.EnemyHealthNumbers = file.EnemyHealthNumbers;
  Settings.CombatTarget = file.CombatTarget;
  Settings.LevelDifferenceColor.swap(file.LevelDifferenceColor);
  Settings.DefaultColor.swap(file.DefaultColor);
  Settings.EnemyNameText.swap(file.EnemyNameText);
}
}  // namespace

void WatchSettingsFile() noexcept {
  try {
    knownStamp = StampOfSettingsFile(Settings.GetIniPath());
  } catch (...) {
    return;  // no memory for the path: no live tuning
  }
  settingsCheckedAt = TickMilliseconds();
  watching = true;
}

// Fixed text: the two lines of a reload and of a vanished file; the lines
// that follow a reload are those of a start (unreadable values, the dump).
void CheckSettingsFile(std::uint64_t now, SettingsFileStamp (*stampOf)(const std::string&)) noexcept {
  settingsCheckedAt = now;
  if (!watching) return;
  const std::string& path = Settings.IniPath;  // built by WatchSettingsFile
  const SettingsFileStamp before = stampOf(path);
  if (before == knownStamp) return;
  if (!before.exists) {
    // Editors often delete and rename: the next file under the name is read.
    LogMessage("Orrivane.ini is gone: keeping the current settings");
    knownStamp = before;
    return;
  }
  if (before.size == 0) return;  // caught between truncation and writing
  try {
    // An editor may hold the file while it writes; read as missing, it would
    // put every default in place of the settings.
    if (!FileOpensForReading(path)) return;
    const SettingsFileText text = ReadSettingsFile(path);
    if (!(stampOf(path) == before)) return;  // written while read: the next check reads it whole
    knownStamp = before;
    LogMessage("Orrivane.ini changed: read again");
    SettingsRecord file;
    file.IniPath = path;
    file.Apply(text);
    file.Dump();
    NoteChangedSwitches(file);
    TakeLiveSettings(file);
  } catch (...) {
    // Out of memory while reading: the settings in use stay as they are.
  }
}
