// The game's side of a managed UIValue. Kept apart from the copy and release
// rules so that those build and are tested without the game.
#include "game/game.h"
#include "widget/ui_value.h"

void UIValue::TakeHold() noexcept { game::UIValueAddRef(owner, this, payload.bits); }
void UIValue::DropHold() noexcept { game::UIValueRelease(owner, this, payload.bits); }
