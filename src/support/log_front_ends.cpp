// The four severities of the log and the assertion lines.
#include "support/log.h"
#include "support/log_backend.h"

#include <cstdarg>

int logLevel = 5;

namespace {
// Thresholds: a front-end writes to the log when logLevel reaches its own.
enum Severity { kFatal = 0, kError = 1, kWarning = 2, kMessage = 3 };

// Every message is formatted, since standard output gets all of them; the
// level decides only whether the file gets it too.
void Emit(int severity, const char* format, std::va_list args) noexcept {
  const bool toLog = logLevel >= severity;
  EmitLogMessage(severity, toLog, format, args);
}
}  // namespace

#define ORRIVANE_FRONT_END(name, severity)      \
  void name(const char* format, ...) noexcept { \
    std::va_list args;                          \
    va_start(args, format);                     \
    Emit(severity, format, args);               \
    va_end(args);                               \
  }
ORRIVANE_FRONT_END(LogFatalError, kFatal)
ORRIVANE_FRONT_END(LogError, kError)
ORRIVANE_FRONT_END(LogWarning, kWarning)
ORRIVANE_FRONT_END(LogMessage, kMessage)
#undef ORRIVANE_FRONT_END

// Fixed text: the assertion line, which the tests read.
void AssertionFailed(const char* file, int line, const char* expression) noexcept {
  LogFatalError("Assertion failed in %s (%d): %s", file, line, expression);
  EndProcessAfterAssertion();
}
