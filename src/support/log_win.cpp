// The log file in the documents folder, for the plug-in inside the game.
#include "support/log.h"
#include "support/log_backend.h"
#include "support/log_format.h"

#include <shlobj.h>
#include <windows.h>

#include <direct.h>
#include <share.h>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

std::FILE* logFile = nullptr;
char logBuffer[kLogBufferSize];
// Held while a message (or a block of them) is formatted, written and printed:
// the settings watcher (a reload's block), the hooks' thread (a HUD without
// the widget) and the menu event thread (the widget loader) may log at the
// same moment, and each line must arrive whole. Held only for the write, never
// while a block is gathered. Constant-initialised, so it works from library
// load on.
SRWLOCK logLock = SRWLOCK_INIT;

// Fixed text: players and their tools look for the log here; do not rename.
constexpr char kLogTail[] = "\\My Games\\Skyrim Special Edition\\SKSE\\Orrivane.log";

// One flush per line: the line and its line feed reach the file together.
void WriteLogLine() noexcept {
  if (logFile == nullptr) return;
  std::fputs(logBuffer, logFile);
  std::fputc('\n', logFile);
  std::fflush(logFile);
}

// Creates every folder named by the text before a '\' or '/' of the path.
// Existing folders and the drive simply fail to be created.
void CreateFoldersOf(const char* path) noexcept {
  char prefix[MAX_PATH];
  for (std::size_t i = 0; path[i] != '\0' && i < sizeof prefix; ++i) {
    if (path[i] == '\\' || path[i] == '/') {
      std::memcpy(prefix, path, i);
      prefix[i] = '\0';
      _mkdir(prefix);
    }
  }
}

// Others may read the log while the game runs, not write it.
std::FILE* OpenShared(const char* path) noexcept { return _fsopen(path, "w", _SH_DENYWR); }

}  // namespace

void OpenLog() noexcept {
  char documents[MAX_PATH];
  HRESULT err = SHGetFolderPathA(nullptr, CSIDL_PERSONAL | CSIDL_FLAG_CREATE, nullptr, 0, documents);
  if (FAILED(err)) {
    // Without a documents folder the game still runs; only the file is missing.
    // Fixed text: the line, which the tests read.
    LogFatalError("SHGetFolderPath %08X failed (result = %08X lasterr = %08X)", CSIDL_PERSONAL,
                  static_cast<unsigned>(err), static_cast<unsigned>(GetLastError()));
    return;
  }
  OpenLogBelow(documents);
}

void OpenLogBelow(const char* documents) noexcept {
  // A documents path that leaves no room for the log's name is handled like a
  // file that cannot be opened.
  char path[MAX_PATH];
  const std::size_t folderLength = strnlen(documents, sizeof path);
  if (folderLength + sizeof kLogTail > sizeof path) return;
  std::memcpy(path, documents, folderLength);
  std::memcpy(path + folderLength, kLogTail, sizeof kLogTail);

  CreateFoldersOf(path);
  logFile = OpenShared(path);
  for (int i = 0; logFile == nullptr && i < 5; ++i) {
    char name[1024];
    std::snprintf(name, sizeof name, "%s%d", path, i);
    logFile = OpenShared(name);
  }
}

void CloseLog() noexcept {
  // At process exit every other thread has been ended wherever it was, maybe
  // while it held the lock (a hook's line, the watcher's block): then the lock
  // is never released, and the file is left for the system to close.
  for (int tries = 0; !TryAcquireSRWLockExclusive(&logLock); ++tries) {
    if (tries == 200) return;
    Sleep(1);
  }
  if (logFile != nullptr) {
    std::fclose(logFile);
    logFile = nullptr;
  }
  ReleaseSRWLockExclusive(&logLock);
}

void EmitLogMessage(int, bool toLog, const char* format, std::va_list args) noexcept {
  AcquireSRWLockExclusive(&logLock);
  FormatLogMessage(logBuffer, sizeof logBuffer, format, args);
  if (toLog) WriteLogLine();
  std::printf("%s\n", logBuffer);
  std::fflush(stdout);
  ReleaseSRWLockExclusive(&logLock);
}

void EmitLogBlock(const char* text, std::size_t length, const char*) noexcept {
  AcquireSRWLockExclusive(&logLock);
  if (logFile != nullptr) {
    std::fwrite(text, 1, length, logFile);
    std::fflush(logFile);
  }
  std::fwrite(text, 1, length, stdout);
  std::fflush(stdout);
  ReleaseSRWLockExclusive(&logLock);
}

std::uintptr_t CurrentThreadKey() noexcept { return GetCurrentThreadId(); }

void EndProcessAfterAssertion() noexcept {
  std::fflush(stdout);
  TerminateProcess(GetCurrentProcess(), 3);
  std::_Exit(3);
}
