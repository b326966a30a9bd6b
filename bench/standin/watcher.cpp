// Not tests (no ctest registers them): the settings watcher under Wine, on the
// real clock with the folder's own change notices. bench_watcher_idle: an
// idle stretch, the file left as it is, whose CPU the script reads from /proc;
// bench_save_to_bar: the time from a save's last write to the
// first bar update that shows it. bench/wine_watcher_bench.sh runs them;
// bench/README.md has what they showed.
#include <windows.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "standin.h"

using namespace standin;

namespace {

std::string Environment(const char* name, const char* otherwise) {
  char value[64];
  const DWORD length = GetEnvironmentVariableA(name, value, sizeof value);
  return length > 0 && length < sizeof value ? std::string(value, length) : std::string(otherwise);
}

void Write(const std::string& path, const std::string& text, const char* mode) {
  FILE* file = std::fopen(path.c_str(), mode);
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
}

}  // namespace

// ORRIVANE_IDLE_SECONDS (600) of idling after start-up, between two lines;
// then it waits (30 s at most) for a file "sampled" beside standin.exe, so the
// script can read the process's CPU before it ends.
STANDIN_SCENARIO(bench_watcher_idle) {
  const DWORD seconds = static_cast<DWORD>(std::atoi(Environment("ORRIVANE_IDLE_SECONDS", "600").c_str()));
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  Sleep(2000);  // the start and the watcher's first look
  Say("bench", "idle begins");
  Sleep(seconds * 1000);
  Say("bench", "idle ends");
  const std::string sampled = GameFolder() + "\\sampled";
  for (int i = 0; i < 300 && GetFileAttributesA(sampled.c_str()) == INVALID_FILE_ATTRIBUTES; ++i) Sleep(100);
}

// ORRIVANE_SAVES (30) saves, each a second after the bar showed the one before:
// whole ones, then (with ORRIVANE_PIECES, 1) ones written in two pieces 100 ms
// apart. With ORRIVANE_MANAGER_COPY=1 the saves go to a mod manager's copy,
// mods\Orrivane\Orrivane.ini beside standin.exe, which the script linked
// Data's file to; with ORRIVANE_SAVE_BY_RENAME=1 each is written beside the
// file and renamed over it. A save not shown within ORRIVANE_GIVE_UP_MS
// (60000) counts as never shown.
STANDIN_SCENARIO(bench_save_to_bar) {
  const int saves = std::atoi(Environment("ORRIVANE_SAVES", "30").c_str());
  const bool withPieces = Environment("ORRIVANE_PIECES", "1") == "1";
  const bool byRename = Environment("ORRIVANE_SAVE_BY_RENAME", "0") == "1";
  const ULONGLONG giveUpAfter = std::strtoull(Environment("ORRIVANE_GIVE_UP_MS", "60000").c_str(), nullptr, 10);
  const std::string path = Environment("ORRIVANE_MANAGER_COPY", "0") == "1"
                               ? GameFolder() + "\\mods\\Orrivane\\Orrivane.ini"
                               : SettingsPath();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  Sleep(1000);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (const bool pieces : {false, true}) {
    if (pieces && !withPieces) break;
    std::vector<double> times;
    int never = 0;
    for (int i = 0; i < saves; ++i) {
      std::string name = pieces ? "P" : "W";
      name += std::to_string(i);
      const std::string text = "[EnemyNameText]\n" + name + " ${name}\n";
      const std::string target = byRename ? path + ".tmp" : path;
      if (pieces) {
        Write(target, text.substr(0, text.size() / 2), "wb");
        Sleep(100);
        Write(target, text.substr(text.size() / 2), "ab");
      } else {
        Write(target, text, "wb");
      }
      if (byRename) REQUIRE(MoveFileExA(target.c_str(), path.c_str(), MOVEFILE_REPLACE_EXISTING));
      LARGE_INTEGER written, shown;
      QueryPerformanceCounter(&written);
      const std::string expected = name + " Orc";
      const ULONGLONG giveUp = GetTickCount64() + giveUpAfter;
      while (expected != CallSiteA(orc) && GetTickCount64() < giveUp) Sleep(1);  // a bar update a millisecond
      QueryPerformanceCounter(&shown);
      if (expected != CallSiteA(orc)) {
        ++never;
        continue;
      }
      times.push_back(static_cast<double>(shown.QuadPart - written.QuadPart) * 1e3 /
                      static_cast<double>(frequency.QuadPart));
      Sleep(1000);
    }
    std::sort(times.begin(), times.end());
    if (times.empty()) {
      Say("bench", "%d %s saves: none shown within %.0f s", saves, pieces ? "two-piece" : "whole",
          static_cast<double>(giveUpAfter) / 1000);
      continue;
    }
    Say("bench",
        "%d %s saves: from the last write to the bar: median %.0f ms, fastest %.0f ms, slowest %.0f ms; %d never "
        "shown",
        saves, pieces ? "two-piece" : "whole", times[times.size() / 2], times.front(), times.back(), never);
  }
}
