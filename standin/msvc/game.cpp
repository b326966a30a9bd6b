// The game's and the host's functions that the plug-in calls, as MSVC-built
// code is allowed to behave: each entry takes the call, lets the MinGW side do
// the work (standin_game_*, standin_host_*), then returns the way MSVC code may:
// only AL defined for a bool, only AX for a 16-bit result, only EAX for a
// 32-bit one, garbage beside a float in XMM0, the caller's home area
// overwritten and every volatile register left holding garbage.
#include "game.h"
#include "bridge.h"

void* operator new(size_t, void* where, game::Place) noexcept { return where; }
// Referred to by the scalar deleting destructors; the game's objects here
// live in storage the stand-in owns, never on a heap.
void operator delete(void*) noexcept {}
void operator delete(void*, size_t) noexcept {}

extern "C" {
// Set by an entry called with RSP not 8 past a 16-byte boundary: the
// implementation it was about to run and its caller's return address.
void* standin_misalignedEntry = nullptr;
void* standin_misalignedFrom = nullptr;
}

// The shared tail of every entry. RAX holds the implementation; RCX, RDX, R8,
// R9 and the stack hold the caller's arguments (up to six).
// clang-format off
asm(R"(
.intel_syntax noprefix
.macro GAME_TAKE_CALL kind
  .text
  .globl standin_GameReturn\kind
standin_GameReturn\kind:
  mov r10, rsp
  mov r11, 0xB0BAD0B0BAD0B0BA
  mov [r10+0x08], r11
  mov [r10+0x10], r11
  mov [r10+0x18], r11
  mov [r10+0x20], r11
  mov r11, r10
  and r11d, 0xF
  cmp r11d, 8
  je 1f
  mov [rip+standin_misalignedEntry], rax
  mov r11, [r10]
  mov [rip+standin_misalignedFrom], r11
1:
  push rbp
  mov rbp, rsp
  and rsp, -16
  sub rsp, 0x30
  mov r11, [r10+0x28]
  mov [rsp+0x20], r11
  mov r11, [r10+0x30]
  mov [rsp+0x28], r11
  call rax
  mov rsp, rbp
  pop rbp
.endm
.macro GAME_GARBAGE_XMM0
  movups xmm0, [rip+standin_garbageXmm]
.endm
.macro GAME_GARBAGE_VOLATILE
  mov rcx, 0xBAD0C0C0BAD0C0C0
  mov rdx, 0xBAD0D0D0BAD0D0D0
  mov r8, 0xBAD00808BAD00808
  mov r9, 0xBAD00909BAD00909
  mov r10, 0xBAD01010BAD01010
  mov r11, 0xBAD01111BAD01111
  movups xmm1, [rip+standin_garbageXmm+0x10]
  movups xmm2, [rip+standin_garbageXmm+0x20]
  movups xmm3, [rip+standin_garbageXmm+0x30]
  movups xmm4, [rip+standin_garbageXmm+0x40]
  movups xmm5, [rip+standin_garbageXmm+0x50]
  ret
.endm

GAME_TAKE_CALL Bool
  movzx eax, al
  mov r11, 0xBAD0B001BAD0B000
  or rax, r11
  GAME_GARBAGE_XMM0
  GAME_GARBAGE_VOLATILE

GAME_TAKE_CALL U16
  movzx eax, ax
  mov r11, 0xBAD01616BAD10000
  or rax, r11
  GAME_GARBAGE_XMM0
  GAME_GARBAGE_VOLATILE

GAME_TAKE_CALL U32
  mov eax, eax
  mov r11, 0xBAD0323200000000
  or rax, r11
  GAME_GARBAGE_XMM0
  GAME_GARBAGE_VOLATILE

GAME_TAKE_CALL U64
  GAME_GARBAGE_XMM0
  GAME_GARBAGE_VOLATILE

GAME_TAKE_CALL Void
  mov rax, 0xBAD0F01DBAD0F01D
  GAME_GARBAGE_XMM0
  GAME_GARBAGE_VOLATILE

GAME_TAKE_CALL Float
  movaps xmm1, xmm0
  movups xmm0, [rip+standin_garbageXmm+0x60]
  movss xmm0, xmm1
  mov rax, 0xBAD0F10ABAD0F10A
  GAME_GARBAGE_VOLATILE
.att_syntax
)");
// clang-format on

