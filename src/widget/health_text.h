#pragma once
// The health figures' template on the widget: SetHealthFormat right after each
// Setup when the settings file has a template, and again at the next update
// when a reload changed it. Without a template nothing is sent: the widget
// draws its own "87 / 120".

#include <cstdint>

struct LiveSettings;
struct MovieView;

// What the widget holds of the template, on site D's thread.
struct HealthTextSent {
  // The health text revision of the snapshot last sent (or found to need
  // nothing), and whether the widget holds a template of ours.
  std::uint32_t revision = 0;
  bool templateSent = false;
};

// Right after a Setup on `movie`: the template of `live`, or "" when it has
// none but the widget still holds one (Setup leaves it in place).
void SendHealthTextAfterSetup(HealthTextSent& sent, MovieView* movie, const LiveSettings& live) noexcept;

// Before an update of a set-up widget: the template of `live` again when a
// reload changed it since the last one sent ("" once the file has none). Waits
// for the next call while the HUD has no movie.
void RefreshHealthText(HealthTextSent& sent, const LiveSettings& live) noexcept;
