// Tuning while the game runs: Orrivane.ini is rewritten between enemy-bar
// updates, and the bar's name and the widget follow once the save has rested.
// The scenario drives the plug-in's clock, its settings watcher with it, and
// the folder's change notices: the plug-in asks kernel32 for the tick count,
// and the watcher waits for its stop event, the notice and its next look
// through the plug-in's import of WaitForMultipleObjectsEx; the scenario
// points those imports at a clock and a wait of its own, which hands the
// watcher a notice when the scenario saves. The clock moves only when told;
// the watcher's wait ends when the clock reaches its time, and AdvanceClock
// returns once the watcher is waiting again, so each look is done when the
// scenario looks at the game. The plug-in's reads of the file go through its
// import of ReadFile too, where a scenario can make one fail partway, land a
// save right after it or make it slow.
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
const char kUnchanged[] = "Orrivane.ini changed: read again, no setting changed";
const char kGone[] = "Orrivane.ini is gone: keeping the current settings";
const char kEmpty[] = "Orrivane.ini is empty: keeping the current settings";
const char kTemplateKept[] =
    "no name template in Orrivane.ini: it needs a line [EnemyNameText], exactly so and alone on its line, with the "
    "template on a line after it; keeping the name template in use";

// The watcher's times as the plug-in promises them, in milliseconds: its look
// after a notice, the rest a save must have before it is applied (two looks
// that far apart find the same bytes), the retry of a read that failed, and
// the quiet look it makes at least that often, notices or not.
constexpr ULONGLONG kNoticeDelay = 50, kSettle = 300, kRetry = 300, kQuiet = 1000;
// The quiet looks read a file whose stamp stayed only every so often.
constexpr int kQuietReadEvery = 60;

std::atomic<ULONGLONG> scenarioTicks{0};
ULONGLONG WINAPI ScenarioTickCount64() { return scenarioTicks.load(); }

// The watcher's side of the scenario clock, under `gate`: whether it waits,
// until when, how many waits it began, and the notices posted and taken.
SRWLOCK gate = SRWLOCK_INIT;
CONDITION_VARIABLE gateChanged = CONDITION_VARIABLE_INIT;
bool watcherWaiting = false;
ULONGLONG watcherDue = 0;
int watcherWaits = 0;
bool noticePosted = false;
int noticesTaken = 0;
DWORD scenarioThread = 0;

// The plug-in's other threads wait here (only the watcher does): until its
// stop event is set, a notice was posted (when it waits for the folder's
// notices too) or the scenario clock reaches the time asked for.
DWORD WINAPI ScenarioWait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, BOOL alertable) {
  if (GetCurrentThreadId() == scenarioThread)
    return WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
  AcquireSRWLockExclusive(&gate);
  watcherDue = scenarioTicks.load() + milliseconds;
  watcherWaiting = true;
  ++watcherWaits;
  WakeAllConditionVariable(&gateChanged);
  DWORD result = WAIT_TIMEOUT;
  for (;;) {
    if (WaitForSingleObject(handles[0], 0) == WAIT_OBJECT_0) {
      result = WAIT_OBJECT_0;
      break;
    }
    if (count > 1 && noticePosted) {
      noticePosted = false;
      ++noticesTaken;
      result = WAIT_OBJECT_0 + 1;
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
enum class ReadFault { kNone, kFailPartway, kSaveRightAfter, kSlow };
std::atomic<ReadFault> readFault{ReadFault::kNone};
bool partDelivered = false;
std::string saveRightAfter;  // what the save after the read writes
HANDLE slowReadBegan = nullptr;
std::atomic<bool> slowReadEnded{false};
void WriteSettings(const std::string& text);
void PostNotice(bool awaitTaken = true);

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
      PostNotice(false);  // on the watcher's own thread: it takes the notice at its next wait
      return ok;
    }
    case ReadFault::kSlow: {
      // A slow disk or a scan: three seconds for the read.
      readFault = ReadFault::kNone;
      SetEvent(slowReadBegan);
      Sleep(3000);
      const BOOL ok = ReadFile(file, buffer, size, read, overlapped);
      slowReadEnded = true;
      return ok;
    }
  }
  return ReadFile(file, buffer, size, read, overlapped);
}

