// Tuning while the game runs: Orrivane.ini is rewritten between enemy-bar
// updates, and the bar's name and the widget follow once the plug-in's clock
// has passed a second. The scenario drives that clock, and the plug-in's
// settings watcher with it: the plug-in asks kernel32 for the tick count and
// the watcher waits for its next look through the plug-in's import table, and
// the scenario points those imports at a clock and a wait of its own. The
// clock moves only when told; the watcher's wait ends when the clock reaches
// its time, and AdvanceClock returns once the watcher is waiting again, so
// each look is done when the scenario looks at the game. The plug-in's reads
// of the file go through its import of ReadFile too, where a scenario can
// make one fail partway or land a save right after it.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstring>

#include "standin.h"

#include "../shared/actionscript_paths.h"
#include "../shared/log_lines.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

const char kReadAgain[] = "Orrivane.ini changed: read again";
const char kGone[] = "Orrivane.ini is gone: keeping the current settings";
const char kTemplateKept[] =
    "no name template in Orrivane.ini: it needs a line [EnemyNameText], exactly so and alone on its line, with the "
    "template on a line after it; keeping the name template in use";

std::atomic<ULONGLONG> scenarioTicks{0};
ULONGLONG WINAPI ScenarioTickCount64() { return scenarioTicks.load(); }

// The watcher's side of the scenario clock, under `gate`: whether it waits,
// until when, and how many waits it began.
SRWLOCK gate = SRWLOCK_INIT;
CONDITION_VARIABLE gateChanged = CONDITION_VARIABLE_INIT;
bool watcherWaiting = false;
ULONGLONG watcherDue = 0;
int watcherWaits = 0;
DWORD scenarioThread = 0;

// The plug-in's other threads wait here (only the watcher does): until the
// scenario clock reaches the time asked for, or the handle is signalled.
DWORD WINAPI ScenarioWaitEx(HANDLE handle, DWORD milliseconds, BOOL alertable) {
  if (GetCurrentThreadId() == scenarioThread) return WaitForSingleObjectEx(handle, milliseconds, alertable);
  AcquireSRWLockExclusive(&gate);
  watcherDue = scenarioTicks.load() + milliseconds;
  watcherWaiting = true;
  ++watcherWaits;
  WakeAllConditionVariable(&gateChanged);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (WaitForSingleObject(handle, 0) == WAIT_OBJECT_0) {
      result = WAIT_OBJECT_0;
      break;
    }
    if (scenarioTicks.load() >= watcherDue) break;
    SleepConditionVariableSRW(&gateChanged, &gate, 50, 0);
  }
  watcherWaiting = false;
  WakeAllConditionVariable(&gateChanged);
  ReleaseSRWLockExclusive(&gate);
  return result;
}

// A fault in the watcher's next read of the file.
enum class ReadFault { kNone, kFailPartway, kSaveRightAfter };
std::atomic<ReadFault> readFault{ReadFault::kNone};
bool partDelivered = false;
std::string saveRightAfter;  // what the save after the read writes
void WriteSettings(const std::string& text);

BOOL WINAPI ScenarioReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (GetCurrentThreadId() == scenarioThread) return ReadFile(file, buffer, size, read, overlapped);
  switch (readFault.load()) {
    case ReadFault::kNone: break;
    case ReadFault::kFailPartway:
      // Half the bytes, then a range another program has locked.
      if (!partDelivered) {
        partDelivered = true;
        return ReadFile(file, buffer, size > 1 ? size / 2 : size, read, overlapped);
      }
      readFault = ReadFault::kNone;
      *read = 0;
      SetLastError(ERROR_LOCK_VIOLATION);
      return FALSE;
    case ReadFault::kSaveRightAfter: {
      const BOOL ok = ReadFile(file, buffer, size, read, overlapped);
      readFault = ReadFault::kNone;
      WriteSettings(saveRightAfter);
      return ok;
    }
  }
  return ReadFile(file, buffer, size, read, overlapped);
}

