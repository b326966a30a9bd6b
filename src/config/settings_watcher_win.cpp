// The settings watcher in the game: a thread of the plug-in's own that sleeps
// until the settings file's folder reports a change, a look asked to be
// followed by another, or the quiet look's interval has passed, until the
// stop event is set.
//
// The library's unload waits for it (StopSettingsWatcher, from the exit
// handlers, under the loader's lock): until the watcher has finished the look
// it is in and parked itself, outside the library's code, where it is ended.
// Nothing on the way there takes the loader's lock or a lock the unloading
// thread holds: the look makes file calls, allocates and takes the log's lock,
// which the exit handlers release before and close after the stop, and the
// parked thread's end runs no library code and no detach.
#include <windows.h>

#include <atomic>
#include <string>

#include "config/settings.h"
#include "config/settings_watch.h"
#include "support/lasting.h"
#include "support/tick_clock.h"

namespace {
HANDLE watcherThread = nullptr;
HANDLE watcherStop = nullptr;
std::uint64_t quietInterval = kSettingsQuietLookInterval;
std::uint64_t settleTime = kSettingsSettleTime;
// The folder a lost notice is asked for again in, read by the watcher while
// an unload may be tearing the library's globals down: never destroyed.
struct WatchedFolder {
  std::string path;
};
std::string& watchedFolder = Lasting<WatchedFolder>().path;
// The folder's notice, asked for on the starting thread, so that a save made
// while the watcher thread starts is noticed too; then the watcher's.
HANDLE watcherNotice = INVALID_HANDLE_VALUE;
std::uint64_t firstLookAt = 0;
// Where the watcher is: kCreated, not yet in this library's code (a new
// thread first waits for the loader's lock); kRunning; kParked, done and
// waiting forever inside kernel32; kAbandoned, ended by the stop before it
// began.
enum WatcherState { kCreated, kRunning, kParked, kAbandoned };
std::atomic<int> watcherState{kCreated};

// A notice of any change of a name, a size or a last-write time in the file's
// folder (a save in place, by rename, by deletion); INVALID_HANDLE_VALUE where
// the folder gives none.
HANDLE WatchFolder() noexcept {
  return FindFirstChangeNotificationA(
      watchedFolder.c_str(), FALSE,
      FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

// The waits go through WaitForMultipleObjectsEx and the clock through the tick
// count, so the stand-in can drive both on its own clock.
DWORD WINAPI WatchSettings(void*) {
  int created = kCreated;
  if (!watcherState.compare_exchange_strong(created, kRunning)) return 0;  // abandoned: the stop ends it
  HANDLE notice = watcherNotice;
  std::uint64_t due = firstLookAt;
  bool asked = false;       // whether the look due is one a notice or a look asked for
  unsigned quietLooks = 0;  // quiet looks in a row
  for (;;) {
    const std::uint64_t now = TickMilliseconds();
    if (now >= due) {
      const bool stampOnly = !asked && ++quietLooks % kSettingsQuietReadEvery != 0;
      if (asked) quietLooks = 0;
      const std::uint64_t wanted = LookAtSettingsFile(now, settleTime, stampOnly);
      // The file gone: the notice would hold its folder open, so that a
      // folder deleted could not go and be made again. A quiet look that
      // found a change no notice told of, not even since the look began: the
      // notice of a folder deleted and made again stays silent, so it is asked
      // for anew (where notices never reach a save, as for a file linked from
      // elsewhere, at each save).
      const bool found = SettingsFileFound();
      if (notice != INVALID_HANDLE_VALUE &&
          (!found || (!asked && wanted != kNoLookDue && WaitForSingleObject(notice, 0) != WAIT_OBJECT_0))) {
        FindCloseChangeNotification(notice);
        notice = INVALID_HANDLE_VALUE;
      }
      const std::uint64_t quiet = TickMilliseconds() + quietInterval;
      asked = wanted < quiet;
      due = asked ? wanted : quiet;
      if (notice == INVALID_HANDLE_VALUE && found) notice = WatchFolder();
      continue;
    }
    const std::uint64_t wait = due - now;
    const HANDLE handles[2] = {watcherStop, notice};
    const DWORD result = WaitForMultipleObjectsEx(notice != INVALID_HANDLE_VALUE ? 2 : 1, handles, FALSE,
                                                  wait < 0x7FFFFFFFu ? static_cast<DWORD>(wait) : 0x7FFFFFFFu, FALSE);
    if (result == WAIT_TIMEOUT) continue;
    if (result != WAIT_OBJECT_0 + 1) break;  // stopped (or the event is gone)
    // Re-armed before the look, so a save during the look gives a notice too.
    if (!FindNextChangeNotification(notice)) {
      FindCloseChangeNotification(notice);
      notice = INVALID_HANDLE_VALUE;
    }
    const std::uint64_t soon = TickMilliseconds() + kSettingsNoticeDelay;
    if (soon < due) due = soon;
    asked = true;
  }
  if (notice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(notice);
  // Not a return or ExitThread: the thread's end waits for the loader's lock,
  // which an unload holds while it stops the watcher, and would come back to
  // this library's code for it. Parked, it is ended by the stop.
  watcherState.store(kParked, std::memory_order_release);
  for (;;) Sleep(INFINITE);
}
}  // namespace

bool StartSettingsWatcher(std::uint64_t quiet, std::uint64_t settle) noexcept {
  if (watcherThread != nullptr) return true;
  try {
    const std::string& path = Settings.IniPath;
    const std::size_t slash = path.find_last_of("\\/");
    watchedFolder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  } catch (...) {
    return false;
  }
  watcherStop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (watcherStop == nullptr) return false;
  quietInterval = quiet;
  settleTime = settle;
  watcherNotice = WatchFolder();
  firstLookAt = TickMilliseconds() + quiet;
  watcherThread = CreateThread(nullptr, 0, WatchSettings, nullptr, 0, nullptr);
  if (watcherThread == nullptr) {
    if (watcherNotice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(watcherNotice);
    watcherNotice = INVALID_HANDLE_VALUE;
    CloseHandle(watcherStop);
    watcherStop = nullptr;
    return false;
  }
  return true;
}

void StopSettingsWatcher() noexcept {
  if (watcherThread == nullptr) return;
  SetEvent(watcherStop);
  // At process exit the thread has already been ended: its handle is
  // signalled at once. Otherwise it is waited for as long as its look takes
  // (a read of at most 16 MB, its lines), then ended where it parked; a
  // thread that has not run any code of this library yet is ended where it
  // waits to begin. Ending a thread takes no loader's lock.
  for (;;) {
    if (WaitForSingleObject(watcherThread, 0) == WAIT_OBJECT_0) break;
    int state = watcherState.load(std::memory_order_acquire);
    if (state == kCreated && watcherState.compare_exchange_strong(state, kAbandoned)) state = kAbandoned;
    if (state == kParked || state == kAbandoned) {
      if (!TerminateThread(watcherThread, 0)) return;  // it stays parked, or never begins: the handles stay open
      WaitForSingleObject(watcherThread, INFINITE);
      // Never begun, it never took the folder's notice.
      if (state == kAbandoned && watcherNotice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(watcherNotice);
      break;
    }
    Sleep(1);
  }
  CloseHandle(watcherThread);
  CloseHandle(watcherStop);
  watcherThread = nullptr;
  watcherStop = nullptr;
}
