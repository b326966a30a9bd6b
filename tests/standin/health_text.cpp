// The health figures' template in the stand-in: SetHealthFormat with its one
// text right after every Setup when Orrivane.ini has an [EnemyHealthText]
// template, nothing new without one, and a live save of only the template
// sent again at the next update without a new Setup. The live save runs on
// the real clock: the watcher looks about once a second, so the scenario keeps
// the enemy bar updating until the save arrives (20 s at most).
#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cstdio>

#include "../shared/actionscript_paths.h"
#include "../shared/log_lines.h"
#include "standin.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

const char kPercentTemplate[] = "${health} / ${max} (${percent}%)";

// An orc on the open HUD, the widget loaded and counting towards Setup.
GameObject& StartWithOrcOnTheHud() {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 87.0f, 120.0f);
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  ClearInvokes();
  return orc;
}

std::vector<std::string> SiteDPaths(GameObject& enemy) {
  ClearInvokes();
  CallSiteD(enemy.handle);
  return InvokedPaths();
}

// The one text SetHealthFormat carried in the last site-D call.
void CheckFormatCall(const Invoke& call, const std::string& text) {
  CHECK_EQ(call.path, std::string(fixture::kSetHealthFormatPath));
  CHECK(call.resultNull);
  CHECK_EQ(call.count, 1u);
  REQUIRE(call.args.size() == 1u);
  CHECK_EQ(call.args[0].type, 4u);
  CHECK_EQ(call.args[0].text, text);
}

// Saves the file as editors that write a new file and rename it do, so the
// watcher never reads it half-written.
void SaveSettings(const std::string& text) {
  const std::string path = SettingsPath();
  const std::string fresh = path + ".new";
  std::FILE* file = std::fopen(fresh.c_str(), "wb");
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
  REQUIRE(MoveFileExA(fresh.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
}

// Site-D calls, 50 ms apart, until one sends SetHealthFormat; every path the
// calls sent, in order. Aborts after 20 s: the watcher never applied the save.
Lines UpdateUntilFormatSent(GameObject& enemy) {
  Lines paths;
  const ULONGLONG giveUp = GetTickCount64() + 20000;
  for (;;) {
    const Lines call = SiteDPaths(enemy);
    paths.insert(paths.end(), call.begin(), call.end());
    if (std::find(call.begin(), call.end(), fixture::kSetHealthFormatPath) != call.end()) return paths;
    if (GetTickCount64() > giveUp) Abort(__FILE__, __LINE__, "no SetHealthFormat within 20 s of the save");
    Sleep(50);
  }
}

}  // namespace

// The shipped file: its examples are commented out, so the widget gets
// exactly the calls it always got, and the dump has no template line.
STANDIN_SCENARIO(health_text_without_template) {
  GameObject& orc = StartWithOrcOnTheHud();
  for (int call = 1; call <= 61; ++call) CallSiteD(orc.handle);
  CHECK_EQ(InvokedPaths(), (Lines{fixture::kSetupPath}));
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  orc.health = 0.0f;
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kHideTextPath}));
  const Lines log = LogLines();
  CHECK_EQ(log.back(), std::string("loaded EnemyHealthNumbers.swf"));
  CHECK(std::find(log.begin(), log.end(), "EnemyHealthText") == log.end());
}

// With a template: SetHealthFormat right after Setup, with the template as
// read (leading blanks and the unknown placeholder gone), also when Setup had
// to wait for the HUD's movie; then the updates as before. The dump ends with
// the template.
STANDIN_SCENARIO(health_text_after_setup) {
  GameObject& orc = StartWithOrcOnTheHud();
  const Lines log = LogLines();
  const auto dumpEnd = std::find(log.begin(), log.end(), "loaded EnemyHealthNumbers.swf");
  REQUIRE(dumpEnd - log.begin() >= 4);
  CHECK_EQ(Lines(dumpEnd - 4, dumpEnd),
           (Lines{"   ${name}", "   ", "EnemyHealthText", std::string("   ") + kPercentTemplate}));

  BuildMenuTable({16, 1, true, false});  // no HUD movie at call 61
  for (int call = 1; call <= 65; ++call) CallSiteD(orc.handle);
  CHECK(Invokes().empty());
  BuildMenuTable({16, 1, true, true});
  CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kSetupPath, fixture::kSetHealthFormatPath}));
  if (Invokes().size() == 2) CheckFormatCall(Invokes()[1], kPercentTemplate);
  for (int call = 0; call < 3; ++call) {
    CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
    CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{87, 120}));
  }
}

