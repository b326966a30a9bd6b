// The preview on Windows. Its paths are UTF-8 and reach Windows through the
// wide-character calls, so that a folder named in any script works, also one
// the ANSI code page of the language setting cannot spell; only the plug-in's
// own reader, which the preview runs as the game does, takes an ANSI path.
#include "preview_platform.h"

#include <windows.h>
// After windows.h, which it needs.
#include <shellapi.h>

#include <algorithm>
#include <cstdio>

namespace {

std::wstring Wide(std::string_view utf8) {
  if (utf8.empty()) return {};
  const int size = static_cast<int>(utf8.size());
  const int length = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, nullptr, 0);
  if (length <= 0) return {};
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), size, wide.data(), length);
  return wide;
}

std::string Narrow(std::wstring_view wide, UINT codePage = CP_UTF8) {
  if (wide.empty()) return {};
  const int size = static_cast<int>(wide.size());
  const int length = WideCharToMultiByte(codePage, 0, wide.data(), size, nullptr, 0, nullptr, nullptr);
  if (length <= 0) return {};
  std::string text(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(codePage, 0, wide.data(), size, text.data(), length, nullptr, nullptr);
  return text;
}

// The path in the ANSI code page, if the code page spells every character of
// it as it stands (no look-alike letter, no '?').
bool AnsiSpelling(const std::wstring& wide, std::string& ansi) {
  if (wide.empty()) {
    ansi.clear();
    return true;
  }
  const int size = static_cast<int>(wide.size());
  BOOL usedDefault = FALSE;
  const int length =
      WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, nullptr, 0, nullptr, &usedDefault);
  if (length <= 0 || usedDefault) return false;
  ansi.assign(static_cast<std::size_t>(length), '\0');
  WideCharToMultiByte(CP_ACP, WC_NO_BEST_FIT_CHARS, wide.data(), size, ansi.data(), length, nullptr, &usedDefault);
  return !usedDefault;
}

// The tool's own folder with a backslash after it, from its wide module name.
std::string ToolFolder() {
  std::wstring path;
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    path.assign(size, L'\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameW(nullptr, path.data(), size);
    if (length == 0) return std::string();
    if (length < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      path.resize(length);
      const std::size_t slash = path.find_last_of(L"\\/");
      return slash == std::wstring::npos ? std::string() : Narrow(path.substr(0, slash + 1));
    }
  }
  return std::string();
}

std::string SystemMessage(DWORD code) {
  wchar_t* text = nullptr;
  const DWORD length =
      FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                     nullptr, code, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  std::string message =
      length != 0 && text != nullptr ? Narrow(std::wstring_view(text, length)) : "error " + std::to_string(code);
  if (text != nullptr) LocalFree(text);
  while (!message.empty() && (message.back() == '\n' || message.back() == '\r' || message.back() == ' '))
    message.pop_back();
  return message;
}

// The copy of the settings file made for the plug-in's reader, if any.
std::wstring readerCopy;

void Write(DWORD which, std::string_view text) {
  const HANDLE handle = GetStdHandle(which);
  if (handle == nullptr || handle == INVALID_HANDLE_VALUE || text.empty()) return;
  DWORD mode = 0;
  if (GetConsoleMode(handle, &mode)) {
    // A console shows every script in its wide characters, whatever its code page.
    const std::wstring wide = Wide(text);
    DWORD written = 0;
    WriteConsoleW(handle, wide.data(), static_cast<DWORD>(wide.size()), &written, nullptr);
    return;
  }
  // A file or a pipe gets UTF-8, as the tests and most tools read it.
  std::size_t done = 0;
  while (done < text.size()) {
    DWORD written = 0;
    const DWORD chunk = static_cast<DWORD>(std::min<std::size_t>(text.size() - done, 1u << 20));
    if (!WriteFile(handle, text.data() + done, chunk, &written, nullptr) || written == 0) return;
    done += written;
  }
}

}  // namespace

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
  int count = 0;
  wchar_t** wide = CommandLineToArgvW(GetCommandLineW(), &count);
  if (wide == nullptr) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
  std::vector<std::string> arguments;
  for (int i = 1; i < count; ++i) arguments.push_back(Narrow(wide[i]));
  LocalFree(wide);
  return arguments;
}

// The tool's folder, from its wide module name: the plug-in's folder when the
// tool is kept beside Orrivane.ini.
std::vector<std::string> DefaultIniPaths() { return {ToolFolder() + "Orrivane.ini"}; }

std::string DefaultIniPlaces() { return "beside the tool, in " + ToolFolder(); }

std::string AbsoluteIniPath(const std::string& path) {
  const std::wstring wide = Wide(path);
  const DWORD size = GetFullPathNameW(wide.c_str(), 0, nullptr, nullptr);
  if (size == 0) return path;
  std::wstring full(size, L'\0');
  const DWORD length = GetFullPathNameW(wide.c_str(), size, full.data(), nullptr);
  if (length == 0 || length >= size) return path;
  full.resize(length);
  return Narrow(full);
}