// The scenario clock, the watcher's wait and its reads, before DataReady.
void DriveTickClock() {
  scenarioThread = GetCurrentThreadId();
  PatchImport("GetTickCount64", reinterpret_cast<const void*>(&ScenarioTickCount64));
  PatchImport("WaitForMultipleObjectsEx", reinterpret_cast<const void*>(&ScenarioWait));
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

// After DataReady: the watcher has started, made its first look and waits.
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

// When the watcher's next look is due without a notice.
ULONGLONG WatcherDue() {
  AcquireSRWLockExclusive(&gate);
  const ULONGLONG due = watcherDue;
  ReleaseSRWLockExclusive(&gate);
  return due;
}

// The folder's change notice of a save: the clock stands still until the
// watcher has taken it and waits for the look it brings.
void PostNotice(bool awaitTaken) {
  AcquireSRWLockExclusive(&gate);
  noticePosted = true;
  const int taken = noticesTaken;
  WakeAllConditionVariable(&gateChanged);
  const bool done =
      !awaitTaken || watcherWaits == 0 || AwaitGate([taken] { return noticesTaken > taken && watcherWaiting; });
  ReleaseSRWLockExclusive(&gate);
  if (!done) Abort(__FILE__, __LINE__, "the settings watcher took no change notice within 20 s");
}

// Writes the file as an editor does, each save with a last-write time one
// second after the one before; `append` writes a further piece of the same save.
void WriteSettings(const std::string& text, bool append) {
  static ULONGLONG saves = 0;
  FILE* file = std::fopen(SettingsPath().c_str(), append ? "ab" : "wb");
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
void WriteSettings(const std::string& text) { WriteSettings(text, false); }

// A save the folder gives notice of.
void Save(const std::string& text) {
  WriteSettings(text);
  PostNotice();
}

// The two looks after a notice: the one that finds the save, and the one that
// finds it again a settle time later and applies it.
void Settle() {
  AdvanceClock(kNoticeDelay);
  AdvanceClock(kSettle);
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
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // The folder's notice of a save brings a look 50 ms later, which finds the
  // new bytes and holds them; until a look 300 ms after it finds them again,
  // the bar stays as it was.
  Save(kRetuned);
  AdvanceClock(kNoticeDelay);
  AdvanceClock(kSettle - 1);
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Then the save is applied, and the next site-D call sends Setup with the
  // new numbers before the update; the names follow the new template and
  // bands (12 - 10 = 2 lies in the band from -3).
  std::size_t logged = LogLines().size();
  AdvanceClock(1);
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kSetupPath, fixture::kUpdateTextPath}));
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

  // Saved again with only a comment: nothing the plug-in uses changed. One
  // line, no new Setup, the names as they were (the unreadable Scale is not
  // reported again).
  logged = LogLines().size();
  Save(std::string("; tuned while playing\n") + kRetuned);
  Settle();
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(CallSiteB(orc), "<font color='#00FF00'>Lv.12</font> Orc");
  CHECK_EQ(LinesSince(logged), Lines{kUnchanged});

  // Emptied and left so: one line, the settings kept; later looks say no more.
  logged = LogLines().size();
  Save("");
  AdvanceClock(kNoticeDelay);
  CHECK_EQ(LinesSince(logged), Lines{});  // an editor's truncation, perhaps: not yet
  AdvanceClock(kSettle);
  CHECK_EQ(LinesSince(logged), Lines{kEmpty});
  AdvanceClock(kQuiet);
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Lv.12 Orc");
  CHECK_EQ(LinesSince(logged), Lines{kEmpty});

  // Edited switches are not applied, and one line says so after the dump; the
  // template and the bands (none now) are. The styles did not change: no Setup.
  logged = LogLines().size();
  Save(kSwitchesEdited);
  Settle();
  CHECK_EQ(CallSiteA(orc), "Orc (12)");
  CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
  CHECK_EQ(LogLines().back(),
           std::string("Main switches changed (Orrivane, DisplayCombatTarget): they take effect at the next start"));
  CHECK_EQ(fixture::CountLines(LogLines(), "   DisplayCombatTarget  =  1"), 1);
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(Invokes().back().args[2].text, std::string(""));  // the combat target stays off
  CHECK_EQ(CallSiteB(orc), "Orc (12)");

  // A deleted file keeps the settings, with one line; a later file is read.
  // While there is no file the watcher lets the folder's notice go (so the
  // folder may go too): its quiet look finds the next file.
  REQUIRE(DeleteFileA(SettingsPath().c_str()));
  PostNotice();
  Settle();
  CHECK_EQ(CallSiteA(orc), "Orc (12)");
  CHECK_EQ(LogLines().back(), std::string(kGone));
  AdvanceClock(kQuiet);
  CHECK_EQ(CallSiteB(orc), "Orc (12)");
  CHECK_EQ(fixture::CountLines(LogLines(), kGone), 1);
  WriteSettings("[EnemyNameText]\n[${level}] ${name}\n");
  AdvanceClock(kQuiet);
  AdvanceClock(kSettle);
  CHECK_EQ(CallSiteB(orc), "[12] Orc");
  CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), 3);
  // That file names no style: the initial ones are back, and the next site-D
  // call says so, though a name hook read the file.
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kSetupPath, fixture::kUpdateTextPath}));
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{0, 30, 100, 16777215, 110, 45, 100, 16777215}));

  // Ten saves within 100 ms, the hooks running between them: the bar keeps
  // the settings in use until the last save has rested, then shows it, with
  // one reload. The look 50 ms after the first notice finds the fifth save;
  // the sixth save's notice brings a look at the tenth, 300 ms before its
  // apply.
  Lines names;
  for (int i = 0; i < 10; ++i) {
    Save("[EnemyNameText]\nT" + std::to_string(i) + " ${name}\n");
    AdvanceClock(10);
    CallSiteD(orc.handle);
    names.push_back(CallSiteA(orc));
  }
  CHECK_EQ(names, Lines(10, "[12] Orc"));
  AdvanceClock(kSettle - 1);
  CHECK_EQ(CallSiteA(orc), "[12] Orc");
  AdvanceClock(1);
  CHECK_EQ(CallSiteA(orc), "T9 Orc");
  CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), 4);

  // A save no notice tells of (a folder without notices, a file linked from
  // elsewhere): the quiet look a second after the last finds it by its stamp,
  // and the one 300 ms later applies it.
  WriteSettings("[EnemyNameText]\nUnnoticed ${name}\n");
  AdvanceClock(kQuiet - 1);
  CHECK_EQ(CallSiteA(orc), "T9 Orc");
  AdvanceClock(1);
  AdvanceClock(kSettle);
  CHECK_EQ(CallSiteA(orc), "Unnoticed Orc");
  CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), 5);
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
  Save("[EnemyNameText]\n${level}\n");
  AdvanceClock(kQuiet + kSettle);
  CallSiteD(orc.handle);
  CHECK_EQ(CallSiteA(orc), "Orc");
  CHECK_EQ(CallSiteB(orc), "Orc");
  CHECK_EQ(LinesSince(logged), Lines{});
  Sleep(100);  // time enough for a thread to reach its first wait
  AcquireSRWLockExclusive(&gate);
  CHECK_EQ(watcherWaits, 0);  // no watcher was started
  ReleaseSRWLockExclusive(&gate);
}

