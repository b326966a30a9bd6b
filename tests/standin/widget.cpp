// The health widget in the stand-in: the menu sink that loads the movie, the
// UI tasks the host runs, and site D setting the widget up and feeding it.
#include <cmath>
#include <cstdio>
#include <limits>

#include "../shared/actionscript_paths.h"
#include "../shared/log_lines.h"
#include "standin.h"

using namespace standin;

namespace {

const char kLoadedLine[] = "loaded EnemyHealthNumbers.swf";

std::vector<std::uint32_t> Types(const Invoke& call) {
  std::vector<std::uint32_t> types;
  for (const UIArg& a : call.args) types.push_back(a.type);
  return types;
}

void StartPlugin() {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
}

// Site D as the enemy bar calls it: whatever the plug-in does on the way, the
// caller gets the game's own lookup result, and every reference comes back.
void CallSiteDFor(GameObject& enemy) {
  const LookupResult r = CallSiteD(enemy.handle);
  const bool expected = !enemy.lookupFails;
  CHECK_EQ(r.found, expected);
  CHECK(r.object == (expected || enemy.lookupLeavesObject ? &enemy : nullptr));
  CHECK_EQ(enemy.RefCount(), 1u);
}

// The HUD opens, the host runs the two tasks; the widget is then counting.
void LoadWidget() {
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  ClearInvokes();
}

}  // namespace

// Events while the HUD is closed leave the sink waiting; the first one with
// the HUD open queues createEmptyMovieClip then loadMovie, logs once and
// removes the sink. The host then runs both tasks through entries 0 and 1.
STANDIN_SCENARIO(widget_loader) {
  StartPlugin();
  CHECK_EQ(RegisteredSinks(), 1);
  OpenMenu("Main Menu");
  CloseMenu("Main Menu");
  OpenMenu("Journal Menu");
  CHECK_EQ(PendingUITasks(), 0);
  CHECK_EQ(RegisteredSinks(), 1);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 0);

  OpenMenu("HUD Menu");
  CHECK_EQ(PendingUITasks(), 2);
  CHECK_EQ(RegisteredSinks(), 0);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 1);  // written before either task ran
  CHECK(Invokes().empty());

  CloseMenu("Journal Menu");  // no sink any more: nothing more is queued
  CloseMenu("HUD Menu");
  OpenMenu("HUD Menu");
  CHECK_EQ(PendingUITasks(), 2);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 1);

  CHECK_EQ(RunUITasks(), 2);
  CHECK_EQ(DiscardedUITasks(), 2);
  REQUIRE(Invokes().size() == 2u);
  const Invoke& create = Invokes()[0];
  CHECK_EQ(create.path, std::string(fixture::kCreateClipPath));
  CHECK(create.resultNull);
  CHECK_EQ(create.count, 2u);
  CHECK_EQ(Types(create), (std::vector<std::uint32_t>{4, 4}));
  if (create.args.size() == 2) {
    CHECK_EQ(create.args[0].text, std::string("EnemyHealthNumbers"));
    CHECK_EQ(create.args[1].text, std::string("2"));
    CHECK(create.args[0].ownerNull && create.args[1].ownerNull);
  }
  const Invoke& load = Invokes()[1];
  CHECK_EQ(load.path, std::string(fixture::kLoadMoviePath));
  CHECK(load.resultNull);
  CHECK_EQ(load.count, 1u);
  CHECK_EQ(Types(load), (std::vector<std::uint32_t>{4}));
  if (load.args.size() == 1) CHECK_EQ(load.args[0].text, std::string("EnemyHealthNumbers.swf"));

  CHECK_EQ(UIValueAddRefs(), 0);
  CHECK_EQ(UIValueReleases(), 0);
  for (std::uint32_t result : MenuEventResults()) CHECK_EQ(result, 0u);
}

// The event's menu plays no part: with the HUD already open, some other menu
// closing starts the load.
STANDIN_SCENARIO(widget_loader_any_menu) {
  OpenMenu("HUD Menu");  // before the plug-in has a sink
  StartPlugin();
  CHECK_EQ(RegisteredSinks(), 1);
  CloseMenu("InventoryMenu");
  CHECK_EQ(PendingUITasks(), 2);
  CHECK_EQ(RegisteredSinks(), 0);
  for (std::uint32_t result : MenuEventResults()) CHECK_EQ(result, 0u);
}

