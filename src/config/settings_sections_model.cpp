// Sections read by the model of Windows' profile reader, where there is no
// Windows: the native builds and the settings page's module.
#include <fstream>
#include <iterator>

#include "config/settings_file.h"

IniEntries ReadIniSection(const std::string& section, const std::string& path) {
  return ReadProfileSection(section, path);
}

IniEntries ReadProfileSection(const std::string& section, const std::string& path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return IniEntries();
  const std::string text{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
  return ProfileFile(text).Section(section);
}
