// The settings preview on a 10 MB file of the kind a player could make by
// pasting the shipped file over and over, with typos: the platform reader's
// model for the four sections and every hint. Goal: well within a second, so
// that the whole preview stays within a few seconds on such a file.
#include <benchmark/benchmark.h>

#include <string>

#include "config/settings.h"
#include "config/settings_file.h"
#include "preview_hints.h"

namespace {

const std::string& TenMegabytes() {
  static const std::string text = [] {
    const std::string block =
        "[Main]\nOrrivane=true ; on\nDisplayEnemyHealthNumber=1\n"
        "[EnemyHealthNumbers]\nOfsetX=010\nColor=#FF0000\n"
        "[LevelDifferenceColor]\nRed=#FF0000\n5=00FF00 ; green\n-5=rgb(0, 0, 255)\n"
        "[EnemyNameText]\n<font color=${color}>${Level} ${name}</font> # note\n\xE9\n";
    std::string file;
    while (file.size() < 10u << 20) file += block;
    return file;
  }();
  return text;
}

void BM_PreviewTenMegabytes(benchmark::State& state) {
  const std::string& file = TenMegabytes();
  std::size_t hints = 0;
  for (auto _ : state) {
    const std::string profile = ProfileReaderText(file);
    for (const char* section : {"Main", "EnemyHealthNumbers", "CombatTarget", "LevelDifferenceColor"}) {
      IniEntries entries = ParseIniSection(profile, section);
      CutToProfileBuffer(entries);
      benchmark::DoNotOptimize(entries.data());
    }
    hints = FindHints(file, SettingsRecord{}).size();
  }
  state.counters["hints"] = static_cast<double>(hints);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * file.size()));
}
BENCHMARK(BM_PreviewTenMegabytes)->Unit(benchmark::kMillisecond);

}  // namespace
