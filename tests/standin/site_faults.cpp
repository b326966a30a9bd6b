// Sites that depend on each other, and sites the plug-in must leave alone: a
// name site that holds another patcher's jump, whose page will not open, or
// (where the call goes on) that calls elsewhere in the game's image; a site
// that another patcher's jump covers from in front of it; what sites A, B and
// C then give the bar. And a plug-in whose redirection calls
// go on to, unloaded while the game runs.
#include <windows.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "neighbour/neighbour.h"
#include "standin.h"

#include "../shared/hex_bytes.h"

using namespace standin;

namespace {

using Lines = std::vector<std::string>;

// The lines after the settings dump: what start-up said about the sites.
Lines LinesAfterDump() {
  const Lines all = LogLines();
  std::size_t at = 0;
  for (std::size_t i = 0; i < all.size(); ++i) {
    if (all[i] == "EnemyNameText") at = i + 1;
  }
  while (at < all.size() && all[at].rfind("   ", 0) == 0) ++at;  // the template's tokens
  return {all.begin() + static_cast<std::ptrdiff_t>(at), all.end()};
}

std::string Offset(std::uintptr_t offset) {
  char text[24];
  std::snprintf(text, sizeof text, "+0x%llX", static_cast<unsigned long long>(offset));
  return text;
}

enum class Held { Nothing, Jump, ShutPage, CallIntoImage, CoveredByJump, CoveredByIndirectJump };

// site_faults.ini: <font color='${color}'>Lv.${level}</font> ${name}, level 12
// against the player's 10 in the band #FF0000.
const char kMarkup[] = "<font color='#FF0000'>Lv.12</font> Orc";
const char kStripped[] = "Lv.12 Orc";
const char kGameName[] = "Orc";

struct Case {
  const char* scenario;
  Site site;
  Held held;
  // The log's lines about the sites: `%b` stands for the five bytes found
  // at the site, `%d` for the offset of its detour, `%c` for a covering
  // jump's detour.
  Lines lines;
  const char* a;  // what sites A and B give the bar
  const char* b;
  bool cFlag;         // the html flag site C's callee sees, the game's being false
  bool widgetDriven;  // site D patched and the widget loader registered
};

const Case kCases[] = {
    {"site_faults_none", Site::A, Held::Nothing, {}, kStripped, kMarkup, true, true},
    {"site_faults_a_holds_a_jump",
     Site::A,
     Held::Jump,
     {"enemy name (plain) call at +0x88273B holds %b, not a call: left as it is"},
     kGameName,
     kMarkup,
     true,
     true},
    {"site_faults_a_page_shut",
     Site::A,
     Held::ShutPage,
     {"enemy name (plain) call at +0x88273B: VirtualProtect failed (00000005): left as it is"},
     kGameName,
     kMarkup,
     true,
     true},
    {"site_faults_b_holds_a_jump",
     Site::B,
     Held::Jump,
     {"enemy name (markup) call at +0x882781 holds %b, not a call: left as it is"},
     kStripped,
     kGameName,
     true,
     true},
    {"site_faults_b_page_shut",
     Site::B,
     Held::ShutPage,
     {"enemy name (markup) call at +0x882781: VirtualProtect failed (00000005): left as it is"},
     kStripped,
     kGameName,
     true,
     true},
    // Without site C the bar would show site B's tags as text: B's name
    // comes without them, its level and name kept.
    {"site_faults_c_holds_a_jump",
     Site::C,
     Held::Jump,
     {"enemy name text (html flag) call at +0x8827F1 holds %b, not a call: left as it is"},
     kStripped,
     kStripped,
     false,
     true},
    {"site_faults_c_page_shut",
     Site::C,
     Held::ShutPage,
     {"enemy name text (html flag) call at +0x8827F1: VirtualProtect failed (00000005): left as it is"},
     kStripped,
     kStripped,
     false,
     true},
    // Another build of the game: its offsets do not fit, and a call that
    // goes on would reach who knows what.
    {"site_faults_c_calls_into_image",
     Site::C,
     Held::CallIntoImage,
     {"enemy name text (html flag) call at +0x8827F1 calls %d, not the game's +0xECCCF0: left as it is"},
     kStripped,
     kStripped,
     false,
     true},
    {"site_faults_d_calls_into_image",
     Site::D,
     Held::CallIntoImage,
     {"enemy lookup (health widget) call at +0x882564 calls %d, not the game's +0x1328A0: left as it is",
      "health widget off: its enemy lookup call could not be patched"},
     kStripped,
     kMarkup,
     true,
     false},
    // Another plug-in's jump from in front of the site runs in place of the
    // call, whose five bytes still read as the game's: a patch there would
    // never run.
    {"site_faults_d_covered_by_a_jump",
     Site::D,
     Held::CoveredByJump,
     {"enemy lookup (health widget) call at +0x882564 is covered by a jump at +0x882560 into %c: left as it is",
      "health widget off: its enemy lookup call could not be patched"},
     kStripped,
     kMarkup,
     true,
     false},
    {"site_faults_a_covered_by_a_jump",
     Site::A,
     Held::CoveredByJump,
     {"enemy name (plain) call at +0x88273B is covered by a jump at +0x882737 into %c: left as it is"},
     kGameName,
     kMarkup,
     true,
     true},
    // The site reads as a call into the image: replaced, the other plug-in's
    // jump would be cut; going on, it would blame the game's version.
    {"site_faults_b_covered_by_an_indirect_jump",
     Site::B,
     Held::CoveredByIndirectJump,
     {"enemy name (markup) call at +0x882781 is covered by a jump at +0x88277D into %c: left as it is"},
     kStripped,
     kGameName,
     true,
     true},
    {"site_faults_c_covered_by_an_indirect_jump",
     Site::C,
     Held::CoveredByIndirectJump,
     {"enemy name text (html flag) call at +0x8827F1 is covered by a jump at +0x8827ED into %c: left as it is"},
     kStripped,
     kStripped,
     false,
     true},
};

std::string Filled(std::string line, const std::vector<std::uint8_t>& bytes, Site site) {
  char covering[64];
  std::snprintf(covering, sizeof covering, "code outside any module at %016llX",
                static_cast<unsigned long long>(CoveringDetour(site)));
  for (const auto& [mark, text] : {std::pair<std::string, std::string>{"%b", fixture::HexBytes(bytes)},
                                   {"%d", Offset(DetourOffset(site))},
                                   {"%c", covering}}) {
    const std::size_t at = line.find(mark);
    if (at != std::string::npos) line.replace(at, mark.size(), text);
  }
  return line;
}

void Run(const char* scenario) {
  const Case* found = nullptr;
  for (const Case& c : kCases) {
    if (std::strcmp(c.scenario, scenario) == 0) found = &c;
  }
  REQUIRE(found != nullptr);
  const Case& c = *found;
  REQUIRE(Query());
  REQUIRE(Load());
  std::vector<std::uint8_t> held;
  if (c.held == Held::Jump) held = PutFaultAt(c.site, SiteFault::JumpToDetour);
  if (c.held == Held::ShutPage) held = PutFaultAt(c.site, SiteFault::ShutPage);
  if (c.held == Held::CallIntoImage) held = PutFaultAt(c.site, SiteFault::CallIntoImage);
  if (c.held == Held::CoveredByJump) held = PutFaultAt(c.site, SiteFault::CoveredByJump);
  if (c.held == Held::CoveredByIndirectJump) held = PutFaultAt(c.site, SiteFault::CoveredByIndirectJump);
  DataReady();

  Lines expected;
  for (const std::string& line : c.lines) expected.push_back(Filled(line, held, c.site));
  CHECK_EQ(LinesAfterDump(), expected);
  if (c.held != Held::Nothing) {
    const SiteState s = InspectSite(c.site);
    CHECK_EQ(std::vector<std::uint8_t>(s.bytes, s.bytes + 5), held);  // left byte for byte
  }

  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  CHECK_EQ(CallSiteA(orc), c.a);
  CHECK_EQ(CallSiteB(orc), c.b);
  SetSiteCResult(7);
  CHECK_EQ(CallSiteC(1, 2, 3, false), 7u);
  REQUIRE(SiteCCalls().size() == 1u);
  CHECK_EQ(SiteCCalls()[0].flag, c.cFlag);
  CHECK_EQ(RegisteredSinks(), c.widgetDriven ? 1 : 0);
  const LookupResult r = CallSiteD(orc.handle);  // the game's lookup, whoever makes it
  CHECK(r.found);
  CHECK_EQ(orc.RefCount(), 1u);
}

}  // namespace