extern "C" {
// Garbage for the vector registers; the float entry's upper lanes are NaNs.
alignas(16) extern const uint64_t standin_garbageXmm[14] = {
    0xBAD0A0A0BAD0A0A0, 0xBAD0A0A1BAD0A0A1, 0xBAD0A1A0BAD0A1A0, 0xBAD0A1A1BAD0A1A1, 0xBAD0A2A0BAD0A2A0,
    0xBAD0A2A1BAD0A2A1, 0xBAD0A3A0BAD0A3A0, 0xBAD0A3A1BAD0A3A1, 0xBAD0A4A0BAD0A4A0, 0xBAD0A4A1BAD0A4A1,
    0xBAD0A5A0BAD0A5A0, 0xBAD0A5A1BAD0A5A1, 0x7FC0BAD07FC0BAD0, 0x7FC0BAD07FC0BAD0};
}

// An entry: a naked function whose first instruction is labelled
// standin_entry_<name> and jumps to its stub. A stub, one per row of
// game_table.h, hands the call to standin_game_<name> or standin_host_<name>
// through the tail of its result's kind. An entry without a row, or a row
// without an entry, is an undefined symbol at link time.
#define GAME_ENTRY(name) \
  asm(".intel_syntax noprefix\n.globl standin_entry_" #name "\nstandin_entry_" #name ":\n\tjmp standin_stub_" #name \
      "\n.att_syntax")
