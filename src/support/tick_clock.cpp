/*
 * Supplies the Windows clock; elsewhere this compiles to nothing, the header's inline version
 * serving.
 */
#include "support/tick_clock.h"

#if defined(_WIN32)
#include <windows.h>

std::uint64_t TickMilliseconds() noexcept { return GetTickCount64(); }
#endif