STANDIN_SCENARIO(site_faults_none) { Run("site_faults_none"); }
STANDIN_SCENARIO(site_faults_a_holds_a_jump) { Run("site_faults_a_holds_a_jump"); }
STANDIN_SCENARIO(site_faults_a_page_shut) { Run("site_faults_a_page_shut"); }
STANDIN_SCENARIO(site_faults_b_holds_a_jump) { Run("site_faults_b_holds_a_jump"); }
STANDIN_SCENARIO(site_faults_b_page_shut) { Run("site_faults_b_page_shut"); }
STANDIN_SCENARIO(site_faults_c_holds_a_jump) { Run("site_faults_c_holds_a_jump"); }
STANDIN_SCENARIO(site_faults_c_page_shut) { Run("site_faults_c_page_shut"); }
STANDIN_SCENARIO(site_faults_c_calls_into_image) { Run("site_faults_c_calls_into_image"); }
STANDIN_SCENARIO(site_faults_d_calls_into_image) { Run("site_faults_d_calls_into_image"); }
STANDIN_SCENARIO(site_faults_d_covered_by_a_jump) { Run("site_faults_d_covered_by_a_jump"); }
STANDIN_SCENARIO(site_faults_a_covered_by_a_jump) { Run("site_faults_a_covered_by_a_jump"); }
STANDIN_SCENARIO(site_faults_b_covered_by_an_indirect_jump) { Run("site_faults_b_covered_by_an_indirect_jump"); }
STANDIN_SCENARIO(site_faults_c_covered_by_an_indirect_jump) { Run("site_faults_c_covered_by_an_indirect_jump"); }

