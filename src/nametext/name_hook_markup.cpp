// Site B: the enemy bar fetches the enemy's name with markup. It gets the
// composed name whole, or stripped while site C cannot make the bar render
// the tags.
#include "nametext/compose_enemy_name.h"
#include "nametext/name_hooks.h"

std::atomic<bool> markupRendered{true};

const char* NameHookMarkup::thunk(GameActor* enemy) noexcept {
  return ComposeEnemyName(enemy, composedNameMarkup, !markupRendered.load(std::memory_order_relaxed));
}
