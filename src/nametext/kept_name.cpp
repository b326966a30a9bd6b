// A name site's kept text: which of the game's values a template reads, and
// the text made again when the values or the snapshot changed.
#include "nametext/kept_name.h"

namespace nametext {

KeptName::Uses KeptName::UsesOf(const NameTemplate& tokens) noexcept {
  Uses uses;
  for (const std::string& token : tokens) {
    switch (KindOfToken(token)) {
      case TokenKind::kLevel: uses.enemyLevel = true; break;
      case TokenKind::kName: uses.name = true; break;
      case TokenKind::kColor: uses.enemyLevel = uses.playerLevel = true; break;
      case TokenKind::kLiteral:
      case TokenKind::kNothing: break;
    }
  }
  return uses;
}

const char* KeptName::Recompose(const LiveSettings& live, Uses uses, Values values, bool strip) noexcept {
  m_live = nullptr;
  try {
    m_nameSize = KeepText(values.name, m_name);
    values.name = m_name.data();
    values.nameSize = m_nameSize;
    ComposeName(m_text, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, values);
  } catch (...) {
    // Out of memory inside the game's frame: show no name rather than unwind
    // into the game, and compose again at the next call.
    m_text.clear();
    return m_text.c_str();
  }
  if (strip) StripMarkup(m_text);
  m_live = &live;
  m_stripped = strip;
  m_uses = uses;
  m_enemyLevel = values.enemyLevel;
  m_playerLevel = values.playerLevel;
  return m_text.c_str();
}

}  // namespace nametext
