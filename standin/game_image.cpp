// The game's image: a zeroed region of this program's image that covers every
// offset the catalogue uses, with jumps to the game side's entries at the
// functions' offsets, the globals' values and the routines around the hook
// sites (msvc/game_table.h).
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "game_internal.h"
#include "internal.h"

namespace standin {

// Zero until InitGame sets it. At() and the call targets add offsets to it, so none of them can be
// used earlier.
std::uintptr_t base = 0;

namespace {

// The zeroed region lands in .bss, which must start below the lowest offset
// the catalogue uses.
alignas(0x1000) unsigned char gameImage[off::RegionEnd];

// Filled by InitGame before the first jump is written; the call targets of functions outside the
// image are read from here at run time.
StandinGameEntries entries{};
StandinGameLayout layout{};

[[noreturn]] void Fatal(const char* what) {
  std::printf("[game] FATAL: %s\n", what);
  // ExitProcess does not return through main, so the buffered message is pushed out first.
  std::fflush(stdout);
  ExitProcess(3);
}

// FF 25 with a zero displacement jumps through the 8 bytes right behind the instruction. The 14
// bytes reach any address and change no general register, so arguments arrive at the target
// untouched.
void WriteJump(std::uintptr_t offset, void* target) {
  std::uint8_t* p = At<std::uint8_t>(offset);
  const std::uint8_t head[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(p, head, 6);
  std::uint64_t to = reinterpret_cast<std::uint64_t>(target);
  std::memcpy(p + 6, &to, 8);
}

// sub rsp,28h / call callee / add rsp,28h / ret, with the call at the site.
void WriteSiteRoutine(std::uintptr_t site, void* callee) {
  // The sub rsp,28h takes 4 bytes, so starting 4 early puts the E8 exactly on the site. 28h is the
  // callee's 20h home area plus 8 that bring the stack back to a multiple of 16 after the return
  // address.
  std::uint8_t* p = At<std::uint8_t>(site - 4);
  const std::uint8_t routine[14] = {0x48, 0x83, 0xEC, 0x28, 0xE8, 0, 0, 0, 0, 0x48, 0x83, 0xC4, 0x28, 0xC3};
  std::memcpy(p, routine, sizeof routine);
  // A rel32 counts from the end of the 5-byte call. For a site at 0x1000 and a callee at 0x3000 it
  // is 0x3000 - 0x1005 = 0x1FFB. Only 32 bits are stored, so the callee has to lie within 2 GB of
  // the site.
  std::int64_t disp = reinterpret_cast<std::int64_t>(callee) - static_cast<std::int64_t>(base + site + 5);
  std::int32_t d32 = static_cast<std::int32_t>(disp);
  std::memcpy(p + 5, &d32, 4);
}

// Where the game's call at a function leads: the jump at its offset, or the
// entry itself for a function the image holds no jump for.
#define STANDIN_CALL_TARGET_IN_IMAGE(name, ...) \
  [[maybe_unused]] std::uintptr_t CallTargetOf##name() { return base + off::name; }
#define STANDIN_CALL_TARGET_ELSEWHERE(name, ...) \
  [[maybe_unused]] std::uintptr_t CallTargetOf##name() { return reinterpret_cast<std::uintptr_t>(entries.name); }
STANDIN_IMAGE_FUNCTIONS(STANDIN_CALL_TARGET_IN_IMAGE)
STANDIN_OTHER_FUNCTIONS(STANDIN_CALL_TARGET_ELSEWHERE)
#undef STANDIN_CALL_TARGET_IN_IMAGE
#undef STANDIN_CALL_TARGET_ELSEWHERE

// The hook sites, in the order of Site's enumerators.
struct SiteRow {
  const char* name;
  std::uintptr_t offset;
  // A function rather than an address, because the table is a compile-time constant while base and
  // entries are known only once InitGame runs.
  std::uintptr_t (*callee)();  // the game's own callee
  const char* routine;         // the routine's name in fault lines
};
constexpr SiteRow kSiteRows[] = {
#define STANDIN_SITE_ROW(letter, offset, callee, shape, routine) {#letter, offset, &CallTargetOf##callee, routine},
    STANDIN_HOOK_SITES(STANDIN_SITE_ROW)
#undef STANDIN_SITE_ROW
};
// The enumerator's value is the row index, so Site must keep the order of STANDIN_HOOK_SITES.
const SiteRow& RowOf(Site s) { return kSiteRows[static_cast<std::size_t>(s)]; }

std::uintptr_t OriginalCallee(Site s) { return RowOf(s).callee(); }
const char* SiteName(Site s) { return RowOf(s).name; }

// The game side's compiler decided the layouts; they must be the catalogue's.
void CheckLayout() {
  struct Expected {
    const char* what;
    std::size_t actual, expected;
  };
  const Expected parts[] = {
      {"reference handle sub-object", layout.handleObject, field::HandleObject},
      {"reference count word", layout.refCount, field::RefCount},
      {"actor-value interface", layout.actorValues, field::ActorValues},
      {"combat target handle", layout.combatTargetHandle, field::CombatTargetHandle},
      {"actor-value entry of the current figure", layout.actorValueEntry[0], field::ActorValueCurrentEntry},
      {"actor-value entry of the second figure", layout.actorValueEntry[1], field::ActorValueSecondEntry},
      {"reference free entry", layout.freeEntry, field::FreeEntry},
      {"movie Invoke entry", layout.movieInvokeEntry, field::MovieInvokeEntry},
      {"menu registry's event source", layout.menuEventSource, field::MenuEventSource},
      {"menu table's size", layout.menuTableSize, field::MenuTableSize},
      {"menu table's end marker", layout.menuTableEnd, field::MenuTableEnd},
      {"menu table's entries", layout.menuTableEntries, field::MenuTableEntries},
      {"menu's movie view", layout.menuMovie, field::MenuMovie},
      {"UI string table's HUD menu name", layout.hudMenuName, field::HudMenuName},
  };
  for (const auto& p : parts) {
    // The first part out of place ends the process, so one run names one mismatch.
    if (p.actual == p.expected) continue;
    char text[160];
    std::snprintf(text, sizeof text, "the game side put the %s at 0x%X, the catalogue has it at 0x%X", p.what,
                  static_cast<unsigned>(p.actual), static_cast<unsigned>(p.expected));
    Fatal(text);
  }
  // Objects are constructed in fixed storage, 0x100 bytes for a reference or character and 0x20
  // for a menu; a larger type would write past its end.
  if (layout.actorSize > sizeof(RefBlock::object)) Fatal("the game side's character does not fit its storage");
  if (layout.menuSize > kMenuStorage) Fatal("the game side's menu does not fit its storage");
}

}  // namespace

// Stores the address itself, not what it points at, so the target has to outlive its use through
// the image.
void WritePointer(std::uintptr_t offset, const void* value) {
  std::uint64_t v = reinterpret_cast<std::uint64_t>(value);
  std::memcpy(At(offset), &v, 8);
}
const StandinGameEntries& Entries() { return entries; }
const StandinGameLayout& Layout() { return layout; }

// The order matters: base comes first, then the region is checked and made writable and
// executable, then the entries and layout are fetched, and only then are the jumps, site routines
// and data written. InitMenus comes after the layout check.
void InitGame() {
  base = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr));
  const std::uintptr_t lo = reinterpret_cast<std::uintptr_t>(gameImage);
  const std::uintptr_t hi = lo + sizeof gameImage;
  // The array is RegionEnd bytes long and starts above the image base, so its end reaches far
  // enough by itself and its start decides. An array at base + 0x140000 fails, as the region
  // begins at base + 0x130000.
  if (base + off::RegionBegin < lo || base + off::RegionEnd > hi) {
    std::printf(
        "[game] FATAL: the zeroed game region [%p, %p) does not cover image base + 0x%llX .. + 0x%llX "
        "(image base %p). The stand-in's code and data grew past 0x%llX: keep them small.\n",
        reinterpret_cast<void*>(lo), reinterpret_cast<void*>(hi), static_cast<unsigned long long>(off::RegionBegin),
        static_cast<unsigned long long>(off::RegionEnd), reinterpret_cast<void*>(base),
        static_cast<unsigned long long>(off::RegionBegin));
    std::fflush(stdout);
    ExitProcess(3);
  }
  DWORD old = 0;
  // The region is ordinary zeroed data until here; the jumps and site routines written into it
  // must be able to run.
  if (!VirtualProtect(reinterpret_cast<void*>(base + off::RegionBegin), off::RegionEnd - off::RegionBegin,
                      PAGE_EXECUTE_READWRITE, &old)) {
    std::printf("[game] FATAL: VirtualProtect of the game region failed (%lu)\n", GetLastError());
    ExitProcess(3);
  }

