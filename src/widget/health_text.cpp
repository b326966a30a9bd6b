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
// The template's text lives in the snapshot, which is never freed.
void Send(HealthTextSent& sent, MovieView* movie, const LiveSettings& live) noexcept {
  UIValue format;
  format.MakeText(live.EnemyHealthText ? live.EnemyHealthText->c_str() : "");
  game::MovieInvoke(movie, actionscript::kSetHealthFormatPath, nullptr, &format,
                    actionscript::kSetHealthFormatArgCount);
  sent.templateSent = live.EnemyHealthText.has_value();
  sent.revision = live.HealthTextRevision;
}
}  // namespace

void SendHealthTextAfterSetup(HealthTextSent& sent, MovieView* movie, const LiveSettings& live) noexcept {
  if (live.EnemyHealthText || sent.templateSent)
    Send(sent, movie, live);
  else
    sent.revision = live.HealthTextRevision;
}

void RefreshHealthText(HealthTextSent& sent, const LiveSettings& live) noexcept {
  if (sent.revision == live.HealthTextRevision) return;
  if (!live.EnemyHealthText && !sent.templateSent) {
    sent.revision = live.HealthTextRevision;  // the widget draws its own text already
    return;
  }
  MovieView* movie = GetHudMovie();
  if (movie != nullptr) Send(sent, movie, live);
}
