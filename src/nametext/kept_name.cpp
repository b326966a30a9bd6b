// A name site's kept text: which of the game's values a template reads, and
// the text made again when the values or the snapshot changed.
#include "nametext/kept_name.h"

namespace nametext {

namespace {

// Copies `count` bytes from `from` to `to` (apart from them) with no library
// call: eight at a time, the last eight or four ending at the end, or bytes.
#if defined(__clang__)
__attribute__((no_builtin("memcpy")))  // the loop is not to become a call
#endif
inline void
CopyBytes(char* to, const char* from, std::size_t count) noexcept {
  if (count >= 8) {
    for (std::size_t at = 0; at + 8 < count; at += 8) word::Store(to + at, word::Load(from + at));
    word::Store(to + count - 8, word::Load(from + count - 8));
  } else if (count >= 4) {
    std::uint32_t first, last;
    std::memcpy(&first, from, 4);
    std::memcpy(&last, from + count - 4, 4);
    std::memcpy(to, &first, 4);
    std::memcpy(to + count - 4, &last, 4);
  } else {
    // One byte at a time: a level's digits were just stored so, and a wider
    // load of them would wait for the stores.
    for (std::size_t at = 0; at < count; ++at) to[at] = from[at];
  }
}

// The kept text as ComposeName writes it, piece by piece, with no library
// call unless it grows.
class TextWriter {
 public:
  explicit TextWriter(std::string& buffer) noexcept : m_buffer(buffer) {}
  void clear() noexcept { m_size = 0; }
  void append(const char* data, std::size_t count) {
    if (m_buffer.size() < m_size + count + 1) m_buffer.resize(2 * (m_size + count + 1));
    CopyBytes(m_buffer.data() + m_size, data, count);
    m_size += count;
  }
  std::size_t size() const noexcept { return m_size; }

 private:
  std::string& m_buffer;
  std::size_t m_size = 0;
};

}  // namespace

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
  TextWriter text(m_text);
  try {
    m_nameSize = KeepText(values.name, m_name);
    values.name = m_name.data();
    values.nameSize = m_nameSize;
    ComposeName(text, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, values);
  } catch (...) {
    // Out of memory inside the game's frame: show no name rather than unwind
    // into the game, and compose again at the next call.
    m_textSize = 0;
    m_text[0] = '\0';
    return m_text.data();
  }
  m_textSize = strip ? StripMarkup(m_text.data(), text.size()) : text.size();
  m_text[m_textSize] = '\0';
  m_live = &live;
  m_stripped = strip;
  m_uses = uses;
  m_enemyLevel = values.enemyLevel;
  m_playerLevel = values.playerLevel;
  return m_text.data();
}

}  // namespace nametext
