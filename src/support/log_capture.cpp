// The native builds' log: every line formatted as the plug-in would write it,
// kept in memory and echoed to standard output.
#include "support/log_capture.h"
#include "support/log.h"
#include "support/log_backend.h"
#include "support/log_format.h"
#include "support/thread_lock.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {
char logBuffer[kLogBufferSize];
bool echo = true;
// Each message is formatted, kept and echoed whole, whichever thread logs.
ThreadLock logLock;

std::vector<CapturedLogLine>& Lines() noexcept {
  static std::vector<CapturedLogLine> lines;
  return lines;
}
}  // namespace

void EmitLogMessage(int severity, bool toLog, const char* format, std::va_list args) noexcept {
  const ThreadLockHold hold(logLock);
  FormatLogMessage(logBuffer, sizeof logBuffer, format, args);
  if (toLog) {
    try {
      Lines().push_back({severity, logBuffer});
    } catch (...) {
      // Out of memory: the line is lost, as a failed file write would be.
    }
  }
  if (echo) std::printf("%s\n", logBuffer);
}

void EmitLogBlock(const char* text, std::size_t length, const char* severities) noexcept {
  const ThreadLockHold hold(logLock);
  for (std::size_t at = 0, line = 0; at < length; ++line) {
    const void* found = std::memchr(text + at, '\n', length - at);
    const std::size_t end =
        found == nullptr ? length : static_cast<std::size_t>(static_cast<const char*>(found) - text);
    try {
      Lines().push_back({severities[line] - '0', std::string(text + at, end - at)});
    } catch (...) {
      // Out of memory: the line is lost, as a failed file write would be.
    }
    if (echo) std::printf("%.*s\n", static_cast<int>(end - at), text + at);
    at = end + 1;
  }
}

std::uintptr_t CurrentThreadKey() noexcept {
  static thread_local const char marker = 0;
  return reinterpret_cast<std::uintptr_t>(&marker);
}

std::vector<CapturedLogLine>& CapturedLog() noexcept { return Lines(); }
void ClearCapturedLog() noexcept { Lines().clear(); }
void SetLogEcho(bool on) noexcept { echo = on; }

void OpenLog() noexcept {}
void CloseLog() noexcept {}

void EndProcessAfterAssertion() noexcept {
  std::fflush(stdout);
  std::_Exit(3);
}
