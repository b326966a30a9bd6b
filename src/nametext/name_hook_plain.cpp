// Site A: the enemy bar fetches the enemy's name as plain text. It gets the
// composed name with its tags stripped, in place of the game's own name.
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"

const char* NameHookPlain::thunk(GameActor* enemy) noexcept {
  ComposeEnemyName(enemy);
  StripMarkup(composedName);
  return composedName.c_str();
}
