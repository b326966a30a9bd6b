// Characters that cannot be seen or that look like others, as forum posts and
// word processors bring them: a no-break space where a blank should be, a
// zero-width space, a Unicode minus in a band key, a full-width digit. Where
// one changes what the plug-in reads, the hint names it and its column, says
// what it changes, and gives the line without it.
#include <algorithm>
#include <cstdint>
#include <optional>
#include <set>
#include <utility>

#include "config/settings.h"
#include "config/settings_file.h"
#include "preview_fates.h"
#include "preview_rules.h"
#include "preview_text.h"

namespace {

struct LookAlike {
  std::string_view bytes;  // in UTF-8
  const char* name;        // the character's Unicode name and code
  const char* seeming;     // what it passes for
  std::string_view plain;  // what the player meant: a character, or nothing
};

// clang-format off
constexpr LookAlike kLookAlikes[] = {
    {"\xC2\xA0",     "NO-BREAK SPACE (U+00A0)",                "looks like a blank",         " "},
    {"\xE2\x80\xAF", "NARROW NO-BREAK SPACE (U+202F)",         "looks like a blank",         " "},
    {"\xE3\x80\x80", "IDEOGRAPHIC SPACE (U+3000)",             "looks like a blank",         " "},
    {"\xE2\x80\x8B", "ZERO WIDTH SPACE (U+200B)",              "does not show",              ""},
    {"\xE2\x80\x8C", "ZERO WIDTH NON-JOINER (U+200C)",         "does not show",              ""},
    {"\xE2\x80\x8D", "ZERO WIDTH JOINER (U+200D)",             "does not show",              ""},
    {"\xE2\x81\xA0", "WORD JOINER (U+2060)",                   "does not show",              ""},
    {"\xEF\xBB\xBF", "ZERO WIDTH NO-BREAK SPACE (U+FEFF, a byte-order mark)", "does not show",              ""},
    {"\xC2\xAD",     "SOFT HYPHEN (U+00AD)",                   "does not show",              ""},
    {"\xE2\x88\x92", "MINUS SIGN (U+2212)",                    "looks like -",               "-"},
    {"\xE2\x80\x90", "HYPHEN (U+2010)",                        "looks like -",               "-"},
    {"\xE2\x80\x91", "NON-BREAKING HYPHEN (U+2011)",           "looks like -",               "-"},
    {"\xE2\x80\x93", "EN DASH (U+2013)",                       "looks like -",               "-"},
    {"\xE2\x80\x94", "EM DASH (U+2014)",                       "looks like -",               "-"},
    {"\xEF\xBC\x8D", "FULLWIDTH HYPHEN-MINUS (U+FF0D)",        "looks like -",               "-"},
    {"\xEF\xBC\x8B", "FULLWIDTH PLUS SIGN (U+FF0B)",           "looks like +",               "+"},
    {"\xEF\xBC\x9D", "FULLWIDTH EQUALS SIGN (U+FF1D)",         "looks like =",               "="},
    {"\xEF\xBC\x9B", "FULLWIDTH SEMICOLON (U+FF1B)",           "looks like ;",               ";"},
    {"\xEF\xBC\x83", "FULLWIDTH NUMBER SIGN (U+FF03)",         "looks like #",               "#"},
    {"\xEF\xBC\xBB", "FULLWIDTH LEFT SQUARE BRACKET (U+FF3B)", "looks like [",               "["},
    {"\xEF\xBC\xBD", "FULLWIDTH RIGHT SQUARE BRACKET (U+FF3D)","looks like ]",               "]"},
    {"\xEF\xBC\x90", "FULLWIDTH DIGIT ZERO (U+FF10)",          "looks like 0",               "0"},
    {"\xEF\xBC\x91", "FULLWIDTH DIGIT ONE (U+FF11)",           "looks like 1",               "1"},
    {"\xEF\xBC\x92", "FULLWIDTH DIGIT TWO (U+FF12)",           "looks like 2",               "2"},
    {"\xEF\xBC\x93", "FULLWIDTH DIGIT THREE (U+FF13)",         "looks like 3",               "3"},
    {"\xEF\xBC\x94", "FULLWIDTH DIGIT FOUR (U+FF14)",          "looks like 4",               "4"},
    {"\xEF\xBC\x95", "FULLWIDTH DIGIT FIVE (U+FF15)",          "looks like 5",               "5"},
    {"\xEF\xBC\x96", "FULLWIDTH DIGIT SIX (U+FF16)",           "looks like 6",               "6"},
    {"\xEF\xBC\x97", "FULLWIDTH DIGIT SEVEN (U+FF17)",         "looks like 7",               "7"},
    {"\xEF\xBC\x98", "FULLWIDTH DIGIT EIGHT (U+FF18)",         "looks like 8",               "8"},
    {"\xEF\xBC\x99", "FULLWIDTH DIGIT NINE (U+FF19)",          "looks like 9",               "9"},
};
// clang-format on

// How long a quote of a setting is at most, where the hint has room for it.
constexpr std::size_t kQuoteCharacters = 96;
// A hint's forms, fullest first, as (characters named, quote length): its
// quotes cut shorter first, then fewer of the characters named, so that a
// template line of several look-alikes still fits a hint's length.
constexpr std::pair<std::size_t, std::size_t> kHintForms[] = {
    {3, kQuoteCharacters}, {3, 64}, {3, 48}, {3, 36}, {3, 24}, {2, 24}, {1, 24}, {1, 12}};

// A file of many such lines: the first ones are enough, and each check reads
// the whole file again, so a large file gets fewer (about 64 MB read at most).
constexpr std::size_t kLinesChecked = 50;
constexpr std::size_t kBytesReadAgain = 64u << 20;

const LookAlike* LookAlikeAt(std::string_view text) {
  for (const LookAlike& l : kLookAlikes)
    if (text.substr(0, l.bytes.size()) == l.bytes) return &l;
  return nullptr;
}

struct Found {
  std::size_t at;  // byte offset in the line
  const LookAlike* what;
};

std::vector<Found> LookAlikesIn(std::string_view line) {
  std::vector<Found> found;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (static_cast<unsigned char>(line[i]) < 0xC2) continue;
    if (const LookAlike* l = LookAlikeAt(line.substr(i))) {
      found.push_back({i, l});
      i += l->bytes.size() - 1;
    }
  }
  return found;
}

