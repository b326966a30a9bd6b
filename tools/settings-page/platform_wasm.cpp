// The settings file in the page's module: the page hands the module one file,
// named by the record's IniPath, through the WebAssembly system interface; the
// profile reader is the native builds' model of it. The module has no threads
// to watch a file with and no exceptions to unwind.
#include <cstdio>

#include "config/settings_file.h"
#include "config/settings_watch.h"

std::string GameFolder() { return "/"; }

std::string PluginsFolder() { return GameFolder(); }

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
