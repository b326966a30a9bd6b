#include "support/tick_clock.h"

#if defined(_WIN32)
#include <windows.h>

std::uint64_t TickMilliseconds() noexcept { return GetTickCount64(); }
#else
#include <time.h>

// The coarse clock is read from memory the kernel updates at every tick, like
// the tick count on Windows, without a system call.
std::uint64_t TickMilliseconds() noexcept {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
  return static_cast<std::uint64_t>(now.tv_sec) * 1000u + static_cast<std::uint64_t>(now.tv_nsec) / 1000000u;
}
#endif
