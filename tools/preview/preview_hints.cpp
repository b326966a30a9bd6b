// The hints read the file line by line the way the two readers of the plug-in
// do: the profile reader for the key/value sections (header names in any case,
// blanks trimmed, Unicode files in the ANSI code page) and the byte-exact pass
// that looks for "[EnemyNameText]".
#include "preview_hints.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "config/settings.h"

namespace {

constexpr std::string_view kTemplateHeader = "[EnemyNameText]";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";
// The HUD movie's stage; a widget text placed further than this from the
// enemy bar is off the screen.
constexpr std::int32_t kHudWidth = 1280;
constexpr std::int32_t kHudHeight = 720;

// Blanks as the plug-in's profile reader trims them.
std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }
bool IsBlank(char c) noexcept { return TrimProfileBlanks(std::string_view(&c, 1)).empty(); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

std::string Line(int number) { return "line " + std::to_string(number); }

// Edit distance, two swapped letters counting as one edit, for the nearest
// known key or placeholder.
std::size_t Distance(std::string_view a, std::string_view b) {
  std::vector<std::vector<std::size_t>> d(a.size() + 1, std::vector<std::size_t>(b.size() + 1));
  for (std::size_t i = 0; i <= a.size(); ++i) d[i][0] = i;
  for (std::size_t j = 0; j <= b.size(); ++j) d[0][j] = j;
  for (std::size_t i = 1; i <= a.size(); ++i)
    for (std::size_t j = 1; j <= b.size(); ++j) {
      d[i][j] = std::min({d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + (a[i - 1] == b[j - 1] ? 0 : 1)});
      if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
        d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
    }
  return d[a.size()][b.size()];
}

// The known word closest to `word` (letter case ignored), if it is close.
std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& known) {
  if (word.size() > 64) return std::nullopt;
  const std::string lower = Lower(word);
  std::optional<std::string> best;
  std::size_t bestDistance = 4;
  for (const std::string& candidate : known) {
    const std::size_t d = Distance(lower, Lower(candidate));
    if (d < bestDistance && d * 2 < candidate.size()) {
      bestDistance = d;
      best = candidate;
    }
  }
  return best;
}

// What a player may have meant as "on": the word true mangled, or another word.
bool LooksLikeOn(std::string_view value) {
  std::string squeezed;
  for (char c : Lower(value))
    if (!IsBlank(c) && c != '"' && c != '\'') squeezed += c;
  return squeezed == "true" || squeezed == "1" || squeezed == "yes" || squeezed == "on" || squeezed == "enabled" ||
         squeezed == "enable";
}

// Where a comment seems to start after a value: a ';' anywhere, or a '#'
// after a blank ("#FF0000" alone is a colour).
std::size_t CommentStart(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ';') return i;
    if (value[i] == '#' && i > 0 && IsBlank(value[i - 1])) return i;
  }
  return std::string_view::npos;
}

const char* SwitchEffect(const std::string& key) {
  if (key == "orrivane") return "turns the enemy name text off (the bar shows the game's own name)";
  if (key == "displayenemyhealthnumbers") return "turns the health numbers off";
  if (key == "displaycombattarget") return "leaves the combat target display off";
  return nullptr;
}

struct SectionKind {
  std::string spelt;              // as the file should spell it
  std::vector<std::string> keys;  // its keys, as the shipped file spells them
};

// The key/value sections, by lower-cased name.
const std::map<std::string, SectionKind>& KeyValueSections() {
  static const std::map<std::string, SectionKind> sections = {
      {"main", {"Main", {"Orrivane", "DisplayEnemyHealthNumbers", "DisplayCombatTarget"}}},
      {"enemyhealthnumbers", {"EnemyHealthNumbers", {"OffsetX", "OffsetY", "Scale", "Color"}}},
      {"combattarget", {"CombatTarget", {"OffsetX", "OffsetY", "Scale", "Color"}}},
      {"leveldifferencecolor", {"LevelDifferenceColor", {"Default"}}}};
  return sections;
}

