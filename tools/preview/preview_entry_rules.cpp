// The rules of single entries, in every key/value section: keys the section
// does not have, '#' lines taken as entries, values the entry rules drop.
#include <algorithm>
#include <cstdint>

#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "preview_fates.h"
#include "preview_rules.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

// What a dropped entry leaves its setting at, in words: the value the record
// holds, and whether that is the default or another line's. Loading and a
// live reload alike apply the file to the defaults, so it is the same at
// start and after a reload. Empty for a key of no setting.
std::string StaysAt(const std::string& section, const std::string& key, const SettingsRecord& loaded) {
  const std::string value = SettingValue(section, key, loaded);
  if (value.empty()) return {};
  const std::string byDefault = SettingValue(section, key, SettingsRecord());
  const std::string spelt = Lower(key) == "default" ? std::string("the default colour") : Shown(key);
  return spelt + " is " + Shown(value) + (value == byDefault ? " (its default)" : " (from another line)");
}

void EmptyValueHint(const std::string& section, const Entry& entry, const SettingsRecord& loaded,
                    std::vector<PreviewHint>& hints) {
  const std::string start = "nothing after '=' in " + Shown(entry.key) + "=; the plug-in ignores this entry";
  if (section == "leveldifferencecolor" && Lower(entry.key) != "default") {
    hints.push_back({entry.line, start + ", so there is no band " + Shown(entry.key) +
                                     " from it. Give it a colour, such as " + Shown(entry.key) +
                                     "=#FF0000, or delete the line."});
    return;
  }
  const std::string stays = StaysAt(section, entry.key, loaded);
  if (stays.empty()) {  // a key of no setting, which has its own hint
    hints.push_back({entry.line, start + "."});
    return;
  }
  hints.push_back({entry.line,
                   start + ", so " + stays + ", at start as after a reload while you play. Write the value, such as:",
                   entry.key + "=" + SettingValue(section, entry.key, loaded)});
}

// The key a line without '=' begins with, as the section knows it (a band key
// in [LevelDifferenceColor]), and the rest after a ':' or blanks; false if
// the line begins with no key of the section.
bool KeyWithoutEquals(const std::string& section, std::string_view line, std::string& key, std::string& rest) {
  std::size_t end = 0;
  if (section == "leveldifferencecolor") {
    if (end < line.size() && (line[end] == '-' || line[end] == '+')) ++end;
    const std::size_t digits = end;
    while (end < line.size() && line[end] >= '0' && line[end] <= '9') ++end;
    if (end == digits) end = 0;
  }
  if (end == 0) {
    for (const std::string& known : KeyValueSections().at(section).keys)
      if (Lower(line.substr(0, known.size())) == Lower(known)) end = std::max(end, known.size());
  }
  if (end == 0 || (end < line.size() && !IsProfileBlank(line[end]) && line[end] != ':')) return false;
  key = std::string(line.substr(0, end));
  std::string_view after = TrimProfileBlanks(line.substr(end));
  if (!after.empty() && after.front() == ':') after = TrimProfileBlanks(after.substr(1));
  rest = std::string(after);
  return true;
}

// A line without '=' (OffsetX: 10, OffsetY 40): the plug-in ignores it.
void NoEqualsHint(const std::string& section, const Entry& entry, const SettingsRecord& loaded,
                  std::vector<PreviewHint>& hints) {
  // A line begun as a comment is ignored as its writer meant; the length and
  // look-alike rules tell of a line cut short or one with a hidden character.
  if (entry.text.front() == '#' || entry.text.substr(0, 2) == "//" || entry.cutShort || HoldsLookAlike(entry.text))
    return;
  std::string key, rest;
  const std::string start = Shown(entry.text) + ": the line has no '=', so the plug-in ignores it whole";
  if (!KeyWithoutEquals(section, entry.text, key, rest)) {
    hints.push_back({entry.line, start + ". A setting is written as key=value, such as " +
                                     KeyValueSections().at(section).keys.front() + "=..."});
    return;
  }
  const std::string stays = StaysAt(section, key, loaded);
  const std::string effect = stays.empty() ? ": there is no band " + Shown(key) + " from it" : ": " + stays;
  if (rest.empty())
    hints.push_back({entry.line, start + effect + ". Write the value after an '=': " + Shown(key) + "=..."});
  else
    hints.push_back({entry.line, start + effect + ". Write:", key + "=" + rest});
}

