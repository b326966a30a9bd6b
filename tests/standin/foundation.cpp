// The handshake with the host: query refusals, an accepted query, load and the
// message listener. Also the first steps of the demo.
#include <windows.h>

#include <cstdio>
#include <cstring>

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
  std::vector<std::string> log;        // the whole file, in order
  std::vector<std::uint32_t> lookups;  // interface ids asked for, in order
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
  RunRefusal({[](HostSetup& h) {
                h.editor = 1;
                h.runtimeVersion = 0x01040F00;
              },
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
  RunRefusal({[](HostSetup& h) { h.messagingPresent = false; }, Lines{"Orrivane", "couldn't get messaging interface"},
              Ids{5}});
}
// Too old a messaging interface ends the query before the task interface is asked for.
STANDIN_SCENARIO(refusal_messaging_v0) {
  RunRefusal({[](HostSetup& h) { h.messagingVersion = 0; },
              Lines{"Orrivane", "messaging interface too old (0 expected 1)"}, Ids{5}});
}
STANDIN_SCENARIO(refusal_task_missing) {
  RunRefusal(
      {[](HostSetup& h) { h.taskPresent = false; }, Lines{"Orrivane", "couldn't get task interface"}, Ids{5, 4}});
}
STANDIN_SCENARIO(refusal_task_v1) {
  RunRefusal(
      {[](HostSetup& h) { h.taskVersion = 1; }, Lines{"Orrivane", "task interface too old (1 expected 2)"}, Ids{5, 4}});
}

// Lowest accepted versions; nothing in the game is touched by query and load.
STANDIN_SCENARIO(query_accepted) {
  Host().messagingVersion = 1;
  Host().taskVersion = 2;
  CHECK_EQ(Query(), true);
  CHECK_EQ(LogLines(), Lines{"Orrivane"});
  CHECK_EQ(LookedUpIds(), (Ids{5, 4}));
  CheckInfoFilled();
  for (Site s : kAllSites) CHECK(InspectSite(s).original);
}

// The versions are compared unsigned: the highest ones pass.
STANDIN_SCENARIO(query_accepts_high_versions) {
  Host().messagingVersion = 0x80000000;
  Host().taskVersion = 0xFFFFFFFF;
  CHECK_EQ(Query(), true);
  CHECK_EQ(LogLines(), Lines{"Orrivane"});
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
  for (Site s : kAllSites) CHECK(InspectSite(s).original);
  CHECK_EQ(RegisteredSinks(), 0);
}

// ---------------------------------------------------------------- teardown
namespace {

std::vector<std::string> teardown;  // what the plug-in's exit handlers did, in order
std::uintptr_t branchBlock = 0;

bool LogWritable() {
  HANDLE h = CreateFileA(LogPath().c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                         0, nullptr);
  if (h == INVALID_HANDLE_VALUE) return false;
  CloseHandle(h);
  return true;
}
std::string LogState() { return LogWritable() ? " (log closed)" : " (log open)"; }

BOOL WINAPI RecordVirtualFree(void* address, SIZE_T size, DWORD type) {
  const bool branch = reinterpret_cast<std::uintptr_t>(address) == branchBlock;
  teardown.push_back(std::string(branch ? "release branch block" : "release other block") +
                     (size == 0 && type == MEM_RELEASE ? "" : " (not a whole release)") + LogState());
  return VirtualFree(address, size, type);
}
int RecordFclose(std::FILE* file) {
  const int result = std::fclose(file);
  teardown.push_back("fclose" + LogState());
  return result;
}

// Points the plug-in's import of `function` from `dll` at `hook`.
bool HookImport(HMODULE module, const char* dll, const char* function, void* hook) {
  auto* base = reinterpret_cast<std::uint8_t*>(module);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + reinterpret_cast<IMAGE_DOS_HEADER*>(base)->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* d = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); d->Name != 0; ++d) {
    if (_stricmp(reinterpret_cast<const char*>(base + d->Name), dll) != 0) continue;
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + d->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), function) != 0) continue;
      DWORD old = 0;
      if (!VirtualProtect(&slots->u1.Function, 8, PAGE_READWRITE, &old)) return false;
      slots->u1.Function = reinterpret_cast<ULONGLONG>(hook);
      VirtualProtect(&slots->u1.Function, 8, old, &old);
      return true;
    }
  }
  return false;
}

MEMORY_BASIC_INFORMATION Region(std::uintptr_t address) {
  MEMORY_BASIC_INFORMATION info{};
  VirtualQuery(reinterpret_cast<void*>(address), &info, sizeof info);
  return info;
}

}  // namespace

// The exit handlers, run when the library goes away (as at process exit): the
// codegen buffer is released, then the branch trampoline, and the log is
// closed last, with every line in it.
STANDIN_SCENARIO(unload_releases_blocks_then_closes_log) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  const SiteState a = InspectSite(Site::A);
  REQUIRE(a.viaJumpSlot);
  branchBlock = a.callTarget;  // site A took the first slot, at the block's start
  CHECK_EQ(Region(branchBlock).State, static_cast<DWORD>(MEM_COMMIT));
  CHECK(!LogWritable());
  const std::vector<std::string> lines = LogLines();
  CHECK(lines.size() > 2);

  HMODULE plugin = GetModuleHandleA("Orrivane.dll");
  REQUIRE(plugin != nullptr);
  REQUIRE(HookImport(plugin, "kernel32.dll", "VirtualFree", reinterpret_cast<void*>(&RecordVirtualFree)));
  REQUIRE(HookImport(plugin, "msvcrt.dll", "fclose", reinterpret_cast<void*>(&RecordFclose)));
  REQUIRE(FreeLibrary(plugin));

  CHECK_EQ(teardown,
           (Lines{"release other block (log open)", "release branch block (log open)", "fclose (log closed)"}));
  CHECK_EQ(Region(branchBlock).State, static_cast<DWORD>(MEM_FREE));
  CHECK(LogWritable());
  CHECK_EQ(LogLines(), lines);
}

// The reference the plug-in takes on the enemy's combat target goes back
// through ReleaseRef: the game frees the object (entry 1 of the table of the
// sub-object at byte 0x20) exactly when the low 10 bits of the count word at
// byte 0x28 reach 0; the bits above are the game's own flags.
STANDIN_SCENARIO(release_ref_frees_at_low_ten_bits) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  GameObject& orc = CreateActor("Orc", 12);
  OpenMenu("HUD Menu");
  REQUIRE(RunUITasks() == 2);
  for (int call = 1; call <= 61; ++call) CallSiteD(orc.handle);  // the widget is set up

  struct Case {
    std::uint32_t word;  // the target's count word before the lookup, and after it
    int freed;
  };
  for (const Case& c : {Case{0, 1}, Case{1, 0}, Case{0x400, 1}, Case{0x200, 0}, Case{0xFFFFFC00, 1}}) {
    GameObject& target = CreateActor("Wolf", 4);
    *reinterpret_cast<volatile std::uint32_t*>(static_cast<char*>(target.address) + 0x28) = c.word;
    orc.combatTarget = target.handle;
    CallSiteD(orc.handle);
    CHECK_EQ(target.lookups, 1);
    CHECK_EQ(target.RefCount(), c.word);
    CHECK_EQ(target.freed, c.freed);
  }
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
  for (Site s : kAllSites) PrintSite(s);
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
  for (Site s : kAllSites) CHECK(InspectSite(s).original);
}
