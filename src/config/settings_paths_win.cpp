// Where the settings file lives and how its sections are read, on Windows.
#include "config/read_exactly.h"
#include "config/settings_file.h"
#include "config/settings_watch.h"

#include <shlwapi.h>
#include <windows.h>

#include <cstring>
#include <memory>

std::string GameFolder() {
  // The executable's path may be longer than MAX_PATH: grow the buffer until
  // the whole path fits rather than work with a cut one.
  std::string path;
  for (DWORD size = MAX_PATH; size <= 32768; size *= 2) {
    path.assign(size, '\0');
    SetLastError(ERROR_SUCCESS);
    const DWORD length = GetModuleFileNameA(nullptr, path.data(), size);
    if (length == 0) return std::string();  // no name: relative to the current folder
    if (length < size && GetLastError() != ERROR_INSUFFICIENT_BUFFER) {
      PathRemoveFileSpecA(path.data());
      path.resize(std::strlen(path.c_str()));
      return path + "\\";
    }
  }
  return std::string();
}

// Fixed text: where the game's script extender keeps its plug-ins.
std::string PluginsFolder() { return GameFolder() + "data\\SKSE\\Plugins\\"; }

IniEntries ReadIniSection(const std::string& section, const std::string& path) {
  if (!FileOpensForReading(path)) return IniEntries();  // missing file: no profile call
  return ReadProfileSection(section, path);
}

IniEntries ReadProfileSection(const std::string& section, const std::string& path) {
  IniEntries entries;

  // One call into a fixed buffer; the platform cuts a longer section.
  constexpr DWORD kSize = kProfileSectionBufferSize;
  const auto buffer = std::make_unique<char[]>(kSize);  // zeroed
  GetPrivateProfileSectionA(section.c_str(), buffer.get(), kSize, path.c_str());

  // NUL-terminated texts, ended by an empty one; never read past the buffer,
  // even if a cut leaves the last text unterminated.
  const char* text = buffer.get();
  const char* const end = text + kSize;
  while (text < end && *text != '\0') {
    const char* nul = static_cast<const char*>(std::memchr(text, '\0', static_cast<std::size_t>(end - text)));
    const char* stop = nul != nullptr ? nul : end;
    entries.emplace_back(text, stop);
    text = stop + 1;
  }
  return entries;
}

namespace {
std::uint64_t TimeOf(const FILETIME& time) noexcept {
  return (static_cast<std::uint64_t>(time.dwHighDateTime) << 32) | time.dwLowDateTime;
}

// Shared in every way, so that an editor may write, replace or delete the
// file while it is open here.
HANDLE OpenToRead(const std::string& path) noexcept {
  return CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                     OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL | FILE_FLAG_SEQUENTIAL_SCAN, nullptr);
}

// The size and last-write time of an open file: two cheap queries, where
// GetFileInformationByHandle also asks for the volume's description.
bool StampOfHandle(HANDLE file, SettingsFileStamp& stamp) noexcept {
  LARGE_INTEGER size;
  FILETIME written;
  if (!GetFileSizeEx(file, &size) || !GetFileTime(file, nullptr, nullptr, &written)) return false;
  stamp = SettingsFileStamp{true, TimeOf(written), static_cast<std::uint64_t>(size.QuadPart)};
  return true;
}
}  // namespace

SettingsFileStamp StampOfSettingsFile(const std::string& path) noexcept {
  // The attributes come from the folder's entry: no handle is opened, so an
  // editor that holds the file open is never in the way.
  WIN32_FILE_ATTRIBUTE_DATA data;
  if (!GetFileAttributesExA(path.c_str(), GetFileExInfoStandard, &data)) return SettingsFileStamp();
  if ((data.dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) == 0)
    return SettingsFileStamp{true, TimeOf(data.ftLastWriteTime),
                             (static_cast<std::uint64_t>(data.nFileSizeHigh) << 32) | data.nFileSizeLow};
  // A symbolic link (a mod manager's deployment): its entry describes the
  // link, so the stamp is the target's, through a handle.
  SettingsFileStamp stamp;
  const HANDLE file = OpenToRead(path);
  if (file == INVALID_HANDLE_VALUE) return SettingsFileStamp();
  if (!StampOfHandle(file, stamp)) stamp = SettingsFileStamp();
  CloseHandle(file);
  return stamp;
}

namespace {
// One ReadFile of at most 1 MB. A range another program locked fails here:
// held shut.
long long ReadSome(HANDLE file, char* into, std::size_t want) noexcept {
  const DWORD chunk = want < 0x100000u ? static_cast<DWORD>(want) : 0x100000u;
  DWORD got = 0;
  if (!ReadFile(file, into, chunk, &got, nullptr)) return -1;
  return got;
}
}  // namespace

WholeFileRead ReadWholeSettingsFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                                    SettingsFileStamp& stamp) noexcept {
  // The read then finds the file changed, or reads the old file whole.
  HANDLE file = OpenToRead(path);
  if (file == INVALID_HANDLE_VALUE) {
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND ? WholeFileRead::kMissing
                                                                          : WholeFileRead::kHeldShut;
  }
  WholeFileRead result = WholeFileRead::kHeldShut;
  if (StampOfHandle(file, stamp) && GetFileType(file) == FILE_TYPE_DISK) {
    if (stamp.size > limit) {
      result = WholeFileRead::kTooLarge;
    } else {
      // The read itself sees a size that moved (the file ends sooner, or goes
      // on); a write in place that kept the size moved the time.
      result = ReadExactly(bytes, static_cast<std::size_t>(stamp.size),
                           [file](char* into, std::size_t want) noexcept { return ReadSome(file, into, want); });
      FILETIME written;
      if (result == WholeFileRead::kRead &&
          !(GetFileTime(file, nullptr, nullptr, &written) && TimeOf(written) == stamp.writeTime))
        result = WholeFileRead::kChanged;
    }
  }
  CloseHandle(file);
  return result;
}
