// Living with other plug-ins and HUD mods: a plug-in that redirected sites C
// and D before Orrivane, sites that hold another patcher's jump, and a HUD
// movie without the widget where Setup looks for it.
#include <windows.h>

#include <cstring>

#include "neighbour/neighbour.h"
#include "standin.h"

#include "../shared/actionscript_paths.h"
#include "../shared/hex_bytes.h"
#include "../shared/log_lines.h"

using namespace standin;

namespace {

// Spare game code, past the enemy-bar routines, for another patcher's detour.
constexpr std::uintptr_t kDetour = 0x882900;

const char kLoadedLine[] = "loaded EnemyHealthNumbers.swf";
const char kWidgetMissingLine[] =
    "health widget not found in the HUD (no widget in _root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers): "
    "check that EnemyHealthNumbers.swf is installed in Data\\Interface\\Exported and Data\\Interface, and that your "
    "HUD mod keeps the enemy bar clip EnemyHealth_mc";

std::uint8_t* Code(std::uintptr_t offset) { return reinterpret_cast<std::uint8_t*>(ImageBase() + offset); }

std::string LastLogLine() {
  const std::vector<std::string> lines = LogLines();
  return lines.empty() ? std::string() : lines.back();
}

// The lines after the settings dump and its notes: what start-up said about
// the sites.
std::vector<std::string> LinesAfterDump() {
  const std::vector<std::string> all = LogLines();
  std::size_t at = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "EnemyNameText") at = i + 1;
  }
  while (at < all.size() && all[at].rfind("   ", 0) == 0) ++at;  // the template's tokens
  // These scenarios run without a settings file: the line that says so.
  if (at < all.size() && all[at].rfind("couldn't open the settings file ", 0) == 0) ++at;
  return {all.begin() + static_cast<std::ptrdiff_t>(at), all.end()};
}

// Another patcher's `jmp rel32` at `site`, to a detour that makes the site's
// call and jumps back behind it: the game still works through it.
std::vector<std::uint8_t> JumpToDetour(Site which) {
  const std::uintptr_t site = SiteOffset(which);
  const std::uintptr_t callee = InspectSite(which).callTarget;
  std::uint8_t* detour = Code(kDetour);
  const auto toCallee = static_cast<std::int32_t>(callee - (ImageBase() + kDetour + 5));
  const auto back = static_cast<std::int32_t>((ImageBase() + site + 5) - (ImageBase() + kDetour + 10));
  detour[0] = 0xE8;
  std::memcpy(detour + 1, &toCallee, 4);
  detour[5] = 0xE9;
  std::memcpy(detour + 6, &back, 4);
  const auto toDetour = static_cast<std::int32_t>((ImageBase() + kDetour) - (ImageBase() + site + 5));
  std::uint8_t* code = Code(site);
  code[0] = 0xE9;
  std::memcpy(code + 1, &toDetour, 4);
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return {code, code + 5};
}

HMODULE LoadNeighbour() {
  HMODULE neighbour = LoadLibraryA((GameFolder() + "\\Neighbour.dll").c_str());
  REQUIRE(neighbour != nullptr);
  return neighbour;
}
template <class Fn>
Fn NeighbourExport(HMODULE neighbour, const char* name) {
  auto fn = reinterpret_cast<Fn>(reinterpret_cast<void*>(GetProcAddress(neighbour, name)));
  REQUIRE(fn != nullptr);
  return fn;
}

// The HUD opens, the tasks run, and the 61st lookup sends Setup.
void SetUpWidget(GameObject& enemy) {
  OpenMenu("HUD Menu");
  CHECK_EQ(RunUITasks(), 2);
  ClearInvokes();
  for (int i = 0; i < 61; ++i) CallSiteD(enemy.handle);
  REQUIRE(!Invokes().empty());
  CHECK_EQ(Invokes().back().path, std::string(fixture::kSetupPath));
  ClearInvokes();
}

}  // namespace

