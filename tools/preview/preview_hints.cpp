// The hints read the file line by line the way the two readers of the plug-in
// do: the profile reader for the key/value sections (header names in any case,
// blanks trimmed) and the byte-exact pass that looks for "[EnemyNameText]".
#include "preview_hints.h"

#include <map>

#include "config/settings.h"

namespace {

constexpr std::string_view kTemplateHeader = "[EnemyNameText]";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

// Blanks as the plug-in's profile reader trims them.
std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }
bool IsBlank(char c) noexcept { return TrimProfileBlanks(std::string_view(&c, 1)).empty(); }

std::string Lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// What a player may have meant as "on": the word true mangled, or another word.
bool LooksLikeOn(std::string_view value) {
  std::string squeezed;
  for (char c : Lower(value))
    if (!IsBlank(c) && c != '"' && c != '\'') squeezed += c;
  return squeezed == "true" || squeezed == "1" || squeezed == "yes" || squeezed == "on" ||
         squeezed == "enabled" || squeezed == "enable";
}

const char* SwitchEffect(const std::string& key) {
  if (key == "orrivane") return "turns the enemy name text off (the bar shows the game's own name)";
  if (key == "displayenemyhealthnumbers") return "turns the health numbers off";
  if (key == "displaycombattarget") return "leaves the combat target display off";
  return nullptr;
}

// The key/value sections, by lower-cased name, as they are spelt in the file.
const std::map<std::string, std::string>& KeyValueSections() {
  static const std::map<std::string, std::string> sections = {
      {"main", "Main"},
      {"enemyhealthnumbers", "EnemyHealthNumbers"},
      {"combattarget", "CombatTarget"},
      {"leveldifferencecolor", "LevelDifferenceColor"}};
  return sections;
}

struct Line {
  int number;
  std::string_view text;  // without the line feed and a CR before it
};

std::vector<Line> SplitLines(std::string_view file) {
  std::vector<Line> lines;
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

}  // namespace

std::vector<PreviewHint> FindHints(std::string_view file) {
  std::vector<PreviewHint> hints;
  auto hint = [&hints](int line, std::string text) { hints.push_back({line, std::move(text)}); };

  if (file.size() >= 2 && ((file[0] == '\xFF' && file[1] == '\xFE') || (file[0] == '\xFE' && file[1] == '\xFF'))) {
    hint(1, "the file is saved as UTF-16 (Unicode); the plug-in reads the name template byte for byte "
            "and finds no [EnemyNameText] header in it. Save the file as ANSI or UTF-8 without BOM.");
    return hints;
  }

  const std::vector<Line> lines = SplitLines(file);

  // The template pass: the first exact header and the line it takes.
  int templateHeader = 0;
  for (const Line& l : lines)
    if (l.text == kTemplateHeader) {
      templateHeader = l.number;
      break;
    }

  std::map<std::string, int> firstHeader;  // lower-cased section name -> its line
  std::string section;                      // lower-cased, "" before the first header
  bool skipping = false;                    // inside a second section of a name already seen
  bool templateFound = false;

  for (const Line& l : lines) {
    std::string_view content = l.text;
    const bool bom = l.number == 1 && content.substr(0, kUtf8Bom.size()) == kUtf8Bom;
    if (bom) content.remove_prefix(kUtf8Bom.size());
    const std::string_view trimmed = Trim(content);
    // A header as the profile reader sees it: '[' up to the last ']' of the line.
    const bool looksLikeHeader =
        !trimmed.empty() && trimmed.front() == '[' && trimmed.rfind(']') != std::string_view::npos;

    // The line the template pass takes: the first after the header that is
    // neither blank nor a comment.
    if (templateHeader != 0 && !templateFound && l.number > templateHeader) {
      const std::size_t first = l.text.find_first_not_of(" \t");
      if (first != std::string_view::npos && l.text[first] != ';') {
        templateFound = true;
        if (looksLikeHeader)
          hint(l.number, "this header comes first after [EnemyNameText] (line " + std::to_string(templateHeader) +
                             "), so the plug-in takes it as the name template and the bar shows it as text. "
                             "Write the template on a line between the two headers.");
      }
    }

    if (bom && !(trimmed == kTemplateHeader))
      hint(l.number, "the file begins with a byte-order mark (saved as UTF-8 with BOM). The sections are "
                     "read all the same, but the template reader compares bytes and would not recognise "
                     "[EnemyNameText] on this line. Save the file as ANSI or UTF-8 without BOM.");

    if (trimmed.empty() || trimmed.front() == ';') continue;

    if (looksLikeHeader) {
      const std::size_t close = trimmed.rfind(']');
      const std::string name = Lower(Trim(trimmed.substr(1, close - 1)));
      if (l.text == kTemplateHeader) {
        if (l.number != templateHeader)
          hint(l.number, "a second [EnemyNameText] header; the plug-in uses only the first (line " +
                             std::to_string(templateHeader) + ") and ignores the template after this one.");
        section = name;
        skipping = false;
        continue;
      }
      if (name == "enemynametext") {
        std::string why;
        if (bom) why = "the byte-order mark at the start of the file stands before it";
        else if (content != trimmed) why = "it has blanks before or after it";
        else if (trimmed.size() != kTemplateHeader.size()) why = "it has other text on its line or blanks inside the brackets";
        else why = "its letter case differs";
        std::string effect = templateHeader != 0
                                 ? "The plug-in uses the exact header on line " + std::to_string(templateHeader) +
                                       " instead"
                                 : "The plug-in finds no template, so the bar shows an empty name";
        hint(l.number, "this is not the header [EnemyNameText] as the plug-in needs it, exactly so and alone "
                       "on its line: " + why + ". " + effect + ".");
        section = name;
        skipping = false;
        continue;
      }
      const auto known = KeyValueSections().find(name);
      if (known == KeyValueSections().end()) {
        hint(l.number, "the plug-in reads no section named " + std::string(trimmed) +
                           "; the entries below it are ignored. Its sections are [Main], [EnemyHealthNumbers], "
                           "[CombatTarget], [LevelDifferenceColor] and [EnemyNameText].");
        section = name;
        skipping = true;
        continue;
      }
      const auto seen = firstHeader.find(name);
      if (seen != firstHeader.end()) {
        hint(l.number, "a second [" + known->second + "] section; the plug-in reads only the first one (line " +
                           std::to_string(seen->second) + ") and ignores the entries below this header.");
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
    const std::size_t equals = trimmed.find('=');
    if (equals == std::string_view::npos) continue;
    const std::string key(Trim(trimmed.substr(0, equals)));
    const std::string value(Trim(trimmed.substr(equals + 1)));
    const std::vector<std::string> pieces = SplitAtEquals(key + "=" + value);
    const std::string lowerKey = Lower(key);

    if (section == "main") {
      const char* effect = SwitchEffect(lowerKey);
      if (effect != nullptr && pieces.size() == 2 && Lower(value) != "true" && LooksLikeOn(value))
        hint(l.number, key + "=" + value + ": a switch is on only for the word true, so the plug-in " + effect + ".");
    } else if (section == "leveldifferencecolor" && pieces.size() > 2) {
      hint(l.number, "the colour contains '='; the plug-in ignores this entry" +
                         (lowerKey == "default" ? std::string(" and keeps the default colour.")
                                                 : " (so there is no band " + key + ")."));
    }
    if (pieces.size() == 1 && !key.empty())
      hint(l.number, "nothing after '=' in " + key + "=; the plug-in ignores this entry and keeps what it had.");
  }
  return hints;
}