namespace {

// Each save moves the widget's numbers and renames the enemy.
std::string Numbered(int n) {
  return "[EnemyHealthNumbers]\nOffsetX=" + std::to_string(-n) + "\n[LevelDifferenceColor]\n0=#00FF00\n" +
         "[EnemyNameText]\n<font color='${color}'>Save" + std::to_string(n) + " ${name}</font>\n";
}
std::string NumberedName(int n) { return "<font color='#00FF00'>Save" + std::to_string(n) + " Orc</font>"; }

}  // namespace

// Saves written in two pieces with a pause between them, as editors and sync
// tools do (truncate, write, write again): with notices, and in a folder that
// gives none, where the watcher's own look lands between the pieces. The half
// file (its cut sections, its lost template) never reaches a hook call: each
// bar update shows the save before or the whole new one, which the watcher
// applies once, within a second of its last piece.
STANDIN_SCENARIO(live_tuning_pieces) {
  StartWithWatcher();
  GameObject& orc = OrcOnTheHud();
  Save(Numbered(0));
  Settle();
  CHECK_EQ(CallSiteB(orc), NumberedName(0));
  const struct {
    ULONGLONG pause;
    bool notices;
  } saves[] = {{10, true}, {100, true}, {200, true}, {250, true}, {100, false}, {250, false}};
  int n = 0;
  for (const auto& save : saves) {
    Say("live", "a save in two pieces %u ms apart, %s", static_cast<unsigned>(save.pause),
        save.notices ? "with notices" : "in a folder without notices");
    ++n;
    const std::string whole = Numbered(n);
    const int reloads = fixture::CountLines(LogLines(), kReadAgain);
    if (!save.notices) AdvanceClock(WatcherDue() - scenarioTicks.load() - 1);  // the quiet look is next
    int updates = 0, torn = 0;
    ULONGLONG shownAfter = 0;
    // One bar update every 10 ms: site D (a Setup carries the numbers), then
    // site B; each must show save n - 1 or save n, whole.
    const auto updateBar = [&](ULONGLONG sinceLastPiece) {
      const std::vector<std::string> paths = SiteDPaths(orc);
      const std::string name = CallSiteB(orc);
      ++updates;
      bool ok = name == NumberedName(n - 1) || name == NumberedName(n);
      if (!paths.empty() && paths[0] == fixture::kSetupPath) {
        const double offsetX = InvokeNumbers(Invokes()[0])[0];
        ok = ok && (offsetX == -(n - 1) || offsetX == -n);
      }
      if (!ok) {
        ++torn;
        Say("live", "FAULT: a bar update showed %s", name.c_str());
      }
      if (shownAfter == 0 && name == NumberedName(n)) shownAfter = sinceLastPiece;
    };
    WriteSettings(whole.substr(0, whole.size() / 2));
    if (save.notices) PostNotice();
    for (ULONGLONG t = 0; t < save.pause; t += 10) {
      AdvanceClock(std::min<ULONGLONG>(10, save.pause - t));
      updateBar(0);
    }
    WriteSettings(whole.substr(whole.size() / 2), true);
    if (save.notices) PostNotice();
    for (ULONGLONG t = 10; t <= 1000; t += 10) {
      AdvanceClock(10);
      updateBar(t);
    }
    CHECK_EQ(torn, 0);
    CHECK_EQ(CallSiteB(orc), NumberedName(n));
    CHECK(shownAfter > 0 && shownAfter <= 1000);
    CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), reloads + 1);
    Say("live", "%d bar updates, none torn; shown %u ms after the last piece", updates,
        static_cast<unsigned>(shownAfter));
  }
}

