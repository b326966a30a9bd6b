#pragma once
// Live tuning: while the game runs, Orrivane.ini is read again when its
// last-write time or size changes, and what can change live (the name
// template, the colour bands and default colour, both widget text styles) is
// put into Settings. The switches keep their start values: they decided which
// calls were patched.
//
// The check runs on the thread of the enemy-bar hooks, inside a hook call, so
// nothing reads Settings while a reload changes it: no thread, no lock. The
// hooks of sites A, B and D call ReloadSettingsIfDue at every call; it reads
// the tick clock and does nothing more until a second has passed since the
// last check.

#include <cstdint>
#include <string>

#include "support/tick_clock.h"

// The settings file as the file system describes it.
struct SettingsFileStamp {
  bool exists = false;
  std::uint64_t writeTime = 0;  // the platform's last-write time, in its own units
  std::uint64_t size = 0;

  friend bool operator==(const SettingsFileStamp&, const SettingsFileStamp&) = default;
};

// The file's stamp (platform glue); exists is false when it cannot be had.
SettingsFileStamp StampOfSettingsFile(const std::string& path) noexcept;

// At most one look at the file per this many milliseconds.
inline constexpr std::uint64_t kSettingsCheckInterval = 1000;

// When the file was last looked at, in TickMilliseconds.
extern std::uint64_t settingsCheckedAt;
// Counts the reloads that changed either widget style; the widget driver
// compares it with the one its last Setup carried.
extern std::uint32_t widgetStyleRevision;

// Starts watching the file at Settings.GetIniPath() from the stamp it has
// now. Called at data ready right before the first Load, so a change made
// while Load reads is seen by the first check.
void WatchSettingsFile() noexcept;

// The check itself, at tick `now`: if the file's stamp changed since the last
// applied read, reads it again and applies it (a vanished file keeps the
// current settings; an empty one, one that cannot be opened, or one whose
// stamp changes during the read, waits for the next check). `stampOf` takes the stamp; the platform's by
// default. Does nothing until WatchSettingsFile has run.
void CheckSettingsFile(std::uint64_t now,
                       SettingsFileStamp (*stampOf)(const std::string&) = StampOfSettingsFile) noexcept;

// What the hooks call first: a clock read and a comparison, and the check once
// a second has passed since the last one.
inline void ReloadSettingsIfDue() noexcept {
  const std::uint64_t now = TickMilliseconds();
  if (now - settingsCheckedAt < kSettingsCheckInterval) return;
  CheckSettingsFile(now);
}
