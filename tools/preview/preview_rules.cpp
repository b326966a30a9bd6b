// The rules per section, and the template line's rules.
#include "preview_rules.h"

#include <algorithm>
#include <cstdint>
#include <map>

#include "config/settings.h"
#include "preview_colour.h"
#include "preview_text.h"

namespace {

// The HUD movie's stage; a widget text placed further than this from the
// enemy bar is off the screen.
constexpr std::int32_t kHudWidth = 1280;
constexpr std::int32_t kHudHeight = 720;

std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// What a player may have meant as "on": the word true mangled, or another word.
bool LooksLikeOn(std::string_view value) {
  std::string squeezed;
  for (char c : Lower(value))
    if (!IsProfileBlank(c) && c != '"' && c != '\'') squeezed += c;
  return squeezed == "true" || squeezed == "1" || squeezed == "yes" || squeezed == "on" || squeezed == "enabled" ||
         squeezed == "enable";
}

// Where a comment seems to start after a value: a ';' anywhere, or a '#'
// after a blank ("#FF0000" alone is a colour).
std::size_t CommentStart(std::string_view value) {
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ';') return i;
    if (value[i] == '#' && i > 0 && IsProfileBlank(value[i - 1])) return i;
  }
  return std::string_view::npos;
}

const char* SwitchEffect(const std::string& key) {
  if (key == "orrivane") return "turns the enemy name text off (the bar shows the game's own name)";
  if (key == "displayenemyhealthnumbers") return "turns the health numbers off";
  if (key == "displaycombattarget") return "leaves the combat target display off";
  return nullptr;
}

bool IsWholeNumber(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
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
        hints.push_back({e->line, "band " + std::to_string(band) + " is given twice (" + LineName(first->second->line) +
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

// Where the plug-in's buffer for a section cuts it, if it does.
void LengthHint(const std::string& spelt, const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  IniEntries texts;
  for (const Entry& e : entries) texts.push_back(e.text);
  IniEntries kept = texts;
  CutToProfileBuffer(kept);
  if (kept == texts) return;
  // An entry cut short fills the buffer up to its closing NUL: one byte more
  // than whole entries ever take.
  std::size_t used = 0;
  for (const std::string& text : kept) used += text.size() + 1;
  const bool lastCut = used > kProfileSectionBufferSize - 2;
  const std::string start = "the [" + spelt + "] section is longer than the plug-in reads (" +
                            WithThousands(kProfileSectionBufferSize) + " bytes): ";
  if (lastCut)
    hints.push_back({entries[kept.size() - 1].line, start + "this line is cut after " + Shown(kept.back()) +
                                                        ", and the lines after it in the section are not read."});
  else
    hints.push_back({entries[kept.size()].line, start + "this line and all after it in the section are not read."});
}

// The checks of single entries, each on its own line: keys, '#' lines,
// values the entry rules drop.
void EntryHints(const std::string& section, const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  const SectionKind& kind = KeyValueSections().at(section);
  for (const Entry& entry : entries) {
    if (!entry.hasEquals) continue;
    auto hint = [&hints, &entry](std::string text) { hints.push_back({entry.line, std::move(text)}); };
    const std::vector<std::string> pieces = SplitAtEquals(entry.text);
    const std::string lowerKey = Lower(entry.key);
    if (!entry.key.empty() && entry.key.front() == '#') {
      std::string effect = " and ignores it.";
      if (section == "enemyhealthnumbers" || section == "combattarget")
        effect += " (If the value is no number, the log reports it.)";
      else if (section == "leveldifferencecolor")
        effect = ", which is no whole number, so its colour becomes band " +
                 std::to_string(ParseLevelDifference(entry.key)) + ".";
      hint(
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
      hint(text);
    }
    if (section == "leveldifferencecolor" && pieces.size() > 2) {
      hint("the colour contains '='; the plug-in ignores this entry" +
           (lowerKey == "default" ? std::string(" and keeps the default colour.")
                                  : " (so there is no band " + Shown(entry.key) + ")."));
    }
    if (pieces.size() == 1 && !entry.key.empty())
      hint("nothing after '=' in " + Shown(entry.key) + "=; the plug-in ignores this entry and keeps what it had.");
  }
}

}  // namespace

void SectionHints(const std::string& name, const std::vector<Entry>& entries, std::string_view templateText,
                  std::vector<PreviewHint>& hints) {
  EntryHints(name, entries, hints);
  if (name == "main")
    MainSectionHints(entries, hints);
  else if (name == "leveldifferencecolor")
    LevelColorHints(entries, ColorInsideTag(templateText), hints);
  else
    WidgetSectionHints(entries, hints);
  LengthHint(KeyValueSections().at(name).spelt, entries, hints);
}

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
    const bool semicolon = line[i] == ';' && IsProfileBlank(line[i - 1]);
    const bool hash =
        line[i] == '#' && IsProfileBlank(line[i - 1]) && (i + 1 == line.size() || IsProfileBlank(line[i + 1]));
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
      while (value < tag.size() && IsProfileBlank(tag[value])) ++value;
      if (value >= tag.size() || tag[value] == '"' || tag[value] == '\'') continue;
      std::size_t end = value;
      while (end < tag.size() && !IsProfileBlank(tag[end]) && tag[end] != '>') ++end;
      std::string fixed(tag.substr(0, value));
      fixed.append(1, '\'').append(tag.substr(value, end - value)).append(1, '\'').append(tag.substr(end));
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