std::string KeyList(const std::vector<std::string>& keys) {
  std::string list;
  for (std::size_t i = 0; i < keys.size(); ++i) {
    if (i > 0) list += i + 1 == keys.size() ? " and " : ", ";
    list += keys[i];
  }
  return list;
}

struct TextLine {
  int number;
  std::string_view text;  // without the line feed and a CR before it
};

std::vector<TextLine> SplitLines(std::string_view file) {
  std::vector<TextLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    const bool lineFeed = end != std::string_view::npos;
    if (!lineFeed) end = file.size();
    std::string_view text = file.substr(start, end - start);
    if (lineFeed && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    lines.push_back({++number, text});
    start = end + 1;
  }
  return lines;
}

// One text the profile reader delivers for a section, with its line.
struct Entry {
  int line;
  std::string text;   // key=value with the blanks trimmed, or the line
  std::string key;    // trimmed, as written
  std::string value;  // trimmed
  bool hasEquals;
};

bool IsHexDigit(char c) noexcept { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }

bool IsRrggbb(std::string_view text) {
  return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), IsHexDigit);
}

std::string Hex2(unsigned value) {
  static const char digits[] = "0123456789ABCDEF";
  return {digits[(value >> 4) & 0xF], digits[value & 0xF]};
}

// How a colour meant for the HUD would be written as #RRGGBB, if it is clear.
std::optional<std::string> AsRrggbb(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  std::string upper;
  for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  std::string_view digits = upper;
  if (digits.substr(0, 2) == "0X")
    digits.remove_prefix(2);
  else if (digits.substr(0, 1) == "#")
    digits.remove_prefix(1);
  if (std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
    if (digits.size() == 6) return "#" + std::string(digits);
    if (digits.size() == 3) return "#" + std::string{digits[0], digits[0], digits[1], digits[1], digits[2], digits[2]};
  }
  const std::string lower = Lower(text);
  if (lower.rfind("rgb(", 0) == 0 && lower.back() == ')') {
    std::string result = "#";
    unsigned channel = 0, count = 0;
    bool digit = false;
    for (std::size_t i = 4; i < lower.size(); ++i) {
      const char c = lower[i];
      if (c >= '0' && c <= '9') {
        channel = channel * 10 + static_cast<unsigned>(c - '0');
        if (channel > 255) return std::nullopt;
        digit = true;
      } else if (c == ',' || c == ')') {
        if (!digit) return std::nullopt;
        result += Hex2(channel);
        ++count;
        channel = 0;
        digit = false;
      } else if (!IsBlank(c)) {
        return std::nullopt;
      }
    }
    if (count == 3) return result;
    return std::nullopt;
  }
  static const std::map<std::string, std::string> names = {
      {"black", "#000000"}, {"white", "#FFFFFF"},  {"red", "#FF0000"},    {"green", "#00FF00"},
      {"blue", "#0000FF"},  {"yellow", "#FFFF00"}, {"orange", "#FFA500"}, {"purple", "#800080"},
      {"grey", "#808080"},  {"gray", "#808080"},   {"cyan", "#00FFFF"},   {"magenta", "#FF00FF"},
      {"pink", "#FFC0CB"},  {"gold", "#FFD700"},   {"silver", "#C0C0C0"}, {"brown", "#A52A2A"}};
  const auto named = names.find(lower);
  if (named != names.end()) return named->second;
  return std::nullopt;
}

