#pragma once
// The name text's hooks in the HUD's enemy-bar code: the fetch of the
// enemy's name (sites A and B) and the call that sets the bar's text (C).
// Each kName is fixed text: the log's lines about the site quote it.

#include "game/game.h"
#include "game/hook.h"

#include <cstdint>

struct NameText;  // nametext/name_text.h: the state the hooks work on

// Site A: the name as plain text; the composed name without its tags.
struct NameHookPlain : FeatureHook<NameText> {
  static constexpr const char* kName = "enemy name (plain)";
  static constexpr std::uintptr_t kOffset = game::offset::SiteA;
  using Replaces = game::EnemyBarName;
  static const char* thunk(GameActor* enemy) noexcept;
};

// Site B: the name with markup; the composed name whole, or without its tags
// while site C does not make the bar render them (its fallback).
struct NameHookMarkup : FeatureHook<NameText> {
  static constexpr const char* kName = "enemy name (markup)";
  static constexpr std::uintptr_t kOffset = game::offset::SiteB;
  using Replaces = game::EnemyBarName;
  static const char* thunk(GameActor* enemy) noexcept;
};

// Site C: the bar's text passes on to the call the site held, its first three
// arguments untouched and its html flag forced on.
struct NameHookHtmlFlag {
  static constexpr const char* kName = "enemy name text (html flag)";
  static constexpr std::uintptr_t kOffset = game::offset::SiteC;
  static std::uint64_t thunk(std::uint64_t siteArg1, std::uint64_t siteArg2, std::uint64_t siteArg3,
                             bool html) noexcept;
  static inline game::Onward<game::EnemyBarText, game::offset::SetEnemyBarText> func;
};

// The name text's sites in the order they take their jump slots. Without site
// C the bar would show site B's tags as text, so site B strips them until C is
// patched; sites A and B each work without the other sites.
inline constexpr HookSite kNameTextSites[] = {SiteOf<NameHookPlain>(), SiteOf<NameHookMarkup>(),
                                              SiteOf<NameHookHtmlFlag>(FallsBackTo<NameHookMarkup>{})};
static_assert(SitesAreDistinct(kNameTextSites));
