// The enemy bar's name through the genuine, patched sites A, B and C: the
// composed text, stripped at A and whole at B; site C's call forwarded with its
// html flag on. Also the start-ups that leave the name sites alone, and the
// demo's enemy-bar names.
#include <cstdio>
#include <string>
#include <vector>

#include "standin.h"

#include "../shared/default_dump.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

void StartUp() {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
}

// The log lines after `first`, up to the end.
Lines LinesAfter(const std::string& first) {
  const Lines all = LogLines();
  for (std::size_t i = 0; i < all.size(); ++i)
    if (all[i] == first) return Lines(all.begin() + static_cast<long>(i) + 1, all.end());
  return {};
}

bool Logged(const std::string& line) {
  for (const std::string& l : LogLines())
    if (l == line) return true;
  return false;
}

// Nothing patched at the name sites: they still call the game's own name
// function, which gives the raw name.
void CheckNameSitesUntouched() {
  for (Site s : {Site::A, Site::B, Site::C}) CHECK(InspectSite(s).original);
  GameObject& wolf = CreateActor("Wolf", 7);
  CHECK_EQ(std::string(CallSiteA(wolf)), std::string("Wolf"));
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("Wolf"));
}

std::string Level(unsigned level) { return std::to_string(level); }

}  // namespace

// nametext_colors.ini: <font color="${color}">${name}</font> <i>Lv.${level}</i>
// with bands -5 #00ff00, 0 #ffffff, 5 #ff0000, default #999999.
STANDIN_SCENARIO(name_sites) {
  StartUp();
  const SiteState a = InspectSite(Site::A), b = InspectSite(Site::B), c = InspectSite(Site::C);
  for (const SiteState& s : {a, b, c}) {
    CHECK(!s.original);
    CHECK(s.viaJumpSlot);
  }
  // One slot each, in the order A, B, C.
  CHECK_EQ(b.callTarget - a.callTarget, std::uintptr_t{14});
  CHECK_EQ(c.callTarget - b.callTarget, std::uintptr_t{14});
  CHECK(InspectSite(Site::D).original);  // both widget switches are off
  for (Site s : {Site::A, Site::B, Site::C}) PrintSite(s);

  GameObject& player = CreatePlayer(10);
  struct Row {
    const char* name;
    std::uint16_t level;
    const char* colour;
  };
  const Row rows[] = {
      {"Chicken", 0, "#999999"}, {"Skeever", 4, "#999999"}, {"Wolf", 5, "#00ff00"},   {"Ma'ra's Priest", 9, "#00ff00"},
      {"Bandit", 10, "#ffffff"}, {"Troll", 14, "#ffffff"},  {"Giant", 15, "#ff0000"}, {"Dragon", 65535, "#ff0000"},
  };
  for (const Row& row : rows) {
    GameObject& enemy = CreateActor(row.name, row.level);
    const std::string plain = CallSiteA(enemy);
    const std::string markup = CallSiteB(enemy);  // composed afresh: its tags are back
    Say("name", "level %u %s: A \"%s\"  B \"%s\"", row.level, row.name, plain.c_str(), markup.c_str());
    CHECK_EQ(plain, std::string(row.name) + " Lv." + Level(row.level));
    CHECK_EQ(markup, std::string("<font color=\"") + row.colour + "\">" + row.name + "</font> <i>Lv." +
                         Level(row.level) + "</i>");
  }

  // Levels are asked of the game at every call.
  GameObject& wolf = CreateActor("Wolf", 5);
  player.level = 30;
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("<font color=\"#999999\">Wolf</font> <i>Lv.5</i>"));
  wolf.level = 36;
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("<font color=\"#ff0000\">Wolf</font> <i>Lv.36</i>"));

  // Site C: the three arguments bit for bit, the flag forced on, the callee's
  // result back; the name of site B is left as it was.
  const char* shown = CallSiteB(wolf);
  const std::string shownText = shown;
  struct Forward {
    std::uint64_t a, b, c;
    bool flag;
    std::uint64_t result;
  };
  const Forward forwards[] = {
      {0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull, 0x00000001FFFFFFFFull, false, 0xFEDCBA9876543210ull},
      {0, 0x0123456789ABCDEFull, 0xFFFFFFFF00000000ull, true, 0},
  };
  for (const Forward& f : forwards) {
    SetSiteCResult(f.result);
    const std::size_t before = SiteCCalls().size();
    CHECK_EQ(CallSiteC(f.a, f.b, f.c, f.flag), f.result);
    REQUIRE(SiteCCalls().size() == before + 1);
    const SiteCCall& call = SiteCCalls().back();
    CHECK_EQ(call.a, f.a);
    CHECK_EQ(call.b, f.b);
    CHECK_EQ(call.c, f.c);
    CHECK_EQ(call.flag, true);
  }
  CHECK_EQ(std::string(shown), shownText);
}

// Nothing to patch: both blocks are still created (the settings are loaded
// and dumped after them), no site is touched and no sink registered.
STANDIN_SCENARIO(name_all_switches_off) {
  StartUp();
  Lines dump = fixture::DefaultDump();
  dump[fixture::kOrrivaneLine] = "   Orrivane  =  0";
  dump[fixture::kHealthNumbersLine] = "   DisplayEnemyHealthNumbers  =  0";
  dump.insert(dump.end(), {"   <b>", "   ${name}", "   </b> ", "   ${level}", "   "});
  CHECK_EQ(LinesAfter("Orrivane Loaded"), dump);
  CheckNameSitesUntouched();
  CHECK(InspectSite(Site::D).original);
  CHECK_EQ(RegisteredSinks(), 0);
}

