// Not a test (no ctest registers it): times the name hooks as the DLL runs
// them under Wine, through the genuine call sites, before and after the
// plug-in patches them. bench/README.md says how to run it and what it showed.
#include <algorithm>
#include <chrono>
#include <vector>

#include "standin.h"

using namespace standin;

namespace {

// Nanoseconds a call, the median of nine rounds of 200,000 calls.
template <class Call>
double MedianNanoseconds(Call call) {
  constexpr int kRounds = 9, kCalls = 200000;
  std::vector<double> rounds;
  for (int r = 0; r < kRounds; ++r) {
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < kCalls; ++i) call();
    const std::chrono::duration<double, std::nano> took = std::chrono::steady_clock::now() - start;
    rounds.push_back(took.count() / kCalls);
  }
  std::sort(rounds.begin(), rounds.end());
  return rounds[kRounds / 2];
}

}  // namespace

// With the shipped Orrivane.ini: <font color='${color}'>${name} Lv.${level}</font>.
STANDIN_SCENARIO(bench_name_hooks) {
  CreatePlayer(25);
  GameObject& enemy = CreateActor("Draugr Restless Lord", 27);  // a 20-byte name
  // The game's own name function behind each site: the cost of the call
  // through the stand-in's checked site, which both figures carry.
  const double plainGame = MedianNanoseconds([&] { CallSiteA(enemy); });
  const double markupGame = MedianNanoseconds([&] { CallSiteB(enemy); });
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  REQUIRE(!InspectSite(Site::A).original && !InspectSite(Site::B).original);
  const double plainHook = MedianNanoseconds([&] { CallSiteA(enemy); });
  const double markupHook = MedianNanoseconds([&] { CallSiteB(enemy); });
  Say("bench", "site A: %.1f ns a call with NameHookPlain, %.1f ns with the game's own function", plainHook, plainGame);
  Say("bench", "site B: %.1f ns a call with NameHookMarkup, %.1f ns with the game's own function", markupHook,
      markupGame);
  Say("bench", "site A gives \"%s\"", CallSiteA(enemy));
  Say("bench", "site B gives \"%s\"", CallSiteB(enemy));
}
