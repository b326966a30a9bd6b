// The composer on the game's own enemy: its level, the player's level and its
// display name are asked of the game at every call.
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
  try {
    nametext::ComposeName(composedName, Settings.EnemyNameText, Settings.LevelDifferenceColor, Settings.DefaultColor,
                          source);
  } catch (...) {
    // Out of memory inside the game's frame: show no name rather than unwind
    // into the game.
    composedName.clear();
  }
}
