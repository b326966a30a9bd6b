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
  // The entries the apply rule takes, by level difference, in sorted order.
  std::vector<const Entry*> sorted;
  for (const Entry& e : entries)
    if (SplitAtEquals(e.text).size() == 2 && !e.key.empty()) sorted.push_back(&e);
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return BytewiseLess(a->text, b->text); });
  std::map<std::int32_t, const Entry*> kept;
  std::map<std::int32_t, std::size_t> givenTimes, dropped;
  const Entry* lastDefault = nullptr;  // the one default colour entry that counts
  for (const Entry* e : sorted) {
    if (Lower(e->key) != "default")
      ++givenTimes[ParseLevelDifference(e->key)];
    else
      lastDefault = e;
  }

  for (const Entry* e : sorted) {
    const std::string lowerKey = Lower(e->key);
    const std::string shown = Shown(e->key + "=" + e->value);
    bool used = e == lastDefault;  // a colour the bar may show
    if (lowerKey != "default") {
      const std::int32_t band = ParseLevelDifference(e->key);
      if (!IsWholeNumber(e->key) && e->key.front() != '#') {  // a '#' line has its own hint
        std::string text = shown + ": a band's key is a whole level difference such as -5 or 3; " + Shown(e->key) +
                           " is none, so the plug-in reads it as band " + std::to_string(band) + ".";
        if (Distance(lowerKey, "default") <= 2) text += " Did you mean Default?";
        hints.push_back({e->line, text});
      }
      const auto [first, inserted] = kept.emplace(band, e);
      used = inserted;
      // One hint per band, on the first entry it drops.
      const std::size_t times = givenTimes[band];
      if (!inserted && ++dropped[band] == 1) {
        if (times == 2)
          hints.push_back({e->line, "band " + std::to_string(band) + " is given twice (" +
                                        LineName(first->second->line) +
                                        " and here); the plug-in sorts the section's lines as text and keeps a "
                                        "band's first, " +
                                        Shown(first->second->text) + ", and drops this one. Delete this line."});
        else
          hints.push_back({e->line, "band " + std::to_string(band) + " is given " + std::to_string(times) + " times (" +
                                        LineName(first->second->line) + ", here and " + std::to_string(times - 2) +
                                        " more lines); the plug-in sorts the section's lines as text and keeps "
                                        "a band's first, " +
                                        Shown(first->second->text) + ", and drops the others. Delete them."});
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
