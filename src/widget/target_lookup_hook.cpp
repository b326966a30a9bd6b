// Site D: the enemy-bar code looks its enemy up by handle. The hook does that
// lookup for it and, on the way, sets the widget up after a delay, then feeds
// it the enemy's health figures or hides its text.
#include "widget/target_lookup_hook.h"

#include "config/live_settings.h"
#include "config/settings.h"
#include "game/game.h"
#include "support/init_order.h"
#include "support/log.h"
#include "widget/health_text.h"
#include "widget/menu_lookup.h"
#include "widget/movie_interface.h"
#include "widget/ui_value.h"
#include "widget/widget_state.h"

bool widgetReady = false;
bool numbersShown = false;
ORRIVANE_INIT_GLOBALS std::string combatTargetName;

namespace {
// The HUD has no widget where Setup looked for it: the movie file is missing,
// or a HUD mod moved or renamed the enemy bar's clip. Said once per game.
void ReportWidgetMissing() noexcept {
  static bool reported = false;
  if (reported) return;
  reported = true;
  // Fixed text: players search their logs for it.
  LogWarning(
      "health widget not found in the HUD (no widget in _root.HUDMovieBaseInstance.EnemyHealth_mc."
      "EnemyHealthNumbers): check that EnemyHealthNumbers.swf is installed in Data\\Interface\\Exported and "
      "Data\\Interface, and that your HUD mod keeps the enemy bar clip EnemyHealth_mc");
}

// The widget style revision the last Setup carried.
std::uint32_t setupRevision = 0;

// Counts site-D calls from the load to the setup stage, then sends Setup as
// soon as the HUD has a movie, with the styles of the snapshot `live`.
void SetUpWidget(const LiveSettings& live) noexcept {
  const std::int32_t stage = widgetStage.load(std::memory_order_relaxed);
  if (stage < kWidgetLoaded) return;  // not requested yet, or the loader is still queuing
  if (stage < kWidgetSetupStage) {
    widgetStage.store(stage + 1, std::memory_order_relaxed);
    return;
  }
  MovieView* movie = GetHudMovie();
  if (movie == nullptr) return;

  const WidgetStyle& numbers = live.EnemyHealthNumbers;
  const WidgetStyle& target = live.CombatTarget;
  const std::int32_t style[actionscript::kSetupArgCount] = {numbers.OffsetX, numbers.OffsetY, numbers.Scale,
                                                            numbers.Color,   target.OffsetX,  target.OffsetY,
                                                            target.Scale,    target.Color};
  UIValue values[actionscript::kSetupArgCount];
  for (std::uint32_t i = 0; i < actionscript::kSetupArgCount; ++i) values[i].MakeNumber(style[i]);
  if (!game::MovieInvoke(movie, actionscript::kSetupPath, nullptr, values, actionscript::kSetupArgCount)) {
    ReportWidgetMissing();
  }
  SendHealthTextAfterSetup(movie, live);
  widgetReady = true;  // the updates go on: they cost little and the log has said why nothing shows
  setupRevision = live.StyleRevision;
}

void HideText() noexcept {
  if (!numbersShown) return;
  MovieView* movie = GetHudMovie();
  if (movie == nullptr) return;  // still shown: a later call tries again
  game::MovieInvoke(movie, actionscript::kHideTextPath, nullptr, nullptr, actionscript::kHideTextArgCount);
  numbersShown = false;
}

// The name of whoever `actor` is fighting into combatTargetName, which is empty
// on entry. The text is copied into the capacity the string already has.
void ReadCombatTargetName(GameActor* actor) noexcept {
  RefHandle target = game::CombatTargetHandle(actor);
  if (target == game::InvalidRefHandle() || target == 0) return;
  GameRef* targetRef = nullptr;
  if (game::ResolveRefHandle(&target, &targetRef)) {
    try {
      combatTargetName.assign(game::RefDisplayName(targetRef));
    } catch (...) {
      combatTargetName.clear();  // out of memory: no name this time
    }
  }
  // The lookup may leave a reference even when it reports failure.
  if (targetRef != nullptr) game::ReleaseRef(targetRef);
}

// `ref` belongs to the game's caller: read, never added to or given back.
void UpdateWidget(GameRef* ref) noexcept {
  if (ref == nullptr) return HideText();
  GameActor* actor = game::CastToActor(ref);
  if (actor == nullptr) return HideText();
  const float health = game::ActorHealth(actor);
  if (!(health > 0.0f)) return HideText();  // dead, or NaN
  MovieView* movie = GetHudMovie();
  if (movie == nullptr) return HideText();

  const double first = Settings.DisplayEnemyHealthNumbers ? static_cast<double>(health) : -1.0;
  combatTargetName.clear();
  if (Settings.DisplayCombatTarget) ReadCombatTargetName(actor);
  const double secondHealthFigure = game::ActorSecondHealthFigure(actor);

  UIValue values[actionscript::kUpdateTextArgCount];
  values[0].MakeNumber(first);
  values[1].MakeNumber(secondHealthFigure);
  values[2].MakeText(combatTargetName.c_str());
  game::MovieInvoke(movie, actionscript::kUpdateTextPath, nullptr, values, actionscript::kUpdateTextArgCount);
  numbersShown = true;
}
}  // namespace

bool TargetLookupHook::thunk(RefHandle* handle, GameRef** slot) noexcept {
  const bool found = func(handle, slot);
  // One snapshot load per call; the switches stay in Settings, fixed since
  // data ready.
  const LiveSettings& live = CurrentLiveSettings();
  if (!widgetReady) {
    SetUpWidget(live);
  } else {
    // A reload changed a style: Setup again, then the update as usual.
    if (setupRevision != live.StyleRevision) SetUpWidget(live);
    RefreshHealthText(live);
    UpdateWidget(*slot);
  }
  return found;
}
