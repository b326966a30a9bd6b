// Site A: the enemy bar asks for the enemy's name as plain text. The game's own
// callee is no longer called; the composed name comes back without its tags.
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"

const char* NameHookPlain::thunk(GameActor* enemy) noexcept {
  ComposeEnemyName(enemy);
  StripMarkup();
  return composedName.c_str();
}
