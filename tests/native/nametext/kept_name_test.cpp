// A name site's kept text against composing afresh: the same bytes for every
// input, the game asked once per value, each site's text its own, and no heap
// once the texts have grown.
#include <gtest/gtest.h>
#include <sys/mman.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <new>
#include <random>
#include <string>
#include <vector>

#include "config/settings_templates.h"
#include "nametext/kept_name.h"

namespace {

std::atomic<long> allocations{0};
std::atomic<bool> failNextAllocation{false};

// The game's side of one enemy: its name sits in a buffer of its own, so a
// test can change the bytes behind the same pointer, as the game may.
struct FakeEnemy {
  std::uint16_t level = 1;
  std::uint16_t playerLevel = 1;
  char buffer[256] = {};
  const char* name = buffer;
  int enemyReads = 0, playerReads = 0, nameReads = 0;

  void SetName(const char* text, std::size_t offset = 0) {
    std::memcpy(buffer + offset, text, std::strlen(text) + 1);
    name = buffer + offset;
  }
  std::uint16_t EnemyLevel() { return ++enemyReads, level; }
  std::uint16_t PlayerLevel() { return ++playerReads, playerLevel; }
  const char* Name() { return ++nameReads, name; }
};

LiveSettings Snapshot(const std::string& line,
                      LevelColorTable bands = {{-5, "#00ff00"}, {0, "#ffffff"}, {5, "#ff0000"}},
                      std::string defaultColor = "#999999") {
  LiveSettings live;
  TokenizeTemplateLine(line, live.EnemyNameText);
  live.LevelDifferenceColor = std::move(bands);
  live.DefaultColor = std::move(defaultColor);
  return live;
}

// What the site's text must be: composed from nothing, with the same values.
std::string Afresh(const LiveSettings& live, const FakeEnemy& enemy, bool strip) {
  FakeEnemy copy = enemy;
  std::string text;
  nametext::ComposeName(text, live.EnemyNameText, live.LevelDifferenceColor, live.DefaultColor, copy);
  if (strip) StripMarkup(text);
  return text;
}

std::string Describe(const LiveSettings& live, const FakeEnemy& enemy, bool strip) {
  std::string tokens;
  for (const std::string& token : live.EnemyNameText) tokens += "[" + token + "]";
  return "tokens " + tokens + ", level " + std::to_string(enemy.level) + ", player " +
         std::to_string(enemy.playerLevel) + ", name \"" + enemy.name + "\"" + (strip ? ", stripped" : "");
}

TEST(KeptName, EveryCallGivesWhatComposingAfreshGives) {
  std::deque<LiveSettings> snapshots;  // never freed while a site may hold one, as in the game
  const LiveSettings& shipped = snapshots.emplace_back(Snapshot("<font color='${color}'>${name} Lv.${level}</font>"));
  const LiveSettings& empty = snapshots.emplace_back(Snapshot(""));
  const LiveSettings& twice = snapshots.emplace_back(Snapshot("<b c='${color}'>${name}</b>${color}"));
  const LiveSettings& republished = snapshots.emplace_back(shipped);  // the same content, published again
  const LiveSettings& otherBands = snapshots.emplace_back(
      Snapshot("<font color='${color}'>${name} Lv.${level}</font>", {{0, "#123456"}}, "#000000"));

  FakeEnemy enemy;
  enemy.level = 27;
  enemy.playerLevel = 25;
  enemy.SetName("Draugr Restless Lord");
  nametext::KeptName site;
  struct Step {
    const char* what;
    const LiveSettings* live;
    std::uint16_t level, playerLevel;
    const char* name;  // nullptr: change no byte
    std::size_t offset;
    bool strip;
  };
  const Step steps[] = {
      {"first call", &shipped, 27, 25, nullptr, 0, true},
      {"the same again", &shipped, 27, 25, nullptr, 0, true},
      {"enemy's level", &shipped, 28, 25, nullptr, 0, true},
      {"player's level, another band", &shipped, 28, 30, nullptr, 0, true},
      {"same pointer, other bytes", &shipped, 28, 30, "Draugr Restless Lorn", 0, true},
      {"same pointer, shorter", &shipped, 28, 30, "Draugr", 0, true},
      {"same pointer, longer again", &shipped, 28, 30, "Draugr Restless", 0, true},
      {"longer than any before", &shipped, 28, 30, "Draugr Restless Lord of the Forgotten Vale, Who Sleeps", 3, true},
      {"a name that is a prefix of the kept one", &shipped, 28, 30, "Draugr Restless Lord of the Forgotten", 3, true},
      {"the kept one a prefix of the name", &shipped, 28, 30, "Draugr Restless Lord of the Forgotten!", 3, true},
      {"empty name", &shipped, 28, 30, "", 5, true},
      {"empty template", &empty, 28, 30, "Wolf", 0, true},
      {"empty template, other values", &empty, 1, 1, "Bear", 0, true},
      {"colour twice", &twice, 1, 1, "Bear", 0, true},
      {"colour twice, kept", &twice, 1, 1, nullptr, 0, true},
      {"colour twice, not stripped", &twice, 1, 1, nullptr, 0, false},
      {"colour twice, player's level", &twice, 1, 9, nullptr, 0, false},
      {"back to the first snapshot", &shipped, 1, 9, nullptr, 0, false},
      {"the same content published again", &republished, 1, 9, nullptr, 0, false},
      {"other bands, same template", &otherBands, 1, 9, nullptr, 0, false},
      {"other bands, stripped", &otherBands, 1, 9, nullptr, 0, true},
  };
  for (const Step& step : steps) {
    enemy.level = step.level;
    enemy.playerLevel = step.playerLevel;
    if (step.name != nullptr) enemy.SetName(step.name, step.offset);
    const std::string expected = Afresh(*step.live, enemy, step.strip);
    EXPECT_EQ(site.Compose(*step.live, enemy, step.strip), expected)
        << step.what << ": " << Describe(*step.live, enemy, step.strip);
  }
}

TEST(KeptName, AsksEachValueOnceAndOnlyThoseTheTemplateUses) {
  struct Case {
    const char* line;
    int enemyReads, playerReads, nameReads;
  };
  const Case cases[] = {
      {"${color}${name}${level}${color}${name}${level}", 1, 1, 1},
      {"${level}${level}", 1, 0, 0},
      {"${name} and ${name}", 0, 0, 1},
      {"<b>Foe</b>", 0, 0, 0},  // no value: the player is not even looked up
      {"", 0, 0, 0},
  };
  for (const Case& c : cases) {
    const LiveSettings live = Snapshot(c.line);
    FakeEnemy enemy;
    enemy.SetName("Wolf");
    nametext::KeptName site;
    for (int call = 0; call < 3; ++call) {  // a miss, then hits
      enemy.enemyReads = enemy.playerReads = enemy.nameReads = 0;
      site.Compose(live, enemy, call % 2 == 0);
      EXPECT_EQ(enemy.enemyReads, c.enemyReads) << c.line << ", call " << call;
      EXPECT_EQ(enemy.playerReads, c.playerReads) << c.line << ", call " << call;
      EXPECT_EQ(enemy.nameReads, c.nameReads) << c.line << ", call " << call;
    }
  }
}

TEST(KeptName, ASiteNeverChangesTheTextTheOtherHandedBack) {
  const LiveSettings live = Snapshot("<i>${name}</i> ${level}");
  FakeEnemy wolf, giant;
  wolf.SetName("Wolf");
  giant.SetName("Giant of the Frozen Wastes, Herder of Mammoths");
  nametext::KeptName plain, markup;
  const char* shownA = plain.Compose(live, wolf, true);
  const char* shownB = markup.Compose(live, giant, false);
  markup.Compose(live, wolf, true);  // a miss that grows nothing and changes B's text
  markup.Compose(live, giant, false);
  EXPECT_STREQ(shownA, "Wolf 1");
  plain.Compose(live, giant, true);
  plain.Compose(live, wolf, true);
  EXPECT_EQ(markup.Compose(live, giant, false), shownB);  // a hit: the same characters
  EXPECT_STREQ(shownB, "<i>Giant of the Frozen Wastes, Herder of Mammoths</i> 1");
}

TEST(KeptName, NoHeapOnAHitNorOnAMissOnceGrown) {
  const LiveSettings live = Snapshot("<font color='${color}'>${name} Lv.${level}</font>");
  FakeEnemy enemy;
  enemy.SetName("Draugr Restless Lord of the Vale");
  nametext::KeptName site;
  site.Compose(live, enemy, true);
  const long before = allocations.load();
  for (int i = 0; i < 1000; ++i) {
    enemy.level = static_cast<std::uint16_t>(i % 3);  // a miss every call but the hits between
    enemy.SetName(i % 2 == 0 ? "Draugr" : "Draugr Restless Lord of the Val");
    site.Compose(live, enemy, true);
    site.Compose(live, enemy, true);
  }
  EXPECT_EQ(allocations.load() - before, 0);
}

TEST(KeptName, OutOfMemoryGivesAnEmptyTextAndTheNextCallComposes) {
  const LiveSettings live = Snapshot("${name}!");
  FakeEnemy enemy;
  enemy.SetName("Wolf");
  nametext::KeptName site;
  EXPECT_STREQ(site.Compose(live, enemy, true), "Wolf!");
  const std::string longer(200, 'x');
  enemy.SetName(longer.c_str());  // outgrows the name's storage
  failNextAllocation = true;
  EXPECT_STREQ(site.Compose(live, enemy, true), "");
  EXPECT_EQ(site.Compose(live, enemy, true), longer + "!");
}

// Random templates, bands, levels and names, calls of two sites interleaved,
// snapshots swapped and published between calls, names changed behind the
// same pointer: every text is what composing afresh gives, and the text the
// other site handed back stays as it was.
TEST(KeptName, RandomCallsOfBothSitesEqualComposingAfresh) {
  std::mt19937 random(27);
  auto pick = [&random](std::size_t count) { return static_cast<int>(random() % count); };
  const char* const pieces[] = {"<",  ">",   "'",  "\"", "a",  " ",  "<b>", "</b>", "<f c='",
                                "'>", "Lv.", "$1", "$2", "$3", "$3", "$",   "$9",   ""};
  auto randomSnapshot = [&] {
    LiveSettings live;
    for (int n = pick(7); n > 0; --n) live.EnemyNameText.push_back(pieces[pick(std::size(pieces))]);
    for (int n = pick(4); n > 0; --n) live.LevelDifferenceColor[pick(11) - 5] = pieces[pick(std::size(pieces))];
    live.DefaultColor = pick(2) == 0 ? "#999999" : "'<";
    return live;
  };
  const char* const names[] = {"Wolf", "Wolf'", "W<o>lf", "", "Ma'ra's <Priest>", "Wolfhound of the North Ridge"};

  std::deque<LiveSettings> snapshots;
  snapshots.push_back(randomSnapshot());
  FakeEnemy enemies[2];
  nametext::KeptName sites[2];
  std::string shown[2];
  const char* shownAt[2] = {nullptr, nullptr};
  bool markupStripped = false;
  int failures = 0;
  for (int call = 0; call < 200000 && failures < 5; ++call) {
    switch (pick(8)) {
      case 0: snapshots.push_back(randomSnapshot()); break;
      case 1: snapshots.push_back(snapshots[static_cast<std::size_t>(pick(snapshots.size()))]); break;
      case 2: enemies[pick(2)].level = static_cast<std::uint16_t>(pick(12)); break;
      case 3: enemies[pick(2)].playerLevel = static_cast<std::uint16_t>(pick(12)); break;
      case 4: enemies[pick(2)].SetName(names[pick(std::size(names))], static_cast<std::size_t>(pick(9))); break;
      case 5: markupStripped = !markupStripped; break;
      default: break;  // the same inputs again
    }
    const int site = pick(2);
    FakeEnemy& enemy = enemies[pick(2)];
    // The newest snapshot, as the game always loads; now and then an older one.
    const LiveSettings& live =
        pick(5) == 0 ? snapshots[static_cast<std::size_t>(pick(snapshots.size()))] : snapshots.back();
    const bool strip = site == 0 || markupStripped;
    const std::string expected = Afresh(live, enemy, strip);
    shownAt[site] = sites[site].Compose(live, enemy, strip);
    shown[site] = sites[site].Text();
    if (shown[site] != expected) {
      ++failures;
      ADD_FAILURE() << "call " << call << " at site "
                    << "AB"[site] << ": \"" << shown[site] << "\", afresh \"" << expected << "\"; "
                    << Describe(live, enemy, strip);
    }
    const int other = 1 - site;
    if (shownAt[other] != nullptr && shown[other] != shownAt[other]) {
      ++failures;
      ADD_FAILURE() << "call " << call << " at site "
                    << "AB"[site] << " changed the other site's text to \"" << shownAt[other] << "\" from \""
                    << shown[other] << "\"";
    }
  }
}

// The game's text is loaded by aligned words: a text that ends at the last
// byte of a page followed by one that cannot be read, at every alignment and
// length, is compared and copied without a fault and rightly.
TEST(GameText, StopsInTheTextsLastPage) {
  const std::size_t page = static_cast<std::size_t>(sysconf(_SC_PAGESIZE));
  void* region = mmap(nullptr, 2 * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  ASSERT_NE(region, MAP_FAILED);
  char* const end = static_cast<char*>(region) + page;
  ASSERT_EQ(mprotect(end, page, PROT_NONE), 0);
  const std::string letters = "Draugr Restless Lord of the Forgotten Vale";
  std::string copy = "an earlier, longer name than any of these, with its padding";
  for (std::size_t length = 0; length <= letters.size(); ++length) {
    const std::string text = letters.substr(0, length);
    char* const at = end - length - 1;  // its NUL is the page's last byte
    std::memcpy(at, text.c_str(), length + 1);
    auto same = [at](std::string kept) {
      const std::size_t size = kept.size();
      kept.append(nametext::kKeptTextPadding, '\0');
      return nametext::SameText(at, kept.data(), size);
    };
    EXPECT_TRUE(same(text)) << length;
    EXPECT_FALSE(same(text + "x")) << length;
    EXPECT_FALSE(same(letters + "!")) << length;
    if (length > 0) {
      EXPECT_FALSE(same(text.substr(0, length - 1))) << length;
    }
    for (std::size_t i = 0; i < length; ++i) {
      std::string other = text;
      other[i] ^= 0x20;
      EXPECT_FALSE(same(other)) << length << " at " << i;
    }

    ASSERT_EQ(nametext::KeepText(at, copy), length);
    EXPECT_EQ(copy.substr(0, length + nametext::kKeptTextPadding), text + std::string(nametext::kKeptTextPadding, '\0'))
        << length;
    EXPECT_TRUE(nametext::SameText(at, copy.data(), length)) << length;
  }
  munmap(region, 2 * page);
}

}  // namespace

// The counting replacement of the global allocator, paired malloc/free; it
// fails once when a test asks.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
void* operator new(std::size_t size) {
  allocations.fetch_add(1, std::memory_order_relaxed);
  if (failNextAllocation.exchange(false)) throw std::bad_alloc();
  if (void* p = std::malloc(size == 0 ? 1 : size)) return p;
  throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
