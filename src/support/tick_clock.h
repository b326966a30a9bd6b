#pragma once
// A cheap millisecond clock: the settings watcher times its looks with it (a
// stand-in scenario drives it through the plug-in's import of the system's
// tick count). Its reading costs a few nanoseconds and never fails.

#include <cstdint>

#if defined(_WIN32)
// The system's tick count: milliseconds since Windows started, advancing in
// steps of the timer tick (about 16 ms); never goes back.
std::uint64_t TickMilliseconds() noexcept;
#else
#include <ctime>

// The native builds (tests, benchmarks, tools) count whole seconds, in
// milliseconds: time() is the cheapest clock there. Their watcher waits on
// its own; a clock set back does no harm.
inline std::uint64_t TickMilliseconds() noexcept { return static_cast<std::uint64_t>(std::time(nullptr)) * 1000u; }
#endif
