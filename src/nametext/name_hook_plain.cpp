// Site A: the enemy bar fetches the enemy's name as plain text. It gets the
// composed name with its tags stripped, in place of the game's own name.
#include "nametext/compose_enemy_name.h"
#include "nametext/name_hooks.h"
#include "nametext/name_text.h"

const char* NameHookPlain::thunk(GameActor* enemy) noexcept {
  // Site A's own text, its tags removed.
  return ComposeEnemyName(enemy, self->plainName, true);
}
