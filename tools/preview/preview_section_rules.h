#pragma once
// The rules of each key/value section, shared by the files that hold them:
// the dispatcher in preview_rules.cpp calls each on the entries the plug-in's
// section buffer lets through.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "preview_hint.h"
#include "preview_walk.h"

// The checks of single entries of any section, each on its own line: keys,
// '#' lines, values the entry rules drop.
void EntryHints(const std::string& section, const std::vector<Entry>& entries, const SettingsRecord& loaded,
                std::vector<PreviewHint>& hints);

// A key of [Main], of a widget section or the default colour given more than
// once: which line the plug-in follows, on the first of the others.
void KeyGivenTwiceHints(const std::string& section, const std::vector<Entry>& entries, std::vector<PreviewHint>& hints);

// [Main]: the switches.
void MainSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints);

// [EnemyHealthNumbers] and [CombatTarget]: offsets, scale, colour.
void WidgetSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints);

// [LevelDifferenceColor]: the band keys and, when the template puts the
// colours into a tag (`checkColors`), their notation.
void LevelColorHints(const std::vector<Entry>& entries, bool checkColors, std::vector<PreviewHint>& hints);
