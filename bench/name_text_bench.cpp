// The name hooks on a typical template: a font tag with the level colour
// around the name and the level, and a 20-byte name. The reference strips as
// the literal reading would, compiling the markup pattern at every call.
#include <benchmark/benchmark.h>

// libstdc++'s regex compiler trips GCC's flow analysis when inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <regex>
#include <string>

#include "bench_common.h"
#include "config/settings.h"
#include "config/settings_watch.h"
#include "markup_reference.h"
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"
#include "stub_game.h"
#include "widget/widget_state.h"

namespace bench {

void SetUpTypicalGame() {
  stubgame::Install();
  Settings.EnemyNameText.clear();
  TokenizeTemplateLine("<font color='${color}'>${name} Lv.${level}</font>", Settings.EnemyNameText);
  Settings.LevelDifferenceColor = {{-5, "#00FF00"}, {0, "#FFFFFF"}, {5, "#FF0000"}};
  Settings.DisplayEnemyHealthNumbers = true;
  Settings.DisplayCombatTarget = true;
  widgetReady = true;  // past the setup delay
  // The hooks read the published snapshot, as in the game after data ready.
  PublishLiveSettings(Settings);
}

}  // namespace bench

namespace {

GameActor* TypicalEnemy() { return stubgame::Enemy().AsActor(); }  // "Draugr Restless Lord"

void BM_NameHookPlain(benchmark::State& state) {
  GameActor* enemy = TypicalEnemy();
  for (auto _ : state) benchmark::DoNotOptimize(NameHookPlain::thunk(enemy));
}
BENCHMARK(BM_NameHookPlain)->Unit(benchmark::kNanosecond);

void BM_NameHookMarkup(benchmark::State& state) {
  GameActor* enemy = TypicalEnemy();
  for (auto _ : state) benchmark::DoNotOptimize(NameHookMarkup::thunk(enemy));
}
BENCHMARK(BM_NameHookMarkup)->Unit(benchmark::kNanosecond);

// The stripper alone, on site A's composed text (the copy in is part of it).
void BM_StripMarkup(benchmark::State& state) {
  ComposeEnemyName(TypicalEnemy());
  const std::string composed = composedName;
  std::string text;
  text.reserve(composed.size());
  for (auto _ : state) {
    text.assign(composed);
    StripMarkup(text);
    benchmark::DoNotOptimize(text.data());
  }
  if (text != "Draugr Restless Lord Lv.27") state.SkipWithError("the stripper strips wrongly");
}
BENCHMARK(BM_StripMarkup)->Unit(benchmark::kNanosecond);

void BM_ReferenceRegexStrip(benchmark::State& state) {
  GameActor* enemy = TypicalEnemy();
  for (auto _ : state) {
    ComposeEnemyName(enemy);
    const std::regex markup(reference::kMarkupTagPattern);
    composedName = reference::RegexStripMarkup(composedName, markup);
    benchmark::DoNotOptimize(composedName.c_str());
  }
  if (composedName != "Draugr Restless Lord Lv.27") state.SkipWithError("the reference strips wrongly");
}
BENCHMARK(BM_ReferenceRegexStrip)->Unit(benchmark::kNanosecond);

}  // namespace
