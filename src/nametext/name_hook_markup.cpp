// Site B: the enemy bar asks for the enemy's name with markup. The game's own
// callee is no longer called; the composed name comes back whole.
#include "config/settings_watch.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"

const char* NameHookMarkup(GameActor* enemy) noexcept {
  ReloadSettingsIfDue();
  ComposeEnemyName(enemy);
  return composedName.c_str();
}
