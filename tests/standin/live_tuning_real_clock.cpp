// Tuning while the game runs, on the real clock with the folder's own change
// notices under Wine's file system: the library unloaded in the middle of a
// reload, a save through a link from a mod manager's folder, and the settings
// folder deleted and made again. Only the watcher's waits are seen (through
// the plug-in's import of WaitForMultipleObjectsEx); the times are reported,
// and a bound is checked only where load cannot reach it.
#include <windows.h>

#include <atomic>
#include <cstring>
#include <string>

#include "standin.h"

using namespace standin;

namespace {

DWORD scenarioThread = 0;
// The watcher's thread, taken at its first wait, and its waits so far.
HANDLE watcherThread = nullptr;
std::atomic<int> watcherWaits{0};

DWORD WINAPI WatchingWait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, BOOL alertable) {
  if (GetCurrentThreadId() != scenarioThread) {
    if (watcherThread == nullptr)
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &watcherThread, SYNCHRONIZE, FALSE,
                      0);
    ++watcherWaits;
  }
  return WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
}

double MillisecondsSince(const LARGE_INTEGER& from) {
  LARGE_INTEGER now, frequency;
  QueryPerformanceCounter(&now);
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(now.QuadPart - from.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
}

void WriteFileText(const std::string& path, const std::string& text) {
  FILE* file = std::fopen(path.c_str(), "wb");
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
}

// The start, with the watcher's waits seen, up to its first wait: its first
// look is done.
void StartWatched() {
  REQUIRE(Query());
  REQUIRE(Load());
  scenarioThread = GetCurrentThreadId();
  PatchImport("WaitForMultipleObjectsEx", reinterpret_cast<const void*>(&WatchingWait));
  DataReady();
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  while (watcherWaits.load() == 0 && GetTickCount64() < giveUp) Sleep(1);
  if (watcherWaits.load() == 0) Abort(__FILE__, __LINE__, "the settings watcher did not start within 20 s");
}

// A 16 MB save, then the library unloaded `after` ms after the save began: the watcher is
// then reading, comparing or applying it. The unload returns within a second,
// the watcher's thread has ended, and the process goes on.
void UnloadDuringReload(DWORD after) {
  StartWatched();
  std::string huge = "[EnemyNameText]\nBig ${name}\n[Padding]\n";
  while (huge.size() < 16000000) huge += "; a comment line of padding, as long as lines in a pasted file are\n";
  LARGE_INTEGER written;
  QueryPerformanceCounter(&written);
  WriteFileText(SettingsPath(), huge);
  while (MillisecondsSince(written) < after) Sleep(1);
  const double freedAt = MillisecondsSince(written);
  HMODULE plugin = GetModuleHandleA("Orrivane.dll");
  REQUIRE(plugin != nullptr);
  // On a thread of its own, so that an unload that never returns is told, not
  // waited for.
  LARGE_INTEGER unloading;
  QueryPerformanceCounter(&unloading);
  HANDLE unloader = CreateThread(
      nullptr, 0, [](void* module) -> DWORD { return FreeLibrary(static_cast<HMODULE>(module)) ? 1 : 0; }, plugin, 0,
      nullptr);
  REQUIRE(unloader != nullptr);
  if (WaitForSingleObject(unloader, 20000) != WAIT_OBJECT_0) {
    // The loader's lock is held for good: an ordinary exit would wait for it.
    Say("live", "FreeLibrary has not returned 20 s after it was called: the unload is stuck");
    TerminateProcess(GetCurrentProcess(), 6);
  }
  const double took = MillisecondsSince(unloading);
  DWORD freed = 0;
  GetExitCodeThread(unloader, &freed);
  CloseHandle(unloader);
  CHECK(freed == 1);
  Say("live", "unloaded %.0f ms after a 16 MB save: FreeLibrary returned in %.0f ms", freedAt, took);
  CHECK(GetModuleHandleA("Orrivane.dll") == nullptr);
  REQUIRE(watcherThread != nullptr);
  const DWORD ended = WaitForSingleObject(watcherThread, 0);
  if (ended != WAIT_OBJECT_0) Say("live", "the watcher's thread still runs after the unload");
  CHECK(ended == WAIT_OBJECT_0);
  CHECK(took < 1000.0);
  Sleep(300);  // a thread left in the unloaded library would fault by now
  Say("live", "the process goes on");
}

}  // namespace

STANDIN_SCENARIO(live_tuning_unload_reload_380) { UnloadDuringReload(380); }
STANDIN_SCENARIO(live_tuning_unload_reload_400) { UnloadDuringReload(400); }
STANDIN_SCENARIO(live_tuning_unload_reload_420) { UnloadDuringReload(420); }
STANDIN_SCENARIO(live_tuning_unload_reload_440) { UnloadDuringReload(440); }
