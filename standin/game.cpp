// The game side: the stand-in's own table of Skyrim SE 1.5.97 offsets and
// object layouts, written into a zeroed region of this program's image.
#include <windows.h>
#include <shlobj.h>

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <deque>
#include <set>
#include <utility>

#include "internal.h"
#include "standin.h"

namespace standin {
namespace {

// ---------------------------------------------------------------- offsets
namespace off {
// functions (each gets a 14-byte absolute jump to the stand-in's version)
constexpr std::uintptr_t ResolveRefHandle = 0x1328A0;
constexpr std::uintptr_t RefDisplayName = 0x2961F0;
constexpr std::uintptr_t RemoveMenuEventSink = 0x423B70;
constexpr std::uintptr_t AddMenuEventSink = 0x56B600;
constexpr std::uintptr_t ActorLevel = 0x5D62E0;
constexpr std::uintptr_t HashInternedString = 0xC06570;
constexpr std::uintptr_t MakeInternedString = 0xC28BF0;
constexpr std::uintptr_t IsMenuOpen = 0xEBE150;
constexpr std::uintptr_t UIValueAddRef = 0xECB080;
constexpr std::uintptr_t UIValueRelease = 0xECB0E0;
constexpr std::uintptr_t SiteCCallee = 0xECCCF0;
constexpr std::uintptr_t CastToActor = 0x134BDB0;
// data
constexpr std::uintptr_t RefTypeDescriptor = 0x1E13798;
constexpr std::uintptr_t ActorTypeDescriptor = 0x1E14AD8;
constexpr std::uintptr_t InvalidRefHandle = 0x1EBEABC;
constexpr std::uintptr_t MenuRegistry = 0x1EBEB20;
constexpr std::uintptr_t UIStringTable = 0x1EC0A78;
constexpr std::uintptr_t PlayerRef = 0x2F26EF8;
// call sites of the HUD's enemy-bar code
constexpr std::uintptr_t SiteD = 0x882564;
constexpr std::uintptr_t SiteA = 0x88273B;
constexpr std::uintptr_t SiteB = 0x882781;
constexpr std::uintptr_t SiteC = 0x8827F1;
// the region the catalogue can touch
constexpr std::uintptr_t RegionBegin = 0x130000;
// The lowest offset above is 0x1328A0, and the highest, PlayerRef, ends at 0x2F26F00, so both fit.
// An offset added outside these bounds would miss both the coverage check and the VirtualProtect
// call in InitGame.
constexpr std::uintptr_t RegionEnd = 0x2F27000;
}  // namespace off

constexpr std::uint32_t kInvalidHandle = 0x000FFFFF;
// Handles count up from here, one per object, so they start above kInvalidHandle and do not
// collide with it.
constexpr std::uint32_t kFirstHandle = 0x00100001;
constexpr std::uint32_t kBlockMagic = 0x4F525256;

// The game's image: the zeroed region lands in .bss, which must start below
// the lowest offset the catalogue uses.
alignas(0x1000) unsigned char gameImage[off::RegionEnd];

// Zero until InitGame stores the module's load address; At and the call-site functions give usable
// addresses only after that.
std::uintptr_t base = 0;
template <class T = void>
T* At(std::uintptr_t offset) {
  return reinterpret_cast<T*>(base + offset);
}

// ---------------------------------------------------------------- layouts
// A reference (GameRef) and, when it is a character, a GameActor: the same block.
struct RefBlock {
  void* const* primaryTable;        // 00
  std::uint8_t pad08[0x18];         // 08
  void* const* handleTable;         // 20 sub-object; entry 1 frees the reference
  // Changed only through atomic operations once the block is set up. The bits above the low 10 do
  // not take part in the decision to free.
  volatile std::uint32_t refCount;  // 28 low 10 bits: the reference count
  std::uint8_t pad2C[0xB0 - 0x2C];  // 2C
  void* const* actorValueTable;     // B0 actor-value interface; entries 1, 2: (iface, 24) -> float
  std::uint8_t padB8[0xFC - 0xB8];  // B8
  std::uint32_t combatTargetHandle; // FC
  // the stand-in's own bookkeeping, beyond what the game shares
  std::uint32_t magic;              // 100
  // Set once in NewObject, as the counterpart of GameObject::address. Both deques only grow at the
  // back, so neither pointer goes stale.
  GameObject* owner;                // 108
};
// These offsets are used from raw addresses, so a field that moved would be misread without any
// other compile error.
static_assert(offsetof(RefBlock, handleTable) == 0x20);
static_assert(offsetof(RefBlock, refCount) == 0x28);
static_assert(offsetof(RefBlock, actorValueTable) == 0xB0);
static_assert(offsetof(RefBlock, combatTargetHandle) == 0xFC);

struct MenuEntry {  // 32 bytes, an entry of the menu table's array
  std::uint64_t key;   // 00 InternedString handle
  void* menu;          // 08
  std::uint64_t unused;// 10
  MenuEntry* next;     // 18 null: empty bucket; chain end marker: last of its chain
};
static_assert(sizeof(MenuEntry) == 32);

struct RegistryBlock {
  void* const* table;                // 000
  // The address of this field, not of the block, is the event source that sinks are registered
  // with; CheckSource compares against it.
  void* eventSourceTable;            // 008 MenuEventSource
  std::uint8_t eventSource[0x100];   // 010
  std::uint8_t pad110[0x134 - 0x110];// 110
  // Has to be a power of two, because a bucket is picked by masking the hash with bucketCount - 1.
  std::uint32_t bucketCount;         // 134
  std::uint8_t pad138[8];            // 138
  void* chainEnd;                    // 140
  std::uint8_t pad148[8];            // 148
  MenuEntry* entries;                // 150
};
static_assert(offsetof(RegistryBlock, eventSourceTable) == 0x8);
static_assert(offsetof(RegistryBlock, bucketCount) == 0x134);
static_assert(offsetof(RegistryBlock, chainEnd) == 0x140);
static_assert(offsetof(RegistryBlock, entries) == 0x150);

struct StringTableBlock {
  std::uint8_t pad[0xA0];
  std::uint64_t hudMenuName;  // A0 InternedString "HUD Menu"
};
static_assert(offsetof(StringTableBlock, hudMenuName) == 0xA0);

struct MenuBlock {
  void* const* table;  // 00
  std::uint64_t pad08; // 08
  void* movie;         // 10 MovieView, may be null
  std::string name;    // stand-in's own
};
static_assert(offsetof(MenuBlock, movie) == 0x10);

struct MovieBlock {
  void* const* table;  // 00; entry 23 = Invoke
};

struct UIValueRecord {  // 24 bytes
  void* owner;            // 00
  std::uint32_t type;     // 08
  std::uint32_t pad0C;    // 0C
  // MovieInvoke reads this as the bits of a double for type 3 and as a text pointer for type 4.
  std::uint64_t payload;  // 10
};
static_assert(sizeof(UIValueRecord) == 24);

struct MenuEventRecord {
  std::uint64_t menuName;  // 00 InternedString
  bool opening;            // 08
};

// ---------------------------------------------------------------- state
std::deque<GameObject> objects;
// A deque keeps its elements in place when it grows at the back. The addresses of these blocks are
// handed out as game references, so a vector would not do.
std::deque<RefBlock> blocks;
std::set<std::string> stringPool;  // InternedString handles are the pooled texts' addresses
// Holds interned handles rather than texts; equal texts share one handle, so a lookup by number is
// enough.
std::set<std::uint64_t> openMenus;
std::vector<void*> sinks;
std::vector<std::uint32_t> eventResults;
std::vector<Invoke> invokes;
std::vector<SiteCCall> siteCCalls;
std::uint64_t siteCResult = 0x5EC0C0DE5EC0C0DEull;
int addRefs = 0, releases = 0;

RegistryBlock registry{};
StringTableBlock stringTable{};
// Table entries point at these blocks, so they must not move while a table is being filled.
std::deque<MenuBlock> menus;
std::vector<MenuEntry> menuEntries;
// Only its address matters: it ends each chain, which lets a null next mean an empty bucket.
std::uint64_t chainEndMarker = 0;
MovieBlock hudMovie{};

// Inserting a text that is already pooled returns the existing node, so the same text gives the
// same handle. Set nodes do not move, and nothing is erased from the pool, so a handle stays
// valid.
std::uint64_t Intern(const char* text) {
  return reinterpret_cast<std::uint64_t>(stringPool.insert(text).first->c_str());
}
// Compares addresses without following the handle, so a wrong value gives null here instead of a
// bad read.
const char* HandleText(std::uint64_t handle) {
  for (const auto& s : stringPool) {
    if (reinterpret_cast<std::uint64_t>(s.c_str()) == handle) return s.c_str();
  }
  return nullptr;
}
// 32-bit FNV-1a: each byte is xored in first and then multiplied, with unsigned wrap-around.
// BuildMenuTable and GameHashInternedString both use it, and they must agree or lookups would go
// to the wrong bucket.
std::uint32_t HashText(const char* text) {
  std::uint32_t h = 2166136261u;
  for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

// Finds the block by address alone and reads nothing through ref, so a stray pointer is reported
// before it is used. Callers have to handle the null result.
RefBlock* BlockOf(void* ref, const char* who) {
  for (auto& b : blocks) {
    if (&b == ref) return &b;
  }
  GameFault("%s: %p is no reference of the game", who, ref);
  return nullptr;
}

// Copies the combat target that a scenario set on its object into the block the plug-in can read.
// The site calls and SendMenuEvent run it first, so a change made between two calls shows up at
// the next one.
void SyncObjects() {
  for (auto& b : blocks) b.combatTargetHandle = b.owner->combatTarget;
}

// Table entries the game never expects the plug-in to call.
template <int Table, int Slot>
std::uint64_t UnexpectedEntry(void* self) {
  // Indexed by the Table argument, so the order must match the MakeTable numbers below, from 0 for
  // the reference to 5 for the menu registry.
  static const char* const names[] = {"reference", "reference handle", "actor-value", "movie view",
                                      "menu", "menu registry"};
  GameFault("%s table entry %d called on %p", names[Table], Slot, self);
  return 0;
}
// Expands the index list into a separate function for each slot, so that a fault can name the
// entry. MakeTable<1> with four indices yields UnexpectedEntry<1, 0> to UnexpectedEntry<1, 3>.
template <int Table, std::size_t... I>
std::array<void*, sizeof...(I)> MakeTable(std::index_sequence<I...>) {
  return {reinterpret_cast<void*>(&UnexpectedEntry<Table, static_cast<int>(I)>)...};
}
auto primaryTable = MakeTable<0>(std::make_index_sequence<8>());
auto handleTable = MakeTable<1>(std::make_index_sequence<4>());
auto actorValueTable = MakeTable<2>(std::make_index_sequence<8>());
// Has to reach past entry 23, which InitGame replaces with MovieInvoke.
auto movieTable = MakeTable<3>(std::make_index_sequence<32>());
auto menuTable = MakeTable<4>(std::make_index_sequence<8>());
auto registryTable = MakeTable<5>(std::make_index_sequence<8>());

// ---------------------------------------------------------------- game functions
bool GameResolveRefHandle(std::uint32_t* handle, void** slot) {
  if (handle == nullptr || slot == nullptr) {
    GameFault("ResolveRefHandle(%p, %p): null argument", static_cast<void*>(handle), static_cast<void*>(slot));
    return false;
  }
  // A slot that is already filled is reported, but the lookup still goes on and may overwrite it.
  if (*slot != nullptr) GameFault("ResolveRefHandle: the slot is not null (%p)", *slot);
  for (auto& b : blocks) {
    GameObject& o = *b.owner;
    if (o.handle != *handle) continue;
    // Counts each lookup that matches the handle, including those told to fail below.
    ++o.lookups;
    // Three outcomes: a plain lookup fills the slot and returns true; lookupFails alone returns
    // false with the slot untouched; with lookupLeavesObject as well, the slot is filled and
    // counted but the answer is still false.
    if (o.lookupFails && !o.lookupLeavesObject) return false;
    *slot = &b;
    // The caller now owns one reference and has to give it back, even when the result is false but
    // the slot is filled.
    __atomic_add_fetch(&b.refCount, 1, __ATOMIC_SEQ_CST);
    return !o.lookupFails;
  }
  // An unknown handle, kInvalidHandle among them, ends here with the slot and the counts
  // unchanged.
  return false;
}

const char* GameRefDisplayName(void* ref) {
  RefBlock* b = BlockOf(ref, "RefDisplayName");
  // The pointer leads into the owner's own string, so it holds only until that name is changed.
  return b ? b->owner->name.c_str() : "";
}

std::uint16_t GameActorLevel(void* actor) {
  RefBlock* b = BlockOf(actor, "ActorLevel");
  if (b == nullptr) return 0;
  // Reported only; the stored level is still returned.
  if (!b->owner->isActor) GameFault("ActorLevel on %s, which is no character", b->owner->name.c_str());
  return b->owner->level;
}

void* GameCastToActor(void* ref, std::int32_t zero, void* from, void* to, std::int32_t zero2) {
  // The descriptors are compared by address, so the arguments must point into the image at these
  // two offsets, whatever text lies there.
  if (from != At(off::RefTypeDescriptor) || to != At(off::ActorTypeDescriptor)) {
    GameFault("CastToActor: type descriptors %p, %p (expected %p, %p)", from, to, At(off::RefTypeDescriptor),
              At(off::ActorTypeDescriptor));
  }
  if (zero != 0 || zero2 != 0) GameFault("CastToActor: arguments 2 and 5 are %d, %d (expected 0)", zero, zero2);
  // A null reference is an accepted input, but only after the other arguments have been checked.
  if (ref == nullptr) return nullptr;
  RefBlock* b = BlockOf(ref, "CastToActor");
  // A character and its reference are the same block, so the cast returns ref unadjusted. It takes
  // no reference, so the caller's existing one must cover the result.
  return b && b->owner->isActor ? ref : nullptr;
}

void ActorValueRead(void* iface, std::uint32_t id, const char* what) {
  if (id != 24) GameFault("actor value %s asked with %u (expected 24)", what, id);
  (void)iface;
}
RefBlock* BlockOfActorValues(void* iface) {
  // The interface pointer is the address of the actorValueTable field, 0xB0 bytes into the block.
  // Stepping back by that offset gives the block's start, which is the address BlockOf knows.
  return BlockOf(static_cast<std::uint8_t*>(iface) - offsetof(RefBlock, actorValueTable), "actor-value interface");
}
float GameActorHealth(void* iface, std::uint32_t id) {
  ActorValueRead(iface, id, "health");
  RefBlock* b = BlockOfActorValues(iface);
  return b ? b->owner->health : 0.0f;
}
float GameActorSecondFigure(void* iface, std::uint32_t id) {
  ActorValueRead(iface, id, "second figure");
  RefBlock* b = BlockOfActorValues(iface);
  return b ? b->owner->secondFigure : 0.0f;
}

void GameFreeReference(void* handleObject) {
  // The free entry receives the sub-object at +0x20, not the reference itself, so the offset is
  // taken off first.
  RefBlock* b = BlockOf(static_cast<std::uint8_t*>(handleObject) - offsetof(RefBlock, handleTable), "reference free");
  if (b == nullptr) return;
  // Only counts: the block stays in the deque, so later lookups by address still recognise it and
  // scenarios can see how often it was freed.
  ++b->owner->freed;
  Say("game", "%s: last reference given back, object freed", b->owner->name.c_str());
}

// What the game's own ReleaseRef does; used where the stand-in plays the caller.
void GameReleaseRef(RefBlock* b) {
  std::uint32_t now = __atomic_sub_fetch(&b->refCount, 1, __ATOMIC_SEQ_CST);
  // Only the low 10 bits count references. A word going from 0x401 to 0x400 therefore frees the
  // object although the word is not zero.
  if ((now & 0x3FF) == 0) {
    using Free = void (*)(void*);
    // Goes through the block's table, as a virtual call would, and passes the sub-object because
    // GameFreeReference expects that address.
    reinterpret_cast<Free>(b->handleTable[1])(&b->handleTable);
  }
}

bool CheckSource(void* source, const char* who) {
  // The source must be the registry's field at +8; passing the registry's own address is a fault,
  // and the callers then leave the sink list as it is.
  if (source != &registry.eventSourceTable) {
    GameFault("%s: %p is not the menu registry's event source (%p)", who, source,
              static_cast<void*>(&registry.eventSourceTable));
    return false;
  }
  return true;
}
void GameAddMenuEventSink(void* source, void* sink) {
  if (!CheckSource(source, "AddMenuEventSink")) return;
  // Duplicates are not filtered: a sink added twice is told twice about each event.
  sinks.push_back(sink);
  Say("game", "menu event sink %p registered", sink);
}
void GameRemoveMenuEventSink(void* source, void* sink) {
  if (!CheckSource(source, "RemoveMenuEventSink")) return;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (*it == sink) {
      // Removes just the first match and returns at once, since erase invalidates the iterator.
      sinks.erase(it);
      Say("game", "menu event sink %p removed", sink);
      return;
    }
  }
  GameFault("RemoveMenuEventSink: %p is not registered", sink);
}

bool GameIsMenuOpen(void* reg, std::uint64_t* name) {
  // A wrong registry pointer is reported, but the answer still comes from openMenus, as there is
  // only one registry.
  if (reg != &registry) GameFault("IsMenuOpen: %p is not the menu registry", reg);
  // The name must be a handle from the string pool; a pointer to equal text elsewhere does not
  // count as interned.
  if (name == nullptr || HandleText(*name) == nullptr) {
    GameFault("IsMenuOpen: name %p is no interned string", static_cast<void*>(name));
    return false;
  }
  return openMenus.count(*name) != 0;
}

std::uint64_t* GameMakeInternedString(std::uint64_t* out, const char* text) {
  if (out == nullptr || text == nullptr) {
    GameFault("MakeInternedString(%p, %p): null argument", static_cast<void*>(out), static_cast<const void*>(text));
    return out;
  }
  *out = Intern(text);
  return out;
}

std::uint32_t* GameHashInternedString(std::uint32_t* out, const char* key) {
  // The key is the handle's value itself, not a pointer to a handle. An unknown key leaves *out
  // unwritten.
  const char* text = HandleText(reinterpret_cast<std::uint64_t>(key));
  if (text == nullptr) {
    GameFault("HashInternedString: key %p is no interned string", static_cast<const void*>(key));
    return out;
  }
  *out = HashText(text);
  return out;
}

void GameUIValueAddRef(void* owner, void* value, std::uint64_t payload) {
  // Only counted and logged, which lets a scenario compare the total with the releases; the value
  // is not touched.
  ++addRefs;
  Say("game", "UIValueAddRef(%p, %p, %016llX)", owner, value, static_cast<unsigned long long>(payload));
}
void GameUIValueRelease(void* owner, void* value, std::uint64_t payload) {
  ++releases;
  Say("game", "UIValueRelease(%p, %p, %016llX)", owner, value, static_cast<unsigned long long>(payload));
}

std::uint64_t GameSiteCCallee(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool flag) {
  // Records the arguments and returns whatever SetSiteCResult last set, so a scenario can check
  // that both pass through a hook unchanged.
  siteCCalls.push_back({a, b, c, flag});
  return siteCResult;
}

// The enemy bar's own name fetch, the callee of sites A and B: the raw name.
const char* GameEnemyBarName(void* actor) {
  RefBlock* b = BlockOf(actor, "enemy bar name");
  return b ? b->owner->name.c_str() : "";
}

bool MovieInvoke(void* movie, const char* path, void* result, const void* args, std::uint32_t count) {
  if (movie != &hudMovie) GameFault("MovieInvoke on %p, which is not the HUD movie", movie);
  // The nulls are noted as flags because the result and args pointers are not kept after the call.
  Invoke call{path ? path : "(null)", result == nullptr, args == nullptr, count, {}};
  std::string shown;
  const auto* values = static_cast<const UIValueRecord*>(args);
  // With null args the loop is skipped whatever the count is, and the mismatch is reported below.
  for (std::uint32_t i = 0; values != nullptr && i < count; ++i) {
    UIArg a{values[i].type};
    a.ownerNull = values[i].owner == nullptr;
    if (!shown.empty()) shown += ", ";
    char buf[64];
    if (a.type == 3) {
      // Copies the payload's bits into the double; a numeric conversion would turn the bit pattern
      // into a different number.
      std::memcpy(&a.number, &values[i].payload, 8);
      std::snprintf(buf, sizeof buf, "%.15g", a.number);
      shown += buf;
    } else if (a.type == 4) {
      const char* t = reinterpret_cast<const char*>(values[i].payload);
      // The text is copied, since the caller's buffer may be gone when the scenario looks at the
      // recorded call.
      a.text = t ? t : "(null)";
      shown += ShowText(t);
    } else {
      std::snprintf(buf, sizeof buf, "<type %u>", a.type);
      shown += buf;
    }
    call.args.push_back(a);
  }
  if (count != 0 && values == nullptr) GameFault("MovieInvoke %s: count %u with no arguments", call.path.c_str(), count);
  // Nothing is written through result, so a caller that asked for one would read its own old data.
  if (!call.resultNull) GameFault("MovieInvoke %s: a result was asked for", call.path.c_str());
  Say("movie", "%s(%s)", call.path.c_str(), shown.c_str());
  // Must stay last: the move empties call, and the checks and the log line above still need its
  // path.
  invokes.push_back(std::move(call));
  return true;
}

// ---------------------------------------------------------------- image writing
void WriteJump(std::uintptr_t offset, void* target) {
  std::uint8_t* p = At<std::uint8_t>(offset);
  // FF 25 with a zero displacement jumps through the eight bytes right behind it, where the target
  // is stored. 6 + 8 bytes make the 14-byte jump, which can reach the whole address space.
  const std::uint8_t head[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(p, head, 6);
  std::uint64_t to = reinterpret_cast<std::uint64_t>(target);
  std::memcpy(p + 6, &to, 8);
}
template <class T>
void WritePointer(std::uintptr_t offset, T* value) {
  // A null value writes eight zero bytes, which is how the Set...Null functions clear a game
  // pointer.
  std::uint64_t v = reinterpret_cast<std::uint64_t>(value);
  std::memcpy(At(offset), &v, 8);
}

// sub rsp,28h / call callee / add rsp,28h / ret, with the call at the site.
void WriteSiteRoutine(std::uintptr_t site, void* callee) {
  // The sub rsp,28h takes four bytes, so the routine starts at site - 4 to put the E8 byte exactly
  // on the site. Its 28h bytes are 32 of shadow space plus 8 that bring the stack back to 16-byte
  // alignment.
  std::uint8_t* p = At<std::uint8_t>(site - 4);
  const std::uint8_t routine[14] = {0x48, 0x83, 0xEC, 0x28, 0xE8, 0, 0, 0, 0, 0x48, 0x83, 0xC4, 0x28, 0xC3};
  std::memcpy(p, routine, sizeof routine);
  // A near call counts from the end of its five bytes. For site C that is 0xECCCF0 - (0x8827F1 +
  // 5) = 0x64A4FA.
  std::int64_t disp = reinterpret_cast<std::int64_t>(callee) - static_cast<std::int64_t>(base + site + 5);
  std::int32_t d32 = static_cast<std::int32_t>(disp);
  std::memcpy(p + 5, &d32, 4);
}

std::uintptr_t SiteOffset(Site s) {
  switch (s) {
    case Site::A: return off::SiteA;
    case Site::B: return off::SiteB;
    case Site::C: return off::SiteC;
    case Site::D: return off::SiteD;
  }
  return 0;
}
std::uintptr_t OriginalCallee(Site s) {
  switch (s) {
    case Site::A:
    case Site::B: return reinterpret_cast<std::uintptr_t>(&GameEnemyBarName);
    case Site::C: return base + off::SiteCCallee;
    case Site::D: return base + off::ResolveRefHandle;
  }
  return 0;
}
const char* SiteName(Site s) {
  // Indexed by the enum's value, so the order has to follow the Site enumerators.
  static const char* const names[] = {"A", "B", "C", "D"};
  return names[static_cast<int>(s)];
}

}  // namespace

// ---------------------------------------------------------------- start-up
void InitGame() {
  base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(gameImage);
  const std::uintptr_t hi = lo + sizeof gameImage;
  // The offsets count from the image base, but gameImage lands wherever the linker puts it. If it
  // did not span the whole range, the writes below would overwrite this program's own code or
  // data, so the program stops first.
  if (base + off::RegionBegin < lo || base + off::RegionEnd > hi) {
    std::printf("[game] FATAL: the zeroed game region [%p, %p) does not cover image base + 0x%llX .. + 0x%llX "
                "(image base %p). The stand-in's code and data grew past 0x%llX: keep them small.\n",
                reinterpret_cast<void*>(lo), reinterpret_cast<void*>(hi),
                static_cast<unsigned long long>(off::RegionBegin), static_cast<unsigned long long>(off::RegionEnd),
                reinterpret_cast<void*>(base), static_cast<unsigned long long>(off::RegionBegin));
    std::fflush(stdout);
    ExitProcess(3);
  }
  DWORD old = 0;
  // The region holds both code and data: the jumps and site routines must be executable, and the
  // sites must stay writable so that their calls can be redirected.
  if (!VirtualProtect(reinterpret_cast<void*>(base + off::RegionBegin), off::RegionEnd - off::RegionBegin,
                      PAGE_EXECUTE_READWRITE, &old)) {
    std::printf("[game] FATAL: VirtualProtect of the game region failed (%lu)\n", GetLastError());
    ExitProcess(3);
  }

  // These replace the fault entries for the calls the plug-in may make. Blocks hold a pointer to
  // the shared table, not a copy of it.
  handleTable[1] = reinterpret_cast<void*>(&GameFreeReference);
  actorValueTable[1] = reinterpret_cast<void*>(&GameActorHealth);
  actorValueTable[2] = reinterpret_cast<void*>(&GameActorSecondFigure);
  movieTable[23] = reinterpret_cast<void*>(&MovieInvoke);

  WriteJump(off::ResolveRefHandle, reinterpret_cast<void*>(&GameResolveRefHandle));
  WriteJump(off::RefDisplayName, reinterpret_cast<void*>(&GameRefDisplayName));
  WriteJump(off::RemoveMenuEventSink, reinterpret_cast<void*>(&GameRemoveMenuEventSink));
  WriteJump(off::AddMenuEventSink, reinterpret_cast<void*>(&GameAddMenuEventSink));
  WriteJump(off::ActorLevel, reinterpret_cast<void*>(&GameActorLevel));
  WriteJump(off::HashInternedString, reinterpret_cast<void*>(&GameHashInternedString));
  WriteJump(off::MakeInternedString, reinterpret_cast<void*>(&GameMakeInternedString));
  WriteJump(off::IsMenuOpen, reinterpret_cast<void*>(&GameIsMenuOpen));
  WriteJump(off::UIValueAddRef, reinterpret_cast<void*>(&GameUIValueAddRef));
  WriteJump(off::UIValueRelease, reinterpret_cast<void*>(&GameUIValueRelease));
  WriteJump(off::SiteCCallee, reinterpret_cast<void*>(&GameSiteCCallee));
  WriteJump(off::CastToActor, reinterpret_cast<void*>(&GameCastToActor));
  for (Site s : {Site::A, Site::B, Site::C, Site::D}) {
    WriteSiteRoutine(SiteOffset(s), reinterpret_cast<void*>(OriginalCallee(s)));
  }
  // 19 characters and the terminator make 20 bytes; the actor's name below needs 11 + 1 = 12.
  std::memcpy(At(off::RefTypeDescriptor), ".?AVTESObjectREFR@@", 20);
  std::memcpy(At(off::ActorTypeDescriptor), ".?AVActor@@", 12);
  std::memcpy(At(off::InvalidRefHandle), &kInvalidHandle, 4);

  registry.table = registryTable.data();
  registry.chainEnd = &chainEndMarker;
  hudMovie.table = movieTable.data();
  stringTable.hudMenuName = Intern("HUD Menu");
  WritePointer(off::MenuRegistry, &registry);
  WritePointer(off::UIStringTable, &stringTable);
  // Fills in the registry's bucket count and entries, using the layout's default values.
  BuildMenuTable({});
  // Instruction bytes have just been written as data; the flush makes sure that later calls do not
  // run stale ones.
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  Say("game", "image base %p, game region +0x%llX..+0x%llX laid out", reinterpret_cast<void*>(base),
      static_cast<unsigned long long>(off::RegionBegin), static_cast<unsigned long long>(off::RegionEnd));
}

std::uintptr_t ImageBase() { return base; }

// ---------------------------------------------------------------- objects
std::uint32_t GameObject::RefCount() const { return static_cast<RefBlock*>(address)->refCount; }

namespace {
GameObject& NewObject(const std::string& name, bool actor) {
  GameObject& o = objects.emplace_back();
  o.name = name;
  o.isActor = actor;
  // The size already includes the new object, hence the - 1: the first object gets 0x00100001 and
  // the second 0x00100002.
  o.handle = kFirstHandle + static_cast<std::uint32_t>(objects.size() - 1);
  RefBlock& b = blocks.emplace_back();
  std::memset(&b, 0, sizeof b);
  b.primaryTable = primaryTable.data();
  b.handleTable = handleTable.data();
  b.actorValueTable = actorValueTable.data();
  // With this one held, balanced plug-in calls bring the count back to 1. Reaching 0 means that
  // one reference too many was released.
  b.refCount = 1;  // the game's own
  b.magic = kBlockMagic;
  b.owner = &o;
  o.address = &b;
  return o;
}
}  // namespace

GameObject& CreateActor(const std::string& name, std::uint16_t level, float health, float secondFigure) {
  GameObject& o = NewObject(name, true);
  o.level = level;
  o.health = health;
  o.secondFigure = secondFigure;
  Say("game", "%s appears: level %u, health %g/%g, handle %08X", name.c_str(), level, health, secondFigure, o.handle);
  return o;
}
GameObject& CreateObject(const std::string& name) {
  GameObject& o = NewObject(name, false);
  Say("game", "object %s (no character), handle %08X", name.c_str(), o.handle);
  return o;
}
GameObject& CreatePlayer(std::uint16_t level) {
  GameObject& o = NewObject("Player", true);
  o.level = level;
  // Publishes the block's address in the image. A second call points PlayerRef at the new player,
  // while the earlier one stays in the object list.
  WritePointer(off::PlayerRef, o.address);
  Say("game", "the player is level %u", level);
  return o;
}
void SetPlayerRefNull() { WritePointer<void>(off::PlayerRef, nullptr); }
std::uint32_t InvalidHandle() { return kInvalidHandle; }

// ---------------------------------------------------------------- sites
const char* CallSiteA(GameObject& enemy) {
  SyncObjects();
  using Fn = const char* (*)(void*);
  // Enters at the start of the small routine, four bytes before the site, so execution passes
  // through whatever call stands there, original or redirected.
  return reinterpret_cast<Fn>(base + off::SiteA - 4)(enemy.address);
}
const char* CallSiteB(GameObject& enemy) {
  SyncObjects();
  using Fn = const char* (*)(void*);
  return reinterpret_cast<Fn>(base + off::SiteB - 4)(enemy.address);
}
std::uint64_t CallSiteC(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool flag) {
  SyncObjects();
  using Fn = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint64_t, bool);
  return reinterpret_cast<Fn>(base + off::SiteC - 4)(a, b, c, flag);
}
LookupResult CallSiteD(std::uint32_t handle) {
  SyncObjects();
  using Fn = bool (*)(std::uint32_t*, void**);
  std::uint32_t h = handle;
  // Must start out null, because GameResolveRefHandle reports a filled slot as a fault.
  void* slot = nullptr;
  bool found = reinterpret_cast<Fn>(base + off::SiteD - 4)(&h, &slot);
  LookupResult r{found, nullptr};
  // Tests the slot and not found, since a failed lookup can still leave an object that has to be
  // given back.
  if (slot != nullptr) {
    RefBlock* b = BlockOf(slot, "site D's slot");
    if (b != nullptr) {
      r.object = b->owner;
      // Plays the caller's part and returns the reference taken by the lookup. Without it the
      // count would grow by one with each update.
      GameReleaseRef(b);  // the enemy bar is done with it
    }
  }
  return r;
}
void UpdateEnemyBar(GameObject& enemy) {
  LookupResult r = CallSiteD(enemy.handle);
  // Copied into a string at once, so the name survives if the next call reuses the same buffer.
  std::string plain = CallSiteA(enemy);
  std::string markup = CallSiteB(enemy);
  Say("game", "enemy bar: %s (health %g) found=%s, name %s, markup name %s", enemy.name.c_str(), enemy.health,
      r.found ? "yes" : "no", ShowText(plain.c_str()).c_str(), ShowText(markup.c_str()).c_str());
}

const std::vector<SiteCCall>& SiteCCalls() { return siteCCalls; }
void SetSiteCResult(std::uint64_t value) { siteCResult = value; }

SiteState InspectSite(Site site) {
  SiteState s{};
  const std::uint8_t* p = At<std::uint8_t>(SiteOffset(site));
  std::memcpy(s.bytes, p, 5);
  std::int32_t disp;
  std::memcpy(&disp, p + 1, 4);
  // Undoes the sum in WriteSiteRoutine: the site plus 5 plus the signed displacement. A first byte
  // other than E8 is no near call and gives 0.
  s.callTarget = p[0] == 0xE8 ? base + SiteOffset(site) + 5 + static_cast<std::int64_t>(disp) : 0;
  s.original = p[0] == 0xE8 && s.callTarget == OriginalCallee(site);
  s.finalTarget = s.callTarget;
  if (s.callTarget != 0) {
    const auto* slot = reinterpret_cast<const std::uint8_t*>(s.callTarget);
    MEMORY_BASIC_INFORMATION info{};
    // The target may be any address, so its page has to be committed before the slot's bytes are
    // read. The byte test matches the pattern that WriteJump writes.
    if (VirtualQuery(slot, &info, sizeof info) != 0 && info.State == MEM_COMMIT && slot[0] == 0xFF &&
        slot[1] == 0x25 && slot[2] == 0 && slot[3] == 0 && slot[4] == 0 && slot[5] == 0) {
      s.viaJumpSlot = true;
      std::memcpy(&s.finalTarget, slot + 6, 8);
    }
  }
  return s;
}
void PrintSite(Site site) {
  SiteState s = InspectSite(site);
  char slot[96] = "";
  if (s.viaJumpSlot) std::snprintf(slot, sizeof slot, " = jump slot FF 25 00000000 -> %p", reinterpret_cast<void*>(s.finalTarget));
  Say("game", "site %s +0x%llX: %02X %02X %02X %02X %02X = call %p%s%s", SiteName(site),
      static_cast<unsigned long long>(SiteOffset(site)), s.bytes[0], s.bytes[1], s.bytes[2], s.bytes[3], s.bytes[4],
      reinterpret_cast<void*>(s.callTarget), s.original ? " (the game's own callee)" : "", slot);
}

// ---------------------------------------------------------------- menus
void BuildMenuTable(const MenuTableLayout& layout) {
  std::uint32_t n = layout.buckets;
  // Masking with n - 1 picks a bucket only for powers of two: 8 & 7 is 0, but 6 & 5 is 4. After
  // the fault the previous table stays in use.
  if (n == 0 || (n & (n - 1)) != 0) {
    GameFault("BuildMenuTable: %u buckets is no power of two", n);
    return;
  }
  menus.clear();
  // A value-initialised entry has a null next, which marks the bucket as empty.
  menuEntries.assign(n, MenuEntry{});
  auto insert = [&](const std::string& name, bool movie) -> bool {
    MenuBlock& m = menus.emplace_back();
    m.table = menuTable.data();
    m.movie = movie ? &hudMovie : nullptr;
    m.name = name;
    std::uint64_t key = Intern(name.c_str());
    MenuEntry* home = &menuEntries[HashText(name.c_str()) & (n - 1)];
    MenuEntry* place = home;
    // The home bucket is taken, so the entry goes into the highest free bucket and is linked to
    // the end of the chain. If home held an overflow entry of another chain, the two share that
    // chain from there on, and a walk from home still finds the new entry.
    if (home->next != nullptr) {
      place = nullptr;
      for (std::uint32_t i = n; i-- > 0;) {
        if (menuEntries[i].next == nullptr) {
          place = &menuEntries[i];
          break;
        }
      }
      // No free bucket is left; the caller decides whether that matters.
      if (place == nullptr) return false;
      MenuEntry* last = home;
      while (last->next != reinterpret_cast<MenuEntry*>(&chainEndMarker)) last = last->next;
      last->next = place;
    }
    *place = MenuEntry{key, &m, 0, reinterpret_cast<MenuEntry*>(&chainEndMarker)};
    return true;
  };
  const std::uint32_t hudBucket = HashText("HUD Menu") & (n - 1);
  int fillers = 0;
  // Tries numbered names until enough of them hash into the HUD's bucket. They go in first, so
  // with hudChainPosition 2 the chain runs filler, filler, HUD Menu, and a lookup has to follow
  // two links. The limit on i ends the search if too few names match.
  for (int i = 0; fillers < layout.hudChainPosition && i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Fader Menu %d", i);
    if ((HashText(name) & (n - 1)) != hudBucket) continue;
    if (!insert(name, false)) break;
    ++fillers;
  }
  if (layout.hudPresent && !insert("HUD Menu", layout.hudHasMovie)) GameFault("menu table full");
  for (const char* name : {"Console", "Journal Menu", "InventoryMenu", "MapMenu", "Loading Menu", "Main Menu",
                           "Cursor Menu", "Dialogue Menu", "TweenMenu", "Sleep/Wait Menu"}) {
    // With 8 buckets this stops once 6 menus are in, as 8 - 6 = 2. Some buckets therefore stay
    // empty for lookups that should find nothing.
    if (menuEntries.size() - menus.size() <= 2) break;  // keep the table partly empty
    insert(name, false);
  }
  registry.bucketCount = n;
  // Has to be set again on each build, since assign may have moved the array.
  registry.entries = menuEntries.data();
}

// Clears the pointer in the image, not the registry block. Only InitGame writes it back;
// BuildMenuTable does not.
void SetMenuRegistryNull() { WritePointer<void>(off::MenuRegistry, nullptr); }
void SetUIStringTableNull() { WritePointer<void>(off::UIStringTable, nullptr); }

std::vector<std::uint32_t> SendMenuEvent(const std::string& name, bool opening) {
  SyncObjects();
  // Lives on this function's stack, so a sink may use the event only while its handler runs.
  MenuEventRecord event{Intern(name.c_str()), opening};
  Say("game", "menu %s %s: telling %u sink(s)", name.c_str(), opening ? "opens" : "closes",
      static_cast<unsigned>(sinks.size()));
  std::vector<std::uint32_t> results;
  const std::vector<void*> now = sinks;  // a sink may remove itself while handling
  for (void* sink : now) {
    using Handler = std::uint32_t (*)(void*, void*, void*);
    // A sink's first field is its function table, and entry 1 is the event handler. It is called
    // with the sink, the event and the event source.
    Handler h = (*static_cast<Handler**>(sink))[1];
    std::uint32_t r = h(sink, &event, &registry.eventSourceTable);
    results.push_back(r);
    // Kept across events for MenuEventResults, while the returned list covers this event alone.
    eventResults.push_back(r);
  }
  return results;
}
void OpenMenu(const std::string& name) {
  // Marked open before the event goes out, so a sink that asks IsMenuOpen from its handler gets
  // true. SendMenuEvent on its own leaves this set alone.
  openMenus.insert(Intern(name.c_str()));
  SendMenuEvent(name, true);
}
void CloseMenu(const std::string& name) {
  // Likewise taken out first, so handlers of the closing event already see the menu as closed.
  openMenus.erase(Intern(name.c_str()));
  SendMenuEvent(name, false);
}
bool MenuIsOpen(const std::string& name) { return openMenus.count(Intern(name.c_str())) != 0; }
int RegisteredSinks() { return static_cast<int>(sinks.size()); }
void* RegisteredSink(int index) {
  return index >= 0 && index < RegisteredSinks() ? sinks[static_cast<std::size_t>(index)] : nullptr;
}
const std::vector<std::uint32_t>& MenuEventResults() { return eventResults; }

const std::vector<Invoke>& Invokes() { return invokes; }
void ClearInvokes() { invokes.clear(); }
int UIValueAddRefs() { return addRefs; }
int UIValueReleases() { return releases; }

// ---------------------------------------------------------------- address space
void ReserveAllBelowImage() {
  // The test keeps the lower bound from wrapping round when the image is loaded below 0x78000000.
  const std::uintptr_t lowest = base >= 0x78000000 ? base - 0x78000000 : 0;
  std::uintptr_t at = base - 1;
  int reserved = 0;
  while (at > lowest) {
    MEMORY_BASIC_INFORMATION info{};
    if (VirtualQuery(reinterpret_cast<void*>(at), &info, sizeof info) == 0) break;
    std::uintptr_t start = reinterpret_cast<std::uintptr_t>(info.BaseAddress);
    if (info.State == MEM_FREE) {
      // Reservations start on 64 KB boundaries, so the start is rounded up and the end down:
      // 0x12345000 becomes 0x12350000. A free region too small to hold a whole 64 KB block gives
      // to <= from and is skipped.
      std::uintptr_t from = (std::max(start, lowest) + 0xFFFF) & ~std::uintptr_t{0xFFFF};
      std::uintptr_t to = (start + info.RegionSize) & ~std::uintptr_t{0xFFFF};
      // Reserving takes the addresses without committing memory. The regions are not released
      // here, so they stay taken for the rest of the run.
      if (to > from && VirtualAlloc(reinterpret_cast<void*>(from), to - from, MEM_RESERVE, PAGE_NOACCESS)) ++reserved;
    }
    // At address 0 there is nothing further down, and start - 1 would wrap to the top of the
    // address space.
    if (start == 0) break;
    at = start - 1;
  }
  Say("game", "reserved %d free region(s) below the image", reserved);
}

// ---------------------------------------------------------------- files
std::string GameFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  // Keeps what comes before the last separator, so callers add their own backslash.
  return s.substr(0, s.find_last_of("\\/"));
}

std::string LogPath() {
  char docs[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, docs) < 0) return "";
  return std::string(docs) + "\\My Games\\Skyrim Special Edition\\SKSE\\Orrivane.log";
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  FILE* f = std::fopen(LogPath().c_str(), "rb");
  // A log that cannot be opened looks the same to the caller as an empty one.
  if (f == nullptr) return lines;
  std::string text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  std::size_t at = 0;
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    // Removes one carriage return, so that CRLF and LF files give the same lines.
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    // Steps over the newline. After a last line without one, at passes the end of the text and the
    // loop stops.
    at = end + 1;
  }
  return lines;
}

}  // namespace standin
