#pragma once
// A cheap millisecond clock for rate-limiting work on the game's threads: the
// system's tick count, which reading costs a few nanoseconds and never fails.

#include <cstdint>

// Milliseconds since some fixed moment (the system's start on Windows); never
// goes back while the process runs.
std::uint64_t TickMilliseconds() noexcept;