// Points the plug-in's import of `name` (from kernel32) at `replacement`.
void PatchImport(const char* name, const void* replacement) {
  auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleA("Orrivane.dll"));
  REQUIRE(base != nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
       ++dll) {
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD was = 0;
      REQUIRE(VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was));
      slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
      ++patched;
    }
  }
  REQUIRE(patched == 1);
}

// The scenario clock, the watcher's wait and its reads, before DataReady.
void DriveTickClock() {
  scenarioThread = GetCurrentThreadId();
  PatchImport("GetTickCount64", reinterpret_cast<const void*>(&ScenarioTickCount64));
  PatchImport("WaitForSingleObjectEx", reinterpret_cast<const void*>(&ScenarioWaitEx));
  PatchImport("ReadFile", reinterpret_cast<const void*>(&ScenarioReadFile));
  scenarioTicks = GetTickCount64();
}

// Waits (20 s at most) until `done` holds, under the gate.
template <class Done>
bool AwaitGate(Done done) {
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  while (!done()) {
    const ULONGLONG now = GetTickCount64();
    if (now >= giveUp) return false;
    SleepConditionVariableSRW(&gateChanged, &gate, static_cast<DWORD>(giveUp - now), 0);
  }
  return true;
}

// After DataReady: the watcher has started and waits for its first look.
void AwaitWatcher() {
  AcquireSRWLockExclusive(&gate);
  const bool started = AwaitGate([] { return watcherWaits > 0; });
  ReleaseSRWLockExclusive(&gate);
  if (!started) Abort(__FILE__, __LINE__, "the settings watcher did not start within 20 s");
}

// Moves the clock on; once a watcher waits, returns when it waits again for a
// later time (its looks due by then are done), or does not wait for that.
void AdvanceClock(ULONGLONG milliseconds, bool awaitLook = true) {
  AcquireSRWLockExclusive(&gate);
  scenarioTicks += milliseconds;
  WakeAllConditionVariable(&gateChanged);
  const bool settled =
      !awaitLook || watcherWaits == 0 || AwaitGate([] { return watcherWaiting && watcherDue > scenarioTicks.load(); });
  ReleaseSRWLockExclusive(&gate);
  if (!settled) Abort(__FILE__, __LINE__, "the settings watcher did not finish its look within 20 s");
}

// Whether the watcher waits again for a later time: its look is done.
bool WatcherSettled() {
  AcquireSRWLockExclusive(&gate);
  const bool settled = watcherWaiting && watcherDue > scenarioTicks.load();
  ReleaseSRWLockExclusive(&gate);
  return settled;
}

std::string SettingsPath() { return GameFolder() + "\\data\\SKSE\\Plugins\\Orrivane.ini"; }

