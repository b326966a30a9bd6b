#pragma once
// The lock for state that more than one thread may touch (the log, above all).
// The settings page's module runs on the page's one thread, and its C++ library
// is built without threads and has no std::mutex: there the lock is none.
#include <mutex>

#if defined(_LIBCPP_HAS_NO_THREADS)
class ThreadLock {
 public:
  void lock() noexcept {}
  void unlock() noexcept {}
};

// Holds the lock for its scope, as std::lock_guard does.
class ThreadLockHold {
 public:
  explicit ThreadLockHold(ThreadLock& lock) noexcept : m_lock(lock) { m_lock.lock(); }
  ~ThreadLockHold() { m_lock.unlock(); }
  ThreadLockHold(const ThreadLockHold&) = delete;
  ThreadLockHold& operator=(const ThreadLockHold&) = delete;

 private:
  ThreadLock& m_lock;
};
#else
using ThreadLock = std::mutex;
using ThreadLockHold = std::lock_guard<std::mutex>;
#endif
