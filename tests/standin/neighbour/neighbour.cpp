// Neighbour.dll: another plug-in of the same game, loaded before Orrivane, that
// has redirected the enemy bar's site C and site D (and, on request, site A)
// to functions of its own the way plug-ins commonly do: a 14-byte jump slot in a block it allocates just
// below the game's image, and the site's call pointed at that slot. Its
// functions record each call and go on to what the site called before.
#include <windows.h>

#include <cstdint>
#include <cstring>

#include "neighbour.h"

namespace {

NeighbourRecord record;
std::uintptr_t formerSiteC = 0;
std::uintptr_t formerSiteD = 0;
std::uintptr_t formerSiteA = 0;
std::uint8_t* block = nullptr;

std::uint64_t SiteCHook(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool html) {
  ++record.siteCCalls;
  record.siteCArgs[0] = a;
  record.siteCArgs[1] = b;
  record.siteCArgs[2] = c;
  record.siteCHtml = html;
  using Fn = std::uint64_t (*)(std::uint64_t, std::uint64_t, std::uint64_t, bool);
  return reinterpret_cast<Fn>(formerSiteC)(a, b, c, html);
}

// Its own enemy name: what the bar shows while this hook has site A.
const char* NameHook(void*) {
  ++record.nameCalls;
  return "Neighbour's name";
}

bool LookupHook(std::uint32_t* handle, void** slot) {
  ++record.lookups;
  using Fn = bool (*)(std::uint32_t*, void**);
  return reinterpret_cast<Fn>(formerSiteD)(handle, slot);
}

// The highest 64 KB below the image that can be had.
std::uint8_t* BlockBelow(std::uintptr_t image) {
  for (std::uintptr_t at = (image - 0x10000) & ~std::uintptr_t{0xFFFF}; at > image - 0x40000000; at -= 0x10000) {
    void* block = VirtualAlloc(reinterpret_cast<void*>(at), 0x10000, MEM_RESERVE | MEM_COMMIT, PAGE_EXECUTE_READWRITE);
    if (block != nullptr) return static_cast<std::uint8_t*>(block);
  }
  return nullptr;
}

bool Redirect(std::uintptr_t site, std::uint8_t* slot, void* hook, std::uintptr_t& former) {
  auto* code = reinterpret_cast<std::uint8_t*>(site);
  if (code[0] != 0xE8) return false;
  std::int32_t displacement;
  std::memcpy(&displacement, code + 1, 4);
  former = site + 5 + displacement;
  const std::uint8_t jump[6] = {0xFF, 0x25, 0, 0, 0, 0};
  std::memcpy(slot, jump, 6);
  std::memcpy(slot + 6, &hook, 8);
  DWORD old = 0;
  if (!VirtualProtect(code, 5, PAGE_EXECUTE_READWRITE, &old)) return false;
  const auto toSlot = static_cast<std::int32_t>(reinterpret_cast<std::uintptr_t>(slot) - (site + 5));
  std::memcpy(code + 1, &toSlot, 4);
  VirtualProtect(code, 5, old, &old);
  FlushInstructionCache(GetCurrentProcess(), code, 5);
  return true;
}

}  // namespace

extern "C" __declspec(dllexport) bool NeighbourRedirect(std::uintptr_t siteC, std::uintptr_t siteD) {
  if (block == nullptr) block = BlockBelow(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
  if (block == nullptr) return false;
  return Redirect(siteC, block, reinterpret_cast<void*>(&SiteCHook), formerSiteC) &&
         Redirect(siteD, block + 14, reinterpret_cast<void*>(&LookupHook), formerSiteD);
}

extern "C" __declspec(dllexport) bool NeighbourRedirectName(std::uintptr_t siteA) {
  if (block == nullptr) block = BlockBelow(reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)));
  if (block == nullptr) return false;
  return Redirect(siteA, block + 28, reinterpret_cast<void*>(&NameHook), formerSiteA);
}

extern "C" __declspec(dllexport) const NeighbourRecord* NeighbourCalls() { return &record; }