// Neighbour.dll redirected sites C and D before Orrivane, which goes on to
// it, and is then unloaded (FreeLibrary on its one reference) while the game
// runs. It stays: the calls that go on to it still reach its code.
STANDIN_SCENARIO(site_faults_forwarded_module_unloaded) {
  REQUIRE(Query());
  REQUIRE(Load());
  HMODULE neighbour = LoadLibraryA((GameFolder() + "\\Neighbour.dll").c_str());
  REQUIRE(neighbour != nullptr);
  auto redirect =
      reinterpret_cast<NeighbourRedirectFn>(reinterpret_cast<void*>(GetProcAddress(neighbour, "NeighbourRedirect")));
  auto calls = reinterpret_cast<NeighbourCallsFn>(reinterpret_cast<void*>(GetProcAddress(neighbour, "NeighbourCalls")));
  REQUIRE(redirect != nullptr && calls != nullptr);
  REQUIRE(redirect(ImageBase() + SiteOffset(Site::C), ImageBase() + SiteOffset(Site::D)));
  DataReady();
  CHECK_EQ(
      LinesAfterDump(),
      (Lines{"enemy name text (html flag) call at +0x8827F1 was already redirected by Neighbour.dll: calls go on to it",
             "enemy lookup (health widget) call at +0x882564 was already redirected by Neighbour.dll: calls go on "
             "to it"}));
  const NeighbourRecord* seen = calls();

  CHECK(FreeLibrary(neighbour));
  CHECK(GetModuleHandleA("Neighbour.dll") == neighbour);
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12, 80.0f, 100.0f);
  SetSiteCResult(7);
  CHECK_EQ(CallSiteC(1, 2, 3, false), 7u);
  const LookupResult r = CallSiteD(orc.handle);
  CHECK(r.found);
  CHECK_EQ(seen->siteCCalls, 1);
  CHECK_EQ(seen->lookups, 1);
  CHECK_EQ(orc.RefCount(), 1u);
}