// Saves the file as an editor does, each save with a last-write time one
// second after the one before.
void WriteSettings(const std::string& text) {
  static ULONGLONG saves = 0;
  FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
  HANDLE handle = CreateFileA(SettingsPath().c_str(), FILE_WRITE_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE,
                              nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(handle != INVALID_HANDLE_VALUE);
  FILETIME now;
  GetSystemTimeAsFileTime(&now);
  ULARGE_INTEGER time{};
  time.LowPart = now.dwLowDateTime;
  time.HighPart = now.dwHighDateTime;
  time.QuadPart += ++saves * 10000000ull;
  FILETIME written{time.LowPart, time.HighPart};
  REQUIRE(SetFileTime(handle, nullptr, nullptr, &written));
  CloseHandle(handle);
}

// The log lines written since `from` lines were there.
Lines LinesSince(std::size_t from) {
  const Lines all = LogLines();
  return from < all.size() ? Lines(all.begin() + static_cast<std::ptrdiff_t>(from), all.end()) : Lines();
}

// One site-D call with the invokes it made.
std::vector<std::string> SiteDPaths(GameObject& enemy) {
  ClearInvokes();
  CallSiteD(enemy.handle);
  return InvokedPaths();
}

const char kRetuned[] =
    "[Main]\n"
    "DisplayCombatTarget=false\n"
    "[EnemyHealthNumbers]\n"
    "OffsetX=-40\n"
    "OffsetY=12\n"
    "Scale=big\n"
    "Color=0xFF0000\n"
    "[CombatTarget]\n"
    "OffsetX=200\n"
    "[LevelDifferenceColor]\n"
    "Default=#808080\n"
    "3=#FF0000\n"
    "-3=#00FF00\n"
    "[EnemyNameText]\n"
    "<font color='${color}'>Lv.${level}</font> ${name}\n";

// The same file with other switches and another template: the styles are
// those of kRetuned.
const char kSwitchesEdited[] =
    "[Main]\n"
    "Orrivane=false\n"
    "DisplayCombatTarget=true\n"
    "[EnemyHealthNumbers]\n"
    "OffsetX=-40\n"
    "OffsetY=12\n"
    "Scale=big\n"
    "Color=0xFF0000\n"
    "[CombatTarget]\n"
    "OffsetX=200\n"
    "[EnemyNameText]\n"
    "${name} (${level})\n";

// The start of each scenario here: the host's stages on the scenario's own
// clock, data ready, and the settings watcher at its first wait.
void StartWithWatcher() {
  REQUIRE(Query());
  REQUIRE(Load());
  DriveTickClock();
  DataReady();
  AwaitWatcher();
}

// An orc of level 12 fighting the level-10 player, on the open HUD with the
// widget set up: the loader's two tasks run, then site D's calls up to Setup.
GameObject& OrcOnTheHud() {
  GameObject& player = CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  orc.combatTarget = player.handle;
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  for (int i = 0; i < 61; ++i) CallSiteD(orc.handle);
  return orc;
}

}  // namespace