  standin_msvc_GameEntries(&entries);
  standin_msvc_GameLayout(&layout);
  CheckLayout();

#define STANDIN_WRITE_JUMP(name, ...) WriteJump(off::name, entries.name);
  STANDIN_IMAGE_FUNCTIONS(STANDIN_WRITE_JUMP)
#undef STANDIN_WRITE_JUMP
  for (const SiteRow& site : kSiteRows) {
    // callee() reads base and entries, so both must be set by now.
    WriteSiteRoutine(site.offset, reinterpret_cast<void*>(site.callee()));
  }
  // The lengths count the terminating NUL: 19 characters and 1 here, 11 and 1 for the next name.
  std::memcpy(At(off::RefTypeDescriptor), ".?AVTESObjectREFR@@", 20);
  std::memcpy(At(off::ActorTypeDescriptor), ".?AVActor@@", 12);
  std::memcpy(At(off::InvalidRefHandle), &kInvalidHandle, 4);
  InitMenus();
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  Say("game", "image base %p, game region +0x%llX..+0x%llX laid out", reinterpret_cast<void*>(base),
      static_cast<unsigned long long>(off::RegionBegin), static_cast<unsigned long long>(off::RegionEnd));
}

std::uintptr_t ImageBase() { return base; }

std::uintptr_t SiteOffset(Site site) { return RowOf(site).offset; }
void* SiteRoutine(Site site) { return At(SiteOffset(site) - 4); }
const char* SiteRoutineName(Site site) { return RowOf(site).routine; }

