#pragma once
// The health widget's hook in the HUD's enemy-bar code: the lookup of the
// enemy by its handle (site D), which drives the widget on the way.

#include "game/game.h"
#include "game/hook.h"

#include <cstdint>

struct HealthWidget;  // widget/health_widget.h: the state the hook drives

// Site D: does the lookup through the call the site held, then sets the
// widget up or sends it the enemy's figures.
struct TargetLookupHook : FeatureHook<HealthWidget> {
  static constexpr const char* kName = "enemy lookup (health widget)";  // Fixed text: the log's lines quote it
  static constexpr std::uintptr_t kOffset = game::offset::SiteD;
  static bool thunk(RefHandle* handle, GameRef** slot) noexcept;
  static inline game::Onward<game::RefHandleLookup, game::offset::ResolveRefHandle> func;
};

// The widget's sites in the order they take their jump slots. Without site D
// the widget would be loaded and never driven.
inline constexpr HookSite kWidgetSites[] = {SiteOf<TargetLookupHook>(Required{"health widget", "enemy lookup"})};
static_assert(SitesAreDistinct(kWidgetSites));
