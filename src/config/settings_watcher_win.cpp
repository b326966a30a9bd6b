// The settings watcher in the game: a thread of the plug-in's own that looks at
// the file once an interval, on the tick clock, until the stop event is set.
#include <windows.h>

#include "config/settings_watch.h"
#include "support/tick_clock.h"

namespace {
HANDLE watcherThread = nullptr;
HANDLE watcherStop = nullptr;
std::uint64_t watchInterval = kSettingsCheckInterval;
std::uint64_t firstLookAt = 0;

// Waits on the stop event until the tick clock reaches each look's time; the
// wait is the thread's only call besides the look, so the stand-in can drive
// it on its own clock.
DWORD WINAPI WatchSettings(void*) {
  std::uint64_t due = firstLookAt;
  for (;;) {
    const std::uint64_t now = TickMilliseconds();
    if (now < due) {
      const std::uint64_t wait = due - now;
      const DWORD result =
          WaitForSingleObjectEx(watcherStop, wait < 0x7FFFFFFFu ? static_cast<DWORD>(wait) : 0x7FFFFFFFu, FALSE);
      if (result != WAIT_TIMEOUT) return 0;  // stopped (or the event is gone)
      continue;
    }
    LookAtSettingsFile();
    due = TickMilliseconds() + watchInterval;
  }
}
}  // namespace

bool StartSettingsWatcher(std::uint64_t interval) noexcept {
  if (watcherThread != nullptr) return true;
  watcherStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (watcherStop == nullptr) return false;
  watchInterval = interval;
  firstLookAt = TickMilliseconds() + interval;
  watcherThread = CreateThread(nullptr, 0, WatchSettings, nullptr, 0, nullptr);
  if (watcherThread == nullptr) {
    CloseHandle(watcherStop);
    watcherStop = nullptr;
    return false;
  }
  return true;
}

void StopSettingsWatcher() noexcept {
  if (watcherThread == nullptr) return;
  SetEvent(watcherStop);
  // At process exit the thread has already been ended and this returns at
  // once. Otherwise it finishes its look: a read of at most 16 MB and a few
  // lines. A look that takes longer is left to the process's end; the
  // handles then stay open, as the thread may still use the event.
  if (WaitForSingleObject(watcherThread, 5000) != WAIT_OBJECT_0) return;
  CloseHandle(watcherThread);
  CloseHandle(watcherStop);
  watcherThread = nullptr;
  watcherStop = nullptr;
}
