// The plug-in's imports, rewritten by scenarios that stand between it and
// Windows.
#include <windows.h>

#include <cstring>

#include "standin.h"

namespace standin {

// Takes effect for calls the plug-in makes through its import table; an address it has already
// copied or fetched with GetProcAddress stays as it was. The replacement needs the same signature
// and calling convention as the import.
void PatchImport(const char* name, const void* replacement) {
  auto* const base = reinterpret_cast<unsigned char*>(GetModuleHandleA("Orrivane.dll"));
  REQUIRE(base != nullptr);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt = reinterpret_cast<const IMAGE_NT_HEADERS64*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& imports = nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  int patched = 0;
  for (auto* dll = reinterpret_cast<const IMAGE_IMPORT_DESCRIPTOR*>(base + imports.VirtualAddress); dll->Name != 0;
       ++dll) {
    // Two parallel arrays: this one keeps the names, while the loader has overwritten the other
    // with addresses. They advance together.
    const auto* names = reinterpret_cast<const IMAGE_THUNK_DATA64*>(base + dll->OriginalFirstThunk);
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA64*>(base + dll->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      // An import by ordinal has no name record to follow.
      if (IMAGE_SNAP_BY_ORDINAL64(names->u1.Ordinal)) continue;
      const auto* byName = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(base + names->u1.AddressOfData);
      if (std::strcmp(reinterpret_cast<const char*>(byName->Name), name) != 0) continue;
      DWORD was = 0;
      REQUIRE(VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, PAGE_READWRITE, &was));
      slots->u1.Function = reinterpret_cast<ULONGLONG>(replacement);
      VirtualProtect(&slots->u1.Function, sizeof slots->u1.Function, was, &was);
      ++patched;
    }
  }
  // The search runs on after a match, so a name that is not imported, or is imported twice, fails
  // here.
  REQUIRE(patched == 1);
}

}  // namespace standin
