// Reading Orrivane.ini again while the game runs, on the settings watcher.
#include "config/settings_watch.h"

#include <memory>
#include <new>

#include "config/settings_file.h"
#include "support/log.h"

namespace {

// The switches a file holds; they take effect only at a start.
Switches SwitchesOf(const SettingsRecord& record) noexcept { return record; }

using State = SettingsWatcher::State;
using Sight = SettingsWatcher::Sight;

void ForgetPending(State& w) noexcept {
  w.pendingSight = Sight::kNothing;
  w.pendingBytes = std::string();  // a held 16 MB file goes too
}

std::uint64_t NextRetry(State& w, std::uint64_t now) noexcept {
  const unsigned doublings = w.failedReads < 7 ? w.failedReads : 7;
  ++w.failedReads;
  const std::uint64_t delay = kSettingsRetryDelay << doublings;
  return now + (delay < kSettingsLongestRetry ? delay : kSettingsLongestRetry);
}

// Fixed text: the line players see when a switch was edited while playing.
void NoteChangedSwitches(const SettingsRecord& file) {
  std::string names;
  const auto note = [&names](bool changed, const char* name) {
    if (!changed) return;
    if (!names.empty()) names += ", ";
    names += name;
  };
  note(file.DisplayEnemyNameText != Settings.DisplayEnemyNameText, "Orrivane");
  note(file.DisplayEnemyHealthNumbers != Settings.DisplayEnemyHealthNumbers, "DisplayEnemyHealthNumbers");
  note(file.DisplayCombatTarget != Settings.DisplayCombatTarget, "DisplayCombatTarget");
  if (!names.empty()) LogMessage("Main switches changed (%s): they take effect at the next start", names.c_str());
}

// Fixed text: why a reload keeps the template in use (with the name text on);
// false if it said nothing.
bool NoteKeptTemplate(bool lost, bool tooLarge) {
  if (!Settings.DisplayEnemyNameText) return false;
  if (lost)
    LogMessage(
        "no name template in Orrivane.ini: it needs a line [EnemyNameText], exactly so and alone on its line, with "
        "the template on a line after it; keeping the name template in use");
  else if (tooLarge)
    LogMessage(
        "the name template in Orrivane.ini is larger than 64 KB: it is not applied while the game runs; keeping the "
        "name template in use until the next start");
  return lost || tooLarge;
}

// Fixed text: why a reload keeps the health figures' template in use (with
// the health figures on); false if it said nothing.
bool NoteKeptHealthTemplate(bool tooLarge) {
  if (!tooLarge || !Settings.DisplayEnemyHealthNumbers) return false;
  LogMessage(
      "the health figures' template in Orrivane.ini is larger than 64 KB: it is not applied while the game runs; "
      "keeping the health figures' template in use until the next start");
  return true;
}

// Gathers the calling thread's lines until Write (one block) or Drop; a
// reload that runs out of memory drops them.
struct LogBlock {
  LogBlock() noexcept { BeginLogBlock(); }
  ~LogBlock() {
    if (open) DiscardLogBlock();
  }
  LogBlock(const LogBlock&) = delete;
  LogBlock& operator=(const LogBlock&) = delete;
  void Write() noexcept {
    EndLogBlock();
    open = false;
  }
  void Drop() noexcept {
    DiscardLogBlock();
    open = false;
  }
  bool open = true;
};

// Fixed text: the lines of a reload; those between the first and the last are
// a start's (unreadable values, the dump). A save whose settings are those in
// use gets one line instead. When memory runs out (false, or an exception)
// nothing was logged or published, and the bytes are not taken as applied.
bool Reload(State& w, std::string_view bytes) {
  // A template too large for a snapshot is left out before it is split.
  const SettingsFileText text = SettingsFileTextOf(bytes, kLiveTemplateLimit);
  const LiveSettings& current = CurrentLiveSettings();
  std::unique_ptr<LiveSettings> next(new (std::nothrow) LiveSettings);
  if (next == nullptr) return false;
  LogBlock block;
  LogMessage("Orrivane.ini changed: read again");
  SettingsRecord file;
  file.IniPath = w.path;
  file.Apply(text);
  // A blank name on every enemy is never what an edit meant: a file without a
  // template keeps the one in use, and so does one whose template would keep
  // too much memory for a snapshot; so does the health figures' template.
  const bool templateTooLarge = text.EnemyNameTextTooLarge;
  const bool templateLost = !templateTooLarge && file.EnemyNameText.empty();
  if (templateLost || templateTooLarge) file.EnemyNameText = current.EnemyNameText;
  const bool healthTooLarge = text.EnemyHealthTextTooLarge;
  if (healthTooLarge) file.EnemyHealthText = current.EnemyHealthText;
  static_cast<LiveSettings&>(*next) = file;
  const bool liveChanged = !(*next == current);
  const Switches switches = SwitchesOf(file);
  if (!liveChanged && switches == (w.fileSwitchesKnown ? w.fileSwitches : SwitchesOf(Settings))) {
    // Nothing the plug-in uses changed (a comment, a blank, the file saved
    // again): one line, and nothing kept.
    block.Drop();
    const bool noted = NoteKeptTemplate(templateLost, templateTooLarge);
    if (!NoteKeptHealthTemplate(healthTooLarge) && !noted)
      LogMessage("Orrivane.ini changed: read again, no setting changed");
    return true;
  }
  file.Dump();
  NoteKeptTemplate(templateLost, templateTooLarge);
  NoteKeptHealthTemplate(healthTooLarge);
  NoteChangedSwitches(file);
  block.Write();
  w.fileSwitches = switches;
  w.fileSwitchesKnown = true;
  if (liveChanged) PublishLiveSnapshot(next.release());
  return true;
}

// Whether what a look found is what the settings in use came from.
bool InUse(const State& w, Sight sight, const std::string& bytes) noexcept {
  switch (sight) {
    case Sight::kMissing: return w.reportedGone;
    case Sight::kEmpty: return w.reportedEmpty;
    case Sight::kBytes: return w.knownBytesValid && bytes == w.knownBytes;
    case Sight::kNothing: break;
  }
  return false;
}

}  // namespace

