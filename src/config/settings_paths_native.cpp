// Where the settings file lives and how its sections are read, in the native
// builds (tests and tools). Tools usually set the record's IniPath themselves.
#include "config/read_exactly.h"
#include "config/settings_file.h"
#include "config/settings_watch.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <system_error>

std::string GameFolder() {
  std::error_code error;
  // The link names the running executable, so /opt/game/tool gives "/opt/game/"; if it can't be
  // read, the empty result leaves PluginsFolder relative to the current folder.
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return std::string();
  return self.parent_path().string() + "/";
}

std::string PluginsFolder() { return GameFolder() + "data/SKSE/Plugins/"; }

namespace {
SettingsFileStamp StampOf(const struct stat& status) noexcept {
  // Seconds and nanoseconds are joined in one count: 2 s and 5 ns give 2000000005.
  return SettingsFileStamp{true,
                           static_cast<std::uint64_t>(status.st_mtim.tv_sec) * 1000000000u +
                               static_cast<std::uint64_t>(status.st_mtim.tv_nsec),
                           static_cast<std::uint64_t>(status.st_size)};
}

// One read(2), again when a signal interrupted it.
long long ReadSome(int fd, char* into, std::size_t want) noexcept {
  for (;;) {
    const ssize_t got = read(fd, into, want);
    // A short read is returned as it is, since ReadExactly asks again for the rest.
    if (got >= 0 || errno != EINTR) return got;
  }
}
}  // namespace

SettingsFileStamp StampOfSettingsFile(const std::string& path) noexcept {
  struct stat status {};
  // stat follows symbolic links, so the stamp is the target's.
  if (stat(path.c_str(), &status) != 0) return SettingsFileStamp();
  return StampOf(status);
}

WholeFileRead ReadWholeSettingsFile(const std::string& path, std::uint64_t limit, std::string& bytes,
                                    SettingsFileStamp& stamp) noexcept {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return errno == ENOENT || errno == ENOTDIR ? WholeFileRead::kMissing : WholeFileRead::kHeldShut;
  WholeFileRead result = WholeFileRead::kHeldShut;
  struct stat before {
  }, after{};
  // A directory can be opened read-only too; it fails here and stays kHeldShut, with `stamp`
  // untouched.
  if (fstat(fd, &before) == 0 && S_ISREG(before.st_mode)) {
    stamp = StampOf(before);
    // Tested before ReadExactly sizes the buffer, so an oversized file costs no memory; a size
    // equal to `limit` is still read.
    if (stamp.size > limit) {
      result = WholeFileRead::kTooLarge;
    } else {
      result = ReadExactly(bytes, static_cast<std::size_t>(stamp.size),
                           [fd](char* into, std::size_t want) noexcept { return ReadSome(fd, into, want); });
      // ReadExactly notices only a changed length; the second stamp catches a rewrite of equal
      // size by its time.
      if (result == WholeFileRead::kRead && (fstat(fd, &after) != 0 || !(StampOf(after) == stamp)))
        result = WholeFileRead::kChanged;
    }
  }
  close(fd);
  return result;
}
