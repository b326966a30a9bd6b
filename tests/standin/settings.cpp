// The settings file in the game's data\SKSE\Plugins folder, read at data
// ready: the lines about unusable values, then the dump of every setting.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "standin.h"

#include "../shared/default_dump.h"

using namespace standin;

namespace {
using Lines = std::vector<std::string>;

// The plug-in's own opens of its settings file during the start, by the call
// it makes, and the time spent in them.
struct Opens {
  int whole = 0;    // CreateFileA: its one read of the whole file
  int profile = 0;  // GetPrivateProfileSectionA: the platform's profile reader
  int runtime = 0;  // the C runtime's fopen
  double milliseconds[3] = {0, 0, 0};
} opens;

bool IsSettingsFile(const char* path) {
  const std::size_t length = path != nullptr ? std::strlen(path) : 0;
  return length >= 12 && _stricmp(path + length - 12, "Orrivane.ini") == 0;
}

template <class Call>
auto Timed(double& total, Call call) {
  LARGE_INTEGER frequency, start, end;
  QueryPerformanceFrequency(&frequency);
  QueryPerformanceCounter(&start);
  auto result = call();
  QueryPerformanceCounter(&end);
  total += static_cast<double>(end.QuadPart - start.QuadPart) * 1e3 / static_cast<double>(frequency.QuadPart);
  return result;
}

HANDLE WINAPI CountingCreateFileA(LPCSTR name, DWORD access, DWORD share, LPSECURITY_ATTRIBUTES security,
                                  DWORD disposition, DWORD flags, HANDLE model) {
  if (!IsSettingsFile(name)) return CreateFileA(name, access, share, security, disposition, flags, model);
  ++opens.whole;
  return Timed(opens.milliseconds[0],
               [&] { return CreateFileA(name, access, share, security, disposition, flags, model); });
}
BOOL WINAPI TimedReadFile(HANDLE file, LPVOID buffer, DWORD size, LPDWORD read, LPOVERLAPPED overlapped) {
  return Timed(opens.milliseconds[0], [&] { return ReadFile(file, buffer, size, read, overlapped); });
}
DWORD WINAPI CountingProfileSection(LPCSTR section, LPSTR out, DWORD size, LPCSTR path) {
  if (IsSettingsFile(path)) ++opens.profile;
  return Timed(opens.milliseconds[1], [&] { return GetPrivateProfileSectionA(section, out, size, path); });
}
FILE* __cdecl CountingFopen(const char* name, const char* mode) {
  if (IsSettingsFile(name)) ++opens.runtime;
  return Timed(opens.milliseconds[2], [&] { return std::fopen(name, mode); });
}
}  // namespace

// The start reads the settings file as few times as the platform's profile
// reader lets it: one whole read, which gives the templates and the first
// look's bytes, then the profile reader's one call per section. The times
// spent in each kind of call are reported (bench/README.md).
STANDIN_SCENARIO(settings_read_once_at_start) {
  REQUIRE(Query());
  REQUIRE(Load());
  PatchImport("CreateFileA", reinterpret_cast<const void*>(&CountingCreateFileA));
  PatchImport("ReadFile", reinterpret_cast<const void*>(&TimedReadFile));
  PatchImport("GetPrivateProfileSectionA", reinterpret_cast<const void*>(&CountingProfileSection));
  PatchImport("fopen", reinterpret_cast<const void*>(&CountingFopen));
  double start = 0;
  Timed(start, [] {
    DataReady();
    return 0;
  });
  Say("settings",
      "the start opened the file %d times to read it whole (%.2f ms with the reads), %d times through "
      "the profile reader (%.2f ms), %d times through the C runtime (%.2f ms); data ready took %.2f ms",
      opens.whole, opens.milliseconds[0], opens.profile, opens.milliseconds[1], opens.runtime, opens.milliseconds[2],
      start);
  CHECK_EQ(opens.whole, 1);
  CHECK_EQ(opens.profile, 4);
  CHECK_EQ(opens.runtime, 0);
  // What those reads gave: the sections and the template.
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  CHECK_EQ(CallSiteA(orc), "Lv.12 Orc");
}

STANDIN_SCENARIO(settings_every_section) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  CHECK_EQ(LogLines(), (Lines{
                           "Orrivane",
                           "Orrivane Loaded",
                           // EnemyHealthNumbers, in sorted order: Color before Width
                           "Color : out of range",
                           "   stoi argument out of range",
                           "Width : invalid argument",
                           "   invalid stoi argument",
                           // CombatTarget: the key as written in the file
                           "offsety : invalid argument",
                           "   invalid stoi argument",
                           "Main",
                           "   Orrivane  =  0",
                           "   DisplayEnemyHealthNumbers  =  0",
                           "   DisplayCombatTarget  =  1",
                           "EnemyHealthNumbers",
                           "   OffsetX  =  -25",
                           "   OffsetY  =  16",
                           "   Scale  =  61",
                           "   Color  =  0",
                           "CombatTarget",
                           "   OffsetX  =  200",
                           "   OffsetY  =  0",
                           "   Scale  =  150",
                           "   Color  =  65280",
                           "LevelDifferenceColor",
                           "   10  =  #FF0000",
                           "   1  =  #FFFF00",  // 01 sorts before 1 and is kept
                           "   0  =  #FFFFFF",
                           "   -5  =  #0000FF",
                           "   default  =  #808080",
                           "EnemyNameText",
                           "   Lv.",
                           "   ${level}",
                           "    ",
                           "   ${name}",
                           "    <",
                           "   ${color}",
                           "   >",
                       }));
}

// No settings file: the dump of the initial values, then one line with the
// path looked at.
STANDIN_SCENARIO(settings_no_file) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  Lines expected{"Orrivane", "Orrivane Loaded"};
  const Lines dump = fixture::DefaultDump();
  expected.insert(expected.end(), dump.begin(), dump.end());
  expected.push_back("couldn't open the settings file " + GameFolder() +
                     "\\data\\SKSE\\Plugins\\Orrivane.ini: every setting keeps its default, and the enemy "
                     "health bar shows no name");
  CHECK_EQ(LogLines(), expected);
}
