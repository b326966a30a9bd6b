// The composer on the game's own enemy: its level, the player's level and its
// display name are asked of the game at every call.
#include "config/settings_watch.h"
#include "game/game.h"
#include "nametext/name_composer.h"

namespace {

struct GameEnemy {
  GameActor* actor;
  std::uint16_t EnemyLevel() const noexcept { return game::ActorLevel(actor); }
  std::uint16_t PlayerLevel() const noexcept { return game::ActorLevel(game::PlayerRef()); }
  const char* Name() const noexcept { return game::RefDisplayName(actor); }
};

}  // namespace

void ComposeEnemyName(GameActor* enemy) noexcept {
  GameEnemy source{enemy};
  // The snapshot of this call: one load; a reload publishes another, and this
  // one stays valid.
  const LiveSettings& live = CurrentLiveSettings();
  try {
    nametext::ComposeName(composedName, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, source);
  } catch (...) {
    // Out of memory inside the game's frame: show no name rather than unwind
    // into the game.
    composedName.clear();
  }
}
