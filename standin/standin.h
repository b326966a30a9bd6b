#pragma once
// The stand-in: this program is the game executable and the SKSE host for the
// plug-in DLL. Scenarios (tests/standin/*.cpp) drive it through this header.
// Its own table of the game's functions and hook sites is msvc/game_table.h,
// of the globals and object layouts game_internal.h; it never includes the plug-in's headers, so it checks the
// plug-in's catalogue. What the plug-in meets of the game and the host is MSVC-ABI code (msvc/, see README.md).

#include <cstdint>
#include <cstdio>
#include <string>
#include <type_traits>
#include <vector>

#include "msvc/game_table.h"

namespace standin {

// ---------------------------------------------------------------- scenarios
using ScenarioFn = void (*)();
struct ScenarioRegistration {
  ScenarioRegistration(const char* name, ScenarioFn fn);
};
struct DemoStepRegistration {
  DemoStepRegistration(int order, const char* title, ScenarioFn fn);
};

// ---------------------------------------------------------------- checks
void NoteFailure(const char* file, int line, const std::string& what);
[[noreturn]] void Abort(const char* file, int line, const std::string& what);
int FailureCount();

// How CHECK_EQ prints a value (no iostreams here: the image must stay small).
std::string ShowText(const char* text);
std::string ShowNumber(long long v);
std::string ShowNumber(unsigned long long v);
std::string ShowNumber(double v);
template <class T>
std::string Show(const T& v) {
  if constexpr (std::is_same_v<T, std::string>) {
    return ShowText(v.c_str());
  } else if constexpr (std::is_convertible_v<T, const char*>) {
    return ShowText(v);
  } else if constexpr (std::is_same_v<T, bool>) {
    return v ? "true" : "false";
  } else if constexpr (std::is_floating_point_v<T>) {
    return ShowNumber(static_cast<double>(v));
  } else if constexpr (std::is_enum_v<T>) {
    return ShowNumber(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<T> && std::is_signed_v<T>) {
    return ShowNumber(static_cast<long long>(v));
  } else if constexpr (std::is_integral_v<T>) {
    return ShowNumber(static_cast<unsigned long long>(v));
  } else if constexpr (std::is_pointer_v<T>) {
    return ShowNumber(static_cast<unsigned long long>(reinterpret_cast<std::uintptr_t>(v)));
  } else {
    std::string s = "[";
    bool first = true;
    for (const auto& e : v) {
      s += first ? "" : ", ";
      s += Show(e);
      first = false;
    }
    return s + "]";
  }
}

// CHECK_EQ's comparison: two C strings compare by text, everything else with ==.
template <class A, class B>
bool Equal(const A& a, const B& b) {
  if constexpr (std::is_convertible_v<A, const char*> && std::is_convertible_v<B, const char*>) {
    const char* x = a;
    const char* y = b;
    return x == y || (x != nullptr && y != nullptr && std::string(x) == y);
  } else {
    return a == b;
  }
}

// ---------------------------------------------------------------- transcript
// printf-style lines with a tag: Say("game", "%s appears", name) -> "[game] Orc appears".
void Say(const char* tag, const char* format, ...) __attribute__((format(printf, 2, 3)));

// ---------------------------------------------------------------- host side
struct HostSetup {
  std::uint32_t runtimeVersion = 0x01050610;  // 1.5.97
  std::uint32_t editor = 0;
  bool messagingPresent = true;
  std::uint32_t messagingVersion = 2;
  bool taskPresent = true;
  std::uint32_t taskVersion = 2;
  std::uint32_t pluginHandle = 0x2A;  // what ObtainPluginHandle hands out
};
HostSetup& Host();  // change before Query()

struct PluginInfo {
  std::uint32_t infoVersion = 0xCDCDCDCD;
  std::string name;  // "<null>" when the plug-in left the pointer null
  std::uint32_t version = 0xCDCDCDCD;
};
struct Listener {
  std::uint32_t handle;
  std::string sender;
  void* function;
};

void LoadPluginDll();  // LoadLibrary + GetProcAddress; Query() does it when needed
bool Query();          // SKSEPlugin_Query with a fresh query record
bool Load();           // SKSEPlugin_Load
void SendHostMessage(std::uint32_t type, const char* sender = "SKSE");  // to listeners registered for sender
void DataReady();                                                       // SendHostMessage(8)
const PluginInfo& Info();                                               // as the last Query() left it
const std::vector<std::uint32_t>& LookedUpIds();                        // LookupInterface ids, in order
int HandleRequests();                                                   // ObtainPluginHandle calls
const std::vector<Listener>& Listeners();
int PendingUITasks();
int RunUITasks();  // Execute then Discard on each queued task (entries 0, 1); returns how many ran
int DiscardedUITasks();

// ---------------------------------------------------------------- game side
// One object of the game: a reference, and a character when isActor.
// Fields may be changed by a scenario at any time.
struct GameObject {
  std::string name;
  bool isActor = true;
  std::uint16_t level = 1;
  float health = 100.0f;
  float secondFigure = 100.0f;     // the actor-value interface's entry 2
  std::uint32_t handle = 0;        // its RefHandle, fixed at creation
  std::uint32_t combatTarget = 0;  // written to the actor's combatTargetHandle (0xFC)
  // ResolveRefHandle on this object's handle returns false; with
  // lookupLeavesObject it still fills the slot and adds a reference.
  bool lookupFails = false;
  bool lookupLeavesObject = false;
  int lookups = 0;                 // ResolveRefHandle calls on its handle
  int freed = 0;                   // times the reference count reached 0 (entry 1 of the table at 0x20)
  std::uint32_t RefCount() const;  // the count word at 0x28; the game itself holds 1
  void* address = nullptr;         // the GameRef the plug-in sees
};

GameObject& CreateActor(const std::string& name, std::uint16_t level, float health = 100.0f,
                        float secondFigure = 100.0f);
GameObject& CreateObject(const std::string& name);  // a reference that is no character
GameObject& CreatePlayer(std::uint16_t level);      // also sets PlayerRef
std::uint32_t InvalidHandle();                      // value of the InvalidRefHandle global
void SetPlayerRefNull();

// The HUD's enemy bar, through its hook sites (msvc/game_table.h).
enum class Site {
#define STANDIN_SITE_ENUMERATOR(letter, ...) letter,
  STANDIN_HOOK_SITES(STANDIN_SITE_ENUMERATOR)
#undef STANDIN_SITE_ENUMERATOR
};
// Every site, in the table's order.
inline constexpr Site kAllSites[] = {
#define STANDIN_SITE_LIST(letter, ...) Site::letter,
    STANDIN_HOOK_SITES(STANDIN_SITE_LIST)
#undef STANDIN_SITE_LIST
};
struct LookupResult {
  bool found;
  GameObject* object;  // what the slot held (null when empty)
};
// CallSite<Letter>: the game's routine around each site, called as the game
// calls it, in the signature of the site's shape (game_table.h). A name site
// takes the enemy; a text site passes its words on and its flag in the low
// byte; a lookup site takes a handle, and afterwards the game gives back the
// slot's reference, as its own caller does.
#define STANDIN_SITE_CALL_Name(letter) const char* CallSite##letter(GameObject& enemy)
#define STANDIN_SITE_CALL_Text(letter) \
  std::uint64_t CallSite##letter(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool flag)
#define STANDIN_SITE_CALL_Lookup(letter) LookupResult CallSite##letter(std::uint32_t handle)
#define STANDIN_DECLARE_SITE_CALL(letter, offset, callee, shape, routine) STANDIN_SITE_CALL_##shape(letter);
STANDIN_HOOK_SITES(STANDIN_DECLARE_SITE_CALL)
#undef STANDIN_DECLARE_SITE_CALL
// One update of the enemy bar: site D with the enemy's handle, then the name
// through sites A and B; printed to the transcript.
void UpdateEnemyBar(GameObject& enemy);

struct SiteState {
  std::uint8_t bytes[5];
  bool original;               // still the game's own call
  std::uintptr_t callTarget;   // where the E8 goes
  bool viaJumpSlot;            // callTarget holds FF 25 00000000 <addr>
  std::uintptr_t finalTarget;  // the slot's address, or callTarget
};
SiteState InspectSite(Site site);
void PrintSite(Site site);
std::uintptr_t ImageBase();
std::uintptr_t SiteOffset(Site site);  // of the site's call, from the image base

struct SiteCCall {
  std::uint64_t a, b, c;
  bool flag;
};
const std::vector<SiteCCall>& SiteCCalls();
void SetSiteCResult(std::uint64_t value);

// What a scenario may leave at a site before DataReady(): another patcher's
// `jmp rel32` to a detour that makes the site's call and jumps back; a call
// to a detour elsewhere in the image that goes on to the site's callee (as
// another build of the game would hold); or a page that VirtualProtect will
// not open for the plug-in (ERROR_ACCESS_DENIED; call after Query(), which
// loads the plug-in). Or another plug-in's jump that covers the call from 4
// bytes in front of it, over the routine's sub rsp,28h, to a detour in memory
// of its own outside any module: a `jmp rel32` whose displacement's top byte
// is E8, so that the call's five bytes still read as the game's, or a `jmp
// qword ptr [rip+disp32]` whose displacement's third byte, on the site, is
// E8. The game still works through each. Returns the site's five bytes
// afterwards; DetourOffset is where its detour lies in the image,
// CoveringDetour where the covering jumps lead.
enum class SiteFault { JumpToDetour, CallIntoImage, ShutPage, CoveredByJump, CoveredByIndirectJump };
std::vector<std::uint8_t> PutFaultAt(Site site, SiteFault fault);
std::uintptr_t DetourOffset(Site site);
std::uintptr_t CoveringDetour(Site site);

// Menus. The registry and the UI string table exist unless a scenario removes them.
struct MenuTableLayout {
  std::uint32_t buckets = 16;  // power of two
  int hudChainPosition = 1;    // menus colliding with "HUD Menu" placed before it in its chain
  bool hudPresent = true;
  bool hudHasMovie = true;
};
void BuildMenuTable(const MenuTableLayout& layout);  // rebuilds the table (done at start with defaults)
void SetMenuRegistryNull();
void SetUIStringTableNull();
void OpenMenu(const std::string& name);   // marks it open, then dispatches an opening event
void CloseMenu(const std::string& name);  // marks it closed, then dispatches a closing event
std::vector<std::uint32_t> SendMenuEvent(const std::string& name, bool opening);  // results of each sink
bool MenuIsOpen(const std::string& name);
int RegisteredSinks();
void* RegisteredSink(int index);  // the sink pointer as registered, null past the end
// Entry 0 of a sink's table as the game calls it: the destructor in place
// (flags 0) or `delete` (flags 1). Returns what the entry returned.
void* DestroySink(void* sink, bool alsoFree);
const std::vector<std::uint32_t>& MenuEventResults();  // every sink result so far, in order

// The HUD movie's ActionScript calls (MovieView entry 23).
struct UIArg {
  std::uint32_t type;  // 3 number, 4 text, anything else recorded as is
  double number = 0;
  std::string text;
  bool ownerNull = true;
};
struct Invoke {
  std::string path;
  bool resultNull;
  bool argsNull;
  std::uint32_t count;
  std::vector<UIArg> args;
};
const std::vector<Invoke>& Invokes();
void ClearInvokes();
std::vector<std::string> InvokedPaths();                // the path of every call so far, in order
std::vector<double> InvokeNumbers(const Invoke& call);  // its number arguments (type 3), in order
// With false, the HUD movie has no widget: calls of its methods (paths below
// "...EnemyHealthNumbers.widget.") are recorded and return false, as the game
// does for a method that is not there. True at start.
void SetWidgetInMovie(bool present);
int UIValueAddRefs();
int UIValueReleases();

// The checked call that every call into the plug-in goes through, on any
// routine of no arguments. ProbeCheckedCall reports nothing and says which
// registers the routine failed to keep ("RBX", ..., "XMM15"), how far it
// moved the stack pointer and whether it called a game function with a
// misaligned stack; CheckedCall reports like a call into the plug-in (a
// [game] FAULT line naming the register, and the scenario fails).
struct CallCheck {
  std::vector<std::string> clobbered;
  long long rspMoved = 0;
  bool misalignedGameCall = false;
};
CallCheck ProbeCheckedCall(void* routine);
void CheckedCall(const char* who, void* routine);

// Address space: reserve every free region below the image that a trampoline
// block could use.
void ReserveAllBelowImage();

// The plug-in's log file (documents\My Games\Skyrim Special Edition\SKSE\Orrivane.log),
// read afresh, as lines without their CR LF. Empty when the file is absent.
std::vector<std::string> LogLines();
std::string LogPath();
std::string GameFolder();
// The plug-in's settings file in the game's folder, and a file's whole bytes
// (empty when it cannot be read).
std::string SettingsPath();
std::string FileBytes(const std::string& path);

// Points the loaded plug-in's import of `name` (from kernel32) at
// `replacement`, so that a scenario stands between the plug-in and Windows
// (its clock, its waits, its reads). Stops the scenario unless exactly one
// import has the name.
void PatchImport(const char* name, const void* replacement);

}  // namespace standin

#define STANDIN_CAT2(a, b) a##b
#define STANDIN_CAT(a, b) STANDIN_CAT2(a, b)

// STANDIN_SCENARIO(name) { ... }  — run by `standin.exe name`.
#define STANDIN_SCENARIO(name) \
  static void StandinScenario_##name(); \
  static ::standin::ScenarioRegistration StandinScenarioReg_##name(#name, StandinScenario_##name); \
  static void StandinScenario_##name()

// STANDIN_DEMO_STEP(order, "title") { ... }  — a step of the `demo` scenario;
// steps run in ascending order.
#define STANDIN_DEMO_STEP(order, title) \
  static void STANDIN_CAT(StandinDemo_, order)(); \
  static ::standin::DemoStepRegistration STANDIN_CAT(StandinDemoReg_, order)(order, title, \
                                                                             STANDIN_CAT(StandinDemo_, order)); \
  static void STANDIN_CAT(StandinDemo_, order)()

// Checks: a failure prints what differed and makes the scenario fail (exit 1);
// the scenario goes on. REQUIRE stops it at once.
#define CHECK(cond) \
  do { \
    if (!(cond)) ::standin::NoteFailure(__FILE__, __LINE__, "CHECK(" #cond ")"); \
  } while (0)
// Both values are copied: `actual` may be a part of a temporary, as in
// CHECK_EQ(LogLines().back(), ...), which a reference would outlive.
#define CHECK_EQ(actual, expected) \
  do { \
    const auto standin_a_ = (actual); \
    const auto standin_e_ = (expected); \
    if (!::standin::Equal(standin_a_, standin_e_)) \
      ::standin::NoteFailure(__FILE__, __LINE__, \
                             "CHECK_EQ(" #actual ", " #expected ")\n    actual:   " + ::standin::Show(standin_a_) + \
                                 "\n    expected: " + ::standin::Show(standin_e_)); \
  } while (0)
#define REQUIRE(cond) \
  do { \
    if (!(cond)) ::standin::Abort(__FILE__, __LINE__, "REQUIRE(" #cond ")"); \
  } while (0)
