#pragma once
// The text the HUD's enemy bar shows in place of the enemy's name, built from
// the player's template: literal pieces, the enemy's level, its name and a
// colour chosen by how far its level lies from the player's.

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "config/live_settings.h"

namespace nametext {

// Writes `level` in decimal (no sign, no leading zeros, "0" for zero) to the
// end of `digits` and returns where it starts.
char* LevelDigits(char (&digits)[5], std::uint16_t level) noexcept;

// Appends `level` in decimal to `out`.
template <class Out>
void AppendLevel(Out& out, std::uint16_t level) {
  char digits[5];
  const char* const first = LevelDigits(digits, level);
  out.append(first, static_cast<std::size_t>(digits + sizeof digits - first));
}

// The colour of the greatest key not above `diff` (enemy level minus player
// level), or `defaultColor` when every key is above it or the table is empty.
const std::string& ChooseColor(const LevelColorTable& table, const std::string& defaultColor,
                               std::int32_t diff) noexcept;

// Composes into `out` (emptied first): a std::string, or any text that has
// clear() and append(const char*, std::size_t). `enemy` answers EnemyLevel(),
// PlayerLevel() (both std::uint16_t) and Name() (NUL-terminated text); each
// is asked once per placeholder that needs it, the enemy's level before the
// player's, so nothing is cached between placeholders. An enemy that also
// answers NameSize() gives the size of the name it gave, which then is not
// measured.
template <class Out, class Enemy>
void ComposeName(Out& out, const NameTemplate& tokens, const LevelColorTable& table, const std::string& defaultColor,
                 Enemy& enemy) {
  out.clear();
  for (const std::string& token : tokens) {
    switch (KindOfToken(token)) {
      case TokenKind::kLiteral: out.append(token.data(), token.size()); break;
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
        const std::string& color = ChooseColor(table, defaultColor, enemyLevel - playerLevel);
        out.append(color.data(), color.size());
        break;
      }
      case TokenKind::kNothing: break;
    }
  }
}

}  // namespace nametext
