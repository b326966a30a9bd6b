// The name hooks on a typical template: a font tag with the level colour
// around the name and the level, and a 20-byte name. In steady play a site
// hands back the text it kept; a miss composes and strips. Beside them the
// game calls a site cannot do without, and a reference that strips as the
// literal reading would, compiling the markup pattern at every call.
#include <benchmark/benchmark.h>

// libstdc++'s regex compiler trips GCC's flow analysis when inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <cstring>
#include <memory>
#include <regex>
#include <string>

#include "bench_common.h"
#include "config/settings.h"
#include "config/settings_templates.h"
#include "config/settings_watch.h"
#include "game/game.h"
#include "markup_reference.h"
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"
#include "plugin/plugin.h"
#include "stub_game.h"
#include "widget/widget_state.h"

namespace bench {

namespace {
std::unique_ptr<Plugin> typical;
}  // namespace

Plugin& TypicalPlugin() { return *typical; }

void SetUpTypicalGame() {
  stubgame::Install();
  Settings.EnemyNameText.clear();
  TokenizeTemplateLine("<font color='${color}'>${name} Lv.${level}</font>", Settings.EnemyNameText);
  Settings.LevelDifferenceColor = {{-5, "#00FF00"}, {0, "#FFFFFF"}, {5, "#FF0000"}};
  Settings.DisplayEnemyHealthNumbers = true;
  Settings.DisplayCombatTarget = true;
  // The hooks read the published snapshot, as in the game after data ready.
  PublishLiveSettings(Settings);
  typical = std::make_unique<Plugin>(Settings, nullptr);
  typical->widget.ready = true;  // past the setup delay
}

}  // namespace bench

namespace {

GameActor* TypicalEnemy() { return stubgame::Enemy().AsActor(); }  // "Draugr Restless Lord", level 27

// The game's values, asked at every placeholder, for composing afresh.
struct GameEnemy {
  GameActor* actor;
  std::uint16_t EnemyLevel() const noexcept { return game::ActorLevel(actor); }
  std::uint16_t PlayerLevel() const noexcept { return game::ActorLevel(game::PlayerRef()); }
  const char* Name() const noexcept { return game::RefDisplayName(actor); }
};

// Steady play: the same enemy, levels, name and snapshot as at the call
// before, so each site hands back its kept text.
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

// Every call composes: the enemy's level goes from 27 to 28 and back (the
// same colour band and length), so each call does all that a call did before
// the sites kept their texts, and the check besides.
void NameHookMiss(benchmark::State& state, const char* (*hook)(GameActor*)) {
  StubRef& enemy = stubgame::Enemy();
  for (auto _ : state) {
    enemy.level = enemy.level == 27 ? 28 : 27;
    benchmark::DoNotOptimize(hook(enemy.AsActor()));
  }
  enemy.level = 27;
}
void BM_NameHookPlainMiss(benchmark::State& state) { NameHookMiss(state, &NameHookPlain::thunk); }
BENCHMARK(BM_NameHookPlainMiss)->Unit(benchmark::kNanosecond);
void BM_NameHookMarkupMiss(benchmark::State& state) { NameHookMiss(state, &NameHookMarkup::thunk); }
BENCHMARK(BM_NameHookMarkupMiss)->Unit(benchmark::kNanosecond);

// What a site cannot do without: the game's three values (the enemy's level,
// the player's level, the name) and the name's bytes read once.
void BM_NameSiteGameCalls(benchmark::State& state) {
  GameActor* enemy = TypicalEnemy();
  for (auto _ : state) {
    benchmark::DoNotOptimize(game::ActorLevel(enemy));
    benchmark::DoNotOptimize(game::ActorLevel(game::PlayerRef()));
    const char* name = game::RefDisplayName(enemy);
    benchmark::DoNotOptimize(std::strlen(name));
  }
}
BENCHMARK(BM_NameSiteGameCalls)->Unit(benchmark::kNanosecond);

// The stripper alone, on site A's composed text (the copy in is part of it).
void BM_StripMarkup(benchmark::State& state) {
  const std::string composed = NameHookMarkup::thunk(TypicalEnemy());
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
  GameEnemy enemy{TypicalEnemy()};
  std::string text;
  for (auto _ : state) {
    const LiveSettings& live = CurrentLiveSettings();
    nametext::ComposeName(text, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, enemy);
    const std::regex markup(reference::kMarkupTagPattern);
    text = reference::RegexStripMarkup(text, markup);
    benchmark::DoNotOptimize(text.c_str());
  }
  if (text != "Draugr Restless Lord Lv.27") state.SkipWithError("the reference strips wrongly");
}
BENCHMARK(BM_ReferenceRegexStrip)->Unit(benchmark::kNanosecond);

}  // namespace
