// The settings watcher of the native builds (tests, benchmarks): a standard
// thread that looks at the file when a look asks for it or every `quiet`
// milliseconds, until told to stop. It has no change notices.
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <new>
#include <thread>

#include "config/settings_watch.h"

struct SettingsWatcher::Thread {
  std::mutex lock;
  std::condition_variable wake;
  bool stop = false;
  std::thread thread;
};

namespace {
std::uint64_t SteadyMilliseconds() noexcept {
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
          .count());
}
}  // namespace

bool SettingsWatcher::Start(std::uint64_t quiet, std::uint64_t settle) noexcept {
  if (m_thread != nullptr) return true;
  Thread* t = new (std::nothrow) Thread;
  if (t == nullptr) return false;
  try {
    t->thread = std::thread([this, t, quiet, settle] {
      std::unique_lock<std::mutex> hold(t->lock);
      std::uint64_t due = SteadyMilliseconds();
      for (;;) {
        const std::uint64_t now = SteadyMilliseconds();
        if (now < due && t->wake.wait_for(hold, std::chrono::milliseconds(due - now), [t] { return t->stop; })) return;
        if (t->stop) return;
        if (SteadyMilliseconds() < due) continue;
        hold.unlock();
        const std::uint64_t wanted = Look(SteadyMilliseconds(), settle);
        const std::uint64_t later = SteadyMilliseconds() + quiet;
        due = wanted < later ? wanted : later;
        hold.lock();
      }
    });
  } catch (...) {
    delete t;
    return false;
  }
  m_thread = t;
  return true;
}

void SettingsWatcher::Stop() noexcept {
  Thread* const t = m_thread;
  if (t == nullptr) return;
  {
    const std::lock_guard<std::mutex> hold(t->lock);
    t->stop = true;
  }
  t->wake.notify_all();
  t->thread.join();
  m_thread = nullptr;
  delete t;
}