bool IsWholeNumber(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// The template line's checks; `line` as the template pass takes it.
void TemplateHints(int number, std::string_view line, std::vector<PreviewHint>& hints) {
  auto hint = [&](std::string text) { hints.push_back({number, std::move(text)}); };

  // Placeholders, found as the tokenizer finds them.
  static const std::vector<std::string> placeholders = {"level", "name", "color"};
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$' || i + 1 >= line.size() || line[i + 1] != '{') continue;
    const std::size_t close = line.find('}', i + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = line.substr(i + 2, close - i - 2);
    if (name != "level" && name != "name" && name != "color") {
      std::string text = Shown(line.substr(i, close + 1 - i)) +
                         " is dropped from the bar: the placeholders are ${level}, ${name} and ${color}, "
                         "in small letters";
      const std::string lower = Lower(name);
      if (lower == "level" || lower == "name" || lower == "color")
        text += ". Write ${" + lower + "}.";
      else if (lower == "colour")
        text += ". Write ${color}.";
      else if (const auto nearest = Nearest(name, placeholders))
        text += ". Did you mean ${" + *nearest + "}?";
      else
        text += ".";
      hint(text);
    }
    i = close;
  }

  // A comment after the template ends up on the bar.
  for (std::size_t i = 1; i < line.size(); ++i) {
    const bool semicolon = line[i] == ';' && IsBlank(line[i - 1]);
    const bool hash = line[i] == '#' && IsBlank(line[i - 1]) && (i + 1 == line.size() || IsBlank(line[i + 1]));
    if (semicolon || hash) {
      hint("the template line is used as written, comments included: the bar also shows \"" + Shown(line.substr(i)) +
           "\". Put comments on a line of their own, beginning with ;.");
      break;
    }
  }

  // Attribute values inside tags must be quoted for the HUD's text renderer.
  std::size_t open = line.find('<');
  while (open != std::string_view::npos) {
    const std::size_t close = line.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string_view tag = line.substr(open, close + 1 - open);
    for (std::size_t eq = tag.find('='); eq != std::string_view::npos; eq = tag.find('=', eq + 1)) {
      std::size_t value = eq + 1;
      while (value < tag.size() && IsBlank(tag[value])) ++value;
      if (value >= tag.size() || tag[value] == '"' || tag[value] == '\'') continue;
      std::size_t end = value;
      while (end < tag.size() && !IsBlank(tag[end]) && tag[end] != '>') ++end;
      std::string fixed(tag);
      fixed.insert(end, "'");
      fixed.insert(value, "'");
      hint(Shown(tag) +
           ": the HUD's text renderer needs attribute values in quotes, or it ignores the tag. "
           "Write " +
           Shown(fixed, 64) + ".");
      break;
    }
    open = line.find('<', close);
  }

  std::size_t bad = 0;
  if (!IsUtf8(line, bad))
    hint("the template holds bytes that are not UTF-8 (" + Shown(line.substr(bad, 1)) + " at column " +
         std::to_string(bad + 1) +
         "), as a file saved as ANSI has for letters such as \\xE9; the HUD shows "
         "UTF-8, so such letters show wrong or not at all. Save the file as UTF-8 (without BOM).");
}

// Whether the template puts ${color} inside a tag, where it must be a colour.
bool ColorInsideTag(std::string_view line) {
  bool inTag = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '<')
      inTag = true;
    else if (line[i] == '>')
      inTag = false;
    else if (inTag && line.substr(i, 8) == "${color}")
      return true;
  }
  return false;
}

void MainSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    const std::string lowerKey = Lower(e.key);
    const char* effect = SwitchEffect(lowerKey);
    if (effect == nullptr) continue;
    const std::string shown = Shown(e.key + "=" + e.value);
    if (CommentStart(e.value) != std::string_view::npos &&
        Lower(Trim(e.value.substr(0, CommentStart(e.value)))) == "true")
      hints.push_back({e.line, shown +
                                   ": the plug-in reads everything after '=' as the value, the comment "
                                   "too, and that is not the word true, so it " +
                                   std::string(effect) + ". Put comments on a line of their own, beginning with ;."});
    else if (Lower(e.value) != "true" && LooksLikeOn(e.value))
      hints.push_back({e.line, shown + ": a switch is on only for the word true, so the plug-in " + effect + "."});
  }
}

void WidgetSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    const std::string lowerKey = Lower(e.key);
    const std::string shown = Shown(e.key + "=" + e.value);
    std::int32_t number = 0;
    const IntegerParse parse = ParseInteger(e.value, number);
    if (lowerKey == "color" && parse == IntegerParse::InvalidArgument) {
      const auto rrggbb = AsRrggbb(e.value);
      hints.push_back(
          {e.line, shown +
                       ": the widget's colour is a number; this is none, so the plug-in reads 0, "
                       "black. Write " +
                       (rrggbb ? "0x" + rrggbb->substr(1) : std::string("0xRRGGBB, such as 0xFFFFFF for white")) +
                       "."});
      continue;
    }
    if (parse != IntegerParse::Ok) continue;  // the log reports it
    std::string_view digits = Trim(e.value);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    if (digits.size() >= 2 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') {
      std::string_view decimal = digits;
      while (decimal.size() > 1 && decimal.front() == '0') decimal.remove_prefix(1);
      std::size_t length = 0;
      while (length < decimal.size() && decimal[length] >= '0' && decimal[length] <= '9') ++length;
      hints.push_back({e.line, shown + ": a number with a leading 0 is read as octal, so this is " +
                                   std::to_string(number) + ". Write " + std::string(decimal.substr(0, length)) +
                                   " without the 0."});
    }
    if (lowerKey == "scale" && number <= 0)
      hints.push_back({e.line, shown +
                                   (number == 0 ? ": at scale 0 the text is drawn at no size and does not show."
                                                : ": a negative scale draws the text mirrored and upside down.") +
                                   " 100 is the normal size."});
    if ((lowerKey == "offsetx" && (number > kHudWidth || number < -kHudWidth)) ||
        (lowerKey == "offsety" && (number > kHudHeight || number < -kHudHeight)))
      hints.push_back({e.line, shown + ": this puts the text far off the screen (the HUD is " +
                                   std::to_string(kHudWidth) + " by " + std::to_string(kHudHeight) +
                                   " and the offsets count from the enemy health bar)."});
  }
}

void LevelColorHints(const std::vector<Entry>& entries, bool checkColors, std::vector<PreviewHint>& hints) {
  // The entries the apply rule takes, by level difference, in sorted order.
  std::vector<const Entry*> sorted;
  for (const Entry& e : entries)
    if (SplitAtEquals(e.text).size() == 2 && !e.key.empty()) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return BytewiseLess(a->text, b->text); });
  std::map<std::int32_t, const Entry*> kept;

  for (const Entry* e : sorted) {
    const std::string lowerKey = Lower(e->key);
    const std::string shown = Shown(e->key + "=" + e->value);
    if (lowerKey != "default") {
      const std::int32_t band = ParseLevelDifference(e->key);
      if (!IsWholeNumber(e->key) && e->key.front() != '#') {  // a '#' line has its own hint
        std::string text = shown + ": a band's key is a whole level difference such as -5 or 3; " + Shown(e->key) +
                           " is none, so the plug-in reads it as band " + std::to_string(band) + ".";
        if (Distance(lowerKey, "default") <= 2) text += " Did you mean Default?";
        hints.push_back({e->line, text});
      }
      const auto [first, inserted] = kept.emplace(band, e);
      if (!inserted)
        hints.push_back({e->line, "band " + std::to_string(band) + " is given twice (" + Line(first->second->line) +
                                      " and here); the plug-in keeps the entry that sorts first, " +
                                      Shown(first->second->text) + ", and drops this one."});
    }
    if (!checkColors) continue;
    const std::size_t comment = CommentStart(e->value);
    if (comment != std::string_view::npos) {
      hints.push_back({e->line, shown + ": the colour text is everything after '=', so it holds the comment "
                                        "and the bar's colour is broken. Put comments on a line of their own, "
                                        "beginning with ;."});
    } else if (!IsRrggbb(e->value)) {
      const auto rrggbb = AsRrggbb(e->value);
      hints.push_back(
          {e->line, shown +
                        ": the template puts this colour into a tag, where the HUD needs it as "
                        "#RRGGBB; " +
                        (rrggbb ? "write " + *rrggbb + "." : std::string("write it so, such as #FF0000 for red."))});
    }
  }
}

