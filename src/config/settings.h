#pragma once
// The plug-in's one settings record, filled once from Orrivane.ini at data
// ready and read-only from then on.

#include <cstdint>
#include <map>
#include <string>
#include <vector>

// Placement, size and colour of one text of the health widget. The plug-in
// gives them no unit: the widget movie reads them.
struct WidgetStyle {
  std::int32_t OffsetX;
  std::int32_t OffsetY;
  std::int32_t Scale;
  std::int32_t Color;
};

// Level difference (enemy level minus player level) -> colour text. Each key
// is the lower end of a band reaching up to the next key.
using LevelColorTable = std::map<std::int32_t, std::string>;

// Tokens of the name template: literal text (never containing '$', possibly
// empty) or one of the placeholders "$1" (level), "$2" (name), "$3" (colour).
using NameTemplate = std::vector<std::string>;

struct SettingsRecord {
  bool Orrivane = true;  // the enemy name text
  bool DisplayEnemyHealthNumbers = true;
  bool DisplayCombatTarget = false;
  WidgetStyle EnemyHealthNumbers{0, 30, 100, 0xFFFFFF};
  WidgetStyle CombatTarget{110, 45, 100, 0xFFFFFF};
  LevelColorTable LevelDifferenceColor;
  std::string DefaultColor = "#999999";
  NameTemplate EnemyNameText;
  std::string IniPath;

  // Reads Orrivane.ini into the record; logs only values it cannot convert.
  void Load();
  // Writes every setting to the log.
  void Dump() const;
};

extern SettingsRecord Settings;