// An entry with '=' more than once: a comment that holds one, '=' typed
// twice, or a colour that holds one. The plug-in ignores the whole line.
void EqualsTwiceHint(const std::string& section, const Entry& entry, const SettingsRecord& loaded,
                     std::vector<PreviewHint>& hints) {
  const std::string_view value = entry.value;
  const std::size_t equals = value.find('=');
  const std::size_t comment = CommentStart(value);
  const std::string stays = StaysAt(section, entry.key, loaded);
  const bool band = section == "leveldifferencecolor" && Lower(entry.key) != "default";
  const std::string effect = band            ? ": there is no band " + Shown(entry.key) + " from it"
                             : stays.empty() ? std::string()
                                             : ": " + stays;
  const std::string shown = Shown(entry.text);
  if (comment != std::string_view::npos && comment < equals) {
    const std::string meant(TrimProfileBlanks(value.substr(0, comment)));
    const std::string text = shown + ": the comment after the value holds '=', so the line has '=' more than once " +
                             "and the plug-in ignores it whole" + effect +
                             ". Put comments on a line of their own, beginning with ;";
    if (meant.empty())
      hints.push_back({entry.line, text + "."});
    else
      hints.push_back({entry.line, text + ", and write:", entry.key + "=" + meant});
    return;
  }
  const std::string_view afterFirst = TrimProfileBlanks(value);
  if (!afterFirst.empty() && afterFirst.front() == '=') {
    const std::string meant(TrimProfileBlanks(afterFirst.substr(1)));
    const std::string text =
        shown + ": '=' is typed twice, so the line has '=' more than once and the plug-in ignores it whole" + effect;
    if (meant.empty() || meant.find('=') != std::string::npos)
      hints.push_back({entry.line, text + "."});
    else
      hints.push_back({entry.line, text + ". Write one '=':", entry.key + "=" + meant});
    return;
  }
  if (section == "leveldifferencecolor") {
    hints.push_back({entry.line, "the colour contains '='; the plug-in ignores this entry" +
                                     (band ? " (so there is no band " + Shown(entry.key) + ")."
                                           : std::string(" and keeps the default colour."))});
    return;
  }
  hints.push_back(
      {entry.line, shown +
                       ": the value holds '=', so the line has '=' more than once and the plug-in ignores it whole" +
                       effect + "."});
}

}  // namespace

void EntryHints(const std::string& section, const std::vector<Entry>& entries, const SettingsRecord& loaded,
                std::vector<PreviewHint>& hints) {
  const SectionKind& kind = KeyValueSections().at(section);
  for (const Entry& entry : entries) {
    if (entry.fate.fate == EntryFate::kNoEquals) {
      NoEqualsHint(section, entry, loaded, hints);
      continue;
    }
    if (!entry.hasEquals) continue;
    auto hint = [&hints, &entry](std::string text) { hints.push_back({entry.line, std::move(text)}); };
    const std::string lowerKey = Lower(entry.key);
    if (entry.fate.fate == EntryFate::kEmptyKey) {
      hint(Shown(entry.text) + ": nothing before '=', so the plug-in ignores this line.");
      continue;
    }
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
    if (entry.fate.fate == EntryFate::kEqualsTwice && !entry.key.empty())
      EqualsTwiceHint(section, entry, loaded, hints);
    if (entry.fate.fate == EntryFate::kNothingAfterEquals && !entry.key.empty())
      EmptyValueHint(section, entry, loaded, hints);
  }
}
