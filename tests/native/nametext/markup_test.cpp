#include <gtest/gtest.h>

// libstdc++'s regex compiler trips GCC's flow analysis when inlined here.
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"

#include <random>
#include <regex>
#include <string>

#include "markup_reference.h"
#include "nametext/markup.h"

namespace {

std::string Strip(std::string text) {
  StripMarkup(text);
  return text;
}

TEST(StripMarkup, Examples) {
  const std::pair<const char*, const char*> cases[] = {
      {"Bandit Chief", "Bandit Chief"},
      {"", ""},
      {"<font color=\"#ff0000\">Wolf</font>", "Wolf"},
      {"<font face='a>b'>Wolf</font>", "Wolf"},           // '>' inside single quotes
      {"<font face='a>Wolf<b>x", "<font face='a>Wolfx"},  // unpaired quote: no tag
      {"<a 'x>Troll<b 'y>z", "z"},                        // quotes pair across tags
      {"<b>Ma'ra's Priest</b>", "Ma'ra's Priest"},        // apostrophes outside tags
      {"Wolf <lvl 3", "Wolf <lvl 3"},                     // no closing bracket
      {"<<a>>", ">"},
      {"1<2>0", "10"},
      {"<>Wolf<>", "Wolf"},
      {"<'<>", "<'"},            // the inner '<' starts the tag
      {"<a\"b>c\">d", "c\">d"},  // double quotes are ordinary
  };
  for (const auto& [text, plain] : cases) {
    EXPECT_EQ(Strip(text), plain) << text;
    EXPECT_EQ(reference::RegexStripMarkup(text), plain) << "oracle: " << text;
  }
}

// Agrees with the regular expression on every text over the characters that
// matter, up to length 7, and on random longer ones, past the 16 bytes the
// scanner searches at a time.
TEST(StripMarkup, MatchesTheRegexOnEveryShortText) {
  const char alphabet[] = {'<', '>', '\'', '"', 'a', ' '};
  constexpr int kLetters = sizeof alphabet;
  std::string text;
  int mismatches = 0;
  for (int length = 0; length <= 7; ++length) {
    std::vector<int> digits(length, 0);
    while (true) {
      text.assign(length, ' ');
      for (int i = 0; i < length; ++i) text[i] = alphabet[digits[i]];
      if (Strip(text) != reference::RegexStripMarkup(text) && ++mismatches <= 10) ADD_FAILURE() << "[" << text << "]";
      int i = 0;
      while (i < length && ++digits[i] == kLetters) digits[i++] = 0;
      if (i == length) break;
    }
  }
  std::mt19937 random(20240611);
  std::uniform_int_distribution<int> letter(0, kLetters - 1), size(8, 40);
  for (int n = 0; n < 100000; ++n) {
    text.assign(size(random), ' ');
    for (char& c : text) c = alphabet[letter(random)];
    if (Strip(text) != reference::RegexStripMarkup(text) && ++mismatches <= 10) ADD_FAILURE() << "[" << text << "]";
  }
  EXPECT_EQ(mismatches, 0);
}

// Texts up to 64 bytes are stripped from bit masks, longer ones by a scan.
// Plain bytes after a text change nothing before them, so each short text
// strips as itself padded past the limit, on every length up to it and with
// a tag or a lone '<' at the last bit.
TEST(StripMarkup, ShortTextsStripAsLongOnes) {
  const char alphabet[] = {'<', '>', '\'', 'a'};
  const std::string padding(70, 'x');
  std::mt19937 random(20270104);
  std::uniform_int_distribution<int> letter(0, 3);
  int mismatches = 0;
  auto check = [&](const std::string& text) {
    const std::string plain = Strip(text);
    if (Strip(text + padding) != plain + padding && ++mismatches <= 10) ADD_FAILURE() << "[" << text << "]";
  };
  for (int length = 0; length <= 64; ++length) {
    for (int n = 0; n < 2000; ++n) {
      std::string text(static_cast<std::size_t>(length), ' ');
      for (char& c : text) c = alphabet[letter(random)];
      check(text);
    }
  }
  EXPECT_EQ(mismatches, 0);
  const auto text = [](const char* before, std::size_t count, char repeated, const char* after) {
    std::string made(before);
    made.append(count, repeated);
    return made.append(after);
  };
  EXPECT_EQ(Strip(text("", 61, 'a', "<b>")), text("", 61, 'a', ""));  // the tag ends at byte 63
  EXPECT_EQ(Strip(text("", 63, 'a', "<")), text("", 63, 'a', "<"));
  EXPECT_EQ(Strip(text("<", 62, '\'', ">")), "");
  EXPECT_EQ(Strip(text("<'", 61, 'a', ">")), text("<'", 61, 'a', ">"));  // no quote closes the first
  EXPECT_EQ(Strip(text("'<", 61, 'a', ">")), "'");
}

TEST(StripMarkup, LongInputs) {
  // One 100,000-character tag, its '>'s quoted.
  const std::string tag = "<font face='" + std::string(100000, '>') + "' size=" + std::string(1000, '<') + ">";
  EXPECT_EQ(Strip("Wolf" + tag + "Pack"), "WolfPack");

  // Many openings, none of them a tag: a quote no later quote closes, and no
  // '>' after it. Every '<' reads ahead to the end; the scan must not do so for
  // each of them.
  std::string noTags;
  for (int i = 0; i < 50000; ++i) noTags += "<'a";
  EXPECT_EQ(Strip(noTags), noTags);

  // The same, closed by "'>": the first '<' pairs its quotes up to the last
  // one, which stays open; the second '<' sees them shifted by one, pairs
  // them all and reaches the '>'. Checked against the regex on a short one.
  auto chunks = [](int n) {
    std::string text;
    for (int i = 0; i < n; ++i) text += "<'a";
    return text + "'>";
  };
  EXPECT_EQ(Strip(chunks(50000)), "<'a");
  EXPECT_EQ(Strip(chunks(50001)), "");
  EXPECT_EQ(reference::RegexStripMarkup(chunks(20)), "<'a");
  EXPECT_EQ(reference::RegexStripMarkup(chunks(21)), "");
}

}  // namespace