// Neighbour.dll redirected sites C and D through its own jump slots before
// Orrivane loaded. Orrivane patches both, names the module once per site, and
// both calls still pass through the neighbour on their way to the game.
STANDIN_SCENARIO(compat_other_plugin_first) {
  REQUIRE(Query());
  REQUIRE(Load());
  HMODULE neighbour = LoadNeighbour();
  auto redirect = NeighbourExport<NeighbourRedirectFn>(neighbour, "NeighbourRedirect");
  auto calls = NeighbourExport<NeighbourCallsFn>(neighbour, "NeighbourCalls");
  REQUIRE(redirect(ImageBase() + SiteOffset(Site::C), ImageBase() + SiteOffset(Site::D)));
  CHECK(!InspectSite(Site::C).original);
  CHECK(!InspectSite(Site::D).original);
  DataReady();

  CHECK_EQ(
      LinesAfterDump(),
      (std::vector<std::string>{
          "enemy name text (html flag) call at +0x8827F1 was already redirected by Neighbour.dll: calls go on to it",
          "enemy lookup (health widget) call at +0x882564 was already redirected by Neighbour.dll: calls go on to "
          "it"}));
  for (Site s : kAllSites) {
    CHECK(InspectSite(s).viaJumpSlot);
    PrintSite(s);
  }

  // Site C: through Orrivane (flag forced on), through the neighbour, to the
  // game, and the game's result all the way back.
  SetSiteCResult(0xFEDCBA9876543210ull);
  CHECK_EQ(CallSiteC(0xFFFFFFFFFFFFFFFFull, 0x8000000000000001ull, 0x00000001FFFFFFFFull, false),
           0xFEDCBA9876543210ull);
  const NeighbourRecord& seen = *calls();
  CHECK_EQ(seen.siteCCalls, 1);
  CHECK_EQ(seen.siteCArgs[0], 0xFFFFFFFFFFFFFFFFull);
  CHECK_EQ(seen.siteCArgs[1], 0x8000000000000001ull);
  CHECK_EQ(seen.siteCArgs[2], 0x00000001FFFFFFFFull);
  CHECK_EQ(seen.siteCHtml, true);
  REQUIRE(SiteCCalls().size() == 1u);
  CHECK_EQ(SiteCCalls()[0].a, 0xFFFFFFFFFFFFFFFFull);
  CHECK_EQ(SiteCCalls()[0].flag, true);

  // Site D: every lookup runs the neighbour's, and the widget is driven.
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  SetUpWidget(orc);
  const LookupResult r = CallSiteD(orc.handle);
  CHECK(r.found);
  CHECK(r.object == &orc);
  CHECK_EQ(orc.RefCount(), 1u);
  CHECK_EQ(seen.lookups, 62);
  CHECK_EQ(orc.lookups, 62);
  REQUIRE(Invokes().size() == 1u);
  CHECK_EQ(Invokes()[0].path, std::string(fixture::kUpdateTextPath));
  CHECK_EQ(Invokes()[0].args.size() > 0 ? Invokes()[0].args[0].number : 0.0, 80.0);
  // Sites A and B: the name is Orrivane's (the default template is empty).
  CHECK_EQ(CallSiteA(orc), "");
  CHECK_EQ(CallSiteB(orc), "");
}

// Neighbour.dll also took site A, a name call: Orrivane's name replaces its
// own, and the log tells whose name hook that was.
STANDIN_SCENARIO(compat_other_plugin_name_replaced) {
  REQUIRE(Query());
  REQUIRE(Load());
  HMODULE neighbour = LoadNeighbour();
  auto redirectName = NeighbourExport<NeighbourRedirectNameFn>(neighbour, "NeighbourRedirectName");
  auto calls = NeighbourExport<NeighbourCallsFn>(neighbour, "NeighbourCalls");
  REQUIRE(redirectName(ImageBase() + SiteOffset(Site::A)));
  GameObject& orc = CreateActor("Orc", 12);
  CHECK_EQ(CallSiteA(orc), "Neighbour's name");
  DataReady();

  CHECK_EQ(LinesAfterDump(), (std::vector<std::string>{"enemy name (plain) call at +0x88273B was already redirected "
                                                       "by Neighbour.dll: that redirection is replaced"}));
  CHECK_EQ(CallSiteA(orc), "");  // Orrivane's (the default template is empty)
  CHECK_EQ(calls()->nameCalls, 1);
}

