// Not a test (no ctest registers it): what a reload costs the game's thread
// under Wine, in the real plug-in, on the real clock with the folder's own
// change notices. The first name-hook call after the watcher published a
// reload, beside a call in steady state (each call through the stand-in's
// checked call), for the shipped file and for a 16 MB one. bench/README.md
// has what it showed. Run it by hand as ctest runs a scenario
// (standin/run_scenario.cmake), with NAME=live_tuning_costs and the shipped
// Orrivane.ini as INI.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "standin.h"

using namespace standin;

namespace {

double Microseconds(const LARGE_INTEGER& from, const LARGE_INTEGER& to) {
  LARGE_INTEGER frequency;
  QueryPerformanceFrequency(&frequency);
  return static_cast<double>(to.QuadPart - from.QuadPart) * 1e6 / static_cast<double>(frequency.QuadPart);
}

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values.empty() ? 0.0 : values[values.size() / 2];
}

std::size_t Reloads() {
  std::size_t n = 0;
  for (const std::string& line : LogLines()) n += line == "Orrivane.ini changed: read again" ? 1 : 0;
  return n;
}

void Write(const std::string& text) {
  FILE* file = std::fopen(SettingsPath().c_str(), "wb");
  REQUIRE(file != nullptr);
  REQUIRE(std::fwrite(text.data(), 1, text.size(), file) == text.size());
  std::fclose(file);
}

// The name hooks' cost on the game's thread: a call in steady state, and the
// first call after each of `reloads` reloads of `file` (two versions taking
// turns), each as the median of its kind.
void ReportApplyCost(GameObject& orc, const std::string& file, const char* what, int reloads) {
  LARGE_INTEGER start, end;
  std::vector<double> steady, first;
  for (int i = 0; i < reloads; ++i) {
    const std::size_t before = Reloads();
    Write(file + (i % 2 == 0 ? "\n[EnemyNameText]\nA ${name}\n" : "\n[EnemyNameText]\nB ${name}\n"));
    const ULONGLONG giveUp = GetTickCount64() + 60000;
    while (Reloads() == before && GetTickCount64() < giveUp) Sleep(10);
    REQUIRE(Reloads() > before);
    Sleep(100);  // the publish follows the reload's lines
    // The scenario's thread has slept while the watcher looked: a millisecond
    // of its own work first, so that what is timed is the new snapshot, not
    // the thread's waking (the game's thread never sleeps so).
    QueryPerformanceCounter(&start);
    do QueryPerformanceCounter(&end);
    while (Microseconds(start, end) < 1000);
    QueryPerformanceCounter(&start);
    CallSiteB(orc);
    QueryPerformanceCounter(&end);
    first.push_back(Microseconds(start, end));
    CHECK_EQ(CallSiteA(orc), std::string(i % 2 == 0 ? "A Orc" : "B Orc"));
    for (int j = 0; j < 20; ++j) {
      QueryPerformanceCounter(&start);
      CallSiteB(orc);
      QueryPerformanceCounter(&end);
      steady.push_back(Microseconds(start, end));
    }
  }
  Say("bench", "%s: the first name-hook call after a reload %.2f us (median of %d), a call in steady state %.2f us",
      what, Median(first), reloads, Median(steady));
}

}  // namespace

STANDIN_SCENARIO(live_tuning_costs) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  CreatePlayer(10);
  GameObject& orc = CreateActor("Orc", 12);
  std::string shipped = FileBytes(SettingsPath());  // the game folder's file, as the start read it
  REQUIRE(!shipped.empty());
  // The file without its template, which each reload adds.
  shipped.resize(std::min(shipped.size(), shipped.find("[EnemyNameText]")));
  ReportApplyCost(orc, shipped, "the shipped file", 40);
  std::string huge = shipped + "\n[Padding]\n";
  while (huge.size() < 16000000) huge += "; a comment line of padding, as long as lines in a pasted file are\n";
  ReportApplyCost(orc, huge, "a 16 MB file", 8);
}
