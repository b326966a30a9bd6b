#pragma once
// Live tuning: while the game runs, Orrivane.ini is read again when it
// changes, and what can change live (the name template, the colour bands and
// the default colour, both widget text styles, the health figures' template)
// reaches the hooks as a new snapshot (config/live_settings.h). The switches
// keep their start values in Settings: they decided which calls were patched.
//
// Threads. The looking, reading, parsing and logging run on the settings
// watcher, a thread of the plug-in's own, started at data ready after the
// first read and stopped at exit. The hooks only load the published snapshot.

#include <cstdint>
#include <string>

#include "config/live_settings.h"
#include "config/settings.h"

// --- Watching the file -------------------------------------------------------

// The watcher's times, in milliseconds of the tick clock (which steps by about
// 16 ms on Windows).
//
// New bytes are applied only once two reads this far apart found them the
// same: a save written in pieces over up to 250 ms is never applied half.
inline constexpr std::uint64_t kSettingsSettleTime = 300;
// The first look after the folder's change notice: the notices of one save
// come together in one look.
inline constexpr std::uint64_t kSettingsNoticeDelay = 50;
// A read that failed (the file held shut) is tried again this much later, then
// after twice as long each time, up to kSettingsLongestRetry.
inline constexpr std::uint64_t kSettingsRetryDelay = 300;
inline constexpr std::uint64_t kSettingsLongestRetry = 20000;
// A look at least this often. A save the folder gives no notice of (the file
// in Data a link to a mod manager's copy, which is the one saved; a folder
// without notices) is found by the file's stamp, taken through the path the
// game reads, within a second.
inline constexpr std::uint64_t kSettingsQuietLookInterval = 1000;
// Such a quiet look, with no notice and no look asked for since, takes only
// the file's stamp, and reads a file whose stamp has not moved only every this
// many times: a save that keeps the size and the time is found within a
// minute, and an idle game pays one stamp a second.
inline constexpr unsigned kSettingsQuietReadEvery = 60;
// What a look returns when it needs no look of its own before the next notice.
inline constexpr std::uint64_t kNoLookDue = UINT64_MAX;

// A file larger than this is not read while the game runs: one line per save
// says so, and the next start reads it.
inline constexpr std::uint64_t kLiveSettingsReadLimit = 16u << 20;
// A file up to this size is read at every look and its bytes compared with
// the ones last applied, so a save that keeps the size and the last-write time
// is seen; a larger one is read again when its size or last-write time changes.
inline constexpr std::uint64_t kLiveSettingsCompareLimit = 1u << 20;
// A reload keeps the template in use, with one line, when the new one would
// hold more than this (its text and a string for each token, TemplateBytes),
// and so for the health figures' template (its text and its string): every
// real change keeps its snapshot until exit. The next start reads them.
inline constexpr std::uint64_t kLiveTemplateLimit = 64u << 10;
std::uint64_t TemplateBytes(const NameTemplate& tokens) noexcept;

// The settings file as the file system describes it.
struct SettingsFileStamp {
  bool exists = false;
  std::uint64_t writeTime = 0;  // the platform's last-write time, in its own units
  std::uint64_t size = 0;

  friend bool operator==(const SettingsFileStamp&, const SettingsFileStamp&) = default;
};

// The file's stamp from its folder entry (platform glue; no handle is
// opened); exists is false when it cannot be had.
SettingsFileStamp StampOfSettingsFile(const std::string& path) noexcept;

// One read of the whole file through one handle (platform glue).
enum class WholeFileRead {
  kRead,      // `bytes` hold the whole file, unchanged while it was read
  kMissing,   // no file under the name
  kHeldShut,  // it could not be opened or read (an editor, a sync tool, a scan)
  kChanged,   // its size or last-write time moved while it was read
  kTooLarge,  // larger than `limit`; nothing read
};
// `stamp` is the file's, from the open handle (kRead, kChanged, kTooLarge).
WholeFileRead ReadWholeSettingsFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                                    SettingsFileStamp& stamp) noexcept;

