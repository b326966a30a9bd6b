// Where the settings file lives and how its sections are read, in the native
// builds (tests and tools). Tools usually set the record's IniPath themselves.
#include "config/settings.h"
#include "config/settings_watch.h"

#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

std::string GameFolder() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return self.parent_path().string() + "/";
}

std::string PluginsFolder() { return GameFolder() + "data/SKSE/Plugins/"; }

IniEntries ReadIniSection(const std::string& section, const std::string& path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return IniEntries();
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  IniEntries entries = ParseIniSection(ProfileReaderText(text), section);
  CutToProfileBuffer(entries);
  return entries;
}

SettingsFileStamp StampOfSettingsFile(const std::string& path) noexcept {
  struct stat status {};
  if (stat(path.c_str(), &status) != 0) return SettingsFileStamp();
  return SettingsFileStamp{true,
                           static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                               static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                           static_cast<std::uint64_t>(status.st_size)};
}
