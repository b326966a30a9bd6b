// The HUD's enemy bar through its hook sites: the game's routines around
// them are called the way the game calls them, with the checked call.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "game_internal.h"
#include "internal.h"

namespace standin {

namespace {
std::vector<SiteCCall> siteCCalls;
std::uint64_t siteCResult = 0x5EC0C0DE5EC0C0DEull;

// The routine of a site of each shape, through the checked call.
const char* CallNameSite(Site site, GameObject& enemy) {
  SyncObjects();
  return standin_msvc_CallNameSite(SiteRoutineName(site), SiteRoutine(site), enemy.address);
}
std::uint64_t CallTextSite(Site site, std::uint64_t a, std::uint64_t b, std::uint64_t c, bool flag) {
  SyncObjects();
  return standin_msvc_CallTextSite(SiteRoutineName(site), SiteRoutine(site), a, b, c, flag ? 1 : 0);
}
LookupResult CallLookupSite(Site site, std::uint32_t handle) {
  SyncObjects();
  std::uint32_t h = handle;
  void* slot = nullptr;
  const bool found = standin_msvc_CallLookupSite(SiteRoutineName(site), SiteRoutine(site), &h, &slot) != 0;
  LookupResult r{found, nullptr};
  if (slot != nullptr) {
    RefBlock* b = BlockOf(slot, "the lookup site's slot");
    if (b != nullptr) {
      r.object = b->owner;
      standin_msvc_ReleaseRef(slot);  // the enemy bar is done with it
    }
  }
  return r;
}
}  // namespace

// CallSite<Letter> of every row, in the signature of its shape.
#define STANDIN_SITE_BODY_Name(letter) \
  { return CallNameSite(Site::letter, enemy); }
#define STANDIN_SITE_BODY_Text(letter) \
  { return CallTextSite(Site::letter, a, b, c, flag); }
#define STANDIN_SITE_BODY_Lookup(letter) \
  { return CallLookupSite(Site::letter, handle); }
#define STANDIN_DEFINE_SITE_CALL(letter, offset, callee, shape, routine) \
  STANDIN_SITE_CALL_##shape(letter) STANDIN_SITE_BODY_##shape(letter)
STANDIN_HOOK_SITES(STANDIN_DEFINE_SITE_CALL)
#undef STANDIN_DEFINE_SITE_CALL

void UpdateEnemyBar(GameObject& enemy) {
  LookupResult r = CallSiteD(enemy.handle);
  std::string plain = CallSiteA(enemy);
  std::string markup = CallSiteB(enemy);
  Say("game", "enemy bar: %s (health %g) found=%s, name %s, markup name %s", enemy.name.c_str(), enemy.health,
      r.found ? "yes" : "no", ShowText(plain.c_str()).c_str(), ShowText(markup.c_str()).c_str());
}

const std::vector<SiteCCall>& SiteCCalls() { return siteCCalls; }
void SetSiteCResult(std::uint64_t value) { siteCResult = value; }

// ---------------------------------------------------------------- faults at a site
namespace {
// The sites' bytes VirtualProtect refuses to open for the plug-in.
std::vector<std::uintptr_t> shutSites;

BOOL WINAPI PluginVirtualProtect(void* address, SIZE_T size, DWORD protection, DWORD* former) {
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  for (std::uintptr_t site : shutSites) {
    // Refuses a range that overlaps the five bytes from site to site + 4. One byte at site + 4 is
    // refused, while a range starting at site + 5, or three bytes from site - 3, goes through.
    if (at < site + 5 && site < at + size) {
      SetLastError(ERROR_ACCESS_DENIED);
      return FALSE;
    }
  }
  // Only the plug-in's import slot is redirected, so this call reaches the real function and does
  // not recurse.
  return VirtualProtect(address, size, protection, former);
}

// Points the plug-in's import of `name` (from any DLL) at `function`.
void PointPluginImport(const char* name, void* function) {
  auto* const module = reinterpret_cast<unsigned char*>(GetModuleHandleA("Orrivane.dll"));
  if (module == nullptr) {
    GameFault("PutFaultAt(ShutPage) before the plug-in is loaded");
    return;
  }
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(module);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(module + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(module + imports.VirtualAddress); dll->Name != 0;
       ++dll) {
    // After loading, FirstThunk holds resolved addresses and only OriginalFirstThunk still leads
    // to the names. The two arrays run in parallel, so they must advance together.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(module + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(module + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(module + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD was = 0;
      // Import slots may be read-only once the DLL is loaded, so the slot is opened for the write
      // and then gets its former protection back.
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was);
      slots->u1.Function = reinterpret_cast<ULONGLONG>(function);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
      return;
    }
  }
  GameFault("the plug-in imports no %s", name);
}

void WriteRel32(std::uint8_t* at, std::uint8_t opcode, std::uintptr_t to) {
  at[0] = opcode;
  const auto wide = static_cast<std::int64_t>(to - (reinterpret_cast<std::uintptr_t>(at) + 5));
  if (wide < INT32_MIN || wide > INT32_MAX)
    GameFault("%p is out of a rel32's reach of %p", reinterpret_cast<void*>(to), static_cast<void*>(at));
  const auto displacement = static_cast<std::int32_t>(wide);
  std::memcpy(at + 1, &displacement, 4);
}
}  // namespace

