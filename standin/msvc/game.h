#pragma once
// The game's classes in their own shapes, as the game's compiler lays them
// out: MSVC virtual tables (a virtual destructor is one slot, the scalar
// deleting destructor), MSVC member functions, MSVC field placement. Only
// what the plug-in touches has a meaning; every other table entry faults.
//
// Built freestanding (no C runtime, no standard library) by clang for
// x86_64-pc-windows-msvc; see standin/README.md.

#include <stddef.h>
#include <stdint.h>

namespace game {

// Placement construction without <new>.
struct Place {};

// Table entries the plug-in has no business calling: each reports a fault.
#define GAME_UNEXPECTED_ENTRY(n) virtual void Entry##n();

// ---------------------------------------------------------------- references
// 00 of a reference: the form's own table.
class GameForm {
 public:
  virtual ~GameForm();  // 00
  GAME_UNEXPECTED_ENTRY(01)
  GAME_UNEXPECTED_ENTRY(02)
  GAME_UNEXPECTED_ENTRY(03)
  GAME_UNEXPECTED_ENTRY(04)
  GAME_UNEXPECTED_ENTRY(05)
  GAME_UNEXPECTED_ENTRY(06)
  GAME_UNEXPECTED_ENTRY(07)

  uint8_t formData[0x18];  // 08
};

// 20 of a reference: its reference count and the table that frees it.
class HandleRefObject {
 public:
  virtual ~HandleRefObject();  // 00
  virtual void DeleteThis();   // 01: the count's low 10 bits reached 0
  GAME_UNEXPECTED_ENTRY(02)
  GAME_UNEXPECTED_ENTRY(03)

  volatile uint32_t refCount = 1;  // 08: the game's own reference
};

class GameRef : public GameForm, public HandleRefObject {
 public:
  const char* DisplayName();  // non-null, held by the game

  uint8_t refData[0xB0 - 0x30];  // 30
};

// B0 of a character: its actor values.
class ActorValueOwner {
 public:
  virtual ~ActorValueOwner();                         // 00
  virtual float GetActorValue(uint32_t id);           // 01: current value
  virtual float GetPermanentActorValue(uint32_t id);  // 02: the second figure
  GAME_UNEXPECTED_ENTRY(03)
  GAME_UNEXPECTED_ENTRY(04)
  GAME_UNEXPECTED_ENTRY(05)
  GAME_UNEXPECTED_ENTRY(06)
  GAME_UNEXPECTED_ENTRY(07)
};

class GameActor : public GameRef, public ActorValueOwner {
 public:
  uint16_t Level();

  uint8_t actorData[0xFC - 0xB8];   // B8
  uint32_t combatTargetHandle = 0;  // FC
};

// ---------------------------------------------------------------- menus and the Flash UI
class InternedString {
 public:
  InternedString* Construct(const char* text);  // fills the 8-byte handle, returns this
  const char* handle;
};

struct MenuOpenCloseEvent;
template <class Event>
class BSTEventSink;
template <class Event>
class BSTEventSource;

template <>
class BSTEventSink<MenuOpenCloseEvent> {
 public:
  virtual ~BSTEventSink() {}                                     // 00
  virtual int32_t ProcessEvent(const MenuOpenCloseEvent* event,  // 01
                               BSTEventSource<MenuOpenCloseEvent>* source) = 0;
};
using MenuEventSink = BSTEventSink<MenuOpenCloseEvent>;

template <>
class BSTEventSource<MenuOpenCloseEvent> {
 public:
  void AddEventSink(MenuEventSink* sink);
  void RemoveEventSink(MenuEventSink* sink);

  uint8_t sinkLists[0x108];  // the sinks live on the stand-in's side
};
using MenuEventSource = BSTEventSource<MenuOpenCloseEvent>;

class MenuObject;

// 32 bytes: an entry of the menu table, a chained hash on the menu's name.
struct MenuTableEntry {
  InternedString name;   // 00
  MenuObject* menu;      // 08
  uint64_t unused;       // 10
  MenuTableEntry* next;  // 18 null: empty bucket; the table's end marker: last of its chain
};
static_assert(sizeof(MenuTableEntry) == 0x20);

class MenuRegistry {
 public:
  virtual ~MenuRegistry();  // 00
  GAME_UNEXPECTED_ENTRY(01)
  GAME_UNEXPECTED_ENTRY(02)
  GAME_UNEXPECTED_ENTRY(03)
  GAME_UNEXPECTED_ENTRY(04)
  GAME_UNEXPECTED_ENTRY(05)
  GAME_UNEXPECTED_ENTRY(06)
  GAME_UNEXPECTED_ENTRY(07)
  bool IsMenuOpen(const InternedString& name);

