#pragma once
// A page that shows the enemy health bar as the HUD draws it, one bar per
// enemy: the name text with its markup, the health figures of the widget
// (and, with a health figures' template, the figures at a few healths).
// Everything from the settings file or an enemy's name is escaped; the page
// builds the few tags the HUD's text renderer knows itself and runs no script.

#include <cstdint>
#include <string>
#include <string_view>

#include <vector>

#include "config/settings.h"

// One enemy's bar, as the preview composed it.
struct PreviewBar {
  std::string name;
  std::uint16_t level = 0;
  std::int32_t difference = 0;
  std::string band;    // which colour band chose ${color}, in words
  std::string color;   // the colour text ${color} stands for
  std::string markup;  // the bar text with its markup, as the HUD gets it
  std::string shown;   // the bar text as the HUD's name field shows it
};

// The bar's name as HTML: the text the HUD's name field holds for the markup,
// each piece in the colour, size, face and style its tags give it. No tag of
// the markup reaches the page; the page builds its own.
std::string HudMarkupToHtml(std::string_view markup);

// The whole page, self-contained.
std::string BarPage(const std::vector<PreviewBar>& bars, std::uint16_t playerLevel, const SettingsRecord& settings);

// The page's layout, which its browser test measures: each enemy's block is
// kBlockHeight pixels high, below a title of kTitleHeight; the name text's
// line lies kNameTop to kNameTop + kNameHeight pixels into a block.
constexpr int kPageWidth = 760;
constexpr int kTitleHeight = 56;
constexpr int kBlockHeight = 190;
constexpr int kNameTop = 14;
constexpr int kNameHeight = 36;
// With a health figures' template, one more block of that height ends the
// page: the figures at full health, 87 of 120 and 0.3 of 120, in columns of
// kHealthColumnWidth pixels from kHealthColumnLeft, each below its own bar.
constexpr int kHealthColumnLeft = 16;
constexpr int kHealthColumnWidth = 248;
