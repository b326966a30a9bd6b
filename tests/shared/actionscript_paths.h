#pragma once
// The ActionScript paths the plug-in calls on the HUD movie, as the tests
// expect them: written out here, not taken from the plug-in's headers, so a
// changed path in the plug-in fails the tests that watch the movie's calls.

namespace fixture {

// Loading the widget: an empty clip in the enemy bar's clip, then the movie into it.
inline constexpr char kCreateClipPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.createEmptyMovieClip";
inline constexpr char kLoadMoviePath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.loadMovie";
// The widget movie's methods.
inline constexpr char kSetupPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.Setup";
inline constexpr char kUpdateTextPath[] =
    "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.UpdateText";
inline constexpr char kHideTextPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.HideText";
inline constexpr char kSetHealthFormatPath[] =
    "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.widget.SetHealthFormat";

}  // namespace fixture