// A save an editor, a sync tool or a scan gets in the way of, at each point of
// the watcher's read: held shut when the look opens the file, a read that
// fails partway (a range another program locked), a save landing right after
// the read. Each time the settings in use stay whole (the names, the widget's
// numbers, no line), and the watcher reads the file again soon, with no
// further notice: a failed read 300 ms later, a file changed while read once
// the change's own notice has brought its look.
STANDIN_SCENARIO(live_tuning_file_held) {
  StartWithWatcher();
  GameObject& orc = OrcOnTheHud();
  CHECK_EQ(CallSiteA(orc), "Orc");
  Save(Numbered(1));
  Settle();
  CHECK_EQ(CallSiteB(orc), NumberedName(1));
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kSetupPath, fixture::kUpdateTextPath}));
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
    const std::string before = NumberedName(n);
    ++n;
    Save(Numbered(n));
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
      saveRightAfter = Numbered(n + 1);
      readFault = ReadFault::kSaveRightAfter;
    }
    const std::size_t logged = LogLines().size();
    AdvanceClock(kNoticeDelay);
    CHECK_EQ(readFault.load(), ReadFault::kNone);  // the fault did strike
    CHECK_EQ(CallSiteB(orc), before);
    CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
    CHECK_EQ(LinesSince(logged), Lines{});
    if (held != INVALID_HANDLE_VALUE) CloseHandle(held);
    if (p.point == kSavedRightAfter) {
      ++n;  // the save that landed is the one to apply
      AdvanceClock(kNoticeDelay);
    } else {
      AdvanceClock(kRetry);
    }
    CHECK_EQ(CallSiteB(orc), before);  // found, not yet rested
    AdvanceClock(kSettle);
    CHECK_EQ(CallSiteB(orc), NumberedName(n));
    CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kSetupPath, fixture::kUpdateTextPath}));
    CHECK_EQ(InvokeNumbers(Invokes()[0])[0], static_cast<double>(-n));
    CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
    CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), ++reloads);
  }
}