// Decodes the bytes as they stand now, so the result shows whether the site has been redirected
// since InitGame. Nothing is written.
SiteState InspectSite(Site site) {
  SiteState s{};
  const std::uint8_t* p = At<std::uint8_t>(SiteOffset(site));
  std::memcpy(s.bytes, p, 5);
  std::int32_t disp;
  std::memcpy(&disp, p + 1, 4);
  // The reverse of WriteSiteRoutine's sum: E8 FB 1F 00 00 leads to site + 5 + 0x1FFB = site +
  // 0x2000. With any other opcode the target is 0 and the slot check below is skipped.
  s.callTarget = p[0] == 0xE8 ? base + SiteOffset(site) + 5 + static_cast<std::int64_t>(disp) : 0;
  s.original = p[0] == 0xE8 && s.callTarget == OriginalCallee(site);
  s.finalTarget = s.callTarget;
  if (s.callTarget != 0) {
    const auto* slot = reinterpret_cast<const std::uint8_t*>(s.callTarget);
    MEMORY_BASIC_INFORMATION info{};
    // The target may be any address, so its memory is queried before its bytes are read. A site
    // still calling a function with a jump in the image matches too, since WriteJump uses this
    // same form; original and viaJumpSlot can both be true.
    if (VirtualQuery(slot, &info, sizeof info) != 0 && info.State == MEM_COMMIT && slot[0] == 0xFF && slot[1] == 0x25 &&
        slot[2] == 0 && slot[3] == 0 && slot[4] == 0 && slot[5] == 0) {
      s.viaJumpSlot = true;
      // The absolute address sits right behind the 6-byte instruction.
      std::memcpy(&s.finalTarget, slot + 6, 8);
    }
  }
  return s;
}

void PrintSite(Site site) {
  SiteState s = InspectSite(site);
  char slot[96] = "";
  if (s.viaJumpSlot)
    std::snprintf(slot, sizeof slot, " = jump slot FF 25 00000000 -> %p", reinterpret_cast<void*>(s.finalTarget));
  Say("game", "site %s +0x%llX: %02X %02X %02X %02X %02X = call %p%s%s", SiteName(site),
      static_cast<unsigned long long>(SiteOffset(site)), s.bytes[0], s.bytes[1], s.bytes[2], s.bytes[3], s.bytes[4],
      reinterpret_cast<void*>(s.callTarget), s.original ? " (the game's own callee)" : "", slot);
}

// ---------------------------------------------------------------- the checked call, for its own tests
CallCheck ProbeCheckedCall(void* routine) {
  CallCheck c;
  std::int64_t moved = 0;
  int misaligned = 0;
  const std::uint32_t mask = standin_msvc_ProbeCall(routine, &moved, &misaligned);
  for (unsigned i = 0; i < standin_msvc_RegisterCount(); ++i) {
    // Bit i stands for register i: a mask of 0x5 lists the names of registers 0 and 2.
    if (mask & (1u << i)) c.clobbered.push_back(standin_msvc_RegisterName(i));
  }
  c.rspMoved = moved;
  c.misalignedGameCall = misaligned != 0;
  return c;
}

void CheckedCall(const char* who, void* routine) { standin_msvc_CheckedCall(who, routine); }

}  // namespace standin

// The text goes in as an argument, not as the format, so a percent sign in it is printed as it is.
extern "C" void standin_CallFault(const char* who, const char* what) { standin::GameFault("%s: %s", who, what); }

extern "C" void standin_game_UnexpectedEntry(const char* table, int entry, void* self) {
  standin::GameFault("%s table entry %d called on %p", table, entry, self);
}
