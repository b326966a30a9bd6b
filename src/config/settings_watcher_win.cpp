// The settings watcher in the game: a thread of the plug-in's own that looks at
// the file once an interval, on the tick clock, until the stop event is set.
#include <windows.h>

#include <atomic>

#include "config/settings_watch.h"
#include "support/tick_clock.h"

namespace {
HANDLE watcherThread = nullptr;
HANDLE watcherStop = nullptr;
std::uint64_t watchInterval = kSettingsCheckInterval;
std::uint64_t firstLookAt = 0;
// Where the watcher is: 0 created, not yet in this library's code (a new
// thread first waits for the loader's lock); 1 in it; 2 left for ExitThread,
// after which it runs no code of this library.
std::atomic<int> watcherState{0};

// Waits on the stop event until the tick clock reaches each look's time; the
// wait is the thread's only call besides the look, so the stand-in can drive
// it on its own clock.
DWORD WINAPI WatchSettings(void*) {
  watcherState.store(1, std::memory_order_release);
  std::uint64_t due = firstLookAt;
  for (;;) {
    const std::uint64_t now = TickMilliseconds();
    if (now < due) {
      const std::uint64_t wait = due - now;
      const DWORD result =
          WaitForSingleObjectEx(watcherStop, wait < 0x7FFFFFFFu ? static_cast<DWORD>(wait) : 0x7FFFFFFFu, FALSE);
      if (result != WAIT_TIMEOUT) break;  // stopped (or the event is gone)
      continue;
    }
    LookAtSettingsFile();
    due = TickMilliseconds() + watchInterval;
  }
  // Not a return: the thread's end would wait for the loader's lock, which a
  // FreeLibrary of this library holds while it stops the watcher.
  watcherState.store(2, std::memory_order_release);
  ExitThread(0);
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
  // This runs at the library's unload, under the loader's lock. At process
  // exit the thread has already been ended: its handle is signalled at once.
  // When the library is unloaded while the process goes on, the thread's end
  // waits for that lock: then it is done once it has left this library's
  // code for ExitThread, after the look it is in (a read of at most 16 MB and
  // a few lines). A thread that has not yet run any code of this library
  // waits for the lock to begin, and would begin in an unloaded library: it
  // is ended where it waits, before it touched anything. Two seconds at most;
  // the handles stay open if it has not left.
  bool done = false;
  for (int waited = 0; !done && waited < 2000; ++waited) {
    if (WaitForSingleObject(watcherThread, 0) == WAIT_OBJECT_0) {
      done = true;
    } else if (const int state = watcherState.load(std::memory_order_acquire); state == 2) {
      Sleep(1);  // the few instructions from the store to ExitThread
      done = true;
    } else if (state == 0) {
      done = TerminateThread(watcherThread, 0) != 0;
    } else {
      Sleep(1);
    }
  }
  if (!done) return;
  CloseHandle(watcherThread);
  CloseHandle(watcherStop);
  watcherThread = nullptr;
  watcherStop = nullptr;
}
