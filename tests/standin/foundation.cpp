// The handshake with the host: query refusals, an accepted query, load and the
// message listener. Also the first steps of the demo.
#include "standin.h"

using namespace standin;

namespace {

void CheckInfoFilled() {
  CHECK_EQ(Info().infoVersion, 1u);
  CHECK_EQ(Info().name, std::string("Orrivane"));
  CHECK_EQ(Info().version, 1u);
  CHECK_EQ(HandleRequests(), 1);
}

struct Refusal {
  void (*setup)(HostSetup&);
  std::vector<std::string> log;          // the whole file, in order
  std::vector<std::uint32_t> lookups;    // interface ids asked for, in order
};

// Each refusal needs its own process: the log is opened once per query.
void RunRefusal(const Refusal& r) {
  Host().pluginHandle = 0x00001234;
  r.setup(Host());
  CHECK_EQ(Query(), false);
  CHECK_EQ(LogLines(), r.log);
  CHECK_EQ(LookedUpIds(), r.lookups);
  CheckInfoFilled();
}

using Ids = std::vector<std::uint32_t>;
using Lines = std::vector<std::string>;

}  // namespace

// The editor flag wins over a wrong runtime: one refusal line only.
STANDIN_SCENARIO(refusal_editor) {
  RunRefusal({[](HostSetup& h) { h.editor = 1; h.runtimeVersion = 0x01040F00; },
              Lines{"Orrivane", "loaded in editor, marking as incompatible"}, Ids{}});
}
STANDIN_SCENARIO(refusal_runtime_above) {
  RunRefusal({[](HostSetup& h) { h.runtimeVersion = 0x01050611; },
              Lines{"Orrivane", "unsupported runtime version 01050611"}, Ids{}});
}
STANDIN_SCENARIO(refusal_runtime_hex_case) {
  RunRefusal({[](HostSetup& h) { h.runtimeVersion = 0x0106004B; },
              Lines{"Orrivane", "unsupported runtime version 0106004B"}, Ids{}});
}
STANDIN_SCENARIO(refusal_messaging_missing) {
  RunRefusal({[](HostSetup& h) { h.messagingPresent = false; },
              Lines{"Orrivane", "couldn't get messaging interface"}, Ids{5}});
}
// Too old a messaging interface ends the query before the task interface is asked for.
STANDIN_SCENARIO(refusal_messaging_v0) {
  RunRefusal({[](HostSetup& h) { h.messagingVersion = 0; },
              Lines{"Orrivane", "messaging interface too old (0 expected 1)"}, Ids{5}});
}
STANDIN_SCENARIO(refusal_task_missing) {
  RunRefusal({[](HostSetup& h) { h.taskPresent = false; },
              Lines{"Orrivane", "couldn't get task interface"}, Ids{5, 4}});
}
STANDIN_SCENARIO(refusal_task_v1) {
  RunRefusal({[](HostSetup& h) { h.taskVersion = 1; },
              Lines{"Orrivane", "task interface too old (1 expected 2)"}, Ids{5, 4}});
}

// Lowest accepted versions; nothing in the game is touched by query and load.
STANDIN_SCENARIO(query_accepted) {
  Host().messagingVersion = 1;
  Host().taskVersion = 2;
  CHECK_EQ(Query(), true);
  CHECK_EQ(LogLines(), Lines{"Orrivane"});
  CHECK_EQ(LookedUpIds(), (Ids{5, 4}));
  CheckInfoFilled();
  for (Site s : {Site::A, Site::B, Site::C, Site::D}) CHECK(InspectSite(s).original);
}

STANDIN_SCENARIO(load_and_messages) {
  Host().pluginHandle = 0x00001234;
  REQUIRE(Query());
  CHECK_EQ(Load(), true);
  CHECK_EQ(LogLines(), (Lines{"Orrivane", "Orrivane Loaded"}));
  REQUIRE(Listeners().size() == 1);
  CHECK_EQ(Listeners()[0].handle, 0x00001234u);
  CHECK_EQ(Listeners()[0].sender, std::string("SKSE"));

  // Only the data-ready message (8) is acted on.
  for (std::uint32_t type : {0u, 7u, 9u, 0xFFFFFFFFu}) SendHostMessage(type);
  CHECK_EQ(LogLines(), (Lines{"Orrivane", "Orrivane Loaded"}));
  for (Site s : {Site::A, Site::B, Site::C, Site::D}) CHECK(InspectSite(s).original);
  CHECK_EQ(RegisteredSinks(), 0);
}

// ---------------------------------------------------------------- demo
STANDIN_DEMO_STEP(100, "The host asks the plug-in whether it can run") {
  Say("demo", "The SKSE host found data\\SKSE\\Plugins\\Orrivane.dll and asks it about game runtime 1.5.97.");
  REQUIRE(Query());
  Say("demo", "It answered yes, as \"%s\" version %u, and opened its log: %s", Info().name.c_str(), Info().version,
      LogPath().c_str());
}

STANDIN_DEMO_STEP(200, "The host loads the plug-in") {
  REQUIRE(Load());
  Say("demo", "It now listens for the host's messages (%u listener).", static_cast<unsigned>(Listeners().size()));
}

STANDIN_DEMO_STEP(300, "The game has loaded its data") {
  Say("demo", "The host tells every plug-in that the game's data is ready; the plug-in patches the HUD code.");
  DataReady();
  for (Site s : {Site::A, Site::B, Site::C, Site::D}) PrintSite(s);
}

// The stand-in's own game, before any plug-in: the site routines reach their
// original callees and references balance. Feature scenarios build on this.
STANDIN_SCENARIO(game_unpatched) {
  GameObject& orc = CreateActor("Orc <b>chief</b>", 7, 50.0f, 80.0f);
  CHECK_EQ(std::string(CallSiteA(orc)), orc.name);
  CHECK_EQ(std::string(CallSiteB(orc)), orc.name);

  SetSiteCResult(0x1122334455667788ull);
  CHECK_EQ(CallSiteC(0xFFFFFFFF00000001ull, 2, 0x8000000000000003ull, false), 0x1122334455667788ull);
  REQUIRE(SiteCCalls().size() == 1);
  CHECK_EQ(SiteCCalls()[0].a, 0xFFFFFFFF00000001ull);
  CHECK_EQ(SiteCCalls()[0].c, 0x8000000000000003ull);
  CHECK_EQ(SiteCCalls()[0].flag, false);

  LookupResult r = CallSiteD(orc.handle);
  CHECK(r.found && r.object == &orc);
  CHECK_EQ(orc.RefCount(), 1u);
  CHECK_EQ(CallSiteD(InvalidHandle()).found, false);
  orc.lookupFails = orc.lookupLeavesObject = true;
  r = CallSiteD(orc.handle);
  CHECK(!r.found && r.object == &orc);
  CHECK_EQ(orc.RefCount(), 1u);
  CHECK_EQ(orc.lookups, 2);
  CHECK_EQ(orc.freed, 0);
  for (Site s : {Site::A, Site::B, Site::C, Site::D}) CHECK(InspectSite(s).original);
}
