// Live tuning's cost to the game's threads: the one load every hook call makes,
// and the hook calls right after a reload published a new snapshot (the
// shipped file, and a 16 MB file); and, for the watcher thread, the two looks
// that apply a changed file (the shipped one, and the largest a change can
// keep), with the memory each change keeps.
#include <benchmark/benchmark.h>

#include <malloc.h>

#include <chrono>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

#include "bench_common.h"
#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_watch.h"
#include "nametext/name_hooks.h"
#include "stub_game.h"
#include "support/log_capture.h"
#include "widget/target_lookup_hook.h"

namespace {

std::string ShippedFile() {
  std::ifstream file(ORRIVANE_SHIPPED_INI, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The shipped file with 16 MB of colour bands after its own: the profile
// reader's buffer keeps the first 32 KB of them, the largest band table a file
// can give.
std::string SixteenMegabyteFile() {
  std::string text = ShippedFile() + "\n[LevelDifferenceColor]\n";
  for (int band = 100; text.size() < (16u << 20); ++band) text += std::to_string(band) + "=#A0B0C0\n";
  return text;
}

// What every hook call adds for live tuning: the load of the snapshot in use
// and the comparison of its style revision with the last Setup's.
void BM_LiveSettingsCheck(benchmark::State& state) {
  std::uint32_t seen = CurrentLiveSettings().StyleRevision;
  for (auto _ : state) {
    const LiveSettings& live = CurrentLiveSettings();
    if (live.StyleRevision != seen) seen = live.StyleRevision;
    benchmark::DoNotOptimize(&live);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_LiveSettingsCheck)->Unit(benchmark::kNanosecond);

// One bar update (site D, then sites A and B) on the game's thread.
void UpdateBar() {
  GameActor* enemy = stubgame::Enemy().AsActor();
  RefHandle handle = stubgame::kEnemyHandle;
  GameRef* slot = nullptr;
  TargetLookupHook::thunk(&handle, &slot);
  benchmark::DoNotOptimize(NameHookPlain::thunk(enemy));
  benchmark::DoNotOptimize(NameHookMarkup::thunk(enemy));
}

void BM_BarUpdateSteady(benchmark::State& state) {
  for (auto _ : state) UpdateBar();
}
BENCHMARK(BM_BarUpdateSteady)->Unit(benchmark::kNanosecond);

// The bar update right after a reload. The reload itself runs as the
// watcher runs it, on another thread (the file's bytes parsed, the rules
// applied, the snapshot published), and is left out of the time; what is timed
// is what the game's thread pays: the new snapshot's first use, from another
// core's cache, and the Setup its new styles send. Two versions of the file
// take turns, each with other styles. A fixed count of iterations: every
// publish keeps its snapshot until the process ends, as in the game.
void ApplyReload(benchmark::State& state, const std::string& file) {
  const std::string versions[2] = {file, file + "\n[EnemyHealthNumbers]\nOffsetX=-40\n"};
  UpdateBar();
  int turn = 0;
  for (auto _ : state) {
    std::thread watcher([&versions, &turn] {
      SettingsRecord record;
      record.Apply(SettingsFileTextOf(versions[turn ^= 1]));
      PublishLiveSettings(record);
    });
    watcher.join();
    const auto start = std::chrono::steady_clock::now();
    UpdateBar();
    state.SetIterationTime(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  bench::SetUpTypicalGame();  // the other benchmarks run on their own settings
}

void BM_ApplyReloadShipped(benchmark::State& state) { ApplyReload(state, ShippedFile()); }
BENCHMARK(BM_ApplyReloadShipped)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(2000);

void BM_ApplyReloadSixteenMegabytes(benchmark::State& state) { ApplyReload(state, SixteenMegabyteFile()); }
BENCHMARK(BM_ApplyReloadSixteenMegabytes)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(10);

// The watcher's two looks when the shipped file changed: one read that finds
// new bytes, and one a settle time later that finds them again and applies
// them: the sections and the template from the bytes, the rules, the dump's
// lines as one block, the publish. Off the game's threads. Also the memory a
// change keeps: its snapshot, which lives until exit.
void WatcherReload(benchmark::State& state, const std::string& file, std::size_t bands) {
  const std::string path = "/tmp/orrivane_bench_watch.ini";
  Settings.IniPath = path;
  std::ofstream(path, std::ios::binary | std::ios::trunc) << file;
  SettingsWatcher watcher;
  watcher.WatchFile(Settings);
  int turn = 0;
  std::uint64_t now = 0, kept = 0, changes = 0;
  for (auto _ : state) {
    state.PauseTiming();
    // Two versions whose settings differ (the first of two sections counts):
    // each pair of looks is a real change.
    std::ofstream(path, std::ios::binary | std::ios::trunc)
        << ((turn ^= 1) ? "[EnemyHealthNumbers]\nOffsetX=-40\n" : "") << file;
    ClearCapturedLog();
    const std::size_t before = mallinfo2().uordblks;
    state.ResumeTiming();
    watcher.Look(now += kSettingsSettleTime);
    watcher.Look(now += kSettingsSettleTime);
    state.PauseTiming();
    ClearCapturedLog();
    kept += mallinfo2().uordblks - before;
    ++changes;
    state.ResumeTiming();
  }
  state.counters["bytes_kept_per_change"] = static_cast<double>(kept) / static_cast<double>(changes);
  if (CurrentLiveSettings().LevelDifferenceColor.size() != bands) state.SkipWithError("the file was not applied");
  std::remove(path.c_str());
  bench::SetUpTypicalGame();
}

void BM_WatcherReloadShipped(benchmark::State& state) { WatcherReload(state, ShippedFile(), 6); }
BENCHMARK(BM_WatcherReloadShipped)->Unit(benchmark::kMicrosecond);

// The most a change can keep: as many colour bands as the profile reader's
// buffer holds, and a template just under the live limit.
void BM_WatcherReloadLargest(benchmark::State& state) {
  std::string file = "[LevelDifferenceColor]\n";
  for (int band = -99999; file.size() < kProfileSectionBufferSize; ++band) file += std::to_string(band) + "=#A0B0C0\n";
  file += "[EnemyNameText]\n" + std::string(kLiveTemplateLimit - 4 * sizeof(std::string), 'x') + "${name}\n";
  SettingsRecord probe;
  probe.Apply(SettingsFileTextOf(file));
  WatcherReload(state, file, probe.LevelDifferenceColor.size());
}
BENCHMARK(BM_WatcherReloadLargest)->Unit(benchmark::kMicrosecond)->Iterations(200);

// A reload's parse and apply of files of 1 to 16 MB, as the watcher does it:
// the sections through the profile reader's model and the templates from the
// same bytes (a template above the live limit left out before it is split),
// then the start's rules on a fresh record. Each shape should cost in
// proportion to its size (the BigO line of each family).
std::string BandsFile(std::size_t size) {
  std::string text = "[LevelDifferenceColor]\n";
  for (int band = 100; text.size() < size; ++band) text += std::to_string(band) + "=#A0B0C0\n";
  return text;
}
std::string TemplateFile(std::size_t size) {
  std::string text = "[EnemyNameText]\n";
  while (text.size() < size) text += "<font color='${color}'>Lv.${level}</font> ${name} ";
  return text + "\n";
}
// The worst line for the template's walk: "${" after "${", never closed.
std::string UnclosedFile(std::size_t size) {
  std::string text = "[EnemyNameText]\n";
  while (text.size() < size) text += "${";
  return text + "\n";
}
void ReloadParseApply(benchmark::State& state, std::string (*make)(std::size_t), std::uint64_t limit) {
  const std::string file = make(static_cast<std::size_t>(state.range(0)) << 20);
  for (auto _ : state) {
    SettingsRecord record;
    record.Apply(SettingsFileTextOf(file, limit));
    benchmark::DoNotOptimize(record);
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK_CAPTURE(ReloadParseApply, bands, BandsFile, kLiveTemplateLimit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ReloadParseApply, template, TemplateFile, kLiveTemplateLimit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(ReloadParseApply, unclosed_placeholders, UnclosedFile, kLiveTemplateLimit)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Arg(8)
    ->Arg(16)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);
}  // namespace