#define GAME_STUB(name, side, kind, ...) \
  asm(".intel_syntax noprefix\n.text\nstandin_stub_" #name ":\n\tlea rax, [rip + standin_" #side "_" #name \
      "]\n\tjmp standin_GameReturn" #kind "\n.att_syntax");
STANDIN_GAME_FUNCTIONS(GAME_STUB)
#undef GAME_STUB

extern "C" {
#define GAME_ENTRY_DECLARATION(name, ...) void standin_entry_##name();
STANDIN_GAME_FUNCTIONS(GAME_ENTRY_DECLARATION)
#undef GAME_ENTRY_DECLARATION
}

namespace game {

#define NAKED __attribute__((naked))
NAKED bool ResolveRefHandle(uint32_t*, GameRef**) { GAME_ENTRY(ResolveRefHandle); }
NAKED const char* GameRef::DisplayName() { GAME_ENTRY(RefDisplayName); }
NAKED uint16_t GameActor::Level() { GAME_ENTRY(ActorLevel); }
NAKED void* CastToActor(void*, int32_t, void*, void*, int32_t) { GAME_ENTRY(CastToActor); }
NAKED float ActorValueOwner::GetActorValue(uint32_t) { GAME_ENTRY(ActorHealth); }
NAKED float ActorValueOwner::GetPermanentActorValue(uint32_t) { GAME_ENTRY(ActorSecondFigure); }
NAKED void HandleRefObject::DeleteThis() { GAME_ENTRY(FreeReference); }
NAKED void MenuEventSource::AddEventSink(MenuEventSink*) { GAME_ENTRY(AddMenuEventSink); }
NAKED void MenuEventSource::RemoveEventSink(MenuEventSink*) { GAME_ENTRY(RemoveMenuEventSink); }
NAKED bool MenuRegistry::IsMenuOpen(const InternedString&) { GAME_ENTRY(IsMenuOpen); }
NAKED InternedString* InternedString::Construct(const char*) { GAME_ENTRY(MakeInternedString); }
NAKED uint32_t* HashInternedString(uint32_t*, const char*) { GAME_ENTRY(HashInternedString); }
NAKED void UIValueObjectInterface::AddRef(UIValue*, uint64_t) { GAME_ENTRY(UIValueAddRef); }
NAKED void UIValueObjectInterface::Release(UIValue*, uint64_t) { GAME_ENTRY(UIValueRelease); }
NAKED bool MovieView::Invoke(const char*, UIValue*, const UIValue*, uint32_t) { GAME_ENTRY(MovieInvoke); }
NAKED uint64_t SetEnemyBarText(uint64_t, uint64_t, uint64_t, bool) { GAME_ENTRY(SetEnemyBarText); }
NAKED const char* EnemyBarName(GameActor*) { GAME_ENTRY(EnemyBarName); }

// Destructors are table entry 0; the plug-in never destroys the game's objects.
#define GAME_DESTRUCTOR(cls, table) \
  cls::~cls() { standin_game_UnexpectedEntry(table, 0, this); }
#define GAME_UNEXPECTED(cls, table, n) \
  void cls::Entry##n() { standin_game_UnexpectedEntry(table, 1##n - 100, this); }

GAME_DESTRUCTOR(GameForm, "reference")
GAME_UNEXPECTED(GameForm, "reference", 01)
GAME_UNEXPECTED(GameForm, "reference", 02)
GAME_UNEXPECTED(GameForm, "reference", 03)
GAME_UNEXPECTED(GameForm, "reference", 04)
GAME_UNEXPECTED(GameForm, "reference", 05)
GAME_UNEXPECTED(GameForm, "reference", 06)
GAME_UNEXPECTED(GameForm, "reference", 07)
GAME_DESTRUCTOR(HandleRefObject, "reference handle")
GAME_UNEXPECTED(HandleRefObject, "reference handle", 02)
GAME_UNEXPECTED(HandleRefObject, "reference handle", 03)
GAME_DESTRUCTOR(ActorValueOwner, "actor-value")
GAME_UNEXPECTED(ActorValueOwner, "actor-value", 03)
GAME_UNEXPECTED(ActorValueOwner, "actor-value", 04)
GAME_UNEXPECTED(ActorValueOwner, "actor-value", 05)
GAME_UNEXPECTED(ActorValueOwner, "actor-value", 06)
GAME_UNEXPECTED(ActorValueOwner, "actor-value", 07)
GAME_DESTRUCTOR(MovieView, "movie view")
GAME_UNEXPECTED(MovieView, "movie view", 01)
GAME_UNEXPECTED(MovieView, "movie view", 02)
GAME_UNEXPECTED(MovieView, "movie view", 03)
GAME_UNEXPECTED(MovieView, "movie view", 04)
GAME_UNEXPECTED(MovieView, "movie view", 05)
GAME_UNEXPECTED(MovieView, "movie view", 06)
GAME_UNEXPECTED(MovieView, "movie view", 07)
GAME_UNEXPECTED(MovieView, "movie view", 08)
GAME_UNEXPECTED(MovieView, "movie view", 09)
GAME_UNEXPECTED(MovieView, "movie view", 10)
GAME_UNEXPECTED(MovieView, "movie view", 11)
GAME_UNEXPECTED(MovieView, "movie view", 12)
GAME_UNEXPECTED(MovieView, "movie view", 13)
GAME_UNEXPECTED(MovieView, "movie view", 14)
GAME_UNEXPECTED(MovieView, "movie view", 15)
GAME_UNEXPECTED(MovieView, "movie view", 16)
GAME_UNEXPECTED(MovieView, "movie view", 17)
GAME_UNEXPECTED(MovieView, "movie view", 18)
GAME_UNEXPECTED(MovieView, "movie view", 19)
GAME_UNEXPECTED(MovieView, "movie view", 20)
GAME_UNEXPECTED(MovieView, "movie view", 21)
GAME_UNEXPECTED(MovieView, "movie view", 22)
GAME_UNEXPECTED(MovieView, "movie view", 24)
GAME_UNEXPECTED(MovieView, "movie view", 25)
GAME_UNEXPECTED(MovieView, "movie view", 26)
GAME_UNEXPECTED(MovieView, "movie view", 27)
GAME_UNEXPECTED(MovieView, "movie view", 28)
GAME_UNEXPECTED(MovieView, "movie view", 29)
GAME_UNEXPECTED(MovieView, "movie view", 30)
GAME_UNEXPECTED(MovieView, "movie view", 31)
GAME_DESTRUCTOR(MenuObject, "menu")
GAME_UNEXPECTED(MenuObject, "menu", 01)
GAME_UNEXPECTED(MenuObject, "menu", 02)
GAME_UNEXPECTED(MenuObject, "menu", 03)
GAME_UNEXPECTED(MenuObject, "menu", 04)
GAME_UNEXPECTED(MenuObject, "menu", 05)
GAME_UNEXPECTED(MenuObject, "menu", 06)
GAME_UNEXPECTED(MenuObject, "menu", 07)
GAME_DESTRUCTOR(MenuRegistry, "menu registry")
GAME_UNEXPECTED(MenuRegistry, "menu registry", 01)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 02)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 03)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 04)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 05)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 06)
GAME_UNEXPECTED(MenuRegistry, "menu registry", 07)

}  // namespace game

namespace host {
NAKED void* LookupInterface(uint32_t) { GAME_ENTRY(LookupInterface); }
NAKED uint32_t ObtainPluginHandle() { GAME_ENTRY(ObtainPluginHandle); }
NAKED bool AddListener(uint32_t, const char*, void*) { GAME_ENTRY(AddListener); }
NAKED void QueueUITask(UIDelegate_v1*) { GAME_ENTRY(QueueUITask); }
}  // namespace host

