// The game folder, the settings file and the plug-in's log file as scenarios
// see them.
#include <shlobj.h>
#include <windows.h>

#include <cstdio>

#include "standin.h"

namespace standin {

std::string GameFolder() {
  char path[MAX_PATH];
  DWORD n = GetModuleFileNameA(nullptr, path, sizeof path);
  std::string s(path, n);
  // The result has no trailing separator, so callers put their own in front of what they add:
  // "C:\Game\run.exe" gives "C:\Game".
  return s.substr(0, s.find_last_of("\\/"));
}

std::string SettingsPath() { return GameFolder() + "\\data\\SKSE\\Plugins\\Orrivane.ini"; }

// Binary mode keeps each "\r" in the text, which is why LogLines strips it. A file that cannot be
// opened reads the same as an empty one.
std::string FileBytes(const std::string& path) {
  std::string text;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return text;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
  std::fclose(f);
  return text;
}

std::string LogPath() {
  char docs[MAX_PATH];
  if (SHGetFolderPathA(nullptr, CSIDL_PERSONAL, nullptr, 0, docs) < 0) return "";
  return std::string(docs) + "\\My Games\\Skyrim Special Edition\\SKSE\\Orrivane.log";
}

std::vector<std::string> LogLines() {
  std::vector<std::string> lines;
  const std::string text = FileBytes(LogPath());
  std::size_t at = 0;
  // A final newline adds no extra line, while blank lines in between are kept: "a\r\n\r\nb" gives
  // "a", "" and "b".
  while (at < text.size()) {
    std::size_t end = text.find('\n', at);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    at = end + 1;
  }
  return lines;
}

}  // namespace standin
