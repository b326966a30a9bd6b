#pragma once
// What the preview makes of a settings file, for the console tool and the
// settings page alike: the plug-in's log lines for the file, and the enemy
// bars the plug-in's composer builds from it.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "preview_hints.h"
#include "preview_html.h"

// An enemy to show: its name and level (levelGiven: not the player's own).
struct PreviewEnemyRow {
  std::string name;
  std::uint16_t level;
  bool levelGiven;
};

// The plug-in's own steps at data ready on the file at `readerPath`, into the
// captured log: Load, then Dump and the lines after it. Settings holds the
// result. Returns how many values Load could not convert.
int LoadAndLogSettings(const std::string& readerPath);

// The enemies of the default table: the first level of every colour band and
// the level just below it, and the player's own level; none below level 1.
std::vector<PreviewEnemyRow> DefaultEnemies(std::uint16_t playerLevel);

// One enemy's bar from Settings, by the plug-in's composer and stripper.
PreviewBar ComposeBar(const PreviewEnemyRow& row, std::uint16_t playerLevel);

// A hint's line to paste as the preview prints it: control bytes and bytes
// that are not UTF-8 as \xNN, at most about kFixLimit characters.
constexpr std::size_t kFixLimit = 4096;
std::string FixAsPrinted(const PreviewHint& hint);