// The name text switched off, the health numbers left on: the name sites keep
// the game's own call.
STANDIN_SCENARIO(name_orrivane_off) {
  StartUp();
  CHECK(Logged("   Orrivane  =  0"));
  CHECK(Logged("   DisplayEnemyHealthNumbers  =  1"));
  CheckNameSitesUntouched();
}

// No free space below the game's image: no trampoline, so no settings dump and
// no patch, though the settings file asks for the name text.
STANDIN_SCENARIO(name_no_room_below_image) {
  REQUIRE(Query());
  REQUIRE(Load());
  ReserveAllBelowImage();
  DataReady();
  Lines after = LinesAfter("Orrivane Loaded");
  // Any failed allocation attempts come first, as warnings.
  while (!after.empty() && after.front().rfind("trampoline alloc ", 0) == 0) after.erase(after.begin());
  CHECK_EQ(after, (Lines{"couldn't allocate trampoline, no free space before image",
                         "couldn't create branch trampoline. this is fatal. skipping remainder of init process."}));
  CHECK(!Logged("Main"));
  CheckNameSitesUntouched();
  CHECK(InspectSite(Site::D).original);
  CHECK_EQ(RegisteredSinks(), 0);
}

// A 100,000-character tag in the template and a 100,000-character name,
// through the real hooks on the game's thread: no recursion, nothing thrown.
STANDIN_SCENARIO(name_huge_texts) {
  const std::string tag = "<font face='" + std::string(100000, '>') + "'>";
  std::FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  REQUIRE(file != nullptr);
  std::fputs("[Main]\r\ndisplayenemyhealthnumbers=false\r\n[EnemyNameText]\r\n", file);
  std::fputs((tag + "${name}</font> ${level}\r\n").c_str(), file);
  std::fclose(file);
  StartUp();
  const std::string name(100000, 'n');
  GameObject& enemy = CreateActor(name, 12);
  CHECK_EQ(std::string(CallSiteA(enemy)), name + " 12");
  CHECK_EQ(std::string(CallSiteB(enemy)), tag + name + "</font> 12");
}

// Each site keeps its own text while the enemy, the levels and the name stay
// the same: the text one site handed back survives calls at the other, and a
// change of the name's bytes behind the same pointer, of either level or of
// the enemy gives the new text at once.
STANDIN_SCENARIO(name_sites_kept) {
  StartUp();
  GameObject& player = CreatePlayer(10);
  GameObject& wolf = CreateActor("Wolf", 10);
  GameObject& bear = CreateActor("Cave Bear of the Rift", 16);
  const char* plain = CallSiteA(wolf);
  const char* markup = CallSiteB(wolf);
  CHECK_EQ(CallSiteA(wolf), plain);  // the same characters again
  CHECK_EQ(CallSiteB(bear), std::string("<font color=\"#ff0000\">Cave Bear of the Rift</font> <i>Lv.16</i>"));
  CHECK_EQ(std::string(plain), std::string("Wolf Lv.10"));
  markup = CallSiteB(wolf);
  CHECK_EQ(CallSiteA(bear), std::string("Cave Bear of the Rift Lv.16"));
  CHECK_EQ(std::string(markup), std::string("<font color=\"#ffffff\">Wolf</font> <i>Lv.10</i>"));

  const char* before = wolf.name.c_str();
  wolf.name[0] = 'G';  // "Golf", the game's text changed in place
  REQUIRE(wolf.name.c_str() == before);
  CHECK_EQ(std::string(CallSiteA(wolf)), std::string("Golf Lv.10"));
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("<font color=\"#ffffff\">Golf</font> <i>Lv.10</i>"));
  player.level = 14;
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("<font color=\"#00ff00\">Golf</font> <i>Lv.10</i>"));
  wolf.level = 8;
  CHECK_EQ(std::string(CallSiteA(wolf)), std::string("Golf Lv.8"));
  CHECK_EQ(std::string(CallSiteB(wolf)), std::string("<font color=\"#999999\">Golf</font> <i>Lv.8</i>"));
}

// ---------------------------------------------------------------- demo
// The demo runs without a settings file of its own: the player's template and
// colour bands are written before the game's data is ready (and so before the
// plug-in reads them). Appended, so other features may add their sections.
STANDIN_DEMO_STEP(250, "The player's Orrivane.ini") {
  Say("demo", "The demo runs with the Orrivane.ini the mod ships. Its name template:");
  Say("demo", "   <font color='${color}'>Lv.${level}</font> ${name}");
  Say("demo", "and its colours by level difference (enemy minus player): below -10 #999999, from -10 #4F8FFF,");
  Say("demo", "from -5 #5FD35F, from -1 #FFFFFF, from 3 #FFD700, from 7 #FF8C00, from 12 #FF3030.");
}

STANDIN_DEMO_STEP(400, "Enemies around the player's level") {
  CreatePlayer(20);
  Say("demo", "The player is level 20. Enemies step up one by one; the HUD asks for the bar's name twice:");
  Say("demo", "site B with markup (what the bar renders), site A without (its plain copy).");
  struct Enemy {
    const char* name;
    std::uint16_t level;
  };
  for (const Enemy& e : {Enemy{"Skeever", 9}, Enemy{"Wolf", 16}, Enemy{"Bandit", 20}, Enemy{"Bandit Chief", 24},
                         Enemy{"Draugr Deathlord", 34}}) {
    GameObject& enemy = CreateActor(e.name, e.level);
    const std::string markup = CallSiteB(enemy);
    const std::string plain = CallSiteA(enemy);
    Say("demo", "level %2u %-16s  bar: %s", e.level, e.name, markup.c_str());
    Say("demo", "%*s  plain: %s", 25, "", plain.c_str());
    CHECK_EQ(plain, "Lv." + std::to_string(e.level) + " " + e.name);
  }
}
