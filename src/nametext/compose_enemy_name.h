#pragma once
// The name sites' texts on the game's own enemy: its level, the player's
// level and its display name are asked of the game at every call, and the
// text is composed only when they or the settings changed.

#include "config/live_settings.h"
#include "game/game.h"
#include "nametext/kept_name.h"

// The text of the live settings' template (the snapshot in use) for `enemy`,
// kept in `site`: the game is asked for the enemy's level, the player's level
// and the enemy's name once each, as the template uses them, and the text is
// composed (and stripped when `strip`) only when they or the snapshot
// changed. Never throws: should memory run out, the text is empty.
inline const char* ComposeEnemyName(GameActor* enemy, nametext::KeptName& site, bool strip) noexcept {
  struct GameEnemy {
    GameActor* actor;
    std::uint16_t EnemyLevel() const noexcept { return game::ActorLevel(actor); }
    std::uint16_t PlayerLevel() const noexcept { return game::ActorLevel(game::PlayerRef()); }
    const char* Name() const noexcept { return game::RefDisplayName(actor); }
  } source{enemy};
  // The snapshot of this call: one load; a reload publishes another, and this
  // one stays valid.
  return site.Compose(CurrentLiveSettings(), source, strip);
}
