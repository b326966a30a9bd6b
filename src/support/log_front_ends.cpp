// The four severities of the log and the assertion lines.
#include "support/lasting.h"
#include "support/log.h"
#include "support/log_backend.h"
#include "support/log_format.h"

#include <atomic>
#include <cstdarg>
#include <string>

int logLevel = 5;

namespace {
// Thresholds: a front-end writes to the log when logLevel reaches its own.
enum Severity { kFatal = 0, kError = 1, kWarning = 2, kMessage = 3 };

// The thread whose lines are gathered (0: none), and its lines so far. Only
// that thread touches the text between its BeginLogBlock and EndLogBlock.
std::atomic<std::uintptr_t> blockOwner{0};
struct BlockLines {
  std::string text;
  std::string severities;  // one digit per line
};
// Never destroyed: the settings watcher may be gathering a reload's lines
// while an unload tears the library's globals down.
BlockLines& Block() noexcept { return Lasting<BlockLines>(); }

// Adds one message to the open block; false if memory ran out.
bool Gather(int severity, const char* format, std::va_list args) noexcept {
  char text[kLogBufferSize];
  FormatLogMessage(text, sizeof text, format, args);
  BlockLines& block = Block();
  const std::size_t length = block.text.size();
  try {
    block.severities.reserve(block.severities.size() + 1);
    block.text += text;
    block.text += '\n';
    block.severities += static_cast<char>('0' + severity);
    return true;
  } catch (...) {
    block.text.resize(length);  // the block stays as it was; this line goes out alone
    return false;
  }
}

// Every message is formatted, since standard output gets all of them; the
// level decides only whether the file gets it too.
void Emit(int severity, const char* format, std::va_list args) noexcept {
  const bool toLog = logLevel >= severity;
  if (toLog && blockOwner.load(std::memory_order_relaxed) == CurrentThreadKey()) {
    std::va_list copy;
    va_copy(copy, args);
    const bool gathered = Gather(severity, format, copy);
    va_end(copy);
    if (gathered) return;
  }
  EmitLogMessage(severity, toLog, format, args);
}

// Ends the calling thread's block, writing what it gathered or not.
void CloseBlock(bool write) noexcept {
  if (blockOwner.load(std::memory_order_relaxed) != CurrentThreadKey()) return;
  BlockLines& block = Block();
  if (write && !block.text.empty()) EmitLogBlock(block.text.data(), block.text.size(), block.severities.c_str());
  block.text.clear();
  block.severities.clear();
  blockOwner.store(0, std::memory_order_relaxed);
}
}  // namespace

#define ORRIVANE_FRONT_END(name, severity) \
  void name(const char* format, ...) noexcept { \
    std::va_list args; \
    va_start(args, format); \
    Emit(severity, format, args); \
    va_end(args); \
  }
bool BeginLogBlock() noexcept {
  std::uintptr_t none = 0;
  return blockOwner.compare_exchange_strong(none, CurrentThreadKey(), std::memory_order_relaxed);
}

void EndLogBlock() noexcept { CloseBlock(true); }
void DiscardLogBlock() noexcept { CloseBlock(false); }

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
