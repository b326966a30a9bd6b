#pragma once
// The log of the native builds: there is no log file, so every message is
// formatted exactly as the plug-in would write it and kept in memory (for tests
// and tools), and also printed to standard output unless that is switched off.

#include <string>
#include <vector>

struct CapturedLogLine {
  int severity;  // 0 fatal, 1 error, 2 warning, 3 message
  std::string text;
};

std::vector<CapturedLogLine>& CapturedLog() noexcept;
void ClearCapturedLog() noexcept;
void SetLogEcho(bool echo) noexcept;  // copy to standard output (default on)
