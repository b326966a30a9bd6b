// The settings watcher of the native builds (tests, benchmarks): a standard
// thread that looks at the file every interval until told to stop.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "config/settings_watch.h"

namespace {
std::mutex watcherLock;
std::condition_variable watcherWake;
bool stopWatcher = false;
std::thread watcher;
}  // namespace

bool StartSettingsWatcher(std::uint64_t interval) noexcept {
  if (watcher.joinable()) return true;
  stopWatcher = false;
  try {
    watcher = std::thread([interval] {
      std::unique_lock<std::mutex> hold(watcherLock);
      while (!watcherWake.wait_for(hold, std::chrono::milliseconds(interval), [] { return stopWatcher; })) {
        hold.unlock();
        LookAtSettingsFile();
        hold.lock();
      }
    });
  } catch (...) {
    return false;
  }
  return true;
}

void StopSettingsWatcher() noexcept {
  if (!watcher.joinable()) return;
  {
    const std::lock_guard<std::mutex> hold(watcherLock);
    stopWatcher = true;
  }
  watcherWake.notify_all();
  watcher.join();
}