// Spare game code past the enemy-bar routines, 32 bytes a site.
std::uintptr_t DetourOffset(Site site) { return 0x882A00 + 0x20 * static_cast<std::uintptr_t>(site); }

namespace {
// Where the covering jumps of a site read and lead, in a block about 370 MB
// below the site: the displacement from 4 bytes in front of the site to there
// is E8E8xxxx, with E8 both as the top byte of an E9's displacement (on the
// site) and as the third of an FF 25's (on the site; its fourth, E8 too,
// behind it).
std::uintptr_t CoveringPointer(Site site) {
  return (ImageBase() + SiteOffset(site) + 2 - 0x17178000) & ~std::uintptr_t{7};
}
std::uintptr_t CoveringBlock(Site site) { return CoveringPointer(site) & ~std::uintptr_t{0xFFFF}; }
}  // namespace

std::uintptr_t CoveringDetour(Site site) {
  const std::uintptr_t pointerAt = CoveringPointer(site) - CoveringBlock(site);
  return CoveringBlock(site) + (pointerAt < 0x8000 ? 0x8000 : 0x100);
}

std::vector<std::uint8_t> PutFaultAt(Site site, SiteFault fault) {
  auto* code = At<std::uint8_t>(SiteOffset(site));
  auto* detour = At<std::uint8_t>(DetourOffset(site));
  const std::uintptr_t callee = InspectSite(site).callTarget;
  switch (fault) {
    case SiteFault::JumpToDetour:  // call callee / jmp back behind the site
      WriteRel32(detour, 0xE8, callee);
      WriteRel32(detour + 5, 0xE9, reinterpret_cast<std::uintptr_t>(code) + 5);
      WriteRel32(code, 0xE9, reinterpret_cast<std::uintptr_t>(detour));
      break;
    case SiteFault::CallIntoImage:  // jmp callee
      WriteRel32(detour, 0xE9, callee);
      WriteRel32(code, 0xE8, reinterpret_cast<std::uintptr_t>(detour));
      break;
    case SiteFault::ShutPage:
      if (shutSites.empty()) PointPluginImport("VirtualProtect", reinterpret_cast<void*>(&PluginVirtualProtect));
      shutSites.push_back(reinterpret_cast<std::uintptr_t>(code));
      break;
    case SiteFault::CoveredByJump:
    case SiteFault::CoveredByIndirectJump: {
      void* block = VirtualAlloc(reinterpret_cast<void*>(CoveringBlock(site)), 0x10000, MEM_RESERVE | MEM_COMMIT,
                                 PAGE_EXECUTE_READWRITE);
      if (block == nullptr) {
        GameFault("no block for a covering jump's detour at %p (%lu)", reinterpret_cast<void*>(CoveringBlock(site)),
                  GetLastError());
        break;
      }
      // sub rsp,28h / call callee / jmp back behind the site: the routine's
      // first two steps, then its rest.
      auto* out = reinterpret_cast<std::uint8_t*>(CoveringDetour(site));
      const std::uint8_t subRsp[4] = {0x48, 0x83, 0xEC, 0x28};
      std::memcpy(out, subRsp, sizeof subRsp);
      WriteRel32(out + 4, 0xE8, callee);
      WriteRel32(out + 9, 0xE9, reinterpret_cast<std::uintptr_t>(code) + 5);
      std::uint8_t* jump = code - 4;
      if (fault == SiteFault::CoveredByJump) {
        WriteRel32(jump, 0xE9, CoveringDetour(site));
      } else {
        const std::uintptr_t to = CoveringDetour(site);
        std::memcpy(reinterpret_cast<void*>(CoveringPointer(site)), &to, sizeof to);
        const auto displacement =
            static_cast<std::int32_t>(CoveringPointer(site) - (reinterpret_cast<std::uintptr_t>(jump) + 6));
        jump[0] = 0xFF;
        jump[1] = 0x25;
        std::memcpy(jump + 2, &displacement, 4);
      }
      if (code[0] != 0xE8) GameFault("the covering jump left no E8 on the site");
      break;
    }
  }
  FlushInstructionCache(GetCurrentProcess(), nullptr, 0);
  return {code, code + 5};
}

}  // namespace standin

using namespace standin;

extern "C" {

std::uint64_t standin_game_SetEnemyBarText(std::uint64_t a, std::uint64_t b, std::uint64_t c,
                                           std::uint64_t flagRegister) {
  siteCCalls.push_back({a, b, c, static_cast<std::uint8_t>(flagRegister) != 0});
  return siteCResult;
}

// The enemy bar's own name fetch, the callee of sites A and B: the raw name.
const char* standin_game_EnemyBarName(void* actor) {
  RefBlock* b = BlockOf(actor, "enemy bar name");
  // The pointer belongs to the owner's name string and is good only until that string changes or
  // goes away.
  return b ? b->owner->name.c_str() : "";
}

}  // extern "C"
