#pragma once
// The page's module runs on the page's one thread, and wasm32-wasi's C++
// library is built without threads, so it has no std::mutex. The log's lock,
// shared with the threaded builds, is no lock here.
#include <mutex>

#if defined(_LIBCPP_HAS_NO_THREADS)
namespace std {
class mutex {
 public:
  void lock() noexcept {}
  bool try_lock() noexcept { return true; }
  void unlock() noexcept {}
};
template <typename Lockable>
class lock_guard {
 public:
  explicit lock_guard(Lockable& lockable) : m_lockable(lockable) { m_lockable.lock(); }
  ~lock_guard() { m_lockable.unlock(); }
  lock_guard(const lock_guard&) = delete;
  lock_guard& operator=(const lock_guard&) = delete;

 private:
  Lockable& m_lockable;
};
}  // namespace std
#endif
