#pragma once
// A name site's text, kept with what it was made from: in steady play the
// enemy, both levels, its name and the settings stay the same for hundreds of
// frames, so a call that finds them unchanged hands back the text it made
// before instead of composing and stripping it again.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "config/live_settings.h"
#include "nametext/game_text.h"
#include "nametext/markup.h"
#include "nametext/name_composer.h"

namespace nametext {

class KeptName {
 public:
  // The text of `live`'s template for `enemy` (tags removed when `strip`), as
  // ComposeName and StripMarkup would give it afresh. `enemy` answers
  // EnemyLevel(), PlayerLevel() and Name() as for ComposeName; each value the
  // template uses is asked once, the others never. The snapshot's address
  // stands for its content: a published one is never changed or freed, so no
  // other takes its place. The characters stay valid until the next call on
  // this object. Allocates only when the name or the text outgrows every
  // earlier one; should memory run out, the text is empty.
  template <class Enemy>
  const char* Compose(const LiveSettings& live, Enemy& enemy, bool strip) noexcept;
  // The whole text of the last call, bytes after a NUL the game stops at included.
  std::string_view Text() const noexcept { return {m_text.data(), m_textSize}; }

 private:
  // Which of the game's values the template reads.
  struct Uses {
    bool enemyLevel = false, playerLevel = false, name = false;
  };
  static Uses UsesOf(const NameTemplate& tokens) noexcept;
  // The values of one call, handed to ComposeName in place of the game.
  struct Values {
    std::uint16_t enemyLevel, playerLevel;
    const char* name;
    std::size_t nameSize;
    std::uint16_t EnemyLevel() const noexcept { return enemyLevel; }
    std::uint16_t PlayerLevel() const noexcept { return playerLevel; }
    const char* Name() const noexcept { return name; }
    std::size_t NameSize() const noexcept { return nameSize; }
  };

  // The miss, kept out of the hit's way: keeps `values`' name, composes and
  // strips the text, and notes what it was made from.
  const char* Recompose(const LiveSettings& live, Uses uses, Values values, bool strip) noexcept;

  // The text's m_textSize bytes and its NUL. m_text keeps the size it
  // reached, so that composing a text no longer than an earlier one neither
  // allocates nor calls anything to lengthen it (its bytes past the NUL mean
  // nothing).
  std::string m_text;
  std::size_t m_textSize = 0;
  // What the text was made from; m_live is null while the text is not a whole
  // composition (at first, or after memory ran out).
  const LiveSettings* m_live = nullptr;
  bool m_stripped = false;
  Uses m_uses;
  std::uint16_t m_enemyLevel = 0;
  std::uint16_t m_playerLevel = 0;
  // The name's bytes, then kKeptTextPadding NULs (KeepText).
  std::string m_name;
  std::size_t m_nameSize = 0;
};

template <class Enemy>
const char* KeptName::Compose(const LiveSettings& live, Enemy& enemy, bool strip) noexcept {
  const bool sameRules = &live == m_live && strip == m_stripped;
  const Uses uses = sameRules ? m_uses : UsesOf(live.EnemyNameText);
  const std::uint16_t enemyLevel = uses.enemyLevel ? enemy.EnemyLevel() : 0;
  const std::uint16_t playerLevel = uses.playerLevel ? enemy.PlayerLevel() : 0;
  const char* const name = uses.name ? enemy.Name() : "";
  if (sameRules && enemyLevel == m_enemyLevel && playerLevel == m_playerLevel &&
      SameText(name, m_name.data(), m_nameSize))
    return m_text.data();
  return Recompose(live, uses, Values{enemyLevel, playerLevel, name, 0}, strip);
}

}  // namespace nametext
