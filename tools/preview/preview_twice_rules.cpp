// The rule of keys given more than once in [Main], the two widget sections
// and for the default colour: which line the plug-in follows. It sorts a
// section's lines as text before it applies them, so the order in the file
// decides nothing. (Bands given twice: the band rules.)
#include <algorithm>
#include <map>

#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

// The key's one entry the plug-in follows, of `given` in sorted order. The
// switches that start on are off if any line is not true; the one that
// starts off is on if any line is true; every other key takes its last line.
const Entry* Followed(const std::string& lowerKey, const std::vector<const Entry*>& given, std::string& why) {
  const auto isTrue = [](const Entry* e) { return Lower(e->value) == "true"; };
  if (lowerKey == "orrivane" || lowerKey == "displayenemyhealthnumbers") {
    why = "this switch is off as soon as one of its lines is not true";
    const auto off = std::find_if_not(given.begin(), given.end(), isTrue);
    return off != given.end() ? *off : given.back();
  }
  if (lowerKey == "displaycombattarget") {
    why = "this switch is on as soon as one of its lines is true";
    const auto on = std::find_if(given.begin(), given.end(), isTrue);
    return on != given.end() ? *on : given.back();
  }
  why =
      "the plug-in sorts a section's lines as text and applies them in that order, so the line that sorts last "
      "wins, whichever comes first in the file";
  return given.back();
}

}  // namespace

void KeyGivenTwiceHints(const std::string& section, const std::vector<Entry>& entries,
                        std::vector<PreviewHint>& hints) {
  std::vector<std::string> known;
  if (section == "leveldifferencecolor")
    known = {"default"};
  else
    for (const std::string& key : KeyValueSections().at(section).keys) known.push_back(Lower(key));
  // The entries the rules apply (a key, one '=' and a value), by key, sorted.
  std::map<std::string, std::vector<const Entry*>> byKey;
  for (const Entry& e : entries) {
    const std::string lowerKey = Lower(e.key);
    if (SplitAtEquals(e.text).size() == 2 && std::find(known.begin(), known.end(), lowerKey) != known.end())
      byKey[lowerKey].push_back(&e);
  }
  for (auto& keyed : byKey) {
    const std::string& lowerKey = keyed.first;
    std::vector<const Entry*>& given = keyed.second;
    if (given.size() < 2) continue;
    std::stable_sort(given.begin(), given.end(),
                     [](const Entry* a, const Entry* b) { return BytewiseLess(a->text, b->text); });
    std::string why;
    const Entry* followed = Followed(lowerKey, given, why);
    if (std::all_of(given.begin(), given.end(),
                    [&](const Entry* e) { return Lower(e->value) == Lower(given[0]->value); }))
      why = "they say the same";
    std::vector<const Entry*> others;
    for (const Entry* e : given)
      if (e != followed) others.push_back(e);
    std::sort(others.begin(), others.end(), [](const Entry* a, const Entry* b) { return a->line < b->line; });
    const std::string times = given.size() == 2 ? "twice" : std::to_string(given.size()) + " times";
    const std::string where = given.size() == 2
                                  ? " (" + LineName(followed->line) + " and here)"
                                  : " (" + LineName(followed->line) + ", here and " + std::to_string(given.size() - 2) +
                                        (given.size() == 3 ? " more line)" : " more lines)");
    hints.push_back({others.front()->line, Shown(followed->key) + " is given " + times + where + "; " + why +
                                               ": the plug-in uses " + Shown(followed->text) + " of " +
                                               LineName(followed->line) +
                                               (given.size() == 2 ? ". Delete this line." : ". Delete the others.")});
  }
}