STANDIN_SCENARIO(live_tuning) {
  StartWithWatcher();
  GameObject& orc = OrcOnTheHud();
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Within the second after the last look at the file, a rewrite is not seen.
  WriteSettings(kRetuned);
  AdvanceClock(999);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Once the second has passed, the watcher reads the file again, and the next
  // site-D call sends Setup with the new numbers before the update; the names
  // follow the new template and bands (12 - 10 = 2 lies in the band from -3).
  std::size_t logged = LogLines().size();
  AdvanceClock(1);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kSetupPath, golden::kUpdateTextPath}));
  REQUIRE(Invokes().size() == 2);
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{-40, 12, 0, 16711680, 200, 45, 100, 16777215}));
  CHECK_EQ(Invokes()[1].args[2].text, std::string(""));
  CHECK_EQ(CallSiteA(orc), "Lv.12 Orc");
  CHECK_EQ(CallSiteB(orc), "<font color='#00FF00'>Lv.12</font> Orc");
  CHECK_EQ(LinesSince(logged), (Lines{
                                   kReadAgain,
                                   "Scale : invalid argument",
                                   "   invalid stoi argument",
                                   "Main",
                                   "   Orrivane  =  1",
                                   "   DisplayEnemyHealthNumbers  =  1",
                                   "   DisplayCombatTarget  =  0",
                                   "EnemyHealthNumbers",
                                   "   OffsetX  =  -40",
                                   "   OffsetY  =  12",
                                   "   Scale  =  0",
                                   "   Color  =  16711680",
                                   "CombatTarget",
                                   "   OffsetX  =  200",
                                   "   OffsetY  =  45",
                                   "   Scale  =  100",
                                   "   Color  =  16777215",
                                   "LevelDifferenceColor",
                                   "   3  =  #FF0000",
                                   "   -3  =  #00FF00",
                                   "   default  =  #808080",
                                   "EnemyNameText",
                                   "   <font color='",
                                   "   ${color}",
                                   "   '>Lv.",
                                   "   ${level}",
                                   "   </font> ",
                                   "   ${name}",
                                   "   ",
                               }));

  // An empty file is one caught half-written: nothing is read or logged.
  logged = LogLines().size();
  WriteSettings("");
  AdvanceClock(1000);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Lv.12 Orc");
  CHECK_EQ(LinesSince(logged), Lines{});

  // Edited switches are not applied, and one line says so after the dump; the
  // template and the bands (none now) are. The styles did not change: no Setup.
  WriteSettings(kSwitchesEdited);
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Orc (12)");
  CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
  CHECK_EQ(LogLines().back(),
           std::string("Main switches changed (Orrivane, DisplayCombatTarget): they take effect at the next start"));
  CHECK_EQ(golden::CountLines(LogLines(), "   DisplayCombatTarget  =  1"), 1);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(Invokes().back().args[2].text, std::string(""));  // the combat target stays off
  CHECK_EQ(CallSiteB(orc), "Orc (12)");

  // A deleted file keeps the settings, with one line; a later file is read.
  REQUIRE(DeleteFileA(SettingsPath().c_str()));
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Orc (12)");
  CHECK_EQ(LogLines().back(), std::string(kGone));
  AdvanceClock(1000);
  CHECK_EQ(CallSiteB(orc), "Orc (12)");
  CHECK_EQ(golden::CountLines(LogLines(), kGone), 1);
  WriteSettings("[EnemyNameText]\n[${level}] ${name}\n");
  AdvanceClock(1000);
  CHECK_EQ(CallSiteB(orc), "[12] Orc");
  CHECK_EQ(golden::CountLines(LogLines(), kReadAgain), 3);
  // That file names no style: the initial ones are back, and the next site-D
  // call says so, though a name hook read the file.
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kSetupPath, golden::kUpdateTextPath}));
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{0, 30, 100, 16777215, 110, 45, 100, 16777215}));

  // Ten saves within 100 ms, the hooks running between them: one look at the
  // file, a second after the last, reads the save of that moment; the next
  // look, a second later, reads the last save.
  AdvanceClock(950);
  Lines names;
  for (int i = 0; i < 10; ++i) {
    WriteSettings("[EnemyNameText]\nT" + std::to_string(i) + " ${name}\n");
    AdvanceClock(10);
    CallSiteD(orc.handle);
    names.push_back(CallSiteA(orc));
  }
  CHECK_EQ(names, (Lines{"[12] Orc", "[12] Orc", "[12] Orc", "[12] Orc", "T4 Orc", "T4 Orc", "T4 Orc", "T4 Orc",
                         "T4 Orc", "T4 Orc"}));
  CHECK_EQ(golden::CountLines(LogLines(), kReadAgain), 4);
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "T9 Orc");
  CHECK_EQ(golden::CountLines(LogLines(), kReadAgain), 5);
}

// With every switch off no site is patched, and nothing reads the file again.
STANDIN_SCENARIO(live_tuning_unpatched) {
  REQUIRE(Query());
  REQUIRE(Load());
  DriveTickClock();
  DataReady();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  const std::size_t logged = LogLines().size();
  WriteSettings("[EnemyNameText]\n${level}\n");
  AdvanceClock(5000);
  CallSiteD(orc.handle);
  CHECK_EQ(CallSiteA(orc), "Orc");
  CHECK_EQ(CallSiteB(orc), "Orc");
  CHECK_EQ(LinesSince(logged), Lines{});
  Sleep(100);  // time enough for a thread to reach its first wait
  AcquireSRWLockExclusive(&gate);
  CHECK_EQ(watcherWaits, 0);  // no watcher was started
  ReleaseSRWLockExclusive(&gate);
}