// Where the plug-in's 32 KB buffer cuts a section, if it does.
void LengthHint(const std::string& spelt, const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  std::size_t room = kProfileSectionBufferSize - 2;
  for (const Entry& e : entries) {
    if (e.text.size() + 1 <= room) {
      room -= e.text.size() + 1;
      continue;
    }
    std::string text = "the [" + spelt + "] section is longer than the plug-in reads (" + "32,768 bytes): ";
    text += room == 0 ? std::string("this line and all after it in the section are not read.")
                      : "this line is cut after " + Shown(std::string_view(e.text).substr(0, room)) +
                            ", and the lines after it in the section are not read.";
    hints.push_back({e.line, text});
    return;
  }
}

}  // namespace

bool IsUtf8(std::string_view text, std::size_t& offset) {
  std::size_t i = 0;
  while (i < text.size()) {
    const unsigned char lead = static_cast<unsigned char>(text[i]);
    std::size_t length = lead < 0x80                      ? 1
                         : (lead >= 0xC2 && lead <= 0xDF) ? 2
                         : (lead >= 0xE0 && lead <= 0xEF) ? 3
                         : (lead >= 0xF0 && lead <= 0xF4) ? 4
                                                          : 0;
    bool valid = length != 0 && i + length <= text.size();
    for (std::size_t k = 1; valid && k < length; ++k) valid = (static_cast<unsigned char>(text[i + k]) & 0xC0) == 0x80;
    if (valid && length >= 3) {
      const unsigned char second = static_cast<unsigned char>(text[i + 1]);
      // No overlong forms, no surrogates, nothing beyond U+10FFFF.
      if ((lead == 0xE0 && second < 0xA0) || (lead == 0xED && second > 0x9F) || (lead == 0xF0 && second < 0x90) ||
          (lead == 0xF4 && second > 0x8F))
        valid = false;
    }
    if (!valid) {
      offset = i;
      return false;
    }
    i += length;
  }
  return true;
}

std::string Shown(std::string_view text, std::size_t limit) {
  std::string shown;
  std::size_t characters = 0;
  std::size_t i = 0;
  while (i < text.size()) {
    if (characters >= limit) {
      shown += "...";
      break;
    }
    const unsigned char c = static_cast<unsigned char>(text[i]);
    std::size_t bad = 0;
    std::size_t length = c < 0x80 ? 1 : c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : 2;
    if (c >= 0x80 && !IsUtf8(text.substr(i, length), bad)) length = 0;
    if (c < 0x20 || c == 0x7F || length == 0) {
      shown += "\\x" + Hex2(c);
      ++i;
    } else {
      shown.append(text.substr(i, length));
      i += length;
    }
    ++characters;
  }
  return shown;
}

