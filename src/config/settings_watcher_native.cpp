// The settings watcher of the native builds (tests, benchmarks): a standard
// thread that looks at the file when a look asks for it or every `quiet`
// milliseconds, until told to stop. It has no change notices.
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

std::uint64_t SteadyMilliseconds() noexcept {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace

bool StartSettingsWatcher(std::uint64_t quiet, std::uint64_t settle) noexcept {
  if (watcher.joinable()) return true;
  stopWatcher = false;
  try {
    watcher = std::thread([quiet, settle] {
      std::unique_lock<std::mutex> hold(watcherLock);
      std::uint64_t due = SteadyMilliseconds();
      for (;;) {
        const std::uint64_t now = SteadyMilliseconds();
        if (now < due && watcherWake.wait_for(hold, std::chrono::milliseconds(due - now), [] { return stopWatcher; }))
          return;
        if (stopWatcher) return;
        if (SteadyMilliseconds() < due) continue;
        hold.unlock();
        const std::uint64_t wanted = LookAtSettingsFile(SteadyMilliseconds(), settle);
        const std::uint64_t later = SteadyMilliseconds() + quiet;
        due = wanted < later ? wanted : later;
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
