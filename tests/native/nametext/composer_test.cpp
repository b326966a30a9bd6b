#include <gtest/gtest.h>

#include <atomic>
#include <cstdlib>
#include <new>
#include <string>
#include <vector>

#include "nametext/markup.h"
#include "nametext/name_composer.h"

namespace {

// Every operator new of this program is counted, to prove the hot path
// allocates nothing once the text has grown to fit.
std::atomic<long> allocations{0};

// An enemy whose level may change from one read to the next, as the game's
// could between two colour placeholders.
struct FakeEnemy {
  std::vector<std::uint16_t> levels;  // one per read; the last repeats
  std::uint16_t playerLevel = 1;
  std::string name;
  int enemyReads = 0, playerReads = 0, nameReads = 0;

  std::uint16_t EnemyLevel() {
    const std::size_t i = std::min<std::size_t>(enemyReads++, levels.size() - 1);
    return levels[i];
  }
  std::uint16_t PlayerLevel() {
    ++playerReads;
    return playerLevel;
  }
  const char* Name() {
    ++nameReads;
    return name.c_str();
  }
};

std::string Compose(const NameTemplate& tokens, FakeEnemy& enemy, const LevelColorTable& table = {},
                    const std::string& defaultColor = "#999999") {
  std::string out = "left over from an earlier enemy";
  nametext::ComposeName(out, tokens, table, defaultColor, enemy);
  return out;
}

struct ColourCase {
  std::uint16_t enemy, player;
  const char* colour;
};

TEST(Composer, ColourIsTheBandOfTheGreatestKeyNotAboveTheDifference) {
  const LevelColorTable bands{{-10, "P"}, {-3, "Q"}, {3, "R"}, {10, "S"}};
  const ColourCase cases[] = {
      {80, 100, "D"},
      {90, 100, "P"},
      {96, 100, "P"},
      {97, 100, "Q"},
      {100, 100, "Q"},
      {103, 100, "R"},
      {109, 100, "R"},
      {110, 100, "S"},
      {600, 100, "S"},
      // Levels are widened before subtracting: no 16-bit wrap-around.
      {65535, 0, "S"},
      {0, 65535, "D"},
  };
  for (const ColourCase& c : cases) {
    FakeEnemy enemy{{c.enemy}, c.player};
    EXPECT_EQ(Compose({"$3"}, enemy, bands, "D"), c.colour) << c.enemy << " vs " << c.player;
    EXPECT_EQ(enemy.enemyReads, 1);
    EXPECT_EQ(enemy.playerReads, 1);
  }

  const LevelColorTable zero{{0, "even or above"}};
  for (const ColourCase& c : {ColourCase{4, 5, "D"}, {5, 5, "even or above"}, {6, 5, "even or above"}}) {
    FakeEnemy enemy{{c.enemy}, c.player};
    EXPECT_EQ(Compose({"$3"}, enemy, zero, "D"), c.colour) << c.enemy;
  }

  for (const ColourCase& c : {ColourCase{0, 65535, "D"}, {5, 5, "D"}, {65535, 0, "D"}}) {
    FakeEnemy enemy{{c.enemy}, c.player};
    EXPECT_EQ(Compose({"$3"}, enemy, {}, "D"), c.colour) << c.enemy;
  }
}

TEST(Composer, LevelIsPlainDecimal) {
  const std::pair<std::uint16_t, const char*> cases[] = {
      {0, "0"}, {7, "7"}, {10, "10"}, {100, "100"}, {9999, "9999"}, {40000, "40000"}, {65535, "65535"}};
  for (const auto& [level, text] : cases) {
    FakeEnemy enemy{{level}};
    EXPECT_EQ(Compose({"[", "$1", "]"}, enemy), std::string("[") + text + "]");
  }
}

TEST(Composer, TokensInOrder) {
  FakeEnemy wolf{{7}, 1, "Wolf"};
  EXPECT_EQ(Compose({"$1", " ", "$2"}, wolf), "7 Wolf");

  // Each colour placeholder asks the game for both levels again.
  FakeEnemy rising{{5, 30}, 5, "Bandit"};
  EXPECT_EQ(Compose({"$3", "|", "$2", "|", "$3"}, rising, {{0, "A"}, {20, "B"}}), "A|Bandit|B");
  EXPECT_EQ(rising.enemyReads, 2);
  EXPECT_EQ(rising.playerReads, 2);

  // "$" alone, any other last character and empty literals add nothing and
  // ask the game nothing.
  FakeEnemy quiet{{3}, 1, "Skeever"};
  EXPECT_EQ(Compose({"a", "$", "", "$9", "$x", "b"}, quiet), "ab");
  EXPECT_EQ(quiet.enemyReads + quiet.playerReads + quiet.nameReads, 0);

  // An empty template leaves no text of the earlier enemy behind.
  EXPECT_EQ(Compose({}, quiet), "");
  EXPECT_EQ(Compose({""}, quiet), "");
}

TEST(Composer, HugeNameAndTemplate) {
  // 100,000-character name and tag: no recursion, no exception.
  FakeEnemy enemy{{12}, 10, std::string(100000, 'n')};
  const std::string tag = "<font color='" + std::string(100000, '>') + "'>";
  std::string text;
  nametext::ComposeName(text, {tag, "$2", "$1", "</font>"}, {{0, "x"}}, "d", enemy);
  ASSERT_EQ(text.size(), tag.size() + 100000 + 2 + 7);
  StripMarkup(text);
  EXPECT_EQ(text, std::string(100000, 'n') + "12");
}

TEST(Composer, SteadyStateAllocatesNothing) {
  const NameTemplate tokens{"<font color=\"", "$3", "\">", "$2", " (", "$1", ")</font>"};
  const LevelColorTable table{{-5, "#00ff00"}, {0, "#ffffff"}, {5, "#ff0000"}};
  FakeEnemy enemy{{27}, 25, "Draugr Wight Lord of"};
  std::string text;
  nametext::ComposeName(text, tokens, table, "#999999", enemy);
  StripMarkup(text);
  EXPECT_EQ(text, "Draugr Wight Lord of (27)");

  const long before = allocations.load();
  for (int i = 0; i < 1000; ++i) {
    nametext::ComposeName(text, tokens, table, "#999999", enemy);
    if (i % 2 == 0) StripMarkup(text);
  }
  EXPECT_EQ(allocations.load() - before, 0);
  EXPECT_EQ(text, "<font color=\"#ffffff\">Draugr Wight Lord of (27)</font>");
}

}  // namespace

// The counting replacement of the global allocator, paired malloc/free.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
