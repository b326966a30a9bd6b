// Not a test (no ctest registers it): times the name hooks as the DLL runs
// them under Wine, through the genuine call sites, before and after the
// plug-in patches them, beside the game calls a name site cannot do without.
// bench/README.md says how to run it and what it showed.
#include <algorithm>
#include <chrono>
#include <vector>

#include "game_internal.h"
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

// Keeps a result alive, so that the calls that make it are timed.
volatile std::uintptr_t sink;

using NameRoutine = const char* (*)(void*);
using LevelFunction = std::uint16_t (*)(void*);
using NameFunction = const char* (*)(void*);

// The game's routine around a site, called as the game's own code calls it:
// a plain call, without the checked call's register checks.
NameRoutine RoutineOf(Site site) { return reinterpret_cast<NameRoutine>(SiteRoutine(site)); }

}  // namespace

// With the shipped Orrivane.ini: <font color='${color}'>Lv.${level}</font> ${name}.
STANDIN_SCENARIO(bench_name_hooks) {
  GameObject& player = CreatePlayer(25);
  GameObject& enemy = CreateActor("Draugr Restless Lord", 27);  // a 20-byte name
  SyncObjects();
  const NameRoutine siteA = RoutineOf(Site::A), siteB = RoutineOf(Site::B);
  // The game's own name function behind each site: the cost of the call
  // through the stand-in's checked site, which both figures carry.
  const double plainGame = MedianNanoseconds([&] { CallSiteA(enemy); });
  const double markupGame = MedianNanoseconds([&] { CallSiteB(enemy); });
  const double plainGameDirect =
      MedianNanoseconds([&] { sink = reinterpret_cast<std::uintptr_t>(siteA(enemy.address)); });
  const double markupGameDirect =
      MedianNanoseconds([&] { sink = reinterpret_cast<std::uintptr_t>(siteB(enemy.address)); });
  // What a name site asks of the game, called as the hooks call it (through
  // the image's jumps): the enemy's level, the player's level (found through
  // the global) and the name.
  const auto level = reinterpret_cast<LevelFunction>(At(off::ActorLevel));
  const auto name = reinterpret_cast<NameFunction>(At(off::RefDisplayName));
  const double gameCalls = MedianNanoseconds([&] {
    const std::uint16_t enemyLevel = level(enemy.address);
    const std::uint16_t playerLevel = level(*At<void*>(off::PlayerRef));
    sink = enemyLevel + playerLevel + reinterpret_cast<std::uintptr_t>(name(enemy.address));
  });
  REQUIRE(player.address == *At<void*>(off::PlayerRef));

  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  REQUIRE(!InspectSite(Site::A).original && !InspectSite(Site::B).original);
  const double plainHook = MedianNanoseconds([&] { CallSiteA(enemy); });
  const double markupHook = MedianNanoseconds([&] { CallSiteB(enemy); });
  // In steady play: the same enemy, levels and name at every call.
  const double plainDirect = MedianNanoseconds([&] { sink = reinterpret_cast<std::uintptr_t>(siteA(enemy.address)); });
  const double markupDirect = MedianNanoseconds([&] { sink = reinterpret_cast<std::uintptr_t>(siteB(enemy.address)); });
  // A new text at every call: the enemy's level goes from 27 to 26 and back
  // (the same colour and length).
  const double plainChanging = MedianNanoseconds([&] {
    enemy.level = enemy.level == 27 ? 26 : 27;
    sink = reinterpret_cast<std::uintptr_t>(siteA(enemy.address));
  });
  const double markupChanging = MedianNanoseconds([&] {
    enemy.level = enemy.level == 27 ? 26 : 27;
    sink = reinterpret_cast<std::uintptr_t>(siteB(enemy.address));
  });
  enemy.level = 27;

  Say("bench",
      "through the checked call: site A %.1f ns a call with NameHookPlain, %.1f ns with the game's own function",
      plainHook, plainGame);
  Say("bench",
      "through the checked call: site B %.1f ns a call with NameHookMarkup, %.1f ns with the game's own function",
      markupHook, markupGame);
  Say("bench", "the game's calls of a name site (the two levels, the name): %.1f ns", gameCalls);
  Say("bench",
      "site A called as the game calls it: %.1f ns the same text (%.2f times the game's calls), %.1f ns a new one; "
      "%.1f ns with the game's own function",
      plainDirect, plainDirect / gameCalls, plainChanging, plainGameDirect);
  Say("bench",
      "site B called as the game calls it: %.1f ns the same text (%.2f times the game's calls), %.1f ns a new one; "
      "%.1f ns with the game's own function",
      markupDirect, markupDirect / gameCalls, markupChanging, markupGameDirect);
  Say("bench", "site A gives \"%s\"", CallSiteA(enemy));
  Say("bench", "site B gives \"%s\"", CallSiteB(enemy));
}
