// Orrivane.ini saved again while the game runs with nothing changed but its
// line ends: a lone CR ends a line for the platform's profile reader, so the
// start and any later read see the same settings, and the hooks go on seeing
// what they saw. Real time: the plug-in's watcher looks at the file on its own
// clock; the scenario counts the watcher's reads of the file (through the
// plug-in's import of ReadFile) to know that a look has read the save.
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>

#include "standin.h"

#include "../shared/actionscript_paths.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

DWORD scenarioThread = 0;
std::atomic<int> watcherReads{0};

BOOL WINAPI CountingReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  if (GetCurrentThreadId() != scenarioThread) ++watcherReads;
  return ReadFile(file, buffer, size, read, overlapped);
}

void WriteSettings(const std::string& text) {
  FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
}

std::string WithLineEnds(const char* text, const char* end) {
  std::string out;
  for (; *text != '\0'; ++text) out += *text == '\n' ? std::string(end) : std::string(1, *text);
  return out;
}

// Every section away from its defaults, each where the hooks show it: the
// combat target's name in the update (Main), the eight numbers of Setup (the
// two widget sections), the name's colour (the bands).
const char kSettings[] =
    "[Main]\n"
    "DisplayCombatTarget=true\n"
    "[EnemyHealthNumbers]\n"
    "OffsetX=-40\n"
    "Scale=80\n"
    "Color=0xFF0000\n"
    "[CombatTarget]\n"
    "OffsetY=7\n"
    "[LevelDifferenceColor]\n"
    "Default=#808080\n"
    "-3=#00FF00\n"
    "3=#FF0000\n"
    "[EnemyNameText]\n"
    "<font color='${color}'>Lv.${level}</font> ${name}\n";

// What one enemy-bar update shows: site D's calls, and the two names.
struct BarView {
  Lines paths;
  std::vector<double> numbers;  // of the last call
  std::string combatTarget;     // the update's text argument
  std::string nameA, nameB;
};

BarView LookAtBar(GameObject& enemy) {
  BarView view;
  ClearInvokes();
  CallSiteD(enemy.handle);
  view.paths = InvokedPaths();
  if (!Invokes().empty()) {
    view.numbers = InvokeNumbers(Invokes().back());
    const std::vector<UIArg>& args = Invokes().back().args;
    if (args.size() > 2) view.combatTarget = args[2].text;
  }
  view.nameA = CallSiteA(enemy);
  view.nameB = CallSiteB(enemy);
  return view;
}

// The dump of the settings in a stretch of the log: from "Main" through the
// template's lines.
Lines DumpIn(const Lines& lines) {
  Lines dump;
  bool inDump = false, inTemplate = false;
  for (const std::string& line : lines) {
    if (!inDump && line == "Main") inDump = true;
    if (!inDump) continue;
    if (inTemplate && line.compare(0, 3, "   ") != 0) break;
    inTemplate = inTemplate || line == "EnemyNameText";
    dump.push_back(line);
  }
  return dump;
}

}  // namespace

STANDIN_SCENARIO(ini_model_cr_only_save) {
  WriteSettings(WithLineEnds(kSettings, "\r\n"));
  REQUIRE(Query());
  REQUIRE(Load());
  scenarioThread = GetCurrentThreadId();
  PatchImport("ReadFile", reinterpret_cast<const void*>(&CountingReadFile));
  DataReady();
  const Lines startLog = LogLines();
  const Lines startDump = DumpIn(startLog);
  CHECK_EQ(startDump.size(), std::size_t{26});

  GameObject& player = CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  orc.combatTarget = player.handle;
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  ClearInvokes();
  for (int i = 0; i < 61; ++i) CallSiteD(orc.handle);
  REQUIRE(!Invokes().empty() && Invokes().back().path == fixture::kSetupPath);
  CHECK_EQ(InvokeNumbers(Invokes().back()), (std::vector<double>{-40, 30, 80, 16711680, 110, 7, 100, 16777215}));
  const BarView before = LookAtBar(orc);
  CHECK_EQ(before.paths, (Lines{fixture::kUpdateTextPath}));
  CHECK_EQ(before.combatTarget, std::string("Player"));
  CHECK_EQ(before.nameA, "Lv.12 Orc");
  CHECK_EQ(before.nameB, "<font color='#00FF00'>Lv.12</font> Orc");

  // The same settings with CR line ends, as some editors save them. Until a
  // look has read the save and 1.5 s more have passed, every update shows what
  // it showed before.
  const int readsBefore = watcherReads.load();
  WriteSettings(WithLineEnds(kSettings, "\r"));
  const ULONGLONG saved = GetTickCount64();
  ULONGLONG firstRead = 0;
  int updates = 0;
  for (;;) {
    const ULONGLONG now = GetTickCount64();
    if (firstRead == 0 && watcherReads.load() > readsBefore) firstRead = now;
    if (firstRead != 0 && now >= firstRead + 1500) break;
    if (now >= saved + 20000) Abort(__FILE__, __LINE__, "the settings watcher did not read the save within 20 s");
    const BarView view = LookAtBar(orc);
    ++updates;
    CHECK_EQ(view.paths, before.paths);
    CHECK_EQ(view.numbers, before.numbers);
    CHECK_EQ(view.combatTarget, before.combatTarget);
    CHECK_EQ(view.nameA, before.nameA);
    CHECK_EQ(view.nameB, before.nameB);
    if (view.paths != before.paths || view.nameB != before.nameB) break;  // said once is enough
    Sleep(20);
  }
  Say("scenario", "%d updates while the CR-only save was read", updates);
  // A read that logs its settings logs the start's.
  const Lines afterSave = LogLines();
  const Lines reloadDump =
      DumpIn(Lines(afterSave.begin() + static_cast<std::ptrdiff_t>(startLog.size()), afterSave.end()));
  if (!reloadDump.empty()) CHECK_EQ(reloadDump, startDump);

  // The watcher still follows the file: a real change (Scale) brings one Setup
  // with the saved numbers, every other value as before.
  std::string changed = WithLineEnds(kSettings, "\r");
  changed.replace(changed.find("Scale=80"), 8, "Scale=90");
  WriteSettings(changed);
  const ULONGLONG rewritten = GetTickCount64();
  for (;;) {
    if (GetTickCount64() >= rewritten + 20000)
      Abort(__FILE__, __LINE__, "the change to Scale did not reach the widget within 20 s");
    ClearInvokes();
    CallSiteD(orc.handle);
    if (!Invokes().empty() && Invokes()[0].path == fixture::kSetupPath) break;
    Sleep(20);
  }
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{-40, 30, 90, 16711680, 110, 7, 100, 16777215}));
  const BarView after = LookAtBar(orc);
  CHECK_EQ(after.paths, before.paths);
  CHECK_EQ(after.combatTarget, before.combatTarget);
  CHECK_EQ(after.nameB, before.nameB);
}
