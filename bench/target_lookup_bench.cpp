// The widget driver's update path: the enemy is a living character, the HUD
// has its movie, and the combat target's name is looked up and sent along.
#include <benchmark/benchmark.h>

#include "bench_common.h"
#include "plugin/plugin.h"
#include "stub_game.h"
#include "widget/target_lookup_hook.h"
#include "widget/widget_state.h"

namespace {

void BM_TargetLookupUpdate(benchmark::State& state) {
  RefHandle handle = stubgame::kEnemyHandle;
  GameRef* slot = nullptr;
  const std::uint64_t before = stubgame::MovieInvokeCount();
  for (auto _ : state) {
    benchmark::DoNotOptimize(TargetLookupHook::thunk(&handle, &slot));
    benchmark::ClobberMemory();
  }
  if (stubgame::MovieInvokeCount() - before != static_cast<std::uint64_t>(state.iterations()) ||
      bench::TypicalPlugin().widget.combatTargetName != "Lydia")
    state.SkipWithError("the hook did not send UpdateText with the target's name");
}
BENCHMARK(BM_TargetLookupUpdate)->Unit(benchmark::kNanosecond);

}  // namespace