// A save an editor, a sync tool or a scan gets in the way of, at each point of
// the watcher's read: held shut when the look opens the file, a read that
// fails partway (a range another program locked), a save landing right after
// the read. Each time the settings in use stay whole (the names, the widget's
// numbers, no line), and the next look applies the new file.
STANDIN_SCENARIO(live_tuning_file_held) {
  StartWithWatcher();
  GameObject& orc = OrcOnTheHud();
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Each save moves the widget's numbers and renames the enemy.
  const auto save = [](int n) {
    return "[EnemyHealthNumbers]\nOffsetX=" + std::to_string(-n) + "\n[LevelDifferenceColor]\n0=#00FF00\n" +
           "[EnemyNameText]\n<font color='${color}'>Save" + std::to_string(n) + " ${name}</font>\n";
  };
  WriteSettings(save(1));
  AdvanceClock(1000);
  CHECK_EQ(CallSiteB(orc), "<font color='#00FF00'>Save1 Orc</font>");
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kSetupPath, golden::kUpdateTextPath}));
  CHECK_EQ(InvokeNumbers(Invokes()[0])[0], -1.0);

  enum Point { kHeldAtOpen, kFailsPartway, kSavedRightAfter };
  const struct {
    Point point;
    const char* what;
  } points[] = {{kHeldAtOpen, "held shut at the open"},
                {kFailsPartway, "read fails partway"},
                {kSavedRightAfter, "saved again right after the read"}};
  int n = 1, reloads = 1;
  for (const auto& p : points) {
    Say("live", "a save %s", p.what);
    const std::string before = "<font color='#00FF00'>Save" + std::to_string(n) + " Orc</font>";
    ++n;
    WriteSettings(save(n));
    HANDLE held = INVALID_HANDLE_VALUE;
    if (p.point == kHeldAtOpen) {
      held = CreateFileA(SettingsPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
      REQUIRE(held != INVALID_HANDLE_VALUE);
    }
    if (p.point == kFailsPartway) {
      partDelivered = false;
      readFault = ReadFault::kFailPartway;
    }
    if (p.point == kSavedRightAfter) {
      saveRightAfter = save(n + 1);
      readFault = ReadFault::kSaveRightAfter;
    }
    const std::size_t logged = LogLines().size();
    AdvanceClock(1000);
    CHECK_EQ(readFault.load(), ReadFault::kNone);  // the fault did strike
    CHECK_EQ(CallSiteB(orc), before);
    CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
    CHECK_EQ(LinesSince(logged), Lines{});
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (p.point == kSavedRightAfter) ++n;  // the save that landed is the one to apply
    AdvanceClock(1000);
    CHECK_EQ(CallSiteB(orc), "<font color='#00FF00'>Save" + std::to_string(n) + " Orc</font>");
    CHECK_EQ(SiteDPaths(orc), (Lines{golden::kSetupPath, golden::kUpdateTextPath}));
    CHECK_EQ(InvokeNumbers(Invokes()[0])[0], static_cast<double>(-n));
    CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
    CHECK_EQ(golden::CountLines(LogLines(), kReadAgain), ++reloads);
  }
}