// The settings watcher as one object: what its looks know of the file, and
// the thread that looks (platform glue). The plug-in object owns it and is
// never destroyed, so a look still running while an unload tears the
// library's globals down reads memory that stays; the exit handlers stop it.
class SettingsWatcher {
 public:
  SettingsWatcher() = default;
  SettingsWatcher(const SettingsWatcher&) = delete;
  SettingsWatcher& operator=(const SettingsWatcher&) = delete;
  // A watcher built for a while (tests, tools) is stopped before it goes.
  ~SettingsWatcher() { Stop(); }

  // At data ready, right before the first Load: the file as it is now, which
  // the first look compares with. Builds `settings`' path. Returns the bytes
  // it read, the whole file, for that Load; nullptr when it could not read
  // them.
  const std::string* WatchFile(SettingsRecord& settings) noexcept;

  // One look at the file at `now` (tick-clock milliseconds); returns when the
  // watcher should look again, or kNoLookDue when only a change notice (or
  // the quiet look's interval) calls for a look. With `stampOnly`, a file
  // whose stamp is that of the settings in use, with nothing held, is not
  // read. Bytes that differ from the ones whose settings are in use are held
  // until a look at least `settle` later finds them again; then they are
  // applied to a fresh record with the start's rules. A save whose settings
  // equal those in use publishes nothing and logs one line; otherwise the
  // reload is logged as one block and published. A file gone or empty for
  // the settle time keeps the current settings, with one line (said once);
  // one held shut or changed while read is tried again soon; a file without a
  // usable template, or with one above kLiveTemplateLimit, keeps the current
  // template, with one line. Does nothing until WatchFile has run. Only one
  // thread may look (the watcher; tests on their own thread).
  std::uint64_t Look(std::uint64_t now, std::uint64_t settle = kSettingsSettleTime, bool stampOnly = false) noexcept;

  // Whether the last look found a file under the name (true before the first).
  bool FileFound() const noexcept;

  // The watcher thread (platform glue). Start: at data ready, after the
  // installs, when a feature is on. The folder's notices count from the
  // start; it looks whenever a look asks for it, a notice comes, or `quiet`
  // milliseconds have passed without a look; `settle` is the looks' (tests
  // look more often). While the file is gone the folder's notice is let go,
  // so that the folder itself may go (a notice holds it open), and the quiet
  // looks find the next file; a quiet look that finds a change no notice told
  // of asks for the notice anew, as the folder may have been deleted and made
  // again, which leaves the old notice silent for good. False if no thread
  // could be had: then the settings stay as they started.
  bool Start(std::uint64_t quiet = kSettingsQuietLookInterval, std::uint64_t settle = kSettingsSettleTime) noexcept;
  // Tells the watcher to stop and waits until it has left the library's code
  // (it finishes the look it is in); at process exit it is already gone. Safe
  // to call twice or without a start.
  void Stop() noexcept;

  // What a look found under the file's name.
  enum class Sight { kNothing, kMissing, kEmpty, kBytes };
  // What the looks know: written by WatchFile before the thread starts, then
  // only by the looking thread.
  struct State {
    bool watching = false;
    std::string path;
    // The bytes whose settings are in use (read at the start or last applied),
    // when known, and the stamp of the file that held them.
    bool knownBytesValid = false;
    std::string knownBytes;
    SettingsFileStamp knownStamp;
    // The switches of the file last applied (Settings' until a reload).
    bool fileSwitchesKnown = false;
    Switches fileSwitches{};
    // The stamp of the last too-large file reported; a gone or empty file said.
    SettingsFileStamp reportedTooLarge;
    bool reportedGone = false;
    bool reportedEmpty = false;
    // What a look found that differs from what is in use, and when it first
    // found it: applied once a look `settle` later finds the same.
    Sight pendingSight = Sight::kNothing;
    std::string pendingBytes;
    std::uint64_t pendingSince = 0;
    // Reads failed in a row (held shut, out of memory): each waits twice as long.
    unsigned failedReads = 0;
    // Whether the last look's stamp found a file.
    bool found = true;
  };
  // The thread and what it waits on (platform glue), made by Start.
  struct Thread;

 private:
  State m_state;
  Thread* m_thread = nullptr;
};
