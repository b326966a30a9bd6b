// The health figures' template sent to the widget: on site D's thread, from
// the snapshot the call loaded.
#include "widget/health_text.h"

#include <cstdint>

#include "config/live_settings.h"
#include "game/game.h"
#include "widget/menu_lookup.h"
#include "widget/movie_interface.h"
#include "widget/ui_value.h"

namespace {
// The health text revision of the snapshot last sent (or found to need
// nothing), and whether the widget holds a template of ours.
std::uint32_t sentRevision = 0;
bool templateSent = false;

// The template's text lives in the snapshot, which is never freed.
void Send(MovieView* movie, const LiveSettings& live) noexcept {
  UIValue format;
  format.MakeText(live.EnemyHealthText ? live.EnemyHealthText->c_str() : "");
  game::MovieInvoke(movie, actionscript::kSetHealthFormatPath, nullptr, &format,
                    actionscript::kSetHealthFormatArgCount);
  templateSent = live.EnemyHealthText.has_value();
  sentRevision = live.HealthTextRevision;
}
}  // namespace

void SendHealthTextAfterSetup(MovieView* movie, const LiveSettings& live) noexcept {
  if (live.EnemyHealthText || templateSent)
    Send(movie, live);
  else
    sentRevision = live.HealthTextRevision;
}

void RefreshHealthText(const LiveSettings& live) noexcept {
  if (sentRevision == live.HealthTextRevision) return;
  if (!live.EnemyHealthText && !templateSent) {
    sentRevision = live.HealthTextRevision;  // the widget draws its own text already
    return;
  }
  MovieView* movie = GetHudMovie();
  if (movie != nullptr) Send(movie, live);
}