// Without the game's string table the sink cannot tell whether the HUD is
// open: it only waits.
STANDIN_SCENARIO(widget_loader_without_string_table) {
  StartPlugin();
  SetUIStringTableNull();
  OpenMenu("HUD Menu");
  CHECK_EQ(PendingUITasks(), 0);
  CHECK_EQ(RegisteredSinks(), 1);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 0);
  for (std::uint32_t result : MenuEventResults()) CHECK_EQ(result, 0u);
}

// Entry 0 of the sink's table is MSVC's deleting destructor (this, flags),
// called as the game's own code calls it: in place (flags 0) and through
// delete (flags 1). The sink is static: it hands back itself and stays whole,
// still loading the widget at the next event.
STANDIN_SCENARIO(widget_sink_destructor_slot) {
  StartPlugin();
  REQUIRE(RegisteredSinks() == 1);
  void* const sink = RegisteredSink(0);
  void* const table = *static_cast<void**>(sink);
  for (bool alsoFree : {false, true}) CHECK_EQ(DestroySink(sink, alsoFree), sink);
  CHECK_EQ(*static_cast<void**>(sink), table);
  OpenMenu("HUD Menu");
  CHECK_EQ(PendingUITasks(), 2);
  CHECK_EQ(RegisteredSinks(), 0);
}

// A task that finds no HUD menu in the table, or a HUD without a movie, calls
// nothing and is still discarded.
static void RunTasksWithout(const MenuTableLayout& layout) {
  StartPlugin();
  BuildMenuTable(layout);
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  CHECK_EQ(DiscardedUITasks(), 2);
  CHECK(Invokes().empty());
}
STANDIN_SCENARIO(widget_task_without_hud) { RunTasksWithout({16, 1, false, true}); }
STANDIN_SCENARIO(widget_task_without_movie) { RunTasksWithout({16, 1, true, false}); }

// The driver with the default settings (numbers on, combat target off).
STANDIN_SCENARIO(widget_driver) {
  StartPlugin();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);

  // Before the HUD has been open the hook only looks up.
  for (int i = 0; i < 100; ++i) CallSiteDFor(orc);
  CHECK(Invokes().empty());

  LoadWidget();
  for (int call = 1; call <= 60; ++call) CallSiteDFor(orc);
  CHECK(Invokes().empty());
  CallSiteDFor(orc);
  REQUIRE(Invokes().size() == 1u);
  CHECK_EQ(Invokes()[0].path, std::string(fixture::kSetupPath));
  CHECK_EQ(Invokes()[0].count, 8u);
  CHECK_EQ(Types(Invokes()[0]), (std::vector<std::uint32_t>(8, 3)));
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{0, 30, 100, 16777215, 110, 45, 100, 16777215}));
  ClearInvokes();

  // A living character: UpdateText on every call, with the figures of the moment.
  // The combat target is switched off: the orc's target is never looked up.
  GameObject& wolf = CreateActor("Wolf", 4);
  orc.combatTarget = wolf.handle;
  CallSiteDFor(orc);
  orc.health = 55.5f;
  orc.secondFigure = 70.0f;
  CallSiteDFor(orc);
  CallSiteDFor(orc);
  REQUIRE(Invokes().size() == 3u);
  for (const Invoke& call : Invokes()) {
    CHECK_EQ(call.path, std::string(fixture::kUpdateTextPath));
    CHECK_EQ(Types(call), (std::vector<std::uint32_t>{3, 3, 4}));
    if (call.args.size() == 3) CHECK_EQ(call.args[2].text, std::string(""));
  }
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{80, 100}));
  CHECK_EQ(InvokeNumbers(Invokes()[2]), (std::vector<double>{55.5, 70}));
  CHECK_EQ(wolf.lookups, 0);
  ClearInvokes();

  // Every way of having no living character hides the text once, and then
  // nothing goes out until text has shown again.
  GameObject& barrel = CreateObject("Barrel");
  GameObject& ghost = CreateActor("Ghost", 5);
  ghost.lookupFails = true;
  struct Gone {
    const char* what;
    float health;
    GameObject* ref;
  };
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (const Gone& g :
       {Gone{"health 0", 0.0f, &orc}, Gone{"negative health", -5.0f, &orc}, Gone{"NaN health", nan, &orc},
        Gone{"no character", 80.0f, &barrel}, Gone{"no reference", 80.0f, &ghost}}) {
    Say("test", "%s", g.what);
    orc.health = 80.0f;
    CallSiteDFor(orc);
    orc.health = g.health;
    ClearInvokes();
    CallSiteDFor(*g.ref);
    CallSiteDFor(*g.ref);
    CHECK_EQ(InvokedPaths(), (std::vector<std::string>{fixture::kHideTextPath}));
    if (!Invokes().empty()) {
      CHECK(Invokes()[0].argsNull);
      CHECK_EQ(Invokes()[0].count, 0u);
    }
  }
  CHECK_EQ(UIValueAddRefs(), 0);
  CHECK_EQ(UIValueReleases(), 0);
}