// Saves the ordinary checks miss or that would blank the bar: a file replaced
// by rename with the same size and last-write time as the one before; a save
// that lost its template.
STANDIN_SCENARIO(live_tuning_hard_saves) {
  StartWithWatcher();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Written beside it and renamed over it, as many editors save, with the
  // size and the last-write time the old file had.
  WIN32_FILE_ATTRIBUTE_DATA old{};
  REQUIRE(GetFileAttributesExA(SettingsPath().c_str(), GetFileExInfoStandard, &old));
  const std::string replacement = "[Main]\nDisplayCombatTarget=false\n[EnemyNameText]\n${name}!\n";
  REQUIRE(replacement.size() == old.nFileSizeLow);
  const std::string beside = SettingsPath() + ".new";
  FILE* file = std::fopen(beside.c_str(), "wb");
  REQUIRE(file != nullptr);
  std::fwrite(replacement.data(), 1, replacement.size(), file);
  std::fclose(file);
  HANDLE handle = CreateFileA(beside.c_str(), FILE_WRITE_ATTRIBUTES, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(handle != INVALID_HANDLE_VALUE);
  REQUIRE(SetFileTime(handle, nullptr, nullptr, &old.ftLastWriteTime));
  CloseHandle(handle);
  REQUIRE(MoveFileExA(beside.c_str(), SettingsPath().c_str(), MOVEFILE_REPLACE_EXISTING));
  WIN32_FILE_ATTRIBUTE_DATA now{};
  REQUIRE(GetFileAttributesExA(SettingsPath().c_str(), GetFileExInfoStandard, &now));
  CHECK_EQ(now.nFileSizeLow, old.nFileSizeLow);
  CHECK(CompareFileTime(&now.ftLastWriteTime, &old.ftLastWriteTime) == 0);
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Orc!");
  CHECK_EQ(golden::CountLines(LogLines(), kReadAgain), 1);

  // The template line deleted while the bands were edited: the names stay,
  // the bands follow, one line says where the template must go.
  std::size_t logged = LogLines().size();
  WriteSettings("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n");
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Orc!");
  CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
  CHECK_EQ(LogLines().back(), std::string(kTemplateKept));
  CHECK_EQ(golden::CountLines(LogLines(), kTemplateKept), 1);
  WriteSettings("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n<font color='${color}'>${name}</font>\n");
  AdvanceClock(1000);
  CHECK_EQ(CallSiteB(orc), "<font color='#FF0000'>Orc</font>");
  CHECK_EQ(golden::CountLines(LogLines(), kTemplateKept), 1);
}

namespace {

// Times the name hooks (sites A and B) on the game's thread while the watcher
// reads, parses and logs a file, up to the first calls after its publish;
// returns the worst call, in microseconds. Site D runs between them untimed:
// its calls print each movie call to the transcript, which would be all its
// time measured here.
double WorstHookCallWhileRead(GameObject& orc, const char* what) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  const auto time = [&](auto call) {
    QueryPerformanceCounter(&start);
    call();
    QueryPerformanceCounter(&end);
    return static_cast<double>(end.QuadPart - start.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
  };
  const auto update = [&] {
    CallSiteD(orc.handle);
    return std::max(time([&] { CallSiteA(orc); }), time([&] { CallSiteB(orc); }));
  };
  double steady = 0, worst = 0;
  for (int i = 0; i < 200; ++i) steady = std::max(steady, update());
  AdvanceClock(1000, false);
  int calls = 0;
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  for (bool settled = false; !settled || calls < 10; ++calls) {
    settled = settled || WatcherSettled();
    worst = std::max(worst, update());
    if (GetTickCount64() > giveUp)
      Abort(__FILE__, __LINE__, "the settings watcher did not finish its look within 20 s");
  }
  Say("live", "%s: worst name-hook call %.1f us over %d bar updates while the watcher read it (200 before: %.1f us)",
      what, worst, calls, steady);
  return worst;
}

}  // namespace

// A 16 MB file and one with 32 KB of values that cannot be read: the game's
// thread goes on at its usual pace while the watcher reads and logs them.
// The times are reported, not checked; the settings they bring are. A file
// above 16 MB is not read: one line.
STANDIN_SCENARIO(live_tuning_huge_files) {
  StartWithWatcher();
  GameObject& orc = OrcOnTheHud();

  std::string huge = "[EnemyNameText]\nBig ${name}\n[Padding]\n";
  while (huge.size() < 16000000) huge += "; a comment line of padding, as long as lines in a pasted file are\n";
  WriteSettings(huge);
  WorstHookCallWhileRead(orc, "a 16 MB file");
  CHECK_EQ(CallSiteA(orc), "Big Orc");

  std::string unreadable = "[EnemyHealthNumbers]\n";
  for (int i = 0; unreadable.size() < 32768; ++i) {
    unreadable += 'k';
    unreadable += std::to_string(i);
    unreadable += "=x\n";
  }
  unreadable += "[EnemyNameText]\nBad ${name}\n";
  const std::size_t logged = LogLines().size();
  WriteSettings(unreadable);
  WorstHookCallWhileRead(orc, "32 KB of unreadable values");
  CHECK_EQ(CallSiteA(orc), "Bad Orc");
  const Lines lines = LinesSince(logged);
  Say("live", "that reload wrote %d log lines", static_cast<int>(lines.size()));
  CHECK(lines.size() > 8000);
  CHECK_EQ(lines.front(), std::string(kReadAgain));

  std::string tooLarge = "[EnemyNameText]\nTooBig ${name}\n";
  tooLarge.resize(17u << 20, ';');
  WriteSettings(tooLarge);
  AdvanceClock(1000);
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Bad Orc");
  CHECK_EQ(LogLines().back(), std::string("Orrivane.ini is larger than 16 MB (17825792 bytes): it is not read while "
                                          "the game runs; the current settings stay until the next start"));
  CHECK_EQ(golden::CountLines(LogLines(), LogLines().back()), 1);
}

namespace {

double Microseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

// The name hooks' cost on the game's thread in the real plug-in: a call in
// steady state, and the first call after each of `reloads` reloads of `file`
// (two versions taking turns), each as the median of its kind.
void ReportApplyCost(GameObject& orc, const std::string& file, const char* what, int reloads) {
  LARGE_INTEGER start, end;
  std::vector<double> steady, first;
  for (int i = 0; i < reloads; ++i) {
    WriteSettings(file + (i % 2 == 0 ? "\n[EnemyNameText]\nA ${name}\n" : "\n[EnemyNameText]\nB ${name}\n"));
    AdvanceClock(1000);
    // The scenario's thread has slept while the watcher looked: a millisecond
    // of its own work first, so that what is timed is the new snapshot, not
    // the thread's waking (the game's thread never sleeps so).
    QueryPerformanceCounter(&start);
    do QueryPerformanceCounter(&end);
    while (Microseconds(start, end) < 1000);
    QueryPerformanceCounter(&start);
    CallSiteB(orc);
    QueryPerformanceCounter(&end);
    first.push_back(Microseconds(start, end));
    CHECK_EQ(CallSiteA(orc), std::string(i % 2 == 0 ? "A Orc" : "B Orc"));
    for (int j = 0; j < 20; ++j) {
      QueryPerformanceCounter(&start);
      CallSiteB(orc);
      QueryPerformanceCounter(&end);
      steady.push_back(Microseconds(start, end));
    }
  }
  Say("live", "%s: the first name-hook call after a reload %.2f us (median of %d), a call in steady state %.2f us",
      what, Median(first), reloads, Median(steady));
}

}  // namespace

// What a reload costs the game's thread under Wine, in the real plug-in: the
// first name-hook call after the watcher published a reload, beside a call in
// steady state (each call goes through the stand-in's checked call). The
// figures are reported for bench/README.md, not checked.
STANDIN_SCENARIO(live_tuning_costs) {
  StartWithWatcher();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  std::string shipped;
  {
    FILE* file = std::fopen(SettingsPath().c_str(), "rb");  // the shipped file, as the start read it
    REQUIRE(file != nullptr);
    char buffer[4096];
    for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) shipped.append(buffer, n);
    std::fclose(file);
  }
  // The shipped file without its template, which each reload adds.
  shipped.resize(shipped.find("[EnemyNameText]"));
  ReportApplyCost(orc, shipped, "the shipped file", 40);
  std::string huge = shipped + "\n[Padding]\n";
  while (huge.size() < 16000000) huge += "; a comment line of padding, as long as lines in a pasted file are\n";
  ReportApplyCost(orc, huge, "a 16 MB file", 8);
}

// The library unloaded while the process goes on (the host never does it, a
// tool might): the watcher, waiting for its next look, is stopped and leaves
// the library's code before it goes; nothing of it runs afterwards.
STANDIN_SCENARIO(live_tuning_unload) {
  StartWithWatcher();
  HMODULE plugin = GetModuleHandleA("Orrivane.dll");
  REQUIRE(plugin != nullptr);
  REQUIRE(FreeLibrary(plugin));
  CHECK(GetModuleHandleA("Orrivane.dll") == nullptr);
  Sleep(300);  // time for a thread left in the unloaded library to fault
  AcquireSRWLockExclusive(&gate);
  CHECK(!watcherWaiting);
  ReleaseSRWLockExclusive(&gate);
  Say("live", "unloaded; the watcher is gone");
}
