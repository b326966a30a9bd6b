// The composer on any tokens, colour table, levels and name, against the
// steps of the algorithm as written: placeholders told by a leading '$' and
// their last character, the colour found by visiting the keys from the
// greatest down. Input, one item per line:
//   enemy-level player-level
//   default colour
//   table entries "key colour", up to a line "|"
//   tokens, up to a line "|"
//   the name (the rest, line feeds included)
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

#include "nametext/name_composer.h"

namespace {

struct Enemy {
  std::uint16_t enemyLevel, playerLevel;
  std::string name;
  int enemyReads = 0, playerReads = 0, nameReads = 0;
  std::uint16_t EnemyLevel() { return ++enemyReads, enemyLevel; }
  std::uint16_t PlayerLevel() { return ++playerReads, playerLevel; }
  const char* Name() { return ++nameReads, name.c_str(); }
};

std::string_view NextLine(std::string_view& input, bool& more) {
  const std::size_t feed = input.find('\n');
  more = feed != std::string_view::npos;
  const std::string_view line = input.substr(0, more ? feed : input.size());
  input.remove_prefix(more ? feed + 1 : input.size());
  return line;
}

const std::string& ModelColour(const LevelColorTable& table, const std::string& defaultColor, std::int32_t diff) {
  for (auto entry = table.rbegin(); entry != table.rend(); ++entry)
    if (entry->first <= diff) return entry->second;
  return defaultColor;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view input(reinterpret_cast<const char*>(data), size);
  bool more = true;
  const std::string levels(NextLine(input, more));
  char* end = nullptr;
  const auto enemyLevel = static_cast<std::uint16_t>(std::strtoul(levels.c_str(), &end, 10));
  const auto playerLevel = static_cast<std::uint16_t>(std::strtoul(end, nullptr, 10));
  const std::string defaultColor(NextLine(input, more));

  LevelColorTable table;
  while (more) {
    const std::string line(NextLine(input, more));
    if (line == "|") break;
    const std::size_t blank = line.find(' ');
    const long long key = std::strtoll(line.c_str(), nullptr, 10);
    table.emplace(static_cast<std::int32_t>(key), blank == std::string::npos ? "" : line.substr(blank + 1));
  }
  NameTemplate tokens;
  while (more) {
    const std::string line(NextLine(input, more));
    if (line == "|") break;
    tokens.push_back(line);
  }
  Enemy enemy{enemyLevel, playerLevel, std::string(input)};

  std::string out = "text of an earlier enemy";
  nametext::ComposeName(out, tokens, table, defaultColor, enemy);

  std::string expected;
  int levelReads = 0, playerReads = 0, nameReads = 0;
  const std::int32_t diff = std::int32_t{enemyLevel} - std::int32_t{playerLevel};
  for (const std::string& token : tokens) {
    if (token.empty() || token[0] != '$') {
      expected += token;
    } else if (token.back() == '1') {
      expected += std::to_string(enemyLevel);
      ++levelReads;
    } else if (token.back() == '2') {
      expected += enemy.name.c_str();  // up to its NUL
      ++nameReads;
    } else if (token.back() == '3') {
      expected += ModelColour(table, defaultColor, diff);
      ++levelReads, ++playerReads;
    }
  }
  if (out != expected) {
    std::fprintf(stderr, "composed \"%s\", expected \"%s\"\n", out.c_str(), expected.c_str());
    std::abort();
  }
  if (enemy.enemyReads != levelReads || enemy.playerReads != playerReads || enemy.nameReads != nameReads)
    std::abort();  // the game is asked at every placeholder, nothing cached
  for (std::int32_t d : {diff, diff - 1, diff + 1, INT32_MIN, INT32_MAX})
    if (&nametext::ChooseColor(table, defaultColor, d) != &ModelColour(table, defaultColor, d)) std::abort();
  return 0;
}
