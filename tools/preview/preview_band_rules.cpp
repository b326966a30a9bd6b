// The rules of [LevelDifferenceColor]: band keys that are no whole number,
// bands given more than once, colours the HUD cannot take in a tag.
#include <algorithm>
#include <cstdint>
#include <map>

#include "preview_colour.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

bool IsWholeNumber(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

void LevelColorHints(const std::vector<Entry>& entries, bool checkColors, std::vector<PreviewHint>& hints) {
  // The entries the apply rule takes, in its sorted order; each band's or the
  // default colour's one that counts is the one no other line decides.
  std::vector<const Entry*> sorted;
  for (const Entry& e : entries)
    if (!IsDropped(e.fate.fate)) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return BytewiseLess(a->text, b->text); });
  std::map<std::int32_t, std::size_t> givenTimes, dropped;
  for (const Entry* e : sorted)
    if (Lower(e->key) != "default") ++givenTimes[ParseLevelDifference(e->key)];

  for (const Entry* e : sorted) {
    const std::string lowerKey = Lower(e->key);
    const std::string shown = Shown(e->key + "=" + e->value);
    const bool used = e->decider < 0;  // a colour the bar may show
    if (lowerKey != "default") {
      const std::int32_t band = ParseLevelDifference(e->key);
      if (!IsWholeNumber(e->key) && e->key.front() != '#') {  // a '#' line has its own hint
        std::string text = shown + ": a band's key is a whole level difference such as -5 or 3; " + Shown(e->key) +
                           " is none, so the plug-in reads it as band " + std::to_string(band) + ".";
        if (Distance(lowerKey, "default") <= 2) text += " Did you mean Default?";
        hints.push_back({e->line, text});
      }
      // One hint per band, on the first entry it drops.
      const std::size_t times = givenTimes[band];
      const Entry* first = used ? nullptr : &entries[static_cast<std::size_t>(e->decider)];
      if (!used && ++dropped[band] == 1) {
        if (times == 2)
          hints.push_back({e->line, "band " + std::to_string(band) + " is given twice (" + LineName(first->line) +
                                        " and here); the plug-in sorts the section's lines as text and keeps a "
                                        "band's first, " +
                                        Shown(first->text) + ", and drops this one. Delete this line."});
        else
          hints.push_back({e->line, "band " + std::to_string(band) + " is given " + std::to_string(times) + " times (" +
                                        LineName(first->line) + ", here and " + std::to_string(times - 2) +
                                        " more lines); the plug-in sorts the section's lines as text and keeps "
                                        "a band's first, " +
                                        Shown(first->text) + ", and drops the others. Delete them."});
      }
    }
    if (!checkColors || !used) continue;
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
