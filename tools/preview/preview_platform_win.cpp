#include "preview_platform.h"

#include <windows.h>

#include <cstdio>

#include "config/settings.h"

// GameFolder() names the folder of the running executable: here the tool's.
std::vector<std::string> DefaultIniPaths() { return {GameFolder() + "Orrivane.ini"}; }

std::string DefaultIniPlaces() { return "beside the tool, in " + GameFolder(); }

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

namespace {

std::string SystemMessage(DWORD code) {
  char* text = nullptr;
  const DWORD length =
      FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<char*>(&text), 0, nullptr);
  std::string message = length != 0 && text != nullptr ? std::string(text, length) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

}  // namespace

FileRead ReadSettingsFileBytes(const std::string& path, std::string& bytes, std::string& problem) {
  // Devices (NUL, CON, COM1) have no file attributes, or odd ones: the file
  // type below tells them apart.
  const DWORD attributes = GetFileAttributesA(path.c_str());
  const DWORD attributeError = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  if (attributeError == ERROR_FILE_NOT_FOUND || attributeError == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    problem = "is a folder, not a file. Give the path of Orrivane.ini itself.";
    return FileRead::Unusable;
  }
  // Shared as the game shares it: a text editor may hold the file open.
  const HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                                  nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD code = GetLastError();
    const bool device = path.rfind("\\\\.\\", 0) == 0;
    problem = device ? "is a device, not a file." : "cannot be opened: " + SystemMessage(code);
    return FileRead::Unusable;
  }
  if (GetFileType(file) != FILE_TYPE_DISK) {
    CloseHandle(file);
    problem = "is not an ordinary file (a device such as CON or NUL).";
    return FileRead::Unusable;
  }
  bytes.clear();
  char buffer[65536];
  DWORD got = 0;
  BOOL ok = TRUE;
  while ((ok = ReadFile(file, buffer, sizeof buffer, &got, nullptr)) && got > 0) bytes.append(buffer, got);
  const DWORD code = ok ? ERROR_SUCCESS : GetLastError();
  CloseHandle(file);
  if (!ok) {
    problem = "cannot be read to its end: " + SystemMessage(code);
    return FileRead::Unusable;
  }
  return FileRead::Ok;
}

std::string AnsiToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, utf16.data(), wide);
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, nullptr, 0, nullptr, nullptr);
  if (bytes <= 0) return std::string(text);
  std::string utf8(static_cast<std::size_t>(bytes), '\0');
  WideCharToMultiByte(CP_UTF8, 0, utf16.data(), wide, utf8.data(), bytes, nullptr, nullptr);
  return utf8;
}

void PrepareConsole() { SetConsoleOutputCP(CP_UTF8); }

void WaitIfOwnConsole() {
  // Started from Explorer, the console window is the tool's alone and closes
  // with it; started from a console, that console stays.
  DWORD processes[2];
  DWORD mode = 0;
  if (GetConsoleProcessList(processes, 2) != 1) return;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;  // output goes to a file or a pipe
  std::fputs("\nPress Enter to close this window.", stdout);
  std::fflush(stdout);
  std::getchar();
}