// Setup waits for a HUD movie at call 61 and goes out with the first call that
// finds one, once; no text goes out before it.
STANDIN_SCENARIO(widget_setup_waits_for_movie) {
  StartPlugin();
  GameObject& orc = CreateActor("Orc", 12);
  LoadWidget();
  BuildMenuTable({16, 1, true, false});
  for (int call = 1; call <= 70; ++call) CallSiteDFor(orc);
  CHECK(Invokes().empty());
  BuildMenuTable({16, 2, true, true});
  CallSiteDFor(orc);
  CallSiteDFor(orc);
  CHECK_EQ(InvokedPaths(), (std::vector<std::string>{fixture::kSetupPath, fixture::kUpdateTextPath}));

  // Without a HUD movie a shown text stays shown until the movie is back.
  orc.health = 0.0f;
  ClearInvokes();
  BuildMenuTable({16, 1, true, false});
  CallSiteDFor(orc);
  CHECK(Invokes().empty());
  BuildMenuTable({16, 1, true, true});
  CallSiteDFor(orc);
  CallSiteDFor(orc);
  CHECK_EQ(InvokedPaths(), (std::vector<std::string>{fixture::kHideTextPath}));
}

// Numbers off, combat target on: -1 first, the target's name, and every
// reference the combat-target lookup hands out comes back.
STANDIN_SCENARIO(widget_combat_target) {
  StartPlugin();
  CHECK(InspectSite(Site::A).original);
  CHECK(InspectSite(Site::D).viaJumpSlot);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 90.0f);
  GameObject& wolf = CreateActor("Wolf", 4);
  GameObject& bear = CreateActor("Bear", 9);
  LoadWidget();
  for (int call = 1; call <= 61; ++call) CallSiteDFor(orc);
  REQUIRE(Invokes().size() == 1u);
  CHECK_EQ(Invokes()[0].path, std::string(fixture::kSetupPath));
  // The settings file's style: a negative offset stays negative, 0xFF0000 whole.
  CHECK_EQ(InvokeNumbers(Invokes()[0]), (std::vector<double>{0, 30, 100, 16777215, -20, 45, 100, 16711680}));

  struct Case {
    const char* what;
    std::uint32_t target;  // the orc's combat-target handle
    bool fails, leaves;    // the wolf's lookup
    const char* name;
    int wolfLookups;  // lookups of the wolf's handle during the call
  };
  const Case cases[] = {
      {"the wolf", wolf.handle, false, false, "Wolf", 1},
      {"invalid handle", InvalidHandle(), false, false, "", 0},
      {"no target", 0, false, false, "", 0},
      {"failed lookup", wolf.handle, true, false, "", 1},
      {"failed lookup that filled the slot", wolf.handle, true, true, "", 1},
      {"the bear", bear.handle, false, false, "Bear", 0},
      {"the wolf again", wolf.handle, false, false, "Wolf", 1},
  };
  for (const Case& c : cases) {
    Say("test", "%s", c.what);
    orc.combatTarget = c.target;
    wolf.lookupFails = c.fails;
    wolf.lookupLeavesObject = c.leaves;
    const int wolfBefore = wolf.lookups, orcBefore = orc.lookups;
    ClearInvokes();
    CallSiteDFor(orc);
    CHECK_EQ(wolf.lookups - wolfBefore, c.wolfLookups);
    CHECK_EQ(orc.lookups - orcBefore, 1);
    CHECK_EQ(wolf.RefCount(), 1u);
    CHECK_EQ(bear.RefCount(), 1u);
    CHECK_EQ(wolf.freed + bear.freed, 0);
    REQUIRE(Invokes().size() == 1u);
    const Invoke& call = Invokes()[0];
    CHECK_EQ(call.path, std::string(fixture::kUpdateTextPath));
    CHECK_EQ(InvokeNumbers(call), (std::vector<double>{-1, 90}));
    if (call.args.size() == 3) CHECK_EQ(call.args[2].text, std::string(c.name));
  }
}

