// Reading Orrivane.ini again while the game runs, on the settings watcher, and
// the snapshots the hooks read.
#include "config/settings_watch.h"

#include <new>

#include "support/init_order.h"
#include "support/log.h"

namespace {
// The initial values' snapshot, in use until data ready publishes the start's.
ORRIVANE_INIT_GLOBALS const LiveSettings initialLiveSettings = [] {
  const SettingsRecord initial;
  LiveSettings live;
  live.EnemyHealthNumbers = initial.EnemyHealthNumbers;
  live.CombatTarget = initial.CombatTarget;
  live.DefaultColor = initial.DefaultColor;
  return live;
}();
}  // namespace

std::atomic<const LiveSettings*> liveSettings{&initialLiveSettings};

namespace {

bool SameStyle(const WidgetStyle& a, const WidgetStyle& b) noexcept {
  return a.OffsetX == b.OffsetX && a.OffsetY == b.OffsetY && a.Scale == b.Scale && a.Color == b.Color;
}

// The watcher's own state: written at data ready before the watcher starts,
// then only by the looking thread.
bool watching = false;
std::string watchedPath;
// The bytes last applied (or found at the start), when known.
bool knownBytesValid = false;
std::string knownBytes;
// The stamp of the last whole read, and of the last too-large file reported.
SettingsFileStamp knownStamp;
SettingsFileStamp reportedTooLarge;
bool reportedGone = false;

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

// Gathers the calling thread's lines while alive and writes them as one block.
struct LogBlock {
  LogBlock() noexcept { BeginLogBlock(); }
  ~LogBlock() { EndLogBlock(); }
  LogBlock(const LogBlock&) = delete;
  LogBlock& operator=(const LogBlock&) = delete;
};

// Fixed text: the lines of a reload; those between the first and the last are
// a start's (unreadable values, the dump). False if memory ran out before the
// result was published.
bool Reload(std::string_view bytes) {
  const SettingsFileText text = SettingsFileTextOf(bytes);
  const LiveSettings& current = CurrentLiveSettings();
  LogBlock block;
  LogMessage("Orrivane.ini changed: read again");
  SettingsRecord file;
  file.IniPath = watchedPath;
  file.Apply(text);
  // A blank name on every enemy is never what an edit meant: a file without a
  // template keeps the one in use.
  const bool templateLost = file.EnemyNameText.empty();
  if (templateLost) file.EnemyNameText = current.EnemyNameText;
  file.Dump();
  if (templateLost && Settings.Orrivane)
    LogMessage(
        "no name template in Orrivane.ini: it needs a line [EnemyNameText], exactly so and alone on its "
        "line, with the template on a line after it; keeping the name template in use");
  NoteChangedSwitches(file);
  return PublishLiveSettings(file);
}

}  // namespace

bool PublishLiveSettings(const SettingsRecord& record) noexcept {
  const LiveSettings* const current = liveSettings.load(std::memory_order_acquire);
  LiveSettings* next = new (std::nothrow) LiveSettings;
  if (next == nullptr) return false;
  try {
    next->EnemyHealthNumbers = record.EnemyHealthNumbers;
    next->CombatTarget = record.CombatTarget;
    next->LevelDifferenceColor = record.LevelDifferenceColor;
    next->DefaultColor = record.DefaultColor;
    next->EnemyNameText = record.EnemyNameText;
    next->EnemyHealthText = record.EnemyHealthText;
  } catch (...) {
    delete next;  // never published: no reader has seen it
    return false;
  }
  const bool styleChanged = !SameStyle(next->EnemyHealthNumbers, current->EnemyHealthNumbers) ||
                            !SameStyle(next->CombatTarget, current->CombatTarget);
  next->StyleRevision = current->StyleRevision + (styleChanged ? 1u : 0u);
  next->HealthTextRevision =
      current->HealthTextRevision + (next->EnemyHealthText != current->EnemyHealthText ? 1u : 0u);
  // The rule of this publish: `current` stays alive, reachable from `next`,
  // and nothing here or anywhere frees a published snapshot. A hook that
  // loaded `current` an instant ago goes on reading it safely.
  next->Replaced = current;
  liveSettings.store(next, std::memory_order_release);
  return true;
}

void WatchSettingsFile() noexcept {
  try {
    watchedPath = Settings.GetIniPath();
    knownBytesValid = false;
    knownStamp = reportedTooLarge = SettingsFileStamp();
    reportedGone = false;
    SettingsFileStamp stamp;
    switch (ReadWholeSettingsFile(watchedPath, kLiveSettingsReadLimit, knownBytes, stamp)) {
      case WholeFileRead::kRead:
        knownBytesValid = true;
        knownStamp = stamp;
        break;
      case WholeFileRead::kMissing: reportedGone = true; break;  // the start says so
      case WholeFileRead::kTooLarge: reportedTooLarge = knownStamp = stamp; break;
      case WholeFileRead::kHeldShut:
      case WholeFileRead::kChanged: break;  // the first look that reads it applies it
    }
  } catch (...) {
    return;  // no memory for the path: no live tuning
  }
  watching = true;
}

// Fixed text: the lines of a vanished file and of a file too large.
void LookAtSettingsFile() noexcept {
  if (!watching) return;
  try {
    const SettingsFileStamp seen = StampOfSettingsFile(watchedPath);
    if (!seen.exists) {
      // Editors often delete and rename: the next file under the name is read.
      if (!reportedGone) LogMessage("Orrivane.ini is gone: keeping the current settings");
      reportedGone = true;
      knownBytesValid = false;
      knownStamp = seen;
      return;
    }
    if (seen.size > kLiveSettingsCompareLimit && seen == knownStamp) return;
    std::string bytes;
    SettingsFileStamp stamp;
    switch (ReadWholeSettingsFile(watchedPath, kLiveSettingsReadLimit, bytes, stamp)) {
      case WholeFileRead::kRead: break;
      case WholeFileRead::kTooLarge:
        if (!(stamp == reportedTooLarge)) {
          LogMessage(
              "Orrivane.ini is larger than 16 MB (%I64u bytes): it is not read while the game runs; the "
              "current settings stay until the next start",
              static_cast<unsigned long long>(stamp.size));
          reportedTooLarge = stamp;
        }
        knownStamp = stamp;
        return;
      case WholeFileRead::kMissing:          // gone since its stamp was taken: the next look says so
      case WholeFileRead::kHeldShut:         // an editor or a scan holds it: the next look tries again
      case WholeFileRead::kChanged: return;  // written while read: the next look reads it whole
    }
    reportedGone = false;
    if (bytes.empty()) return;  // caught between truncation and writing
    knownStamp = stamp;
    if (knownBytesValid && bytes == knownBytes) return;
    if (!Reload(bytes)) return;  // the next look tries again
    knownBytes.swap(bytes);
    knownBytesValid = true;
  } catch (...) {
    // Out of memory while reading: the settings in use stay as they are, and
    // the next look tries again.
  }
}