// Saves the ordinary checks miss or that would blank the bar: a file replaced
// by rename with the same size and last-write time as the one before, once
// with the folder's notice and once found by the look without one; a save
// that lost its template.
STANDIN_SCENARIO(live_tuning_hard_saves) {
  StartWithWatcher();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Written beside it and renamed over it, as many editors save, with the
  // size and the last-write time the old file had.
  const auto replaceKeepingStamp = [](const std::string& replacement) {
    WIN32_FILE_ATTRIBUTE_DATA old{};
    REQUIRE(GetFileAttributesExA(SettingsPath().c_str(), GetFileExInfoStandard, &old));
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
  };
  replaceKeepingStamp("[Main]\nDisplayCombatTarget=false\n[EnemyNameText]\n${name}!\n");
  PostNotice();
  Settle();
  CHECK_EQ(CallSiteA(orc), "Orc!");
  CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), 1);
  // Without a notice: the watcher's quiet looks take only the stamp, and
  // every 60th reads the file.
  replaceKeepingStamp("[Main]\nDisplayCombatTarget=false\n[EnemyNameText]\n${name}?\n");
  for (int i = 1; i < kQuietReadEvery; ++i) AdvanceClock(kQuiet);
  CHECK_EQ(CallSiteA(orc), "Orc!");
  AdvanceClock(kQuiet);
  AdvanceClock(kSettle);
  CHECK_EQ(CallSiteA(orc), "Orc?");
  CHECK_EQ(fixture::CountLines(LogLines(), kReadAgain), 2);

  // The template line deleted while the bands were edited: the names stay,
  // the bands follow, one line says where the template must go.
  std::size_t logged = LogLines().size();
  Save("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n");
  Settle();
  CHECK_EQ(CallSiteA(orc), "Orc?");
  CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
  CHECK_EQ(LogLines().back(), std::string(kTemplateKept));
  CHECK_EQ(fixture::CountLines(LogLines(), kTemplateKept), 1);
  Save("[LevelDifferenceColor]\n0=#FF0000\n[EnemyNameText]\n<font color='${color}'>${name}</font>\n");
  Settle();
  CHECK_EQ(CallSiteB(orc), "<font color='#FF0000'>Orc</font>");
  CHECK_EQ(fixture::CountLines(LogLines(), kTemplateKept), 1);
}