// The column as an editor counts it: characters, not bytes.
std::size_t Column(std::string_view line, std::size_t at) {
  std::size_t column = 1;
  for (std::size_t i = 0; i < at; ++i) column += (static_cast<unsigned char>(line[i]) & 0xC0) != 0x80;
  return column;
}

// The text with each look-alike written as its code, so that a hint shows it.
std::string Visible(std::string_view text, std::size_t limit) {
  std::string shown;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const LookAlike* l = static_cast<unsigned char>(text[i]) >= 0xC2 ? LookAlikeAt(text.substr(i)) : nullptr;
    if (l == nullptr) {
      shown += text[i];
      continue;
    }
    const std::string_view name = l->name;
    shown.append("<").append(name.substr(name.rfind('(') + 1, name.size() - name.rfind('(') - 2)).append(">");
    i += l->bytes.size() - 1;
  }
  return Shown(shown, limit);
}

std::string TemplateText(const NameTemplate& tokens) {
  std::string text;
  for (const std::string& token : tokens)
    text += token == kLevelPlaceholder   ? "${level}"
            : token == kNamePlaceholder  ? "${name}"
            : token == kColorPlaceholder ? "${color}"
                                         : token;
  return text;
}

// The first band that differs between two tables: its key, and its colour in
// each ("not set" where a table lacks it).
std::optional<std::pair<std::string, std::pair<std::string, std::string>>> BandDifference(
    const LevelColorTable& with, const LevelColorTable& without, std::size_t limit) {
  auto colour = [&](const LevelColorTable& table, const auto& key) {
    const auto found = table.find(key);
    return found == table.end() ? std::string("not set") : Visible(found->second, limit);
  };
  std::set<std::int32_t> keys;
  for (const auto& band : with) keys.insert(band.first);
  for (const auto& band : without) keys.insert(band.first);
  for (const auto& key : keys) {
    std::string a = colour(with, key), b = colour(without, key);
    if (a != b) return std::pair(std::to_string(key), std::pair(std::move(a), std::move(b)));
  }
  return std::nullopt;
}

std::string Quoted(const std::string& text) {
  std::string quoted(1, '"');
  quoted.append(text).append(1, '"');
  return quoted;
}

