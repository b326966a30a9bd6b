#pragma once
// Formatting of one log message into the log's fixed buffer. Shared by the
// plug-in's log file and by the native builds (tests, tools), which have no
// log file but must format exactly as the plug-in does.

#include <cstdarg>
#include <cstddef>

// Formats into buffer (size bytes, size >= 1) with the Microsoft printf rules.
// The text is always terminated; a longer message is cut, never overflowing.
void FormatLogMessage(char* buffer, std::size_t size, const char* format, std::va_list args) noexcept;
