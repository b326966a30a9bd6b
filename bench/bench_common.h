#pragma once
// What the benchmarks share: the enemy bar's typical settings on the stubbed game.

struct Plugin;

namespace bench {

// The stubbed game, a template with a colour tag around the name and level,
// three colour bands, and the widget set up with both texts on: the features
// of a plug-in object built afresh, which the hooks reach from then on.
void SetUpTypicalGame();
// That object.
Plugin& TypicalPlugin();

}  // namespace bench
