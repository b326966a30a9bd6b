// Site D: the enemy-bar code looks its enemy up by handle. The hook does that
// lookup for it and, on the way, sets the widget up after a delay, then feeds
// it the enemy's health figures or hides its text.
#include "widget/target_lookup_hook.h"

#include "config/live_settings.h"
#include "game/game.h"
#include "support/log.h"
#include "widget/health_text.h"
#include "widget/health_widget.h"
#include "widget/menu_lookup.h"
#include "widget/movie_interface.h"
#include "widget/ui_value.h"
#include "widget/widget_state.h"

namespace {
// The HUD has no widget where Setup looked for it: the movie file is missing,
// or a HUD mod moved or renamed the enemy bar's clip. Said once per game.
void ReportWidgetMissing(HealthWidget& widget) noexcept {
  if (widget.reportedMissing) return;
  widget.reportedMissing = true;
  // Fixed text: players search their logs for it.
  LogWarning(
      "health widget not found in the HUD (no widget in _root.HUDMovieBaseInstance.EnemyHealth_mc."
      "EnemyHealthNumbers): check that EnemyHealthNumbers.swf is installed in Data\\Interface\\Exported and "
      "Data\\Interface, and that your HUD mod keeps the enemy bar clip EnemyHealth_mc");
}

// Counts site-D calls from the load to the setup stage, then sends Setup as
// soon as the HUD has a movie, with the styles of the snapshot `live`.
void SetUpWidget(HealthWidget& widget, const LiveSettings& live) noexcept {
  const std::int32_t stage = widget.stage.load(std::memory_order_relaxed);
  if (stage < kWidgetLoaded) return;  // not requested yet, or the loader is still queuing
  if (stage < kWidgetSetupStage) {
    widget.stage.store(stage + 1, std::memory_order_relaxed);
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
    ReportWidgetMissing(widget);
  }
  SendHealthTextAfterSetup(widget.healthText, movie, live);
  widget.ready = true;  // the updates go on: they cost little and the log has said why nothing shows
  widget.setupRevision = live.StyleRevision;
}

void HideText(HealthWidget& widget) noexcept {
  if (!widget.numbersShown) return;
  MovieView* movie = GetHudMovie();
  if (movie == nullptr) return;  // still shown: a later call tries again
  game::MovieInvoke(movie, actionscript::kHideTextPath, nullptr, nullptr, actionscript::kHideTextArgCount);
  widget.numbersShown = false;
}

// The name of whoever `actor` is fighting into `name`, which is empty on
// entry. The text is copied into the capacity the string already has.
void ReadCombatTargetName(GameActor* actor, std::string& name) noexcept {
  RefHandle target = game::CombatTargetHandle(actor);
  if (target == game::InvalidRefHandle() || target == 0) return;
  GameRef* targetRef = nullptr;
  if (game::ResolveRefHandle(&target, &targetRef)) {
    try {
      name.assign(game::RefDisplayName(targetRef));
    } catch (...) {
      name.clear();  // out of memory: no name this time
    }
  }
  // The lookup may leave a reference even when it reports failure.
  if (targetRef != nullptr) game::ReleaseRef(targetRef);
}

// `ref` belongs to the game's caller: read, never added to or given back.
void UpdateWidget(HealthWidget& widget, GameRef* ref) noexcept {
  if (ref == nullptr) return HideText(widget);
  GameActor* actor = game::CastToActor(ref);
  if (actor == nullptr) return HideText(widget);
  const float health = game::ActorHealth(actor);
  if (!(health > 0.0f)) return HideText(widget);  // dead, or NaN
  MovieView* movie = GetHudMovie();
  if (movie == nullptr) return HideText(widget);

  const double first = widget.switches.DisplayEnemyHealthNumbers ? static_cast<double>(health) : -1.0;
  std::string& combatTargetName = widget.combatTargetName;
  combatTargetName.clear();
  if (widget.switches.DisplayCombatTarget) ReadCombatTargetName(actor, combatTargetName);
  const double secondHealthFigure = game::ActorSecondHealthFigure(actor);

  UIValue values[actionscript::kUpdateTextArgCount];
  values[0].MakeNumber(first);
  values[1].MakeNumber(secondHealthFigure);
  values[2].MakeText(combatTargetName.c_str());
  game::MovieInvoke(movie, actionscript::kUpdateTextPath, nullptr, values, actionscript::kUpdateTextArgCount);
  widget.numbersShown = true;
}
}  // namespace

void HealthWidget::Drive(GameRef* ref) noexcept {
  // One snapshot load per call; the switches are the widget's, fixed since
  // data ready.
  const LiveSettings& live = CurrentLiveSettings();
  if (!ready) {
    SetUpWidget(*this, live);
  } else {
    // A reload changed a style: Setup again, then the update as usual.
    if (setupRevision != live.StyleRevision) SetUpWidget(*this, live);
    RefreshHealthText(healthText, live);
    UpdateWidget(*this, ref);
  }
}

bool TargetLookupHook::thunk(RefHandle* handle, GameRef** slot) noexcept {
  const bool found = func(handle, slot);
  self->Drive(*slot);
  return found;
}