// The first setting that differs, in words: "X is A with it and B without"
// (`them` for several characters); quotes of text are cut to about `limit`
// characters.
std::string Difference(const SettingsRecord& with, const SettingsRecord& without, std::size_t limit, bool them) {
  auto both = [them](const std::string& what, const std::string& a, const std::string& b) {
    return what + " is " + a + (them ? " with them and " : " with it and ") + b + " without";
  };
  const std::pair<const char*, bool SettingsRecord::*> switches[] = {
      {"Orrivane", &SettingsRecord::DisplayEnemyNameText},
      {"DisplayEnemyHealthNumbers", &SettingsRecord::DisplayEnemyHealthNumbers},
      {"DisplayCombatTarget", &SettingsRecord::DisplayCombatTarget}};
  for (const auto& [name, field] : switches)
    if (with.*field != without.*field)
      return both(std::string("[Main] ").append(name), with.*field ? "true" : "false",
                  without.*field ? "true" : "false");
  const std::pair<const char*, WidgetStyle SettingsRecord::*> styles[] = {
      {"EnemyHealthNumbers", &SettingsRecord::EnemyHealthNumbers}, {"CombatTarget", &SettingsRecord::CombatTarget}};
  const std::pair<const char*, std::int32_t WidgetStyle::*> fields[] = {{"OffsetX", &WidgetStyle::OffsetX},
                                                                        {"OffsetY", &WidgetStyle::OffsetY},
                                                                        {"Scale", &WidgetStyle::Scale},
                                                                        {"Color", &WidgetStyle::Color}};
  for (const auto& [section, style] : styles)
    for (const auto& [key, field] : fields)
      if ((with.*style).*field != (without.*style).*field)
        return both(std::string("[").append(section).append("] ").append(key), std::to_string((with.*style).*field),
                    std::to_string((without.*style).*field));
  if (with.LevelDifferenceColor != without.LevelDifferenceColor)
    if (const auto band = BandDifference(with.LevelDifferenceColor, without.LevelDifferenceColor, limit))
      return both("[LevelDifferenceColor] band " + band->first, band->second.first, band->second.second);
  if (with.DefaultColor != without.DefaultColor)
    return both("the default colour", Visible(with.DefaultColor, limit), Visible(without.DefaultColor, limit));
  if (with.EnemyNameText != without.EnemyNameText) {
    auto spelt = [&](const NameTemplate& tokens) {
      return tokens.empty() ? std::string("none") : Quoted(Visible(TemplateText(tokens), limit));
    };
    return both("the name template", spelt(with.EnemyNameText), spelt(without.EnemyNameText));
  }
  if (with.EnemyHealthText != without.EnemyHealthText) {
    auto spelt = [&](const HealthTemplate& text) { return text ? Quoted(Visible(*text, limit)) : std::string("none"); };
    return both("the health figures' template", spelt(with.EnemyHealthText), spelt(without.EnemyHealthText));
  }
  return {};
}

// Whether the byte at `at` of the template line lies inside a tag or a
// placeholder, where the HUD or the plug-in reads it.
bool InsideMarkup(std::string_view line, std::size_t at) {
  for (const auto& [open, close] : {std::pair<std::string_view, char>{"<", '>'}, {"${", '}'}}) {
    const std::size_t start = line.rfind(open, at);
    if (start == std::string_view::npos) continue;
    const std::size_t end = line.find(close, start);
    if (end != std::string_view::npos && end > at) return true;
  }
  return false;
}

}  // namespace

bool HoldsLookAlike(std::string_view text) { return !LookAlikesIn(text).empty(); }

