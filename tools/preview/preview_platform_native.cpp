/*
 * Gives the preview its file access, paths and console output through the standard library alone.
 * Paths go to the system byte for byte, so the plug-in reader's hooks, which on Windows may make a
 * copy, pass the path through. File functions throw nothing for a file that is absent or refused:
 * they return a status and put the reason in `problem`, worded to follow the file's name.
 */
#include "preview_platform.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <system_error>

#include "config/settings_file.h"
#include "preview_text.h"

// Beside the tool, then in the game's plug-in folder seen from a tools folder
// next to Data.
std::vector<std::string> DefaultIniPaths() {
  return {GameFolder() + "Orrivane.ini", GameFolder() + "../Data/SKSE/Plugins/Orrivane.ini"};
}

std::string DefaultIniPlaces() {
  // Folds the ".." by text alone, without touching the disk: /g/tools/../Data becomes /g/Data.
  const std::filesystem::path plugins =
      std::filesystem::path(GameFolder() + "../Data/SKSE/Plugins/").lexically_normal();
  return "beside the tool, in " + GameFolder() + ", nor in " + plugins.string();
}

std::string AbsoluteIniPath(const std::string& path) {
  std::error_code error;
  const std::filesystem::path absolute = std::filesystem::absolute(path, error);
  return error ? path : absolute.lexically_normal().string();
}

std::vector<std::string> FileNamesBeside(const std::string& path) {
  std::vector<std::string> names;
  std::error_code error;
  // A folder that cannot be listed ends the loop at once; an entry whose type cannot be told is
  // left out and the listing goes on.
  for (std::filesystem::directory_iterator entry(std::filesystem::path(path).parent_path(), error), end;
       !error && entry != end; entry.increment(error))
    if (entry->is_regular_file(error)) names.push_back(entry->path().filename().string());
  return names;
}

FileRead ReadSettingsFileBytes(const std::string& path, std::string& bytes, std::string& problem) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::status(path, error);
  // Tested before `error`, which is set for a missing file too.
  if (status.type() == std::filesystem::file_type::not_found) return FileRead::Missing;
  if (error) {
    problem = "cannot be read: " + error.message();
    return FileRead::Unusable;
  }
  if (status.type() == std::filesystem::file_type::directory) {
    problem = "is a folder, not a file. Give the path of Orrivane.ini itself.";
    return FileRead::Unusable;
  }
  // Checked before opening, since opening a named pipe could wait forever for a writer.
  if (status.type() != std::filesystem::file_type::regular) {
    problem = "is not an ordinary file (a device or another special file).";
    return FileRead::Unusable;
  }
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    problem = std::string("cannot be opened: ") + std::strerror(errno);
    return FileRead::Unusable;
  }
  bytes.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  if (file.bad()) {
    problem = "cannot be read to its end.";
    return FileRead::Unusable;
  }
  return FileRead::Ok;
}

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  // Drops the program name; with argc 0 the range is empty instead of running backwards.
  return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

bool PluginCanSpell(const std::string&) { return true; }
std::string PluginReaderPath(const std::string& path, const std::string&) { return path; }
std::string PluginReaderPath(const std::string& path) { return path; }
void ForgetPluginReaderCopy() {}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& problem) {
  // The old content is gone once this open succeeds, even if the write then fails.
  std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) {
    problem = "cannot be written.";
    return false;
  }
  file << text;
  // Closing flushes the buffer, so a full disk may show only in the test after it.
  file.close();
  if (!file) {
    problem = "could not be written to its end.";
    return false;
  }
  return true;
}

void WriteOutput(std::string_view text) {
  std::fwrite(text.data(), 1, text.size(), stdout);
  std::fflush(stdout);
}

void WriteErrorOutput(std::string_view text) { std::fwrite(text.data(), 1, text.size(), stderr); }

// Null means there is no code page reader here.
AnsiReader SystemAnsiReader() { return nullptr; }

void WaitIfOwnConsole() {}
