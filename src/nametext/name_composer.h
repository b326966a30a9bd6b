#pragma once
// The text the HUD's enemy bar shows in place of the enemy's name, built from
// the player's template: literal pieces, the enemy's level, its name and a
// colour chosen by how far its level lies from the player's.

#include <cstdint>
#include <cstring>
#include <string>

#include "config/settings.h"

struct GameActor;

// The last composed name. The hooks hand the game a pointer to its characters,
// valid until the next name-hook call. Its capacity is kept between calls, so
// composing a name no longer than an earlier one allocates nothing.
extern std::string composedName;

// Rebuilds composedName for `enemy` from the live settings' template (the
// snapshot in use), asking the game for the levels and the name at every call. Never throws: should memory
// run out, the name is left empty.
void ComposeEnemyName(GameActor* enemy) noexcept;

namespace nametext {

// Appends `level` in decimal: no sign, no leading zeros, "0" for zero.
void AppendLevel(std::string& out, std::uint16_t level);

// The colour of the greatest key not above `diff` (enemy level minus player
// level), or `defaultColor` when every key is above it or the table is empty.
const std::string& ChooseColor(const LevelColorTable& table, const std::string& defaultColor,
                               std::int32_t diff) noexcept;

// Composes into `out` (emptied first). `enemy` answers EnemyLevel(),
// PlayerLevel() (both std::uint16_t) and Name() (NUL-terminated text); each
// is asked once per placeholder that needs it, the enemy's level before the
// player's, so nothing is cached between placeholders.
template <class Enemy>
void ComposeName(std::string& out, const NameTemplate& tokens, const LevelColorTable& table,
                 const std::string& defaultColor, Enemy& enemy) {
  out.clear();
  for (const std::string& token : tokens) {
    switch (KindOfToken(token)) {
      case TokenKind::kLiteral: out += token; break;
      case TokenKind::kLevel: AppendLevel(out, enemy.EnemyLevel()); break;
      case TokenKind::kName: {
        const char* name = enemy.Name();
        out.append(name, std::strlen(name));
        break;
      }
      case TokenKind::kColor: {
        const std::int32_t enemyLevel = enemy.EnemyLevel();
        const std::int32_t playerLevel = enemy.PlayerLevel();
        out += ChooseColor(table, defaultColor, enemyLevel - playerLevel);
        break;
      }
      case TokenKind::kNothing: break;
    }
  }
}

}  // namespace nametext