// Name text off, numbers on: site D takes the trampoline's first jump slot
// (the block starts on a 64 KB boundary) and the sink is registered.
STANDIN_SCENARIO(widget_site_d_first_slot) {
  StartPlugin();
  CHECK(InspectSite(Site::A).original);
  CHECK(InspectSite(Site::B).original);
  CHECK(InspectSite(Site::C).original);
  const SiteState d = InspectSite(Site::D);
  CHECK(d.viaJumpSlot);
  CHECK_EQ(d.callTarget & 0xFFFF, 0u);
  CHECK_EQ(RegisteredSinks(), 1);
}

// A widget switch on but no menu registry at data ready: site D stays the
// game's own call, no sink, and nothing about it in the log.
STANDIN_SCENARIO(widget_no_registry) {
  SetMenuRegistryNull();
  REQUIRE(Query());
  REQUIRE(Load());
  const std::size_t before = LogLines().size();
  DataReady();
  CHECK(InspectSite(Site::D).original);
  CHECK_EQ(RegisteredSinks(), 0);
  for (const std::string& line : LogLines()) {
    CHECK(line.find("registry") == std::string::npos);
    CHECK(line.find("error") == std::string::npos);
  }
  CHECK(LogLines().size() > before);  // the settings dump, and nothing else of ours
  GameObject& orc = CreateActor("Orc", 12);
  CallSiteDFor(orc);
  CHECK(Invokes().empty());
}

// ---------------------------------------------------------------- demo
// Before the data is ready: the player also wants to see whom the enemy fights.
STANDIN_DEMO_STEP(260, "The player switches the combat target on") {
  const std::string path = SettingsPath();
  std::string text = FileBytes(path);
  const std::string off = "DisplayCombatTarget=false", on = "DisplayCombatTarget=true";
  const std::size_t at = text.find(off);
  REQUIRE(at != std::string::npos);
  text.replace(at, off.size(), on);
  std::FILE* file = std::fopen(path.c_str(), "wb");
  REQUIRE(file != nullptr);
  std::fwrite(text.data(), 1, text.size(), file);
  std::fclose(file);
  Say("demo", "Orrivane.ini: [Main] DisplayCombatTarget=true (the health numbers are on already)");
}

STANDIN_DEMO_STEP(500, "The HUD opens and the widget loads") {
  Say("demo", "The first menu event with the HUD open queues two UI tasks; the host runs them.");
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 1);
}

STANDIN_DEMO_STEP(510, "A fight: an enemy appears, is hurt, changes target and dies") {
  GameObject& bandit = CreateActor("Bandit", 20, 120.0f, 120.0f);
  GameObject& follower = CreateActor("Lydia", 18);
  GameObject& dog = CreateActor("Meeko", 5);
  bandit.combatTarget = follower.handle;
  Say("demo", "The widget waits 60 enemy-bar updates after the load, then gets its style.");
  ClearInvokes();
  for (int i = 0; i < 61; ++i) CallSiteD(bandit.handle);
  CHECK_EQ(InvokedPaths(), (std::vector<std::string>{fixture::kSetupPath}));

  struct Moment {
    const char* story;
    float health;
    GameObject* target;
  };
  for (const Moment& m :
       {Moment{"The bandit attacks Lydia", 120.0f, &follower}, Moment{"Lydia's blow lands", 85.0f, &follower},
        Moment{"The bandit turns on Meeko", 61.5f, &dog}, Moment{"An arrow finds the bandit", 12.0f, &dog},
        Moment{"The bandit falls", 0.0f, &dog}, Moment{"The bar updates once more over the body", 0.0f, &dog}}) {
    Say("demo", "%s (health %g)", m.story, m.health);
    bandit.health = m.health;
    bandit.combatTarget = m.target->handle;
    ClearInvokes();
    UpdateEnemyBar(bandit);
    if (m.health > 0) {
      CHECK_EQ(InvokedPaths(), (std::vector<std::string>{fixture::kUpdateTextPath}));
    }
  }
  CHECK(Invokes().empty());  // hidden once, then nothing
}
