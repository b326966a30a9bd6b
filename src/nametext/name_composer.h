#pragma once
// The text the HUD's enemy bar shows in place of the enemy's name, built from
// the player's template: literal pieces, the enemy's level, its name and a
// colour chosen by how far its level lies from the player's.

#include <cstdint>
#include <cstring>
#include <string>

#include "config/settings.h"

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
// player's, so nothing is cached between placeholders. An enemy that also
// answers NameSize() gives the size of the name it gave, which then is not
// measured.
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
        if constexpr (requires { enemy.NameSize(); }) {
          out.append(name, enemy.NameSize());
        } else {
          out.append(name, std::strlen(name));
        }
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