FileRead ReadSettingsFileBytes(const std::string& path, std::string& bytes, std::string& problem) {
  const std::wstring wide = Wide(path);
  // Devices (NUL, CON, COM1) have no file attributes, or odd ones: the file
  // type below tells them apart.
  const DWORD attributes = GetFileAttributesW(wide.c_str());
  const DWORD attributeError = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() : ERROR_SUCCESS;
  if (attributeError == ERROR_FILE_NOT_FOUND || attributeError == ERROR_PATH_NOT_FOUND) return FileRead::Missing;
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY)) {
    problem = "is a folder, not a file. Give the path of Orrivane.ini itself.";
    return FileRead::Unusable;
  }
  // Shared as the game shares it: a text editor may hold the file open.
  const HANDLE file = CreateFileW(wide.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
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

std::vector<std::string> FileNamesBeside(const std::string& path) {
  std::vector<std::string> names;
  const std::wstring wide = Wide(path);
  const std::size_t slash = wide.find_last_of(L"\\/");
  const std::wstring pattern = (slash == std::wstring::npos ? std::wstring() : wide.substr(0, slash + 1)) + L"*";
  WIN32_FIND_DATAW found;
  const HANDLE search = FindFirstFileW(pattern.c_str(), &found);
  if (search == INVALID_HANDLE_VALUE) return names;
  do {
    if ((found.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) == 0) names.push_back(Narrow(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  return names;
}

bool PluginCanSpell(const std::string& path) {
  std::string ansi;
  return AnsiSpelling(Wide(path), ansi);
}

std::string PluginReaderPath(const std::string& path) {
  std::string ansi;
  if (AnsiSpelling(Wide(path), ansi)) return ansi;
  return Narrow(Wide(path), CP_ACP);  // as the plug-in's own path would come out: '?' for what it cannot spell
}

std::string PluginReaderPath(const std::string& path, const std::string& bytes) {
  std::string ansi;
  if (AnsiSpelling(Wide(path), ansi)) return ansi;
  // A copy in the temporary folder, named as the code page can spell it (its
  // short name if the folder's own name is beyond the code page too).
  wchar_t folder[MAX_PATH + 1];
  wchar_t name[MAX_PATH + 1];
  const DWORD length = GetTempPathW(MAX_PATH + 1, folder);
  if (length == 0 || length > MAX_PATH || GetTempFileNameW(folder, L"ori", 0, name) == 0) return PluginReaderPath(path);
  readerCopy = name;
  const HANDLE file = CreateFileW(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
  if (file == INVALID_HANDLE_VALUE) return PluginReaderPath(path);
  DWORD written = 0;
  const BOOL ok = WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr);
  CloseHandle(file);
  if (!ok || written != bytes.size()) return PluginReaderPath(path);
  if (AnsiSpelling(readerCopy, ansi)) return ansi;
  wchar_t shortName[MAX_PATH + 1];
  const DWORD shortLength = GetShortPathNameW(name, shortName, MAX_PATH + 1);
  if (shortLength != 0 && shortLength <= MAX_PATH && AnsiSpelling(shortName, ansi)) return ansi;
  return PluginReaderPath(path);
}

void ForgetPluginReaderCopy() {
  if (readerCopy.empty()) return;
  DeleteFileW(readerCopy.c_str());
  readerCopy.clear();
}

bool WriteTextFile(const std::string& path, const std::string& text, std::string& problem) {
  const HANDLE file =
      CreateFileW(Wide(path).c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) {
    problem = "cannot be written: " + SystemMessage(GetLastError());
    return false;
  }
  DWORD written = 0;
  const BOOL ok = WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  const BOOL closed = CloseHandle(file);
  if (!ok || !closed || written != text.size()) {
    problem = "could not be written to its end.";
    return false;
  }
  return true;
}

void WriteOutput(std::string_view text) { Write(STD_OUTPUT_HANDLE, text); }
void WriteErrorOutput(std::string_view text) { Write(STD_ERROR_HANDLE, text); }

namespace {

std::string AnsiToUtf8(std::string_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int wide = MultiByteToWideChar(CP_ACP, 0, text.data(), size, nullptr, 0);
  if (wide <= 0) return std::string(text);
  std::wstring utf16(static_cast<std::size_t>(wide), L'\0');
  MultiByteToWideChar(CP_ACP, 0, text.data(), size, utf16.data(), wide);
  return Narrow(utf16);
}

}  // namespace

AnsiReader SystemAnsiReader() { return AnsiToUtf8; }

void WaitIfOwnConsole() {
  // Started from Explorer, the console window is the tool's alone and closes
  // with it; started from a console, that console stays.
  DWORD processes[2];
  DWORD mode = 0;
  if (GetConsoleProcessList(processes, 2) != 1) return;
  if (!GetConsoleMode(GetStdHandle(STD_OUTPUT_HANDLE), &mode)) return;  // output goes to a file or a pipe
  WriteOutput("\nPress Enter to close this window.");
  std::getchar();
}
