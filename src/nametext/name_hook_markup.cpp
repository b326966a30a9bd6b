// Site B: the enemy bar fetches the enemy's name with markup. It gets the
// composed name whole, or stripped while site C cannot make the bar render
// the tags.
#include "nametext/compose_enemy_name.h"
#include "nametext/name_hooks.h"
#include "nametext/name_text.h"

const char* NameHookMarkup::thunk(GameActor* enemy) noexcept {
  return ComposeEnemyName(enemy, self->markupName, self->MarkupStripped());
}
