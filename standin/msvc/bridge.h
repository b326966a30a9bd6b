#pragma once
// The seam between the stand-in's two halves. The game side in standin/msvc is
// built by clang for the MSVC ABI (the way the game and the host are built);
// the rest of the stand-in (scenarios, state, transcript) by MinGW g++. The
// halves call each other only through these plain C functions, on which both
// compilers agree. No C++ type crosses this line. Both halves also read
// game_table.h, the table of the game's functions and hook sites (macros only).
//
// standin_msvc_*: defined on the MSVC side, called by the MinGW side.
// standin_game_*, standin_host_*, standin_*Fault*: defined on the MinGW side,
// called by the MSVC side's game functions once they have taken the call.

#include <stddef.h>
#include <stdint.h>

#include "game_table.h"

#ifdef __cplusplus
extern "C" {
#endif

// ---------------------------------------------------------------- MSVC side
// Entry points of the game's and the host's functions (game_table.h): the
// targets of the jumps written into the game image, of the host records'
// pointers and of the sites' calls.
struct StandinGameEntries {
#define STANDIN_ENTRY_FIELD(Name, ...) void* Name;
  STANDIN_GAME_FUNCTIONS(STANDIN_ENTRY_FIELD)
#undef STANDIN_ENTRY_FIELD
};
void standin_msvc_GameEntries(struct StandinGameEntries* out);

// Where the compiler put the parts of a reference the plug-in touches, and
// the tables of objects the plug-in only holds.
struct StandinGameLayout {
  size_t actorSize;     // sizeof the game's character
  size_t handleObject;  // the sub-object whose table frees the reference
  size_t refCount;      // its count word
  size_t actorValues;   // the actor-value interface
  size_t combatTargetHandle;
  size_t actorValueEntry[2];                             // table positions of the current and the second figure
  size_t freeEntry;                                      // table position of the free entry
  size_t movieInvokeEntry;                               // table position of the movie's Invoke
  size_t menuSize;                                       // sizeof a menu
  size_t menuMovie;                                      // a menu's movie view
  size_t menuEventSource;                                // the registry's event source
  size_t menuTableSize, menuTableEnd, menuTableEntries;  // the registry's menu table
  size_t hudMenuName;                                    // the string table's "HUD Menu"
  void* menuRegistry;                                    // the game's objects, built once
  void* uiStringTable;
  void* hudMovie;
};
void standin_msvc_GameLayout(struct StandinGameLayout* out);

// A game reference (isActor 0) or character (1) built in zeroed storage of
// actorSize bytes, holding one reference (the game's own).
void standin_msvc_ConstructRef(void* storage, int isActor);
uint32_t standin_msvc_RefCount(const void* ref);
// A menu built in zeroed storage of menuSize bytes, with its movie (may be null).
void standin_msvc_ConstructMenu(void* storage, void* movie);
// The registry's menu table: an array of 32-byte entries (see MenuTableEntry).
void standin_msvc_SetMenuTable(uint32_t buckets, void* end, void* entries);
void standin_msvc_SetHudMenuName(uint64_t handle);
void standin_msvc_SetCombatTarget(void* ref, uint32_t handle);
// The game's own ReleaseRef: one reference given back; at 0 the free entry runs.
void standin_msvc_ReleaseRef(void* ref);

// The game's and the host's calls into the plug-in. Each goes through the
// checked call: garbage in every volatile register and the home area,
// sentinels in every non-volatile one; a change there or a moved stack
// pointer is a fault naming the register (and `who`, a site's routine as
// game_table.h names it).
// The sites' routines, one call a shape (game_table.h).
const char* standin_msvc_CallNameSite(const char* who, void* routine, void* enemy);
uint64_t standin_msvc_CallTextSite(const char* who, void* routine, uint64_t a, uint64_t b, uint64_t c, int flag);
int standin_msvc_CallLookupSite(const char* who, void* routine, uint32_t* handle,
                                void** slot);  // the game reads AL only
uint32_t standin_msvc_SendMenuEvent(void* sink, const void* event, void* source);
void* standin_msvc_DestroySink(void* sink, int alsoFree);
void standin_msvc_ExecuteUITask(void* task);
void standin_msvc_DiscardUITask(void* task);
int standin_msvc_CallQuery(void* function, const void* query, void* info);
int standin_msvc_CallLoad(void* function, const void* host);
void standin_msvc_CallListener(void* function, void* message);

// The checked call alone, on a routine of no arguments: bit i set for each
// register it failed to keep (names from standin_msvc_RegisterName), how far
// the stack pointer moved, and whether the routine called a game function
// with a misaligned stack. Reports nothing.
uint32_t standin_msvc_ProbeCall(void* routine, int64_t* rspMoved, int* misalignedGameCall);
// The checked call on a routine of no arguments, reporting as every call into
// the plug-in does.
void standin_msvc_CheckedCall(const char* who, void* routine);
const char* standin_msvc_RegisterName(unsigned bit);  // "RBX" ... "XMM15"; null past the end
unsigned standin_msvc_RegisterCount(void);

// ---------------------------------------------------------------- MinGW side
// What the game's functions do, once the MSVC-side entry has taken the call.
int standin_game_ResolveRefHandle(uint32_t* handle, void** slot);
const char* standin_game_RefDisplayName(void* ref);
uint16_t standin_game_ActorLevel(void* actor);
void* standin_game_CastToActor(void* ref, int32_t zero, void* from, void* to, int32_t zero2);
float standin_game_ActorHealth(void* iface, uint32_t id);
float standin_game_ActorSecondFigure(void* iface, uint32_t id);
void standin_game_FreeReference(void* handleObject);
void standin_game_AddMenuEventSink(void* source, void* sink);
void standin_game_RemoveMenuEventSink(void* source, void* sink);
int standin_game_IsMenuOpen(void* registry, uint64_t* name);
uint64_t* standin_game_MakeInternedString(uint64_t* out, const char* text);
uint32_t* standin_game_HashInternedString(uint32_t* out, const char* key);
void standin_game_UIValueAddRef(void* owner, void* value, uint64_t payload);
void standin_game_UIValueRelease(void* owner, void* value, uint64_t payload);
// flagRegister: the whole of R9; the game reads its low byte only.
uint64_t standin_game_SetEnemyBarText(uint64_t a, uint64_t b, uint64_t c, uint64_t flagRegister);
const char* standin_game_EnemyBarName(void* actor);
int standin_game_MovieInvoke(void* movie, const char* path, void* result, const void* args, uint32_t count);
void standin_game_UnexpectedEntry(const char* table, int entry, void* self);

void* standin_host_LookupInterface(uint32_t id);
uint32_t standin_host_ObtainPluginHandle(void);
int standin_host_AddListener(uint32_t handle, const char* sender, void* function);
void standin_host_QueueUITask(void* task);

// A call into the plug-in came back with a register changed or the stack
// moved; or the plug-in called a game function with a misaligned stack.
void standin_CallFault(const char* who, const char* what);

#ifdef __cplusplus
}
#endif
