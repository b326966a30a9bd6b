/*
 * Maps a blank executable image, writes jumps to native stubs at the catalogue's offsets and fills
 * in the globals and menu structures that code reading through ModuleBase follows. Install ties
 * this together and has to come first, since WriteJump and WriteGlobal both add their offsets to
 * ModuleBase. Calls arriving through the jumps read the four static StubRefs, so a change made
 * through Player() or Enemy() shows at the next call. The movie's stub records what it receives in
 * atomics, which the accessors in stubgame read back.
 */
#include "stub_game.h"

#include <sys/mman.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "widget/ui_value.h"

// Zero means that nothing is installed yet; Install tests for it.
std::uintptr_t ModuleBase = 0;

namespace {

// Past the highest offset of the catalogue (PlayerRef, 0x2F26EF8).
constexpr std::size_t kImageSize = 0x2F28000;
constexpr RefHandle kInvalidHandle = 0x00100000;

// Static storage keeps these at fixed addresses, so the pointers handed out stay valid for the
// whole run.
StubRef player, enemy, target, object;

// ---- the game's functions, as native stubs ----------------------------------

StubRef* Of(const void* ref) noexcept { return static_cast<StubRef*>(const_cast<void*>(ref)); }

std::uint16_t ActorLevelStub(GameActor* actor) { return Of(actor)->level; }
const char* RefDisplayNameStub(GameRef* ref) { return Of(ref)->name.c_str(); }

// The slot is written on both outcomes, so a failed call leaves null there and no older pointer.
// Handle 0, kInvalidHandle and other unknown values all take the default branch. The player has no
// handle.
bool ResolveRefHandleStub(RefHandle* handle, GameRef** slot) {
  StubRef* found = nullptr;
  switch (*handle) {
    case stubgame::kEnemyHandle: found = &enemy; break;
    case stubgame::kTargetHandle: found = &target; break;
    case stubgame::kObjectHandle: found = &object; break;
    default: break;
  }
  *slot = found == nullptr ? nullptr : found->AsRef();
  if (found == nullptr) return false;
  // Each success adds a reference that the caller has to release. The addition is atomic because
  // two threads may resolve the same handle, and it comes after the null test because it writes
  // into the object.
  __atomic_add_fetch(&game::Field<std::uint32_t>(found, game::field::RefCount), 1u, __ATOMIC_SEQ_CST);
  return true;
}

// Gives back the same address for a character, and null both for a null reference and for one like
// the barrel, whose isActor is false.
void* CastToActorStub(void* ref, std::int32_t, void*, void*, std::int32_t) {
  return ref != nullptr && Of(ref)->isActor ? ref : nullptr;
}

void FreeRefStub(void*) {
  std::fputs("stub game: a reference was freed that the world still holds\n", stderr);
  std::abort();
}

// The actor-value interface sits at byte 0xB0 of the actor.
StubRef* ActorOfValues(void* values) noexcept {
  // The virtual calls pass the address of the interface inside the actor, so the offset is taken
  // off again to reach the StubRef.
  return reinterpret_cast<StubRef*>(static_cast<unsigned char*>(values) - game::field::ActorValues);
}
// The value's number is ignored: whichever one is asked for, the answer is health.
float CurrentValueStub(void* values, std::uint32_t) { return ActorOfValues(values)->health; }
float SecondValueStub(void* values, std::uint32_t) { return ActorOfValues(values)->secondHealthFigure; }

void* HashStub(std::uint32_t* hash, const char*) {
  *hash = 0;  // a one-bucket table
  return hash;
}

// Atomic: the widget driver and UI tasks may call the movie from two threads.
std::atomic<std::uint64_t> invokeCount{0};
// Holds the caller's pointer, not a copy, so the path can be read back only while the caller's
// string lives.
std::atomic<const char*> lastPath{""};
std::atomic<double> lastFirstNumber{0.0};
std::atomic<std::uint64_t> healthFormatCount{0};

bool MovieInvokeStub(MovieView*, const char* path, UIValue*, const UIValue* arguments, std::uint32_t count) {
  ++invokeCount;
  lastPath = path;
  // The count is tested first, so arguments is not touched when there are none. A first argument
  // of another type is recorded as 0.0.
  lastFirstNumber = count > 0 && arguments[0].typeCode == UIValue::kNumber ? arguments[0].payload.number : 0.0;
  // The health figures' template is read whole, as the game copies it: a
  // thread test sees a text freed or changed under the call.
  const std::size_t length = std::strlen(path);
  const char kFormat[] = ".SetHealthFormat";
  // Matches the end of the path: sizeof counts the NUL, so 16 characters are compared, and the
  // length test keeps the start of that comparison inside the path. The type is checked before
  // payload.text is read as a pointer.
  if (length >= sizeof kFormat - 1 && std::strcmp(path + length - (sizeof kFormat - 1), kFormat) == 0 && count == 1 &&
      arguments[0].typeCode == UIValue::kText && std::strlen(arguments[0].payload.text) < 1000)
    ++healthFormatCount;
  return true;
}

// The menus: the HUD is always open, the sink's removal is taken note of
// nowhere, and every interned text is the HUD's name.
bool IsMenuOpenStub(MenuRegistry*, InternedString*) { return true; }
void RemoveMenuEventSinkStub(MenuEventSource*, void*) {}
void* MakeInternedStringStub(InternedString* out, const char*);

void* refTable[2] = {nullptr, reinterpret_cast<void*>(&FreeRefStub)};
// Both functions take the same arguments and differ only by slot: 1 gives health, 2 gives
// secondHealthFigure.
void* actorValueTable[3] = {nullptr, reinterpret_cast<void*>(&CurrentValueStub),
                            reinterpret_cast<void*>(&SecondValueStub)};
void* movieTable[game::vtable::MovieInvoke + 1] = {};

// ---- the menu registry, its table and the HUD's movie -----------------------

alignas(16) unsigned char registry[0x200];
alignas(16) unsigned char stringTable[0x100];
game::MenuTableEntry menuEntries[1];
// Marks the end of the bucket's chain by its address; nothing is stored in it here.
game::MenuTableEntry chainEnd;
alignas(16) unsigned char hudMenu[0x40];
alignas(16) unsigned char hudMovie[0x40];
// The table entry, the string table and MakeInternedStringStub share this one array, so names
// match by pointer as well as by text.
const char hudMenuName[] = "HUD Menu";

void* MakeInternedStringStub(InternedString* out, const char*) {
  *out = InternedString{hudMenuName};
  return out;
}

template <class T>
void WriteGlobal(std::uintptr_t offset, T value) {
  std::memcpy(reinterpret_cast<void*>(ModuleBase + offset), &value, sizeof value);
}

void SetUpRef(StubRef& ref, bool isActor, std::uint16_t level, const char* name) {
  ref.isActor = isActor;
  ref.level = level;
  ref.name = name;
  // The world holds one reference on each object, so releases never free it.
  game::Field<std::uint32_t>(&ref, game::field::RefCount) = 1;
  game::Field<void**>(&ref, game::field::RefHandleObject) = refTable;
  game::Field<void**>(&ref, game::field::ActorValues) = actorValueTable;
}

}  // namespace

