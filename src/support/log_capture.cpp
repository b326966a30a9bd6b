// The native builds' log: every line formatted as the plug-in would write it,
// kept in memory and echoed to standard output.
#include "support/log_capture.h"
#include "support/log.h"
#include "support/log_backend.h"
#include "support/log_format.h"

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>

namespace {
char logBuffer[kLogBufferSize];
bool echo = true;
// Each message is formatted, kept and echoed whole, whichever thread logs.
std::mutex logLock;

std::vector<CapturedLogLine>& Lines() noexcept {
  static std::vector<CapturedLogLine> lines;
  return lines;
}
}  // namespace

void EmitLogMessage(int severity, bool toLog, const char* format, std::va_list args) noexcept {
  const std::lock_guard<std::mutex> hold(logLock);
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

std::vector<CapturedLogLine>& CapturedLog() noexcept { return Lines(); }
void ClearCapturedLog() noexcept { Lines().clear(); }
void SetLogEcho(bool on) noexcept { echo = on; }

void OpenLog() noexcept {}
void CloseLog() noexcept {}

void EndProcessAfterAssertion() noexcept {
  std::fflush(stdout);
  std::_Exit(3);
}