// Another patcher put a jmp at site B. It stays byte for byte with one line;
// A, C and D are patched through the first three slots, and the game still
// reaches its own name through the other patcher's detour.
STANDIN_SCENARIO(compat_site_holds_a_jump) {
  REQUIRE(Query());
  REQUIRE(Load());
  const std::vector<std::uint8_t> held = JumpToDetour(Site::B);
  DataReady();

  CHECK_EQ(LinesAfterDump(), (std::vector<std::string>{"enemy name (markup) call at +0x882781 holds " +
                                                       fixture::HexBytes(held) + ", not a call: left as it is"}));
  CHECK_EQ(std::vector<std::uint8_t>(Code(SiteOffset(Site::B)), Code(SiteOffset(Site::B)) + 5), held);
  const SiteState a = InspectSite(Site::A), c = InspectSite(Site::C), d = InspectSite(Site::D);
  for (const SiteState& s : {a, c, d}) CHECK(s.viaJumpSlot);
  CHECK_EQ(c.callTarget - a.callTarget, std::uintptr_t{14});
  CHECK_EQ(d.callTarget - c.callTarget, std::uintptr_t{14});

  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  CHECK_EQ(CallSiteB(orc), "Orc");  // the game's own name, through the detour
  CHECK_EQ(CallSiteA(orc), "");     // Orrivane's (the default template is empty)
  SetSiteCResult(7);
  CHECK_EQ(CallSiteC(1, 2, 3, false), 7u);
  CHECK_EQ(SiteCCalls().size(), 1u);
  CHECK(!SiteCCalls().empty() && SiteCCalls()[0].flag);
  SetUpWidget(orc);
  CallSiteD(orc.handle);
  CHECK_EQ(Invokes().size(), 1u);
}

// Site D holds another patcher's jump: the widget would never be driven, so
// its loader is not registered either; the name sites are patched as usual.
STANDIN_SCENARIO(compat_widget_site_holds_a_jump) {
  REQUIRE(Query());
  REQUIRE(Load());
  const std::vector<std::uint8_t> held = JumpToDetour(Site::D);
  DataReady();

  CHECK_EQ(LinesAfterDump(),
           (std::vector<std::string>{"enemy lookup (health widget) call at +0x882564 holds " + fixture::HexBytes(held) +
                                         ", not a call: left as it is",
                                     "health widget off: its enemy lookup call could not be patched"}));
  CHECK_EQ(std::vector<std::uint8_t>(Code(SiteOffset(Site::D)), Code(SiteOffset(Site::D)) + 5), held);
  CHECK_EQ(RegisteredSinks(), 0);
  for (Site s : {Site::A, Site::B, Site::C}) CHECK(InspectSite(s).viaJumpSlot);
  GameObject& orc = CreateActor("Orc", 12);
  OpenMenu("HUD Menu");
  CHECK_EQ(PendingUITasks(), 0);
  const LookupResult r = CallSiteD(orc.handle);  // the game's lookup, through the detour
  CHECK(r.found);
  CHECK_EQ(orc.RefCount(), 1u);
}

// The HUD movie has no widget where Setup looks for it (the movie file is
// missing, or a HUD mod renamed the enemy bar's clip): one line that says
// what to check, once, and the driver goes on.
STANDIN_SCENARIO(compat_widget_missing_from_hud) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  SetWidgetInMovie(false);
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  SetUpWidget(orc);
  CHECK_EQ(fixture::CountLines(LogLines(), kLoadedLine), 1);
  CHECK_EQ(fixture::CountLines(LogLines(), kWidgetMissingLine), 1);
  CHECK_EQ(LastLogLine(), std::string(kWidgetMissingLine));
  for (int i = 0; i < 100; ++i) CallSiteD(orc.handle);
  CHECK_EQ(Invokes().size(), 100u);  // UpdateText goes on, in case the widget turns up
  CHECK_EQ(fixture::CountLines(LogLines(), kWidgetMissingLine), 1);
  CHECK_EQ(LastLogLine(), std::string(kWidgetMissingLine));
}