std::uint64_t TemplateBytes(const NameTemplate& tokens) noexcept {
  std::uint64_t bytes = 0;
  for (const std::string& token : tokens) bytes += sizeof token + token.size();
  return bytes;
}

const std::string* SettingsWatcher::WatchFile(SettingsRecord& settings) noexcept {
  State& w = m_state;
  try {
    w.path = settings.GetIniPath();
    w.knownBytesValid = false;
    w.knownStamp = w.reportedTooLarge = SettingsFileStamp();
    w.fileSwitchesKnown = false;
    w.reportedGone = w.reportedEmpty = false;
    ForgetPending(w);
    w.failedReads = 0;
    w.found = true;
    SettingsFileStamp stamp;
    switch (ReadWholeSettingsFile(w.path, kLiveSettingsReadLimit, w.knownBytes, stamp)) {
      case WholeFileRead::kRead:
        w.knownBytesValid = true;
        w.knownStamp = stamp;
        w.reportedEmpty = w.knownBytes.empty();  // the start's lines say what it gives
        break;
      case WholeFileRead::kMissing: w.reportedGone = true; break;  // the start says so
      case WholeFileRead::kTooLarge: w.reportedTooLarge = w.knownStamp = stamp; break;
      case WholeFileRead::kHeldShut:
      case WholeFileRead::kChanged: break;  // the first look that reads it applies it
    }
  } catch (...) {
    return nullptr;  // no memory for the path: no live tuning
  }
  w.watching = true;
  return w.knownBytesValid ? &w.knownBytes : nullptr;
}

bool SettingsWatcher::FileFound() const noexcept { return m_state.found; }

// Fixed text: the lines of a vanished, an empty and a too-large file.
std::uint64_t SettingsWatcher::Look(std::uint64_t now, std::uint64_t settle, bool stampOnly) noexcept {
  State& w = m_state;
  if (!w.watching) return kNoLookDue;
  try {
    Sight sight = Sight::kMissing;
    std::string bytes;
    SettingsFileStamp stamp;
    const SettingsFileStamp seen = StampOfSettingsFile(w.path);
    w.found = seen.exists;
    // A file whose stamp has not moved: a large one is not read again, and a
    // look that takes only the stamp ends here.
    if (seen == w.knownStamp && seen.size > kLiveSettingsCompareLimit) {
      ForgetPending(w);
      w.failedReads = 0;
      return kNoLookDue;
    }
    if (seen == w.knownStamp && stampOnly && w.pendingSight == Sight::kNothing) return kNoLookDue;
    if (seen.exists) {
      switch (ReadWholeSettingsFile(w.path, kLiveSettingsReadLimit, bytes, stamp)) {
        case WholeFileRead::kRead: sight = bytes.empty() ? Sight::kEmpty : Sight::kBytes; break;
        case WholeFileRead::kMissing: break;  // gone since its stamp was taken
        case WholeFileRead::kTooLarge:
          if (!(stamp == w.reportedTooLarge)) {
            LogMessage(
                "Orrivane.ini is larger than 16 MB (%I64u bytes): it is not read while the game runs; the "
                "current settings stay until the next start",
                static_cast<unsigned long long>(stamp.size));
            w.reportedTooLarge = stamp;
          }
          w.knownStamp = stamp;
          ForgetPending(w);
          w.failedReads = 0;
          return kNoLookDue;
        case WholeFileRead::kHeldShut: return NextRetry(w, now);  // an editor or a scan holds it
        case WholeFileRead::kChanged:                             // being written: read it again once it rests
          ForgetPending(w);
          return now + settle;
      }
    }
    w.failedReads = 0;
    if (InUse(w, sight, bytes)) {
      w.knownStamp = sight == Sight::kMissing ? SettingsFileStamp() : stamp;
      ForgetPending(w);
      return kNoLookDue;
    }
    if (sight != w.pendingSight || bytes != w.pendingBytes) {
      w.pendingSight = sight;
      w.pendingBytes.swap(bytes);
      w.pendingSince = now;
      return now + settle;
    }
    if (now - w.pendingSince < settle) return w.pendingSince + settle;

    // The same for the whole settle time: a whole save, or a file left so.
    switch (sight) {
      case Sight::kMissing:
        // Editors often delete and rename: the next file under the name is read.
        LogMessage("Orrivane.ini is gone: keeping the current settings");
        w.reportedGone = true;
        w.reportedEmpty = w.knownBytesValid = false;
        w.knownStamp = SettingsFileStamp();
        break;
      case Sight::kEmpty:
        LogMessage("Orrivane.ini is empty: keeping the current settings");
        w.reportedEmpty = true;
        w.reportedGone = w.knownBytesValid = false;
        w.knownStamp = stamp;
        break;
      case Sight::kBytes:
        if (!Reload(w, w.pendingBytes)) return NextRetry(w, now);
        w.knownBytes.swap(w.pendingBytes);
        w.knownBytesValid = true;
        w.knownStamp = stamp;
        w.reportedGone = w.reportedEmpty = false;
        break;
      case Sight::kNothing: break;
    }
    ForgetPending(w);
    return kNoLookDue;
  } catch (...) {
    // Out of memory while reading: the settings in use stay as they are, and
    // a later look tries again.
    return NextRetry(w, now);
  }
}