  MenuEventSource menuEvents;                  // 008
  uint8_t data110[0x134 - 0x110];              // 110
  uint32_t menuTableSize = 0;                  // 134 buckets, a power of two
  uint8_t data138[8];                          // 138
  MenuTableEntry* menuTableEnd = nullptr;      // 140
  uint8_t data148[8];                          // 148
  MenuTableEntry* menuTableEntries = nullptr;  // 150
};

class MovieView;

class MenuObject {
 public:
  virtual ~MenuObject();  // 00
  GAME_UNEXPECTED_ENTRY(01)
  GAME_UNEXPECTED_ENTRY(02)
  GAME_UNEXPECTED_ENTRY(03)
  GAME_UNEXPECTED_ENTRY(04)
  GAME_UNEXPECTED_ENTRY(05)
  GAME_UNEXPECTED_ENTRY(06)
  GAME_UNEXPECTED_ENTRY(07)

  uint64_t data08 = 0;         // 08
  MovieView* movie = nullptr;  // 10 may be null
};

// The game's interned UI names.
struct UIStringTable {
  uint8_t data[0xA0];          // 00
  InternedString hudMenuName;  // A0 "HUD Menu"
};

struct UIValue;

// The owner of a managed UI value.
class UIValueObjectInterface {
 public:
  void AddRef(UIValue* value, uint64_t payload);
  void Release(UIValue* value, uint64_t payload);
};

class MovieView {
 public:
  virtual ~MovieView();  // 00
  GAME_UNEXPECTED_ENTRY(01)
  GAME_UNEXPECTED_ENTRY(02)
  GAME_UNEXPECTED_ENTRY(03)
  GAME_UNEXPECTED_ENTRY(04)
  GAME_UNEXPECTED_ENTRY(05)
  GAME_UNEXPECTED_ENTRY(06)
  GAME_UNEXPECTED_ENTRY(07)
  GAME_UNEXPECTED_ENTRY(08)
  GAME_UNEXPECTED_ENTRY(09)
  GAME_UNEXPECTED_ENTRY(10)
  GAME_UNEXPECTED_ENTRY(11)
  GAME_UNEXPECTED_ENTRY(12)
  GAME_UNEXPECTED_ENTRY(13)
  GAME_UNEXPECTED_ENTRY(14)
  GAME_UNEXPECTED_ENTRY(15)
  GAME_UNEXPECTED_ENTRY(16)
  GAME_UNEXPECTED_ENTRY(17)
  GAME_UNEXPECTED_ENTRY(18)
  GAME_UNEXPECTED_ENTRY(19)
  GAME_UNEXPECTED_ENTRY(20)
  GAME_UNEXPECTED_ENTRY(21)
  GAME_UNEXPECTED_ENTRY(22)
  virtual bool Invoke(const char* path, UIValue* result, const UIValue* args, uint32_t count);  // 23
  GAME_UNEXPECTED_ENTRY(24)
  GAME_UNEXPECTED_ENTRY(25)
  GAME_UNEXPECTED_ENTRY(26)
  GAME_UNEXPECTED_ENTRY(27)
  GAME_UNEXPECTED_ENTRY(28)
  GAME_UNEXPECTED_ENTRY(29)
  GAME_UNEXPECTED_ENTRY(30)
  GAME_UNEXPECTED_ENTRY(31)
};

// ---------------------------------------------------------------- free functions
bool ResolveRefHandle(uint32_t* handle, GameRef** slot);
void* CastToActor(void* ref, int32_t zero, void* from, void* to, int32_t zero2);
uint32_t* HashInternedString(uint32_t* out, const char* key);
uint64_t SetEnemyBarText(uint64_t a, uint64_t b, uint64_t c, bool html);
const char* EnemyBarName(GameActor* actor);  // what sites A and B call in the game

}  // namespace game

// ---------------------------------------------------------------- the host (also MSVC-built)
namespace host {

class UIDelegate_v1 {
 public:
  virtual void Execute() = 0;  // 00: carry the task out
  virtual void Discard() = 0;  // 01: free the task
};

void* LookupInterface(uint32_t id);
uint32_t ObtainPluginHandle();
bool AddListener(uint32_t handle, const char* sender, void* function);
void QueueUITask(UIDelegate_v1* task);

}  // namespace host

void* operator new(size_t, void* where, game::Place) noexcept;
