// The settings watcher in the game: a thread of the plug-in's own that sleeps
// until the settings file's folder reports a change, a look asked to be
// followed by another, or the quiet look's interval has passed, until the
// stop event is set.
//
// The library's unload waits for it (SettingsWatcher::Stop, from the exit
// handlers, under the loader's lock): until the watcher has finished the look
// it is in and parked itself, outside the library's code, where it is ended.
// Nothing on the way there takes the loader's lock or a lock the unloading
// thread holds: the look makes file calls, allocates and takes the log's lock,
// which the exit handlers release before and close after the stop, and the
// parked thread's end runs no library code and no detach.
#include <windows.h>

#include <atomic>
#include <new>
#include <string>

#include "config/settings_watch.h"
#include "support/tick_clock.h"

namespace {
// Where the watcher is: kCreated, not yet in this library's code (a new
// thread first waits for the loader's lock); kRunning; kParked, done and
// waiting forever inside kernel32; kAbandoned, ended by the stop before it
// began.
enum WatcherState { kCreated, kRunning, kParked, kAbandoned };
}  // namespace

// Read by the watcher while an unload may be tearing the library's globals
// down: it lives in the heap, beside the watcher object, until the thread is
// gone.
struct SettingsWatcher::Thread {
  SettingsWatcher* watcher;
  std::uint64_t quietInterval;
  std::uint64_t settleTime;
  std::string folder;  // the settings file's, in which a lost notice is asked for again
  HANDLE thread = nullptr;
  HANDLE stop = nullptr;
  // The folder's notice, asked for on the starting thread, so that a save made
  // while the watcher thread starts is noticed too; then the watcher's.
  HANDLE notice = INVALID_HANDLE_VALUE;
  std::uint64_t firstLookAt = 0;
  std::atomic<int> state{kCreated};
};

namespace {
using Thread = SettingsWatcher::Thread;

// A notice of any change of a name, a size or a last-write time in the file's
// folder (a save in place, by rename, by deletion); INVALID_HANDLE_VALUE where
// the folder gives none.
HANDLE WatchFolder(const Thread& t) noexcept {
  return FindFirstChangeNotificationA(
      t.folder.c_str(), FALSE, FILE_NOTIFY_CHANGE_FILE_NAME | FILE_NOTIFY_CHANGE_SIZE | FILE_NOTIFY_CHANGE_LAST_WRITE);
}

// The waits go through WaitForMultipleObjectsEx and the clock through the tick
// count, so the stand-in can drive both on its own clock.
DWORD WINAPI WatchSettings(void* arg) {
  Thread& t = *static_cast<Thread*>(arg);
  int created = kCreated;
  if (!t.state.compare_exchange_strong(created, kRunning)) return 0;  // abandoned: the stop ends it
  HANDLE notice = t.notice;
  std::uint64_t due = t.firstLookAt;
  bool asked = false;       // whether the look due is one a notice or a look asked for
  unsigned quietLooks = 0;  // quiet looks in a row
  for (;;) {
    const std::uint64_t now = TickMilliseconds();
    if (now >= due) {
      const bool stampOnly = !asked && ++quietLooks % kSettingsQuietReadEvery != 0;
      if (asked) quietLooks = 0;
      const std::uint64_t wanted = t.watcher->Look(now, t.settleTime, stampOnly);
      // The file gone: the notice would hold its folder open, so that a
      // folder deleted could not go and be made again. A quiet look that
      // found a change no notice told of, not even since the look began: the
      // notice of a folder deleted and made again stays silent, so it is asked
      // for anew (where notices never reach a save, as for a file linked from
      // elsewhere, at each save).
      const bool found = t.watcher->FileFound();
      if (notice != INVALID_HANDLE_VALUE &&
          (!found || (!asked && wanted != kNoLookDue && WaitForSingleObject(notice, 0) != WAIT_OBJECT_0))) {
        FindCloseChangeNotification(notice);
        notice = INVALID_HANDLE_VALUE;
      }
      const std::uint64_t quiet = TickMilliseconds() + t.quietInterval;
      asked = wanted < quiet;
      due = asked ? wanted : quiet;
      if (notice == INVALID_HANDLE_VALUE && found) notice = WatchFolder(t);
      continue;
    }
    const std::uint64_t wait = due - now;
    const HANDLE handles[2] = {t.stop, notice};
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
  t.state.store(kParked, std::memory_order_release);
  for (;;) Sleep(INFINITE);
}
}  // namespace

bool SettingsWatcher::Start(std::uint64_t quiet, std::uint64_t settle) noexcept {
  if (m_thread != nullptr) return true;
  Thread* t = new (std::nothrow) Thread{this, quiet, settle};
  if (t == nullptr) return false;
  try {
    const std::string& path = m_state.path;
    const std::size_t slash = path.find_last_of("\\/");
    t->folder = slash == std::string::npos ? std::string(".") : path.substr(0, slash);
  } catch (...) {
    delete t;
    return false;
  }
  t->stop = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  if (t->stop == nullptr) {
    delete t;
    return false;
  }
  t->notice = WatchFolder(*t);
  t->firstLookAt = TickMilliseconds() + quiet;
  t->thread = CreateThread(nullptr, 0, WatchSettings, t, 0, nullptr);
  if (t->thread == nullptr) {
    if (t->notice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(t->notice);
    CloseHandle(t->stop);
    delete t;
    return false;
  }
  m_thread = t;
  return true;
}

void SettingsWatcher::Stop() noexcept {
  Thread* const t = m_thread;
  if (t == nullptr) return;
  SetEvent(t->stop);
  // At process exit the thread has already been ended: its handle is
  // signalled at once. Otherwise it is waited for as long as its look takes
  // (a read of at most 16 MB, its lines), then ended where it parked; a
  // thread that has not run any code of this library yet is ended where it
  // waits to begin. Ending a thread takes no loader's lock.
  for (;;) {
    if (WaitForSingleObject(t->thread, 0) == WAIT_OBJECT_0) break;
    int state = t->state.load(std::memory_order_acquire);
    if (state == kCreated && t->state.compare_exchange_strong(state, kAbandoned)) state = kAbandoned;
    if (state == kParked || state == kAbandoned) {
      if (!TerminateThread(t->thread, 0)) return;  // it stays parked, or never begins: the handles stay open
      WaitForSingleObject(t->thread, INFINITE);
      // Never begun, it never took the folder's notice.
      if (state == kAbandoned && t->notice != INVALID_HANDLE_VALUE) FindCloseChangeNotification(t->notice);
      break;
    }
    Sleep(1);
  }
  CloseHandle(t->thread);
  CloseHandle(t->stop);
  m_thread = nullptr;
  delete t;  // the thread is gone: nothing reads it any more
}
