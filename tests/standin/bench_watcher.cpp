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

void Write(const std::string& text, const char* mode) {
  FILE* file = std::fopen(SettingsPath().c_str(), mode);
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
// whole ones, then ones written in two pieces 100 ms apart.
STANDIN_SCENARIO(bench_save_to_bar) {
  const int saves = std::atoi(Environment("ORRIVANE_SAVES", "30").c_str());
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  Sleep(1000);
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  for (const bool pieces : {false, true}) {
    std::vector<double> times;
    for (int i = 0; i < saves; ++i) {
      std::string name = pieces ? "P" : "W";
      name += std::to_string(i);
      const std::string text = "[EnemyNameText]\n" + name + " ${name}\n";
      if (pieces) {
        Write(text.substr(0, text.size() / 2), "wb");
        Sleep(100);
        Write(text.substr(text.size() / 2), "ab");
      } else {
        Write(text, "wb");
      }
      LARGE_INTEGER written, shown;
      QueryPerformanceCounter(&written);
      const std::string expected = name + " Orc";
      const ULONGLONG giveUp = GetTickCount64() + 60000;
      while (expected != CallSiteA(orc) && GetTickCount64() < giveUp) Sleep(1);  // a bar update a millisecond
      QueryPerformanceCounter(&shown);
      REQUIRE(expected == CallSiteA(orc));
      times.push_back(static_cast<double>(shown.QuadPart - written.QuadPart) * 1e3 /
                      static_cast<double>(frequency.QuadPart));
      Sleep(1000);
    }
    std::sort(times.begin(), times.end());
    Say("bench", "%d %s saves: from the last write to the bar: median %.0f ms, fastest %.0f ms, slowest %.0f ms", saves,
        pieces ? "two-piece" : "whole", times[times.size() / 2], times.front(), times.back());
  }
}
