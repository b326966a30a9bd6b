// Site B: the enemy bar asks for the enemy's name with markup. The game's own
// callee is no longer called; the composed name comes back whole, or without
// its tags when site C does not make the bar render them.
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "nametext/name_hooks.h"

std::atomic<bool> markupRendered{true};

const char* NameHookMarkup::thunk(GameActor* enemy) noexcept {
  ComposeEnemyName(enemy);
  if (!markupRendered.load(std::memory_order_relaxed)) StripMarkup();
  return composedName.c_str();
}
