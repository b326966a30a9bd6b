#include "support/log.h"
#include "support/log_capture.h"
#include "support/log_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>

int logLevel = 5;

namespace {
char logBuffer[kLogBufferSize];
bool echo = true;

std::vector<CapturedLogLine>& Lines() noexcept {
  static std::vector<CapturedLogLine> lines;
  return lines;
}

void Emit(int threshold, const char* format, std::va_list args) noexcept {
  const bool keep = logLevel >= threshold;
  FormatLogMessage(logBuffer, sizeof logBuffer, format, args);
  if (keep) {
    try {
      Lines().push_back({threshold, logBuffer});
    } catch (...) {
      // Out of memory: the line is lost, as a failed file write would be.
    }
  }
  if (echo) std::printf("%s\n", logBuffer);
}
}  // namespace

std::vector<CapturedLogLine>& CapturedLog() noexcept { return Lines(); }
void ClearCapturedLog() noexcept { Lines().clear(); }
void SetLogEcho(bool on) noexcept { echo = on; }

void OpenLog() noexcept {}
void CloseLog() noexcept {}

#define ORRIVANE_FRONT_END(name, threshold)       \
  void name(const char* format, ...) noexcept {   \
    std::va_list args;                            \
    va_start(args, format);                       \
    Emit(threshold, format, args);                \
    va_end(args);                                 \
  }
ORRIVANE_FRONT_END(LogFatalError, 0)
ORRIVANE_FRONT_END(LogError, 1)
ORRIVANE_FRONT_END(LogWarning, 2)
ORRIVANE_FRONT_END(LogMessage, 3)
#undef ORRIVANE_FRONT_END

void AssertionFailed(const char* file, int line, const char* expression) noexcept {
  LogFatalError("Assertion failed in %s (%d): %s", file, line, expression);
  std::fflush(stdout);
  std::_Exit(3);
}

void AssertionFailedWithCode(const char* file, int line, const char* expression, std::int64_t code) noexcept {
  LogFatalError("Assertion failed in %s (%d): %s (code = %16I64X (%I64d))", file, line, expression, code, code);
  std::fflush(stdout);
  std::_Exit(3);
}
