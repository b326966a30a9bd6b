#include "preview_paths.h"

#include <windows.h>

#include "config/settings.h"

// GameFolder() names the folder of the running executable: here the tool's.
std::string DefaultIniPath() { return GameFolder() + "Orrivane.ini"; }

std::string AbsoluteIniPath(const std::string& path) {
  // ANSI all the way, byte for byte as the player typed it.
  const DWORD size = GetFullPathNameA(path.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::string full(size, '\0');
  const DWORD length = GetFullPathNameA(path.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return full;
}
