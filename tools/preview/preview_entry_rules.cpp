// The rules of single entries, in every key/value section: keys the section
// does not have, '#' lines taken as entries, values the entry rules drop.
#include <algorithm>
#include <cstdint>

#include "preview_rules.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

// A colour number as six hexadecimal digits (more if it has more).
std::string Hex6(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string digits;
  for (int shift = 28; shift >= 0; shift -= 4) digits += "0123456789ABCDEF"[(bits >> shift) & 0xF];
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 6);
  return digits.substr(first);
}

// The value a known key ends with when its entry is dropped: its default, or
// what another entry of the key gives. Loading and a live reload alike apply
// the file to the defaults, so it is the same at start and after a reload.
void EmptyValueHint(const std::string& section, const Entry& entry, const SettingsRecord& loaded,
                    std::vector<PreviewHint>& hints) {
  const std::string start = "nothing after '=' in " + Shown(entry.key) + "=; the plug-in ignores this entry";
  const std::string lowerKey = Lower(entry.key);
  const SettingsRecord defaults;
  std::string value, byDefault;
  if (section == "enemyhealthnumbers" || section == "combattarget") {
    const bool numbers = section == "enemyhealthnumbers";
    const WidgetStyle& style = numbers ? loaded.EnemyHealthNumbers : loaded.CombatTarget;
    const WidgetStyle& initial = numbers ? defaults.EnemyHealthNumbers : defaults.CombatTarget;
    const std::pair<const char*, std::int32_t WidgetStyle::*> fields[] = {{"offsetx", &WidgetStyle::OffsetX},
                                                                          {"offsety", &WidgetStyle::OffsetY},
                                                                          {"scale", &WidgetStyle::Scale},
                                                                          {"color", &WidgetStyle::Color}};
    for (const auto& [name, field] : fields)
      if (lowerKey == name) {
        value = lowerKey == "color" ? "0x" + Hex6(style.*field) : std::to_string(style.*field);
        byDefault = lowerKey == "color" ? "0x" + Hex6(initial.*field) : std::to_string(initial.*field);
      }
  } else if (section == "main") {
    const std::pair<const char*, bool SettingsRecord::*> fields[] = {
        {"orrivane", &SettingsRecord::DisplayEnemyNameText},
        {"displayenemyhealthnumbers", &SettingsRecord::DisplayEnemyHealthNumbers},
        {"displaycombattarget", &SettingsRecord::DisplayCombatTarget}};
    for (const auto& [name, field] : fields)
      if (lowerKey == name) {
        value = loaded.*field ? "true" : "false";
        byDefault = defaults.*field ? "true" : "false";
      }
  } else if (lowerKey == "default") {
    value = loaded.DefaultColor;
    byDefault = defaults.DefaultColor;
  } else {
    hints.push_back({entry.line, start + ", so there is no band " + Shown(entry.key) +
                                     " from it. Give it a colour, such as " + Shown(entry.key) +
                                     "=#FF0000, or delete the line."});
    return;
  }
  if (value.empty()) {  // a key of no setting, which has its own hint
    hints.push_back({entry.line, start + "."});
    return;
  }
  const std::string spelt = lowerKey == "default" ? std::string("the default colour") : Shown(entry.key);
  hints.push_back({entry.line,
                   start + ", so " + spelt + " is " + Shown(value) +
                       (value == byDefault ? " (its default)" : " (from another line)") +
                       ", at start as after a reload while you play. Write the value, such as:",
                   entry.key + "=" + value});
}

}  // namespace

void EntryHints(const std::string& section, const std::vector<Entry>& entries, const SettingsRecord& loaded,
                std::vector<PreviewHint>& hints) {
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
               !HoldsLookAlike(entry.key) &&  // the look-alike hint tells what hides the key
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
    if (pieces.size() == 1 && !entry.key.empty()) EmptyValueHint(section, entry, loaded, hints);
  }
}
