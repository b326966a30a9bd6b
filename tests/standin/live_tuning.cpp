// Tuning while the game runs: Orrivane.ini is rewritten between enemy-bar
// updates, and the bar's name and the widget follow once the plug-in's clock
// has passed a second. The scenario drives that clock: the plug-in asks
// kernel32 for the tick count through its import table, and the scenario
// points that import at a clock of its own, which moves only when told.
#include <windows.h>

#include <cstring>

#include "standin.h"

#include "../shared/actionscript_paths.h"
#include "../shared/log_lines.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

const char kReadAgain[] = "Orrivane.ini changed: read again";
const char kGone[] = "Orrivane.ini is gone: keeping the current settings";

ULONGLONG scenarioTicks = 0;
ULONGLONG WINAPI ScenarioTickCount64() { return scenarioTicks; }

// Points the plug-in's import of GetTickCount64 at ScenarioTickCount64.
void DriveTickClock() {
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
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), "GetTickCount64") != 0) continue;
      DWORD was = 0;
      REQUIRE(VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was));
      slots->u1.Function = reinterpret_cast<ULONGLONG>(&ScenarioTickCount64);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
      ++patched;
    }
  }
  REQUIRE(patched == 1);
  scenarioTicks = GetTickCount64();
}

void AdvanceClock(ULONGLONG milliseconds) { scenarioTicks += milliseconds; }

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

}  // namespace

STANDIN_SCENARIO(live_tuning) {
  REQUIRE(Query());
  REQUIRE(Load());
  DriveTickClock();
  DataReady();
  GameObject& player = CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  orc.combatTarget = player.handle;
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  for (int i = 0; i < 61; ++i) CallSiteD(orc.handle);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Within the second after the last look at the file, a rewrite is not seen.
  WriteSettings(kRetuned);
  AdvanceClock(999);
  CHECK_EQ(SiteDPaths(orc), (Lines{golden::kUpdateTextPath}));
  CHECK_EQ(CallSiteA(orc), "Orc");

  // Once the second has passed, the next site-D call reads the file again and
  // sends Setup with the new numbers before the update; the names follow the
  // new template and bands (12 - 10 = 2 lies in the band from -3).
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
}

// A file an editor holds while it writes cannot be opened: it is not taken for
// a missing one (which would put every default in place), and is read once it
// is let go.
STANDIN_SCENARIO(live_tuning_file_held) {
  REQUIRE(Query());
  REQUIRE(Load());
  DriveTickClock();
  DataReady();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  CHECK_EQ(CallSiteA(orc), "Orc");
  WriteSettings("[EnemyNameText]\nHeld ${name}\n");
  HANDLE held =
      CreateFileA(SettingsPath().c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  REQUIRE(held != INVALID_HANDLE_VALUE);
  const std::size_t logged = LogLines().size();
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Orc");
  CHECK_EQ(LinesSince(logged), Lines{});
  CloseHandle(held);
  AdvanceClock(1000);
  CHECK_EQ(CallSiteA(orc), "Held Orc");
  CHECK_EQ(LinesSince(logged).front(), std::string(kReadAgain));
}
