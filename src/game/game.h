#pragma once
// The one catalogue of what the plug-in uses inside Skyrim Special Edition
// 1.5.97: every offset from the executable's load address, every object field
// the plug-in reads, and thin typed calls. Nothing outside this folder spells an
// offset or a field position.
//
// Calls follow the Windows x64 convention (MinGW-w64 uses it for every
// function), a game bool is the low byte of the return register, and
// virtual-table entries count from 0.

#include <cstddef>
#include <cstdint>

struct UIValue;  // widget/ui_value.h

using RefHandle = std::uint32_t;

struct GameRef;          // a reference: an object placed in the world
struct GameActor;        // a character; also a GameRef
struct MenuRegistry;     // the game's menu manager
struct MenuEventSource;  // its source of menu open/close events, at byte 8
struct MenuObject;       // one menu
struct UIStringTable;    // the game's interned UI names
struct MovieView;        // a menu's Flash movie

// The game's pooled name: an 8-byte handle, equal for equal texts.
struct InternedString {
  const char* handle;
};
static_assert(sizeof(InternedString) == 8);

// The load address of the game executable, the process's main module. Set once
// at library initialisation, before anything else.
extern std::uintptr_t ModuleBase;

namespace game {

// Offsets from ModuleBase.
namespace offset {
// The hooked call sites, each a 5-byte call in the HUD's enemy-bar update,
// which runs them in the order D, then A or B, then C (each is a hook of its
// feature, game/hook.h):
inline constexpr std::uintptr_t SiteD = 0x882564;  // D: looks the enemy up by its RefHandle
inline constexpr std::uintptr_t SiteA = 0x88273B;  // A: fetches the enemy's name as plain text
inline constexpr std::uintptr_t SiteB = 0x882781;  // B: fetches the enemy's name, markup allowed
inline constexpr std::uintptr_t SiteC = 0x8827F1;  // C: sets the bar's name text; last argument: render as html

inline constexpr std::uintptr_t PlayerRef = 0x2F26EF8;
inline constexpr std::uintptr_t ActorLevel = 0x5D62E0;
inline constexpr std::uintptr_t RefDisplayName = 0x2961F0;
inline constexpr std::uintptr_t InvalidRefHandle = 0x1EBEABC;
inline constexpr std::uintptr_t ResolveRefHandle = 0x1328A0;
inline constexpr std::uintptr_t CastToActor = 0x134BDB0;
inline constexpr std::uintptr_t GameRefTypeDescriptor = 0x1E13798;
inline constexpr std::uintptr_t GameActorTypeDescriptor = 0x1E14AD8;
inline constexpr std::uintptr_t MenuRegistry = 0x1EBEB20;
inline constexpr std::uintptr_t AddMenuEventSink = 0x56B600;
inline constexpr std::uintptr_t RemoveMenuEventSink = 0x423B70;
inline constexpr std::uintptr_t UIStringTable = 0x1EC0A78;
inline constexpr std::uintptr_t IsMenuOpen = 0xEBE150;
inline constexpr std::uintptr_t MakeInternedString = 0xC28BF0;
inline constexpr std::uintptr_t HashInternedString = 0xC06570;
inline constexpr std::uintptr_t UIValueAddRef = 0xECB080;
inline constexpr std::uintptr_t UIValueRelease = 0xECB0E0;
inline constexpr std::uintptr_t SetEnemyBarText = 0xECCCF0;  // site C's callee: sets the bar's name text
}  // namespace offset

// Byte positions of fields inside the game's objects.
namespace field {
inline constexpr std::uintptr_t RefHandleObject = 0x20;     // GameRef: sub-object whose table frees it
inline constexpr std::uintptr_t RefCount = 0x28;            // GameRef: 32-bit count word (low 10 bits)
inline constexpr std::uintptr_t ActorValues = 0xB0;         // GameActor: actor-value interface
inline constexpr std::uintptr_t CombatTargetHandle = 0xFC;  // GameActor: RefHandle
inline constexpr std::uintptr_t MenuEventSourceAt = 0x08;   // MenuRegistry: its event source, in place
inline constexpr std::uintptr_t MenuTableSize = 0x134;      // MenuRegistry: 32-bit bucket count
inline constexpr std::uintptr_t MenuTableEnd = 0x140;       // MenuRegistry: end-of-chain marker
inline constexpr std::uintptr_t MenuTableEntries = 0x150;   // MenuRegistry: MenuTableEntry array
inline constexpr std::uintptr_t HudMenuName = 0xA0;         // UIStringTable: InternedString
inline constexpr std::uintptr_t MenuMovieView = 0x10;       // MenuObject: MovieView pointer
}  // namespace field

// Entries of the virtual tables the plug-in calls through, counted from 0.
namespace vtable {
inline constexpr unsigned FreeRef = 1;             // GameRef's sub-object at RefHandleObject: frees the object
inline constexpr unsigned CurrentActorValue = 1;   // actor-value interface: the value now
inline constexpr unsigned SecondHealthFigure = 2;  // actor-value interface: the widget's second figure
inline constexpr unsigned MovieInvoke = 23;        // MovieView: the ActionScript call (byte 0xB8)
}  // namespace vtable

// Actor-value ids, the argument of the actor-value entries.
namespace actor_value {
inline constexpr std::uint32_t Health = 24;
}  // namespace actor_value

// The bits of the count word at field::RefCount that count references.
inline constexpr std::uint32_t kRefCountMask = 0x3FF;

// One 32-byte entry of the menu table inside MenuRegistry: a chained hash
// whose buckets are the array at field::MenuTableEntries.
struct MenuTableEntry {
  const char* key;       // 00: the handle of the menu's InternedString
  MenuObject* menu;      // 08
  std::uint64_t unread;  // 10
  MenuTableEntry* next;  // 18: null in an empty bucket; the table's end marker after a chain's last entry
};
static_assert(sizeof(MenuTableEntry) == 0x20);
static_assert(offsetof(MenuTableEntry, menu) == 0x08);
static_assert(offsetof(MenuTableEntry, next) == 0x18);

// The address of a game function or global.
inline std::uintptr_t Address(std::uintptr_t offset) noexcept { return ModuleBase + offset; }

// A field of a game object, read or written in place.
template <class T>
inline T& Field(const void* object, std::uintptr_t at) noexcept {
  return *reinterpret_cast<T*>(reinterpret_cast<std::uintptr_t>(object) + at);
}

// Entry `index` of the virtual table of the object at `object`.
template <class Fn>
inline Fn VirtualEntry(const void* object, unsigned index) noexcept {
  return reinterpret_cast<Fn>((*reinterpret_cast<void* const* const*>(object))[index]);
}

// ---- references and actors ------------------------------------------------

inline GameActor* PlayerRef() noexcept { return *reinterpret_cast<GameActor**>(Address(offset::PlayerRef)); }

inline std::uint16_t ActorLevel(GameActor* actor) noexcept {
  return reinterpret_cast<std::uint16_t (*)(GameActor*)>(Address(offset::ActorLevel))(actor);
}

// Never null; the text is held by the game.
inline const char* RefDisplayName(GameRef* ref) noexcept {
  return reinterpret_cast<const char* (*)(GameRef*)>(Address(offset::RefDisplayName))(ref);
}
inline const char* RefDisplayName(GameActor* actor) noexcept {
  return RefDisplayName(reinterpret_cast<GameRef*>(actor));
}

inline RefHandle InvalidRefHandle() noexcept {
  return *reinterpret_cast<RefHandle*>(Address(offset::InvalidRefHandle));
}

// The game's lookup of a RefHandle, also site D's callee. True: *slot holds
// the object, with one reference added for the caller.
using RefHandleLookup = bool(RefHandle* handle, GameRef** slot);
inline bool ResolveRefHandle(RefHandle* handle, GameRef** slot) noexcept {
  return reinterpret_cast<RefHandleLookup*>(Address(offset::ResolveRefHandle))(handle, slot);
}

// Gives back one reference taken by ResolveRefHandle.
inline void ReleaseRef(GameRef* ref) noexcept {
  auto* count = &Field<std::uint32_t>(ref, field::RefCount);
  const std::uint32_t left = __atomic_sub_fetch(count, 1u, __ATOMIC_SEQ_CST);
  if ((left & kRefCountMask) == 0) {
    void* owner = &Field<char>(ref, field::RefHandleObject);
    VirtualEntry<void (*)(void*)>(owner, vtable::FreeRef)(owner);
  }
}

// The character behind a reference, or null when it is none.
inline GameActor* CastToActor(GameRef* ref) noexcept {
  using Fn = void* (*)(void*, std::int32_t, void*, void*, std::int32_t);
  return static_cast<GameActor*>(reinterpret_cast<Fn>(Address(offset::CastToActor))(
      ref, 0, reinterpret_cast<void*>(Address(offset::GameRefTypeDescriptor)),
      reinterpret_cast<void*>(Address(offset::GameActorTypeDescriptor)), 0));
}

inline float ActorValue(GameActor* actor, unsigned entry) noexcept {
  void* values = &Field<char>(actor, field::ActorValues);
  return VirtualEntry<float (*)(void*, std::uint32_t)>(values, entry)(values, actor_value::Health);
}
inline float ActorHealth(GameActor* actor) noexcept { return ActorValue(actor, vtable::CurrentActorValue); }
inline float ActorSecondHealthFigure(GameActor* actor) noexcept {
  return ActorValue(actor, vtable::SecondHealthFigure);
}

inline RefHandle CombatTargetHandle(GameActor* actor) noexcept {
  return Field<RefHandle>(actor, field::CombatTargetHandle);
}

// ---- menus and the Flash UI -------------------------------------------------

inline MenuRegistry* GetMenuRegistry() noexcept {
  return *reinterpret_cast<MenuRegistry**>(Address(offset::MenuRegistry));
}
inline MenuEventSource* MenuEventSourceOf(MenuRegistry* registry) noexcept {
  return reinterpret_cast<MenuEventSource*>(&Field<char>(registry, field::MenuEventSourceAt));
}
inline void AddMenuEventSink(MenuEventSource* source, void* sink) noexcept {
  reinterpret_cast<void (*)(MenuEventSource*, void*)>(Address(offset::AddMenuEventSink))(source, sink);
}
inline void RemoveMenuEventSink(MenuEventSource* source, void* sink) noexcept {
  reinterpret_cast<void (*)(MenuEventSource*, void*)>(Address(offset::RemoveMenuEventSink))(source, sink);
}

inline UIStringTable* GetUIStringTable() noexcept {
  return *reinterpret_cast<UIStringTable**>(Address(offset::UIStringTable));
}
inline InternedString* HudMenuName(UIStringTable* table) noexcept {
  return &Field<InternedString>(table, field::HudMenuName);
}

inline bool IsMenuOpen(MenuRegistry* registry, InternedString* name) noexcept {
  return reinterpret_cast<bool (*)(MenuRegistry*, InternedString*)>(Address(offset::IsMenuOpen))(registry, name);
}
inline void MakeInternedString(InternedString* out, const char* text) noexcept {
  reinterpret_cast<void* (*)(InternedString*, const char*)>(Address(offset::MakeInternedString))(out, text);
}
inline std::uint32_t HashInternedString(const char* key) noexcept {
  std::uint32_t hash = 0;
  reinterpret_cast<void* (*)(std::uint32_t*, const char*)>(Address(offset::HashInternedString))(&hash, key);
  return hash;
}

// The menu table inside the registry: its bucket array, its bucket count (a
// power of two) and the marker that ends every chain.
inline MenuTableEntry* MenuTableEntries(MenuRegistry* registry) noexcept {
  return Field<MenuTableEntry*>(registry, field::MenuTableEntries);
}
inline std::uint32_t MenuTableSize(MenuRegistry* registry) noexcept {
  return Field<std::uint32_t>(registry, field::MenuTableSize);
}
inline const MenuTableEntry* MenuTableEnd(MenuRegistry* registry) noexcept {
  return Field<const MenuTableEntry*>(registry, field::MenuTableEnd);
}

inline MovieView* MovieViewOf(MenuObject* menu) noexcept { return Field<MovieView*>(menu, field::MenuMovieView); }

// False when the movie has no method at `path` (the game's bool: its low byte).
inline bool MovieInvoke(MovieView* movie, const char* path, UIValue* result, const UIValue* arguments,
                        std::uint32_t count) noexcept {
  using Fn = bool (*)(MovieView*, const char*, UIValue*, const UIValue*, std::uint32_t);
  return VirtualEntry<Fn>(movie, vtable::MovieInvoke)(movie, path, result, arguments, count);
}

inline void UIValueAddRef(void* owner, UIValue* value, std::uint64_t payload) noexcept {
  reinterpret_cast<void (*)(void*, UIValue*, std::uint64_t)>(Address(offset::UIValueAddRef))(owner, value, payload);
}
inline void UIValueRelease(void* owner, UIValue* value, std::uint64_t payload) noexcept {
  reinterpret_cast<void (*)(void*, UIValue*, std::uint64_t)>(Address(offset::UIValueRelease))(owner, value, payload);
}

// ---- the callee behind sites A and B ----------------------------------------

// The game function sites A and B call: the enemy's name for the bar, as plain
// text (A) or with markup allowed (B); never null, held by the game. The
// hooks take its place and never call it, so it needs no offset here.
using EnemyBarName = const char*(GameActor* enemy);

// ---- the callee behind site C -----------------------------------------------

// The game function site C calls (offset::SetEnemyBarText): sets the enemy bar's
// name text, rendered as html when `html` is true. The first three arguments
// are the site's own; the plug-in passes them on bit for bit.
using EnemyBarText = std::uint64_t(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3, bool html);

}  // namespace game