// Stores the handle only: no reference is counted, and the handle is not checked until it is
// resolved.
void StubRef::SetCombatTarget(RefHandle handle) noexcept {
  game::Field<RefHandle>(this, game::field::CombatTargetHandle) = handle;
}

namespace stubgame {

void Install() {
  if (ModuleBase != 0) return;
  // Anonymous pages start as zeros, so a global that is not written below reads as null. Execution
  // is needed because the jumps run from this region.
  void* image =
      mmap(nullptr, kImageSize, PROT_READ | PROT_WRITE | PROT_EXEC, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  if (image == MAP_FAILED) {
    std::perror("stub game: mmap");
    std::abort();
  }
  ModuleBase = reinterpret_cast<std::uintptr_t>(image);

  namespace at = game::offset;
  stubgame::WriteJump(at::ActorLevel, reinterpret_cast<const void*>(&ActorLevelStub));
  stubgame::WriteJump(at::RefDisplayName, reinterpret_cast<const void*>(&RefDisplayNameStub));
  stubgame::WriteJump(at::ResolveRefHandle, reinterpret_cast<const void*>(&ResolveRefHandleStub));
  stubgame::WriteJump(at::CastToActor, reinterpret_cast<const void*>(&CastToActorStub));
  stubgame::WriteJump(at::HashInternedString, reinterpret_cast<const void*>(&HashStub));
  stubgame::WriteJump(at::IsMenuOpen, reinterpret_cast<const void*>(&IsMenuOpenStub));
  stubgame::WriteJump(at::RemoveMenuEventSink, reinterpret_cast<const void*>(&RemoveMenuEventSinkStub));
  stubgame::WriteJump(at::MakeInternedString, reinterpret_cast<const void*>(&MakeInternedStringStub));

  SetUpRef(player, true, 25, "Prisoner");
  SetUpRef(enemy, true, 27, "Draugr Restless Lord");
  SetUpRef(target, true, 25, "Lydia");
  SetUpRef(object, false, 1, "Barrel");
  // The enemy's target resolves to Lydia, the name the target lookup benchmark expects.
  enemy.SetCombatTarget(kTargetHandle);
  WriteGlobal(at::PlayerRef, player.AsActor());
  WriteGlobal(at::InvalidRefHandle, kInvalidHandle);

  movieTable[game::vtable::MovieInvoke] = reinterpret_cast<void*>(&MovieInvokeStub);
  game::Field<void**>(hudMovie, 0) = movieTable;
  game::Field<InternedString>(stringTable, game::field::HudMenuName) = InternedString{hudMenuName};
  game::Field<std::uint32_t>(registry, game::field::MenuTableSize) = 1;
  game::Field<game::MenuTableEntry*>(registry, game::field::MenuTableEnd) = &chainEnd;
  game::Field<game::MenuTableEntry*>(registry, game::field::MenuTableEntries) = menuEntries;
  // The only bucket holds the HUD, and its next pointer equals MenuTableEnd, so a walk stops after
  // one entry.
  menuEntries[0] = {hudMenuName, reinterpret_cast<MenuObject*>(hudMenu), 0, &chainEnd};
  WriteGlobal(at::MenuRegistry, static_cast<void*>(registry));
  WriteGlobal(at::UIStringTable, static_cast<void*>(stringTable));
  SetHudMovie(true);
}

StubRef& Player() { return player; }
StubRef& Enemy() { return enemy; }
StubRef& Target() { return target; }
StubRef& Object() { return object; }

// Without a movie the HUD still counts as open; only its movie pointer is null.
void SetHudMovie(bool present) noexcept {
  game::Field<unsigned char*>(hudMenu, game::field::MenuMovieView) = present ? hudMovie : nullptr;
}
std::uint64_t MovieInvokeCount() noexcept { return invokeCount; }
const char* LastInvokePath() noexcept { return lastPath; }
double LastInvokeFirstNumber() noexcept { return lastFirstNumber; }
std::uint64_t HealthFormatCount() noexcept { return healthFormatCount; }

}  // namespace stubgame

// movabs rax, destination; jmp rax
void stubgame::WriteJump(std::uintptr_t offset, const void* destination) {
  // The code is 2 + 8 + 2 = 12 bytes. The full 64-bit address reaches a stub at any distance from
  // the image, and memcpy allows for the unaligned position at byte 2.
  unsigned char* at = reinterpret_cast<unsigned char*>(ModuleBase + offset);
  const std::uint64_t address = reinterpret_cast<std::uintptr_t>(destination);
  at[0] = 0x48;
  at[1] = 0xB8;
  std::memcpy(at + 2, &address, sizeof address);
  at[10] = 0xFF;
  at[11] = 0xE0;
}
