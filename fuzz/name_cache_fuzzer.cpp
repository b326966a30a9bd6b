// The name sites' kept texts against composing afresh. The input drives a
// game: snapshots published (new ones, and copies of earlier ones at new
// addresses), levels and names changed (the bytes behind the same pointer
// too, at any alignment), site B's stripping switched, and calls of sites A
// and B interleaved. Every text must be what ComposeName and StripMarkup give
// from nothing, the game asked at most once per value, and the text the other
// site handed back unchanged.
#include <fuzzer/FuzzedDataProvider.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <string>

#include "nametext/kept_name.h"

namespace {

struct Enemy {
  std::uint16_t level = 1, playerLevel = 1;
  char buffer[80] = {};
  const char* name = buffer;
  int enemyReads = 0, playerReads = 0, nameReads = 0;
  std::uint16_t EnemyLevel() { return ++enemyReads, level; }
  std::uint16_t PlayerLevel() { return ++playerReads, playerLevel; }
  const char* Name() { return ++nameReads, name; }
};

LiveSettings RandomSnapshot(FuzzedDataProvider& in) {
  LiveSettings live;
  for (int n = in.ConsumeIntegralInRange(0, 8); n > 0; --n) {
    switch (in.ConsumeIntegralInRange(0, 6)) {
      case 0: live.EnemyNameText.push_back("$1"); break;
      case 1: live.EnemyNameText.push_back("$2"); break;
      case 2: live.EnemyNameText.push_back("$3"); break;
      case 3: live.EnemyNameText.push_back(in.ConsumeBool() ? "$" : "$x"); break;
      default: {
        std::string literal = in.ConsumeRandomLengthString(16);  // never a '$', as the reader makes them
        for (char& c : literal)
          if (c == '$') c = '\'';
        live.EnemyNameText.push_back(literal);
      }
    }
  }
  for (int n = in.ConsumeIntegralInRange(0, 4); n > 0; --n)
    live.LevelDifferenceColor[in.ConsumeIntegralInRange(-8, 8)] = in.ConsumeRandomLengthString(12);
  live.DefaultColor = in.ConsumeRandomLengthString(12);
  return live;
}

std::string Afresh(const LiveSettings& live, const Enemy& enemy, bool strip) {
  Enemy copy = enemy;
  std::string text;
  nametext::ComposeName(text, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, copy);
  if (strip) StripMarkup(text);
  return text;
}

// The text with every byte outside printable ASCII as \xHH.
std::string Escaped(const std::string& text) {
  std::string shown;
  for (unsigned char c : text) {
    char hex[5];
    std::snprintf(hex, sizeof hex, "\\x%02X", c);
    shown += c >= 0x20 && c < 0x7F && c != '\\' ? std::string(1, static_cast<char>(c)) : std::string(hex);
  }
  return shown;
}

[[noreturn]] void Fail(const char* what, const std::string& got, const std::string& expected) {
  std::fprintf(stderr, "%s: \"%s\", expected \"%s\"\n", what, Escaped(got).c_str(), Escaped(expected).c_str());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  FuzzedDataProvider in(data, size);
  // Every snapshot of this input lives until its end, as in the game; the
  // sites are made afresh for each input, so none holds an earlier input's.
  std::deque<LiveSettings> snapshots;
  snapshots.push_back(RandomSnapshot(in));
  Enemy enemies[2];
  nametext::KeptName sites[2];
  std::string shown[2];
  const char* shownAt[2] = {nullptr, nullptr};
  bool markupStripped = false;
  while (in.remaining_bytes() > 0) {
    Enemy& changed = enemies[in.ConsumeBool() ? 1 : 0];
    switch (in.ConsumeIntegralInRange(0, 7)) {
      case 0: snapshots.push_back(RandomSnapshot(in)); break;
      case 1: snapshots.push_back(snapshots[in.ConsumeIntegralInRange<std::size_t>(0, snapshots.size() - 1)]); break;
      case 2: changed.level = in.ConsumeIntegralInRange<std::uint16_t>(0, 12); break;
      case 3: changed.playerLevel = in.ConsumeBool() ? in.ConsumeIntegral<std::uint16_t>() : 5; break;
      case 4: {
        // New bytes, at the same or another place of the enemy's buffer.
        const std::size_t offset = in.ConsumeIntegralInRange<std::size_t>(0, 8);
        const std::string text = in.ConsumeRandomLengthString(sizeof changed.buffer - 9);
        std::memcpy(changed.buffer + offset, text.c_str(), text.size() + 1);
        changed.name = changed.buffer + offset;
        break;
      }
      case 5: markupStripped = !markupStripped; break;
      default: break;  // the same inputs again
    }
    const int site = in.ConsumeBool() ? 1 : 0;
    Enemy& enemy = enemies[in.ConsumeBool() ? 1 : 0];
    const LiveSettings& live = snapshots.back();
    const bool strip = site == 0 || markupStripped;
    const std::string expected = Afresh(live, enemy, strip);
    enemy.enemyReads = enemy.playerReads = enemy.nameReads = 0;
    shownAt[site] = sites[site].Compose(live, enemy, strip);
    shown[site] = sites[site].Text();
    if (shown[site] != expected || shownAt[site] != sites[site].Text().data())
      Fail(site == 0 ? "site A" : "site B", shown[site], expected);
    if (enemy.enemyReads > 1 || enemy.playerReads > 1 || enemy.nameReads > 1) std::abort();
    const int other = 1 - site;
    if (shownAt[other] != nullptr && std::memcmp(shownAt[other], shown[other].data(), shown[other].size() + 1) != 0)
      Fail("the other site's text", std::string(shownAt[other], shown[other].size()), shown[other]);
  }
  return 0;
}
