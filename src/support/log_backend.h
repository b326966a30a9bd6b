#pragma once
// What a build's log does with a message: the plug-in writes its log file,
// native builds keep the lines in memory. The front-ends and the assertion
// lines (log_front_ends.cpp) are the same everywhere.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// Formats the message into the log's one buffer and sends it on; written to
// the log when `toLog` (logLevel reached the front-end's threshold), printed
// to standard output in every case.
void EmitLogMessage(int severity, bool toLog, const char* format, std::va_list args) noexcept;

// A block's gathered lines, sent on together: `text` holds them, each ended by
// a line feed, and `severities` one digit per line. Written to the log and
// printed to standard output whole, under one hold of the log's lock, with one
// flush each.
void EmitLogBlock(const char* text, std::size_t length, const char* severities) noexcept;

// A number for the calling thread, never 0, distinct among running threads.
std::uintptr_t CurrentThreadKey() noexcept;

// Ends the process at once after an assertion line: no further plug-in code runs.
[[noreturn]] void EndProcessAfterAssertion() noexcept;
