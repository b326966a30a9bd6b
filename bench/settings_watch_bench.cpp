// Live tuning's cost: the look at the clock every hook call makes, and one
// reload of the shipped Orrivane.ini (read, rules, dump) when the file changed.
#include <benchmark/benchmark.h>

#include "bench_common.h"
#include "config/settings.h"
#include "config/settings_watch.h"
#include "support/log_capture.h"

namespace {

// What every hook call adds: the clock, and once a second a look at the
// (unchanged) file, watched since SetUpTypicalGame.
void BM_ReloadCheck(benchmark::State& state) {
  for (auto _ : state) {
    ReloadSettingsIfDue();
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_ReloadCheck)->Unit(benchmark::kNanosecond);

// A stamp that changes between checks but holds still during each: every
// check reads the file again, as after a save.
std::uint64_t saves = 0;
SettingsFileStamp SavedAgain(const std::string&) { return SettingsFileStamp{true, saves, 1}; }

void BM_SettingsReload(benchmark::State& state) {
  SetLogEcho(false);
  for (auto _ : state) {
    ++saves;
    CheckSettingsFile(TickMilliseconds(), SavedAgain);
    ClearCapturedLog();
  }
  if (Settings.LevelDifferenceColor.size() != 6) state.SkipWithError("the shipped file was not applied");
  bench::SetUpTypicalGame();  // the hooks' benchmarks run on their own settings
}
BENCHMARK(BM_SettingsReload)->Unit(benchmark::kMicrosecond);

}  // namespace
