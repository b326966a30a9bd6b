#pragma once
// What the benchmarks share: the enemy bar's typical settings on the stubbed game.

namespace bench {

// The stubbed game, a template with a colour tag around the name and level,
// three colour bands, and the widget set up with both texts on.
void SetUpTypicalGame();

}  // namespace bench
