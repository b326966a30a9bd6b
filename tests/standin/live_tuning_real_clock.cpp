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
// The watcher's thread, taken at its first wait, its waits so far, and the
// waits a change notice ended.
HANDLE watcherThread = nullptr;
std::atomic<int> watcherWaits{0}, watcherNotices{0};

DWORD WINAPI WatchingWait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, BOOL alertable) {
  if (GetCurrentThreadId() != scenarioThread) {
    if (watcherThread == nullptr)
      DuplicateHandle(GetCurrentProcess(), GetCurrentThread(), GetCurrentProcess(), &watcherThread, SYNCHRONIZE, FALSE,
                      0);
    ++watcherWaits;
  }
  const DWORD result = WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
  if (GetCurrentThreadId() != scenarioThread && result == WAIT_OBJECT_0 + 1) ++watcherNotices;
  return result;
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

// Waits (60 s at most) until site A shows `name`; the milliseconds since
// `written`, or a negative number if it never did.
double ShownAfter(GameObject& enemy, const std::string& name, const LARGE_INTEGER& written) {
  const ULONGLONG giveUp = GetTickCount64() + 60000;
  while (name != CallSiteA(enemy))
    if (GetTickCount64() > giveUp)
      return -1;
    else
      Sleep(1);  // a bar update a millisecond
  return MillisecondsSince(written);
}

// A save shows within this long of its write wherever the file lives: the
// watcher looks at the file's stamp every second. Far above that, so that a
// loaded machine cannot reach it, and far below the 20 s a watcher waiting
// for a notice alone took to find such a save.
constexpr double kShownWithin = 8000;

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

namespace {

// The mod manager's own copy of the file, which Data's file is linked to.
std::string ManagerCopy() { return GameFolder() + "\\mods\\Orrivane\\Orrivane.ini"; }

void MakeManagerFolder() {
  CreateDirectoryA((GameFolder() + "\\mods").c_str(), nullptr);
  CreateDirectoryA((GameFolder() + "\\mods\\Orrivane").c_str(), nullptr);
  REQUIRE(MoveFileExA(SettingsPath().c_str(), ManagerCopy().c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Writes `text` to `path` in place (the file keeps its identity), or beside it
// and renamed over it, as many editors save.
void SaveTo(const std::string& path, const std::string& text, bool byRename) {
  if (!byRename) return WriteFileText(path, text);
  const std::string beside = path + ".tmp";
  WriteFileText(beside, text);
  REQUIRE(MoveFileExA(beside.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Three saves of the manager's copy while the game runs, each timed from its
// write to the bar.
void TimeSavesOfManagerCopy(GameObject& orc, const char* deployment, bool byRename) {
  for (int i = 0; i < 3; ++i) {
    const std::string name = std::string(byRename ? "Renamed" : "Linked") + std::to_string(i);
    const int notices = watcherNotices.load();
    LARGE_INTEGER written;
    QueryPerformanceCounter(&written);
    SaveTo(ManagerCopy(), "[EnemyNameText]\n" + name + " ${name}\n", byRename);
    const double shown = ShownAfter(orc, name + " Orc", written);
    Say("live", "%s, save %d: shown %.0f ms after the write (%d notices)", deployment, i, shown,
        watcherNotices.load() - notices);
    CHECK(shown >= 0 && shown < kShownWithin);
    Sleep(500);
  }
}

}  // namespace

// Data's file a hard link to the manager's copy, which is edited in place: the
// folder of Data gives no notice of it, and the stamp look finds it.
STANDIN_SCENARIO(live_tuning_hard_link) {
  MakeManagerFolder();
  REQUIRE(CreateHardLinkA(SettingsPath().c_str(), ManagerCopy().c_str(), nullptr));
  StartWatched();
  CreatePlayer(10);
  TimeSavesOfManagerCopy(CreateActor("Orc", 12), "a hard link, the manager's copy edited in place", false);
}

// Data's file a symbolic link to the manager's copy, edited in place and saved
// by rename; where Wine makes no symbolic link, the scenario says so.
STANDIN_SCENARIO(live_tuning_symbolic_link) {
  MakeManagerFolder();
  // Wine may report a link made and make none.
  if (!CreateSymbolicLinkA(SettingsPath().c_str(), ManagerCopy().c_str(), 0) ||
      GetFileAttributesA(SettingsPath().c_str()) == INVALID_FILE_ATTRIBUTES) {
    Say("live", "Wine made no symbolic link: nothing to time here");
    return;
  }
  StartWatched();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  TimeSavesOfManagerCopy(orc, "a symbolic link, its target edited in place", false);
  TimeSavesOfManagerCopy(orc, "a symbolic link, its target saved by rename", true);
}

// The settings folder deleted and made again while the game runs (a manager
// redeploying, a player cleaning up): the old folder's notice is dead, a save
// into the new folder is still shown, and the notices come again after it.
STANDIN_SCENARIO(live_tuning_folder_made_again) {
  StartWatched();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  const std::string folder = GameFolder() + "\\data\\SKSE\\Plugins";
  const std::string library = GameFolder() + "\\Orrivane.dll";
  // The loaded library moves out of the way, so the folder can go.
  REQUIRE(MoveFileExA((folder + "\\Orrivane.dll").c_str(), library.c_str(), 0));
  REQUIRE(DeleteFileA(SettingsPath().c_str()));
  REQUIRE(RemoveDirectoryA(folder.c_str()));
  // The folder goes once nothing holds it open: the watcher lets its notice
  // go at its next look, which finds the file gone.
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  while (!CreateDirectoryA(folder.c_str(), nullptr)) {
    if (GetTickCount64() > giveUp) {
      Say("live", "the folder could not be made again for 20 s (error %lu): something holds the old one open",
          GetLastError());
      Abort(__FILE__, __LINE__, "the settings folder could not be made again");
    }
    Sleep(50);
  }
  for (int i = 0; i < 2; ++i) {
    const std::string name = "Again" + std::to_string(i);
    // Written as a wait begins, a second before the next quiet look: a
    // notice the folder gives comes first.
    const int waits = watcherWaits.load();
    const ULONGLONG waitGiveUp = GetTickCount64() + 20000;
    while (watcherWaits.load() == waits)
      if (GetTickCount64() > waitGiveUp)
        Abort(__FILE__, __LINE__, "the settings watcher did not wait again in 20 s");
      else
        Sleep(1);
    const int notices = watcherNotices.load();
    LARGE_INTEGER written;
    QueryPerformanceCounter(&written);
    WriteFileText(SettingsPath(), "[EnemyNameText]\n" + name + " ${name}\n");
    const double shown = ShownAfter(orc, name + " Orc", written);
    // A notice the folder gives lands within moments of the write: wait for
    // it a while after the bar showed the save.
    for (int wait = 0; wait < 50 && watcherNotices.load() == notices; ++wait) Sleep(100);
    Say("live", "save %d into the folder made again: shown %.0f ms after the write, %d notices", i, shown,
        watcherNotices.load() - notices);
    CHECK(shown >= 0 && shown < kShownWithin);
    // The first save is found by the stamp look, which asks for the new
    // folder's notices; the second gives one.
    if (i == 1) CHECK(watcherNotices.load() > notices);
    Sleep(500);
  }
}