namespace {
using namespace game;

template <class T>
uintptr_t Bytes(const volatile T* p) {
  return reinterpret_cast<uintptr_t>(p);
}
template <class T>
void* const* TableOf(T* object) {
  return *reinterpret_cast<void* const* const*>(object);
}
// Where the compiler put `entry` in `table`.
size_t EntryOf(void* const* table, void (*entry)()) {
  for (size_t i = 0; i < 64; ++i) {
    if (table[i] == reinterpret_cast<void*>(entry)) return i;
  }
  return ~size_t{0};
}

// The game's single objects; built in place at start, so that nothing here
// relies on static construction.
alignas(16) unsigned char registryStorage[sizeof(MenuRegistry)];
alignas(16) unsigned char movieStorage[sizeof(MovieView)];
UIStringTable stringTable;
MenuRegistry* registry = nullptr;

template <class T, class Member>
size_t OffsetOf(const T* object, const Member* member) {
  return static_cast<size_t>(Bytes(member) - Bytes(object));
}
}  // namespace

extern "C" {

void standin_msvc_GameEntries(StandinGameEntries* out) {
#define GAME_ENTRY_ADDRESS(name, ...) out->name = reinterpret_cast<void*>(&standin_entry_##name);
  STANDIN_GAME_FUNCTIONS(GAME_ENTRY_ADDRESS)
#undef GAME_ENTRY_ADDRESS
}

void standin_msvc_GameLayout(StandinGameLayout* out) {
  alignas(16) static unsigned char probe[sizeof(GameActor)];
  GameActor* actor = new (probe, Place{}) GameActor();
  HandleRefObject* handle = actor;
  ActorValueOwner* values = actor;
  out->actorSize = sizeof(GameActor);
  out->handleObject = OffsetOf(actor, handle);
  out->refCount = OffsetOf(actor, &handle->refCount);
  out->actorValues = OffsetOf(actor, values);
  out->combatTargetHandle = OffsetOf(actor, &actor->combatTargetHandle);
  out->actorValueEntry[0] = EntryOf(TableOf(values), &standin_entry_ActorHealth);
  out->actorValueEntry[1] = EntryOf(TableOf(values), &standin_entry_ActorSecondFigure);
  out->freeEntry = EntryOf(TableOf(handle), &standin_entry_FreeReference);
  MovieView* movie = new (movieStorage, Place{}) MovieView();
  out->movieInvokeEntry = EntryOf(TableOf(movie), &standin_entry_MovieInvoke);
  out->hudMovie = movie;
  alignas(16) static unsigned char menuProbe[sizeof(MenuObject)];
  MenuObject* menu = new (menuProbe, Place{}) MenuObject();
  out->menuSize = sizeof(MenuObject);
  out->menuMovie = OffsetOf(menu, &menu->movie);
  registry = new (registryStorage, Place{}) MenuRegistry();
  out->menuRegistry = registry;
  out->menuEventSource = OffsetOf(registry, &registry->menuEvents);
  out->menuTableSize = OffsetOf(registry, &registry->menuTableSize);
  out->menuTableEnd = OffsetOf(registry, &registry->menuTableEnd);
  out->menuTableEntries = OffsetOf(registry, &registry->menuTableEntries);
  out->uiStringTable = &stringTable;
  out->hudMenuName = OffsetOf(&stringTable, &stringTable.hudMenuName);
}

void standin_msvc_ConstructMenu(void* storage, void* movie) {
  new (storage, Place{}) MenuObject();
  static_cast<MenuObject*>(storage)->movie = static_cast<MovieView*>(movie);
}

void standin_msvc_SetMenuTable(uint32_t buckets, void* end, void* entries) {
  registry->menuTableSize = buckets;
  registry->menuTableEnd = static_cast<MenuTableEntry*>(end);
  registry->menuTableEntries = static_cast<MenuTableEntry*>(entries);
}

void standin_msvc_SetHudMenuName(uint64_t handle) {
  stringTable.hudMenuName.handle = reinterpret_cast<const char*>(handle);
}

void standin_msvc_ConstructRef(void* storage, int isActor) {
  if (isActor) {
    new (storage, Place{}) GameActor();
  } else {
    new (storage, Place{}) GameRef();
  }
}

uint32_t standin_msvc_RefCount(const void* ref) { return static_cast<const GameRef*>(ref)->refCount; }

void standin_msvc_SetCombatTarget(void* ref, uint32_t handle) {
  static_cast<GameActor*>(ref)->combatTargetHandle = handle;
}

void standin_msvc_ReleaseRef(void* ref) {
  GameRef* r = static_cast<GameRef*>(ref);
  if ((__atomic_sub_fetch(&r->refCount, 1u, __ATOMIC_SEQ_CST) & 0x3FF) == 0) r->DeleteThis();
}

}  // extern "C"
