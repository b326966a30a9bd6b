// The rule of keys given more than once in [Main], the two widget sections
// and for the default colour: which line the plug-in follows, as its rules
// report it. It sorts a section's lines as text before it applies them, so
// the order in the file decides nothing. (Bands given twice: the band rules.)
#include <algorithm>
#include <map>

#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

// Why the line that decides a setting given more than once is that one: the
// switches that start on are off as soon as one line is not true, the one
// that starts off on as soon as one is; every other key takes its last line
// in sorted order.
std::string WhyFollowed(const std::string& lowerKey) {
  if (lowerKey == "orrivane" || lowerKey == "displayenemyhealthnumbers")
    return "this switch is off as soon as one of its lines is not true";
  if (lowerKey == "displaycombattarget") return "this switch is on as soon as one of its lines is true";
  return "the plug-in sorts a section's lines as text and applies them in that order, so the line that sorts last "
         "wins, whichever comes first in the file";
}

}  // namespace

void KeyGivenTwiceHints(const std::string& section, const std::vector<Entry>& entries,
                        std::vector<PreviewHint>& hints) {
  // The lines each deciding line overrides, by its index; bands given twice
  // have the band rules' hint.
  std::map<int, std::vector<const Entry*>> overridden;
  for (const Entry& e : entries)
    if (e.decider >= 0 && (section != "leveldifferencecolor" || Lower(e.key) == "default"))
      overridden[e.decider].push_back(&e);
  for (auto& [index, others] : overridden) {
    const Entry* followed = &entries[static_cast<std::size_t>(index)];
    const std::size_t count = others.size() + 1;
    std::string why = WhyFollowed(Lower(followed->key));
    if (std::all_of(others.begin(), others.end(),
                    [&](const Entry* e) { return Lower(e->value) == Lower(followed->value); }))
      why = "they say the same";
    std::sort(others.begin(), others.end(), [](const Entry* a, const Entry* b) { return a->line < b->line; });
    const std::string times = count == 2 ? "twice" : std::to_string(count) + " times";
    const std::string where = count == 2 ? " (" + LineName(followed->line) + " and here)"
                                         : " (" + LineName(followed->line) + ", here and " + std::to_string(count - 2) +
                                               (count == 3 ? " more line)" : " more lines)");
    hints.push_back({others.front()->line, Shown(followed->key) + " is given " + times + where + "; " + why +
                                               ": the plug-in uses " + Shown(followed->text) + " of " +
                                               LineName(followed->line) +
                                               (count == 2 ? ". Delete this line." : ". Delete the others.")});
  }
}
