#pragma once
// The health figures' template in the preview: the figures the widget draws
// for a few healths, and hints about the line after [EnemyHealthText].

#include <array>
#include <string>
#include <string_view>
#include <vector>

#include "config/live_settings.h"
#include "preview_hint.h"

// The figures the widget movie draws for `health` of `total`: without a
// template "87 / 120" (health rounded up, total rounded); with one, the
// template with ${health} and ${max} rounded up and ${percent} the health
// times 100 over the total, rounded up (0 when the total is not above 0).
std::string HealthFigures(const HealthTemplate& healthText, double health, double total);

// The healths the preview shows the figures for.
struct HealthSample {
  const char* label;
  double health;
  double total;
};
inline constexpr std::array<HealthSample, 3> kHealthSamples = {{
    {"full health, 120 of 120", 120, 120},
    {"87 of 120", 87, 120},
    {"0.3 of 120", 0.3, 120},
}};

// Hints about the template line after "[EnemyHealthText]": a placeholder it
// does not know (dropped), a '%' with no ${percent} before it.
void HealthTemplateHints(std::string_view fileBytes, std::vector<PreviewHint>& hints);