// Saves while playing: one that changes only the template sends it again at
// the next update, before UpdateText, without Setup; one that removes it
// sends "" (the widget's own text again); one that changes a style and
// brings a template back sends Setup, then the template, once.
STANDIN_SCENARIO(health_text_live_save) {
  GameObject& orc = StartWithOrcOnTheHud();
  for (int call = 1; call <= 61; ++call) CallSiteD(orc.handle);
  CHECK_EQ(InvokedPaths(), (Lines{fixture::kSetupPath, fixture::kSetHealthFormatPath}));

  const std::string base = "[Main]\nDisplayCombatTarget=true\n[EnemyNameText]\n${name}\n";
  struct Save {
    const char* what;
    std::string file;
    Lines paths;       // of the site-D call that sent the template
    std::string text;  // the template sent
  };
  const Save saves[] = {
      {"only the template",
       base + "[EnemyHealthText]\n${percent}%\n",
       {fixture::kSetHealthFormatPath, fixture::kUpdateTextPath},
       "${percent}%"},
      {"the template removed", base, {fixture::kSetHealthFormatPath, fixture::kUpdateTextPath}, ""},
      {"a style and a template",
       base + "[EnemyHealthNumbers]\nScale=150\n[EnemyHealthText]\nHP ${health}\n",
       {fixture::kSetupPath, fixture::kSetHealthFormatPath, fixture::kUpdateTextPath},
       "HP ${health}"},
  };
  for (const Save& save : saves) {
    Say("test", "%s", save.what);
    SaveSettings(save.file);
    const Lines paths = UpdateUntilFormatSent(orc);
    // Until the save arrived, the updates as before.
    const Lines before(paths.begin(), paths.end() - static_cast<std::ptrdiff_t>(save.paths.size()));
    CHECK(
        std::all_of(before.begin(), before.end(), [](const std::string& p) { return p == fixture::kUpdateTextPath; }));
    CHECK_EQ(InvokedPaths(), save.paths);
    if (Invokes().size() == save.paths.size()) CheckFormatCall(Invokes()[save.paths.size() - 2], save.text);
    CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
  }
}

namespace {
// The process's working set, in bytes.
double WorkingSet() {
  PROCESS_MEMORY_COUNTERS counters{};
  counters.cb = sizeof counters;
  REQUIRE(K32GetProcessMemoryInfo(GetCurrentProcess(), &counters, sizeof counters));
  return static_cast<double>(counters.WorkingSetSize);
}
}  // namespace

// Six saves while playing, each with another 8 MB health figures' template
// and another name template: each save's names show, the widget keeps the
// template it has (no SetHealthFormat), one line a save says why, and the
// process keeps no 8 MB per save.
STANDIN_SCENARIO(health_text_huge_live_save) {
  GameObject& orc = StartWithOrcOnTheHud();
  for (int call = 1; call <= 61; ++call) CallSiteD(orc.handle);
  const char kNote[] =
      "the health figures' template in Orrivane.ini is larger than 64 KB: it is not applied while the game runs; "
      "keeping the health figures' template in use until the next start";
  double afterSecond = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string name = "Huge" + std::to_string(i);
    std::string file = "[EnemyNameText]\n" + name + " ${name}\n[EnemyHealthText]\n" + name;
    file.resize(8u << 20, 'x');
    file += " ${health}\n";
    // Written in place: a rename over a file the watcher is reading fails
    // under Wine, and a half-written file never applies.
    std::FILE* out = std::fopen(SettingsPath().c_str(), "wb");
    REQUIRE(out != nullptr);
    REQUIRE(std::fwrite(file.data(), 1, file.size(), out) == file.size());
    std::fclose(out);
    const ULONGLONG giveUp = GetTickCount64() + 20000;
    while (name + " Orc" != CallSiteA(orc)) {
      if (GetTickCount64() > giveUp) Abort(__FILE__, __LINE__, "a save's names did not show within 20 s");
      Sleep(10);
    }
    CHECK_EQ(SiteDPaths(orc), (Lines{fixture::kUpdateTextPath}));
    if (i == 1) afterSecond = WorkingSet();
  }
  const double grown = WorkingSet() - afterSecond;
  Say("test", "the working set grew %.1f MB over the last four 8 MB saves", grown / 1048576);
  CHECK(grown < 8.0 * 1048576);
  CHECK_EQ(fixture::CountLines(LogLines(), kNote), 6);
}

// ---------------------------------------------------------------- demo
// While playing, the player takes the shipped file's first example: the
// figures with the percentage. The widget gets the template before its next
// figures, with no new Setup.
STANDIN_DEMO_STEP(520, "The player wants the health as a percentage, while playing") {
  std::string text = FileBytes(SettingsPath());
  const std::string example = std::string("\n;") + kPercentTemplate;
  const std::size_t at = text.find(example);
  REQUIRE(at != std::string::npos);
  text.erase(at + 1, 1);
  SaveSettings(text);
  Say("demo", "Orrivane.ini: [EnemyHealthText] %s (the semicolon removed, the game still running)", kPercentTemplate);
  GameObject& draugr = CreateActor("Draugr", 24, 87.0f, 120.0f);
  const Lines paths = UpdateUntilFormatSent(draugr);
  CHECK(std::find(paths.begin(), paths.end(), fixture::kSetupPath) == paths.end());
  REQUIRE(Invokes().size() == 2u);
  CheckFormatCall(Invokes()[0], kPercentTemplate);
  CHECK_EQ(Invokes()[1].path, std::string(fixture::kUpdateTextPath));
  const std::vector<double> figures = InvokeNumbers(Invokes()[1]);
  REQUIRE(figures.size() >= 2u);
  Say("demo",
      "The next update sends SetHealthFormat(\"%s\"), then UpdateText(%g, %g): the widget draws 87 / 120 (73%%)",
      kPercentTemplate, figures[0], figures[1]);
}
