// placeholder until the widget subsystem lands
#include "widget/target_lookup_hook.h"
#include "widget/widget_manager.h"
// Forwards both arguments unchanged to game::ResolveRefHandle and returns its answer, so the hook
// adds nothing.
bool TargetLookupHook(RefHandle* handle, GameRef** slot) noexcept { return game::ResolveRefHandle(handle, slot); }
EnemyHealthWidgetManager* WidgetManagerInstance() noexcept { return nullptr; }
void DestroyWidgetManager() noexcept {}