namespace {

// Times the name hooks (sites A and B) on the game's thread while the watcher
// reads a saved file, then reads it again, parses and logs it, up to the first
// calls after its publish; returns the worst call, in microseconds. Site D runs between them untimed:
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
  int calls = 0;
  for (const ULONGLONG step : {kNoticeDelay, kSettle}) {
    AdvanceClock(step, false);
    const ULONGLONG giveUp = GetTickCount64() + 20000;
    for (bool settled = false; !settled || calls < 10; ++calls) {
      settled = settled || WatcherSettled();
      worst = std::max(worst, update());
      if (GetTickCount64() > giveUp)
        Abort(__FILE__, __LINE__, "the settings watcher did not finish its look within 20 s");
    }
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
  Save(huge);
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
  Save(unreadable);
  WorstHookCallWhileRead(orc, "32 KB of unreadable values");
  CHECK_EQ(CallSiteA(orc), "Bad Orc");
  const Lines lines = LinesSince(logged);
  Say("live", "that reload wrote %d log lines", static_cast<int>(lines.size()));
  CHECK(lines.size() > 8000);
  CHECK_EQ(lines.front(), std::string(kReadAgain));

  std::string tooLarge = "[EnemyNameText]\nTooBig ${name}\n";
  tooLarge.resize(17u << 20, ';');
  Save(tooLarge);
  Settle();
  AdvanceClock(kQuiet);
  CHECK_EQ(CallSiteA(orc), "Bad Orc");
  CHECK_EQ(LogLines().back(), std::string("Orrivane.ini is larger than 16 MB (17825792 bytes): it is not read while "
                                          "the game runs; the current settings stay until the next start"));
  CHECK_EQ(fixture::CountLines(LogLines(), LogLines().back()), 1);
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

// The library unloaded while the watcher is in a read that takes three
// seconds (a slow disk, a scan): the unload waits for the look to end in the
// library's code, then the library goes, and nothing of the watcher runs
// afterwards.
STANDIN_SCENARIO(live_tuning_unload_slow_read) {
  StartWithWatcher();
  slowReadBegan = CreateEventA(nullptr, TRUE, FALSE, nullptr);
  REQUIRE(slowReadBegan != nullptr);
  readFault = ReadFault::kSlow;
  Save("[EnemyNameText]\nSlow ${name}\n");
  AdvanceClock(kNoticeDelay, false);
  REQUIRE(WaitForSingleObject(slowReadBegan, 20000) == WAIT_OBJECT_0);
  HMODULE plugin = GetModuleHandleA("Orrivane.dll");
  REQUIRE(plugin != nullptr);
  REQUIRE(FreeLibrary(plugin));
  CHECK(slowReadEnded.load());
  CHECK(GetModuleHandleA("Orrivane.dll") == nullptr);
  Sleep(300);  // time for a thread left in the unloaded library to fault
  AcquireSRWLockExclusive(&gate);
  CHECK(!watcherWaiting);
  ReleaseSRWLockExclusive(&gate);
  CloseHandle(slowReadBegan);
  Say("live", "unloaded after the read; the watcher is gone");
}

namespace {

// The folder's real notices, on the real clock: the watcher's waits go to
// Windows, and each one's result is counted.
std::atomic<int> realNotices{0}, realWaits{0};
DWORD WINAPI CountingWait(DWORD count, const HANDLE* handles, BOOL all, DWORD milliseconds, BOOL alertable) {
  const bool watcher = GetCurrentThreadId() != scenarioThread;
  if (watcher) ++realWaits;
  const DWORD result = WaitForMultipleObjectsEx(count, handles, all, milliseconds, alertable);
  if (watcher && result == WAIT_OBJECT_0 + 1) ++realNotices;
  return result;
}

}  // namespace

// The folder's own change notice, under Wine's file system, on the real
// clock: a save wakes the watcher from its wait, and the bar shows the save.
// The time from the last write to the bar is reported (bench/README.md has
// the benchmark).
STANDIN_SCENARIO(live_tuning_notices) {
  REQUIRE(Query());
  REQUIRE(Load());
  scenarioThread = GetCurrentThreadId();
  PatchImport("WaitForMultipleObjectsEx", reinterpret_cast<const void*>(&CountingWait));
  DataReady();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  // The watcher's first look is done once it waits.
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  while (realWaits.load() == 0 && GetTickCount64() < giveUp) Sleep(1);
  REQUIRE(realWaits.load() > 0);
  // Written as a wait begins, a second before the next quiet look: the
  // folder's notice tells of the save first.
  const int waits = realWaits.load();
  while (realWaits.load() == waits && GetTickCount64() < giveUp + 20000) Sleep(1);
  WriteSettings("[EnemyNameText]\nNoticed ${name}\n");
  LARGE_INTEGER frequency, written, shown;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&written);
  // Far beyond any look: a watcher that never looks fails below.
  const ULONGLONG stop = GetTickCount64() + 60000;
  while (std::strcmp(CallSiteA(orc), "Noticed Orc") != 0 && GetTickCount64() < stop) Sleep(1);
  QueryPerformanceCounter(&shown);
  CHECK_EQ(CallSiteA(orc), "Noticed Orc");
  CHECK(realNotices.load() > 0);
  Say("live", "a save shown %.0f ms after it was written, woken by %d notices",
      static_cast<double>(shown.QuadPart - written.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart),
      realNotices.load());
}