void LookAlikeHints(std::string_view fileBytes, const FileWalk& walk, std::vector<PreviewHint>& hints) {
  // The lines of the entries of the sections the plug-in reads.
  std::set<int> keys;
  for (const auto& [section, entries] : walk.sections)
    for (const Entry& e : entries)
      if (e.hasEquals) keys.insert(e.line);

  // What the file gives as written, read once the first such line turns up.
  std::optional<SettingsRecord> asWritten;
  std::size_t checked = 0;
  // The template reader skips a byte-order mark at the very start (the
  // profile reader's own hint is the walk's).
  const std::size_t bom = fileBytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (const TextLine& line : EditorLines(fileBytes.substr(bom))) {
    std::vector<Found> found = LookAlikesIn(line.text);
    if (found.empty()) continue;
    if (++checked > std::clamp<std::size_t>(kBytesReadAgain / (fileBytes.size() + 1), 1, kLinesChecked)) break;
    if (!asWritten) asWritten = ReadAsPlugin(fileBytes);
    // The file with this line's characters replaced by what they pass for.
    auto readWithout = [&](const std::vector<Found>& which, bool trim) {
      std::string mended(line.text);
      for (auto f = which.rbegin(); f != which.rend(); ++f)
        mended.replace(f->at, f->what->bytes.size(), f->what->plain);
      if (trim) {
        // The blanks a look-alike leaves around a key, a value or a header are
        // trimmed by the profile reader: the line to paste goes without them.
        const std::size_t equals = mended.find('=');
        if (equals != std::string::npos && keys.count(line.number) != 0)
          mended = std::string(TrimProfileBlanks(std::string_view(mended).substr(0, equals))) + "=" +
                   std::string(TrimProfileBlanks(std::string_view(mended).substr(equals + 1)));
        else
          mended = std::string(TrimProfileBlanks(mended));
      }
      std::string file(fileBytes.substr(0, bom + line.start));
      file += mended;
      file.append(fileBytes.substr(bom + line.start + line.text.size()));
      return std::pair(mended, ReadAsPlugin(file));
    };
    // A template line: the name's, or the health figures' one (the only
    // setting that changes without the characters).
    bool templateLine = line.number == walk.templateLine;
    if (!templateLine) {
      const SettingsRecord without = readWithout(found, false).second;
      SettingsRecord healthAsWritten = without;
      healthAsWritten.EnemyHealthText = asWritten->EnemyHealthText;
      templateLine = without.EnemyHealthText != asWritten->EnemyHealthText &&
                     Difference(*asWritten, healthAsWritten, kQuoteCharacters, false).empty();
    }
    if (templateLine) {
      // Text between the tags is the player's own, shown as written; a line
      // of nothing else is the template all the same.
      const std::size_t indent = std::min(line.text.find_first_not_of(" \t"), line.text.size());
      std::string rest(line.text);
      for (auto f = found.rbegin(); f != found.rend(); ++f) rest.erase(f->at, f->what->bytes.size());
      if (rest.find_first_not_of(" \t") != std::string::npos)
        found.erase(std::remove_if(found.begin(), found.end(),
                                   [&](const Found& f) {
                                     return f.at < indent || !InsideMarkup(line.text.substr(indent), f.at - indent);
                                   }),
                    found.end());
      if (found.empty()) continue;
    }
    const auto read = readWithout(found, !templateLine);
    const std::string& mended = read.first;
    const SettingsRecord& without = read.second;
    // In a key the plug-in reads, it hides the key even where the value is the default.
    const std::size_t equals = line.text.find('=');
    const bool inKey = keys.count(line.number) != 0 && equals != std::string_view::npos &&
                       std::any_of(found.begin(), found.end(), [&](const Found& f) { return f.at < equals; });
    auto effect = [&](std::size_t limit) {
      std::string words = Difference(*asWritten, without, limit, found.size() > 1);
      if (words.empty() && inKey)
        words = "the key is not " +
                Shown(TrimProfileBlanks(std::string_view(mended).substr(0, mended.find('='))),
                      std::min<std::size_t>(limit, 48)) +
                ", and the entry is ignored";
      return words;
    };
    if (effect(kQuoteCharacters).empty()) continue;

    // The characters named, at most `most` of them, then how many more.
    auto named = [&](std::size_t most) {
      std::string words;
      const std::size_t shown = std::min(found.size(), most);
      for (std::size_t i = 0; i < shown; ++i) {
        if (i > 0) words += i + 1 == shown && shown == found.size() ? " and " : ", ";
        const std::string_view name = found[i].what->name;  // "NAME (U+XXXX)"
        words.append("a ").append(name.substr(0, name.size() - 1)).append(", ").append(found[i].what->seeming);
        words.append(") at column ").append(std::to_string(Column(line.text, found[i].at)));
      }
      if (found.size() > shown) words += " and " + std::to_string(found.size() - shown) + " more";
      return words;
    };
    const bool empty = mended.find_first_not_of(" \t") == std::string::npos;
    const std::string end = empty ? " Make the line empty." : " Write the line so:";
    // The fullest form that fits a hint's length.
    std::string text;
    for (const auto& [most, limit] : kHintForms) {
      text = named(most) + (found.size() == 1 ? " is a character of its own" : " are characters of their own") +
             " to the plug-in: " + effect(limit) + "." + end;
      if (Column(text, text.size()) - 1 <= kHintCharacters) break;
    }
    if (empty)
      hints.push_back({line.number, text});
    else
      hints.push_back({line.number, text, mended});
  }
}
