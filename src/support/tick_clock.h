#pragma once
// A cheap millisecond clock for rate-limiting work on the game's threads. Its
// reading costs a few nanoseconds and never fails.

#include <cstdint>

#if defined(_WIN32)
// The system's tick count: milliseconds since Windows started, advancing in
// steps of the timer tick (about 16 ms); never goes back.
std::uint64_t TickMilliseconds() noexcept;
#else
#include <ctime>

// The native builds (tests, benchmarks, tools) count whole seconds, in
// milliseconds: time() is the cheapest clock there (the monotonic coarse
// clock costs twice as much). A clock set back makes the next look due at
// once, which does no harm.
inline std::uint64_t TickMilliseconds() noexcept { return static_cast<std::uint64_t>(std::time(nullptr)) * 1000u; }
#endif