std::vector<PreviewHint> FindHints(std::string_view fileBytes, bool nameTextOn) {
  std::vector<PreviewHint> hints;
  auto hint = [&hints](int line, std::string text) { hints.push_back({line, std::move(text)}); };
  auto noName = [&](int line, const std::string& why) {
    if (nameTextOn) hint(line, why + ": the bar will show no name.");
  };

  const bool utf16 = fileBytes.substr(0, 2) == "\xFF\xFE" || fileBytes.substr(0, 2) == "\xFE\xFF";
  if (utf16) {
    hint(1, std::string("the file is saved as UTF-16 (Unicode). Windows reads its sections all the same, but the "
                        "plug-in looks for [EnemyNameText] byte for byte and does not find it in such a file") +
                (nameTextOn ? ": the bar will show no name." : ".") + " Save the file as UTF-8 without BOM.");
  } else if (fileBytes.size() >= 2 && (fileBytes[0] == '\0' || fileBytes[1] == '\0')) {
    hint(1,
         "the file looks like UTF-16 (Unicode) without its byte-order mark: the plug-in reads nothing from it "
         "and runs on the defaults. Save the file as UTF-8 without BOM.");
    noName(0, "no name template is read from this file");
    return hints;
  }

  // The sections as the profile reader sees the file; the template as the
  // byte-exact pass sees it.
  const std::string profileText = ProfileReaderText(fileBytes);
  const std::vector<TextLine> lines = SplitLines(profileText);
  const std::vector<TextLine> rawLines = utf16 ? std::vector<TextLine>() : SplitLines(fileBytes);

  int templateHeader = 0;
  int templateLine = 0;
  std::string_view templateText;
  for (const TextLine& l : rawLines) {
    if (templateHeader == 0) {
      if (l.text == kTemplateHeader) templateHeader = l.number;
      continue;
    }
    const std::size_t first = l.text.find_first_not_of(" \t");
    if (first == std::string_view::npos || l.text[first] == ';') continue;
    templateLine = l.number;
    templateText = l.text.substr(first);
    break;
  }

  std::map<std::string, int> firstHeader;              // lower-cased section name -> its line
  std::map<std::string, std::vector<Entry>> sections;  // the entries each first section delivers
  std::string section;                                 // lower-cased, "" before the first header
  bool skipping = false;  // inside a second section of a name already seen, or an unknown one
  const bool bomFile = !utf16 && fileBytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;

  for (const TextLine& l : lines) {
    const std::string_view raw = l.number <= static_cast<int>(rawLines.size()) ? rawLines[l.number - 1].text : l.text;
    const std::string_view content = l.text;
    const std::string_view trimmed = Trim(content);
    const bool bomLine = bomFile && l.number == 1;
    // A header as the profile reader sees it: '[' up to the last ']' of the line.
    const bool looksLikeHeader =
        !trimmed.empty() && trimmed.front() == '[' && trimmed.rfind(']') != std::string_view::npos;

    if (l.number == templateLine && looksLikeHeader)
      hint(l.number, "this header comes first after [EnemyNameText] (" + Line(templateHeader) +
                         "), so the plug-in takes it as the name template and the bar shows it as text. "
                         "Write the template on a line between the two headers.");

    if (bomLine && !(trimmed == kTemplateHeader))
      hint(l.number,
           "the file begins with a byte-order mark (saved as UTF-8 with BOM). The sections are "
           "read all the same, but the template reader compares bytes and would not recognise "
           "[EnemyNameText] on this line. Save the file as UTF-8 without BOM.");

    if (trimmed.empty() || trimmed.front() == ';') continue;

    if (looksLikeHeader) {
      const std::size_t close = trimmed.rfind(']');
      const std::string name = Lower(Trim(trimmed.substr(1, close - 1)));
      if (!utf16 && raw == kTemplateHeader) {
        if (l.number != templateHeader)
          hint(l.number, "a second [EnemyNameText] header; the plug-in uses only the first (" + Line(templateHeader) +
                             ") and ignores the template after this one.");
        section = name;
        skipping = true;
        continue;
      }
      if (name == "enemynametext") {
        if (!utf16) {
          std::string why;
          if (bomLine)
            why = "the byte-order mark at the start of the file stands before it";
          else if (raw != trimmed)
            why = "it has blanks before or after it";
          else if (trimmed.size() != kTemplateHeader.size())
            why = "it has other text on its line or blanks inside the brackets";
          else
            why = "its letter case differs";
          const std::string effect = templateHeader != 0
                                         ? "The plug-in uses the exact header on " + Line(templateHeader) + " instead"
                                     : nameTextOn ? "The plug-in finds no name template: the bar will show no name"
                                                  : "The plug-in finds no name template";
          hint(l.number,
               "this is not the header [EnemyNameText] as the plug-in needs it, exactly so and alone "
               "on its line: " +
                   why + ". " + effect + ".");
        }
        section = name;
        skipping = true;
        continue;
      }
      const auto known = KeyValueSections().find(name);
      if (known == KeyValueSections().end()) {
        std::string text =
            "the plug-in reads no section named " + Shown(trimmed) + "; the entries below it are ignored.";
        std::vector<std::string> names;
        for (const auto& [lower, kind] : KeyValueSections()) names.push_back(kind.spelt);
        names.push_back("EnemyNameText");
        if (const auto nearest = Nearest(Trim(trimmed.substr(1, close - 1)), names))
          text += " Did you mean [" + *nearest + "]?";
        else
          text +=
              " Its sections are [Main], [EnemyHealthNumbers], [CombatTarget], [LevelDifferenceColor] and "
              "[EnemyNameText].";
        hint(l.number, text);
        section = name;
        skipping = true;
        continue;
      }
      const auto seen = firstHeader.find(name);
      if (seen != firstHeader.end()) {
        hint(l.number, "a second [" + known->second.spelt + "] section; the plug-in reads only the first one (" +
                           Line(seen->second) + ") and ignores the entries below this header.");
        skipping = true;
      } else {
        firstHeader.emplace(name, l.number);
        skipping = false;
      }
      section = name;
      continue;
    }

    if (skipping || KeyValueSections().count(section) == 0) continue;

    // The entry as the profile reader delivers it: blanks around key and value dropped.
    Entry entry{l.number, std::string(trimmed), std::string(trimmed), std::string(), false};
    const std::size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) {
      entry.key = std::string(Trim(trimmed.substr(0, equals)));
      entry.value = std::string(Trim(trimmed.substr(equals + 1)));
      entry.text = entry.key + "=" + entry.value;
      entry.hasEquals = true;
    }
    sections[section].push_back(entry);
    if (!entry.hasEquals) continue;

    const SectionKind& kind = KeyValueSections().at(section);
    const std::vector<std::string> pieces = SplitAtEquals(entry.text);
    const std::string lowerKey = Lower(entry.key);
    if (!entry.key.empty() && entry.key.front() == '#') {
      std::string effect = " and ignores it.";
      if (section == "enemyhealthnumbers" || section == "combattarget")
        effect += " (If the value is no number, the log reports it.)";
      else if (section == "leveldifferencecolor")
        effect = ", which is no whole number, so its colour becomes band " +
                 std::to_string(ParseLevelDifference(entry.key)) + ".";
      hint(l.number,
           "only lines beginning with ; are comments: the plug-in reads this line as an entry with the "
           "key " +
               Shown(entry.key) + effect);
    } else if (section != "leveldifferencecolor" && !entry.key.empty() &&
               std::none_of(kind.keys.begin(), kind.keys.end(),
                            [&](const std::string& k) { return Lower(k) == lowerKey; })) {
      std::string text = Shown(entry.key) + " is not a key of [" + kind.spelt + "]; the plug-in ignores this entry.";
      if (const auto nearest = Nearest(entry.key, kind.keys))
        text += " Did you mean " + *nearest + "?";
      else
        text += " Its keys are " + KeyList(kind.keys) + ".";
      hint(l.number, text);
    }
    if (section == "leveldifferencecolor" && pieces.size() > 2) {
      hint(l.number, "the colour contains '='; the plug-in ignores this entry" +
                         (lowerKey == "default" ? std::string(" and keeps the default colour.")
                                                : " (so there is no band " + Shown(entry.key) + ")."));
    }
    if (pieces.size() == 1 && !entry.key.empty())
      hint(l.number,
           "nothing after '=' in " + Shown(entry.key) + "=; the plug-in ignores this entry and keeps what it had.");
  }

  for (const auto& [name, entries] : sections) {
    if (name == "main")
      MainSectionHints(entries, hints);
    else if (name == "leveldifferencecolor")
      LevelColorHints(entries, ColorInsideTag(templateText), hints);
    else
      WidgetSectionHints(entries, hints);
    LengthHint(KeyValueSections().at(name).spelt, entries, hints);
  }

  if (templateLine != 0) {
    TemplateHints(templateLine, templateText, hints);
  } else if (!utf16) {
    bool nearMiss = false;
    for (const PreviewHint& h : hints)
      nearMiss = nearMiss || h.text.rfind("this is not the header [EnemyNameText]", 0) == 0;
    if (templateHeader != 0)
      noName(templateHeader, "no template line follows [EnemyNameText]");
    else if (!nearMiss)
      noName(0, "the file has no line [EnemyNameText], exactly so and alone on its line, so no name template");
  }

  std::stable_sort(hints.begin(), hints.end(), [](const PreviewHint& a, const PreviewHint& b) {
    // Hints about the whole file come last.
    return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
  });
  return hints;
}
