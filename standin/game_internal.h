#pragma once
// What the parts of the stand-in's game side share (game_*.cpp). The game's
// functions and classes themselves are MSVC-ABI code in msvc/; these files
// hold the stand-in's own table of offsets, the image, and the state behind
// the game's functions.
#include <cstddef>
#include <cstdint>

#include "msvc/bridge.h"
#include "standin.h"

namespace standin {

// ---------------------------------------------------------------- offsets
namespace off {
// functions (msvc/game_table.h; each gets a 14-byte absolute jump to the game side's entry)
#define STANDIN_FUNCTION_OFFSET(name, side, kind, text, offset) constexpr std::uintptr_t name = offset;
STANDIN_IMAGE_FUNCTIONS(STANDIN_FUNCTION_OFFSET)
#undef STANDIN_FUNCTION_OFFSET
// data
constexpr std::uintptr_t RefTypeDescriptor = 0x1E13798;
constexpr std::uintptr_t ActorTypeDescriptor = 0x1E14AD8;
constexpr std::uintptr_t InvalidRefHandle = 0x1EBEABC;
constexpr std::uintptr_t MenuRegistry = 0x1EBEB20;
constexpr std::uintptr_t UIStringTable = 0x1EC0A78;
constexpr std::uintptr_t PlayerRef = 0x2F26EF8;
// call sites of the HUD's enemy-bar code
#define STANDIN_SITE_OFFSET(letter, offset, ...) constexpr std::uintptr_t Site##letter = offset;
STANDIN_HOOK_SITES(STANDIN_SITE_OFFSET)
#undef STANDIN_SITE_OFFSET
// the region the catalogue can touch
constexpr std::uintptr_t RegionBegin = 0x130000;
constexpr std::uintptr_t RegionEnd = 0x2F27000;
}  // namespace off

// Where the plug-in's catalogue expects the parts of the game's objects; the
// game side's compiler must have put them there (checked at start).
namespace field {
constexpr std::size_t HandleObject = 0x20;
constexpr std::size_t RefCount = 0x28;
constexpr std::size_t ActorValues = 0xB0;
constexpr std::size_t CombatTargetHandle = 0xFC;
constexpr std::size_t ActorValueCurrentEntry = 1;
constexpr std::size_t ActorValueSecondEntry = 2;
constexpr std::size_t FreeEntry = 1;
constexpr std::size_t MovieInvokeEntry = 23;
constexpr std::size_t MenuEventSource = 0x08;  // of the menu registry
constexpr std::size_t MenuTableSize = 0x134;
constexpr std::size_t MenuTableEnd = 0x140;
constexpr std::size_t MenuTableEntries = 0x150;
constexpr std::size_t MenuMovie = 0x10;    // of a menu
constexpr std::size_t HudMenuName = 0xA0;  // of the UI string table
}  // namespace field

constexpr std::uint32_t kInvalidHandle = 0x000FFFFF;
constexpr std::uint32_t kFirstHandle = 0x00100001;

// ---------------------------------------------------------------- image
extern std::uintptr_t base;  // the image base: the game's ModuleBase
template <class T = void>
T* At(std::uintptr_t offset) {
  return reinterpret_cast<T*>(base + offset);
}
void WritePointer(std::uintptr_t offset, const void* value);
const StandinGameEntries& Entries();
const StandinGameLayout& Layout();
void* SiteRoutine(Site site);            // the game's routine around the site's call
const char* SiteRoutineName(Site site);  // its name in fault lines

// ---------------------------------------------------------------- references
// The stand-in's record of one game object: storage for the game side's
// reference or character, and the scenario's view of it.
struct RefBlock {
  alignas(16) unsigned char object[0x100];
  GameObject* owner;
};
RefBlock* BlockOf(void* ref, const char* who);
constexpr std::size_t kMenuStorage =
    0x20;            // bytes for one of the game side's menus  // null, with a fault, when ref is none of the game's
void SyncObjects();  // scenario fields -> the game's objects

// ---------------------------------------------------------------- menus and strings
std::uint64_t Intern(const char* text);  // an InternedString handle
void InitMenus();

}  // namespace standin
