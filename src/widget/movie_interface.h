#pragma once
// The ActionScript interface between the plug-in and the HUD: the methods it
// calls on the HUD movie to load the widget, and the widget movie's own
// methods with the number of arguments each takes.
//
// Fixed text: the widget movie (movie/) answers to these paths, HUD replacers
// keep them, and the tests match them. Do not reword any of them.

#include <cstdint>

namespace actionscript {

// The game's menu whose movie every call goes to.
inline constexpr char kHudMenuName[] = "HUD Menu";

// Loading the widget, once: an empty clip in the HUD's enemy health clip, then
// the widget movie into that clip. The clip's depth travels as text.
inline constexpr char kCreateClipPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.createEmptyMovieClip";
inline constexpr std::uint32_t kCreateClipArgCount = 2;  // clip name, depth
inline constexpr char kLoadMoviePath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.loadMovie";
inline constexpr std::uint32_t kLoadMovieArgCount = 1;  // movie file
inline constexpr char kWidgetClipName[] = "EnemyHealthNumbers";
inline constexpr char kWidgetClipDepth[] = "2";
inline constexpr char kWidgetMovieFile[] = "EnemyHealthNumbers.swf";

// The widget movie's methods.
// Setup: OffsetX, OffsetY, Scale, Color of the health numbers, then of the
// combat target's name.
inline constexpr char kSetupPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.Setup";
inline constexpr std::uint32_t kSetupArgCount = 8;
// UpdateText: health (-1 when the numbers are off), the second health figure,
// the combat target's name ("" for none).
inline constexpr char kUpdateTextPath[] =
    "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.UpdateText";
inline constexpr std::uint32_t kUpdateTextArgCount = 3;
inline constexpr char kHideTextPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.HideText";
inline constexpr std::uint32_t kHideTextArgCount = 0;
// SetHealthFormat: the health figures' template, "" for the widget's own text.
inline constexpr char kSetHealthFormatPath[] =
    "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.SetHealthFormat";
inline constexpr std::uint32_t kSetHealthFormatArgCount = 1;

}  // namespace actionscript
