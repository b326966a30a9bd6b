// References and characters: the game's objects that scenarios create, and
// what the game's functions on them do.
#include <cstring>
#include <deque>

#include "game_internal.h"
#include "internal.h"

namespace standin {

namespace {
// Deques, since GameObject references and block addresses are handed out and must survive later
// emplace_back calls.
std::deque<GameObject> objects;
std::deque<RefBlock> blocks;

// Turns a pointer to a part inside an object back into the object's start: an interface at 0x10B0
// with offset 0xB0 belongs to the object at 0x1000.
RefBlock* BlockAt(void* inner, std::size_t offset, const char* who) {
  return BlockOf(static_cast<std::uint8_t*>(inner) - offset, who);
}

GameObject& NewObject(const std::string& name, bool actor) {
  GameObject& o = objects.emplace_back();
  o.name = name;
  o.isActor = actor;
  // Handles count up from kFirstHandle: the first object gets 00100001, the second 00100002. They
  // start above kInvalidHandle.
  o.handle = kFirstHandle + static_cast<std::uint32_t>(objects.size() - 1);
  RefBlock& b = blocks.emplace_back();
  // Clears the whole block, owner included, so it has to come before the construction and the
  // owner's assignment.
  std::memset(&b, 0, sizeof b);
  standin_msvc_ConstructRef(b.object, actor ? 1 : 0);
  b.owner = &o;
  o.address = b.object;
  return o;
}
}  // namespace

// Matches the exact start of an object. Pointers to a part inside one must go through BlockAt.
RefBlock* BlockOf(void* ref, const char* who) {
  for (auto& b : blocks) {
    if (b.object == ref) return &b;
  }
  GameFault("%s: %p is no reference of the game", who, ref);
  return nullptr;
}

// A combatTarget set by a scenario reaches the game's object when this runs, not at the
// assignment.
void SyncObjects() {
  for (auto& b : blocks) standin_msvc_SetCombatTarget(b.object, b.owner->combatTarget);
}

std::uint32_t GameObject::RefCount() const { return standin_msvc_RefCount(address); }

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
// Each call adds another object and points PlayerRef at the newest; earlier ones stay resolvable
// by handle.
GameObject& CreatePlayer(std::uint16_t level) {
  GameObject& o = NewObject("Player", true);
  o.level = level;
  WritePointer(off::PlayerRef, o.address);
  Say("game", "the player is level %u", level);
  return o;
}
void SetPlayerRefNull() { WritePointer(off::PlayerRef, nullptr); }
std::uint32_t InvalidHandle() { return kInvalidHandle; }

}  // namespace standin

using namespace standin;

extern "C" {

// On success the slot holds the object and its count has gone up by one, which the caller must
// give back. An unknown handle returns 0 and leaves the slot as it was.
int standin_game_ResolveRefHandle(std::uint32_t* handle, void** slot) {
  if (handle == nullptr || slot == nullptr) {
    GameFault("ResolveRefHandle(%p, %p): null argument", static_cast<void*>(handle), static_cast<void*>(slot));
    return false;
  }
  if (*slot != nullptr) GameFault("ResolveRefHandle: the slot is not null (%p)", *slot);
  for (auto& b : blocks) {
    GameObject& o = *b.owner;
    if (o.handle != *handle) continue;
    ++o.lookups;
    // A failing lookup has two forms. Without lookupLeavesObject nothing is touched; with it the
    // slot is filled and the count raised, and yet the result is 0, so the caller still holds a
    // reference to give back.
    if (o.lookupFails && !o.lookupLeavesObject) return false;
    *slot = b.object;
    auto* count = reinterpret_cast<volatile std::uint32_t*>(b.object + field::RefCount);
    __atomic_add_fetch(count, 1, __ATOMIC_SEQ_CST);
    return !o.lookupFails;
  }
  return false;
}

// The text belongs to the owner's name and lasts until that name changes. An unknown reference
// gives an empty text, not null.
const char* standin_game_RefDisplayName(void* ref) {
  RefBlock* b = BlockOf(ref, "RefDisplayName");
  return b ? b->owner->name.c_str() : "";
}

std::uint16_t standin_game_ActorLevel(void* actor) {
  RefBlock* b = BlockOf(actor, "ActorLevel");
  if (b == nullptr) return 0;
  if (!b->owner->isActor) GameFault("ActorLevel on %s, which is no character", b->owner->name.c_str());
  return b->owner->level;
}

void* standin_game_CastToActor(void* ref, std::int32_t zero, void* from, void* to, std::int32_t zero2) {
  // The descriptors are compared by address in the image; their text is not read.
  if (from != At(off::RefTypeDescriptor) || to != At(off::ActorTypeDescriptor)) {
    GameFault("CastToActor: type descriptors %p, %p (expected %p, %p)", from, to, At(off::RefTypeDescriptor),
              At(off::ActorTypeDescriptor));
  }
  if (zero != 0 || zero2 != 0) GameFault("CastToActor: arguments 2 and 5 are %d, %d (expected 0)", zero, zero2);
  // Null casts to null without a fault, so it is answered before BlockOf could report it.
  if (ref == nullptr) return nullptr;
  RefBlock* b = BlockOf(ref, "CastToActor");
  // A character and its reference share one address, so the cast returns ref unchanged.
  return b && b->owner->isActor ? ref : nullptr;
}

float standin_game_ActorHealth(void* iface, std::uint32_t id) {
  // A wrong id is reported, but the health is still returned. ActorSecondFigure does the same.
  if (id != 24) GameFault("actor value health asked with %u (expected 24)", id);
  RefBlock* b = BlockAt(iface, field::ActorValues, "actor-value interface");
  return b ? b->owner->health : 0.0f;
}

float standin_game_ActorSecondFigure(void* iface, std::uint32_t id) {
  if (id != 24) GameFault("actor value second figure asked with %u (expected 24)", id);
  RefBlock* b = BlockAt(iface, field::ActorValues, "actor-value interface");
  return b ? b->owner->secondFigure : 0.0f;
}

// Receives the handle sub-object at 0x20, not the object's start. Nothing is released: the block
// stays in the deque and freed counts the calls, so a value of 2 shows an object given back twice.
void standin_game_FreeReference(void* handleObject) {
  RefBlock* b = BlockAt(handleObject, field::HandleObject, "reference free");
  if (b == nullptr) return;
  ++b->owner->freed;
  Say("game", "%s: last reference given back, object freed", b->owner->name.c_str());
}

}  // extern "C"
