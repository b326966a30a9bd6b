// The settings file in the page's module: the page hands the module one file,
// named by the record's IniPath, through the WebAssembly system interface; the
// profile reader is the native builds' model of it. The module has no threads
// to watch a file with and no exceptions to unwind.
#include <cstdio>
#include <fstream>
#include <iterator>

#include "config/settings_file.h"
#include "config/settings_watch.h"

std::string GameFolder() { return "/"; }

std::string PluginsFolder() { return GameFolder(); }

IniEntries ReadIniSection(const std::string& section, const std::string& path) {
  return ReadProfileSection(section, path);
}

IniEntries ReadProfileSection(const std::string& section, const std::string& path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return IniEntries();
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return ProfileFile(text).Section(section);
}

// The page reads the file again at every change itself; nothing watches it.
SettingsFileStamp StampOfSettingsFile(const std::string&) noexcept { return SettingsFileStamp(); }

WholeFileRead ReadWholeSettingsFile(const std::string&, std::uint64_t, std::string&, SettingsFileStamp&) noexcept {
  return WholeFileRead::kMissing;
}

// wasm32-wasi's C++ library is built without exceptions: a throw (which only
// running out of memory could cause) ends the module's call, and the page
// says so.
extern "C" {
void* __cxa_allocate_exception(std::size_t) noexcept { __builtin_trap(); }
[[noreturn]] void __cxa_throw(void*, void*, void (*)(void*)) { __builtin_trap(); }
}
