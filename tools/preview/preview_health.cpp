// The health figures' template in the preview: the figures as the widget movie
// draws them, and the hints about the line after [EnemyHealthText].
#include "preview_health.h"

#include <cmath>
#include <cstdio>
#include <set>

#include "config/settings_templates.h"
#include "preview_text.h"
#include "preview_walk.h"

namespace {

// A figure as ActionScript writes a number: whole numbers without a point.
std::string Figure(double value) {
  // std::ceil of a value between -1 and 0 gives negative zero, which compares equal to 0 but would
  // print with its sign.
  if (value == 0) value = 0;  // no "-0"
  char text[32];
  // Below 1e15 a whole number prints digit by digit and fits the buffer. Larger, fractional and
  // non-finite values take the other format, which keeps 15 significant digits and turns to an
  // exponent, so 1e15 prints as 1e+15.
  if (std::isfinite(value) && std::fabs(value) < 1e15 && value == std::floor(value))
    std::snprintf(text, sizeof text, "%.0f", value);
  else
    std::snprintf(text, sizeof text, "%.15g", value);
  return text;
}

void ReplaceAll(std::string& text, std::string_view placeholder, const std::string& figure) {
  // The search goes on behind the inserted figure, so a figure is never searched itself. The
  // placeholder must not be empty: an empty one matches at every position and the loop would not
  // end.
  for (std::size_t at = 0; (at = text.find(placeholder, at)) != std::string::npos; at += figure.size())
    text.replace(at, placeholder.size(), figure);
}

const std::vector<std::string>& HealthPlaceholders() {
  static const std::vector<std::string> known = {"health", "max", "percent"};
  return known;
}

// The words players write for the figures, by what they mean.
const Synonyms& HealthSynonyms() {
  // Each word on the right must be one of HealthPlaceholders(), since the hints print the match
  // inside ${...} as what to write.
  static const Synonyms synonyms = {{"current", "health"},
                                    {"cur", "health"},
                                    {"hp", "health"},
                                    {"hitpoints", "health"},
                                    {"currenthealth", "health"},
                                    {"curhealth", "health"},
                                    {"life", "health"},
                                    {"now", "health"},
                                    {"maximum", "max"},
                                    {"maxhealth", "max"},
                                    {"maxhp", "max"},
                                    {"total", "max"},
                                    {"full", "max"},
                                    {"totalhealth", "max"},
                                    {"healthmax", "max"},
                                    {"pct", "percent"},
                                    {"perc", "percent"},
                                    {"percentage", "percent"},
                                    {"percents", "percent"}};
  return synonyms;
}

std::string UnknownPlaceholderHint(std::string_view name) {
  const std::string written = Shown("${" + std::string(name) + "}");
  // The comparison is exact, so ${Level} falls through to the general text below.
  if (name == "level" || name == "name" || name == "color")
    return written + " belongs to the name template of [EnemyNameText]; the health figures drop it. Theirs are " +
           "${health}, ${max} and ${percent}.";
  std::string text = written + " is no placeholder of the health figures: it is dropped and shows nothing.";
  // A name that differs from its match only in case, such as ${Health}, also gets the remark about
  // small letters; ${hp} does not.
  if (const auto meant = MeantPlaceholder(name, HealthPlaceholders(), HealthSynonyms()))
    text += " Did you mean ${" + *meant + "}?" +
            (Lower(name) == *meant ? " Placeholders are written in small letters." : "");
  else
    text += " They are ${health}, ${max} and ${percent}.";
  return text;
}

// The word of letters at the start of `text`.
std::string_view WordAt(std::string_view text) {
  // Digits, underscores and the bytes of non-ASCII characters end the word, so "max_hp" gives
  // "max". With no letter in front the result is empty.
  std::size_t end = 0;
  while (end < text.size() && ((text[end] >= 'a' && text[end] <= 'z') || (text[end] >= 'A' && text[end] <= 'Z'))) ++end;
  return text.substr(0, end);
}

// What the line shows that a player may not expect: a $ before a word with no
// braces, a placeholder written %like this%, and %% (no escape: two signs).
void PlainSignHints(int number, std::string_view line, std::vector<PreviewHint>& hints) {
  // In "${" the brace is no letter, so the word is empty and placeholders with braces are passed
  // over. Only the first bare word is reported: "$hp / $max" gives one hint, about $hp.
  for (std::size_t at = line.find('$'); at != std::string_view::npos; at = line.find('$', at + 1)) {
    const std::string_view word = WordAt(line.substr(at + 1));
    if (word.empty()) continue;
    const auto meant = MeantPlaceholder(word, HealthPlaceholders(), HealthSynonyms());
    hints.push_back(
        {number, "[EnemyHealthText]: the $ of " + Shown(line.substr(at, word.size() + 1)) +
                     " starts no placeholder without braces: it is dropped, and " + Shown(word) + " shows as text." +
                     (meant ? " Write ${" + *meant + "}." : std::string(" Placeholders are written ${health}."))});
    break;
  }
  for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at + 1)) {
    const std::string_view word = WordAt(line.substr(at + 1));
    // The bounds test comes before the closing sign is read, as the word may end the line. A
    // closing % is tried again as an opening one, because the search resumes one character further
    // on.
    if (word.empty() || at + 1 + word.size() >= line.size() || line[at + 1 + word.size()] != '%') continue;
    const auto meant = MeantPlaceholder(word, HealthPlaceholders(), HealthSynonyms());
    if (!meant) continue;
    hints.push_back({number, "[EnemyHealthText]: " + Shown(line.substr(at, word.size() + 2)) +
                                 " is no placeholder, and shows as typed. Write ${" + *meant + "}."});
    break;
  }
  if (line.find("%%") != std::string_view::npos)
    hints.push_back({number,
                     "[EnemyHealthText]: %% shows as two signs: the figures show every character but a placeholder "
                     "as typed. Write one %."});
}

}  // namespace

std::string HealthFigures(const HealthTemplate& healthText, double health, double total) {
  // Without a template the total is rounded to the nearest whole number, while the template's
  // figure is rounded up: 120.4 shows as 120 here and as 121 there.
  if (!healthText || healthText->empty()) return Figure(std::ceil(health)) + " / " + Figure(std::floor(total + 0.5));
  double percent = 0;
  // A total of zero, below zero or NaN leaves the percentage at 0 and avoids the division.
  if (total > 0) {
    // Rounding up turns 87 of 120, which is 72.5, into 73, and keeps any small remainder of health
    // from showing as 0. Nothing caps the result: 150 of 120 gives 125.
    percent = std::ceil(health * 100 / total);
    if (!std::isfinite(percent)) percent = 0;
  }
  std::string text = *healthText;
  ReplaceAll(text, kHealthFigurePlaceholder, Figure(std::ceil(health)));
  ReplaceAll(text, kMaxFigurePlaceholder, Figure(std::ceil(total)));
  ReplaceAll(text, kPercentPlaceholder, Figure(percent));
  return text;
}

// The template line walked as the plug-in's reader walks it: a lone '$' and
// an unclosed "${" give nothing, and the rest of the line is literal text.
void HealthTemplateHints(std::string_view fileBytes, std::vector<PreviewHint>& hints) {
  std::string_view line;
  const int number = TemplateLineOf(fileBytes, "[EnemyHealthText]", line);
  if (number == 0) return;
  // The set holds views into the line, so the file's bytes must outlive it.
  std::set<std::string_view> reported;
  bool percentSeen = false, strayPercent = false;
  // The loop header does not advance; each branch must move pos itself.
  for (std::size_t pos = 0; pos < line.size();) {
    if (line[pos] != '$') {
      if (line[pos] == '%' && !percentSeen) strayPercent = true;
      ++pos;
      continue;
    }
    ++pos;
    // The character after a lone '$' is not consumed, so in "$${max}" the second '$' still opens a
    // placeholder.
    if (pos == line.size() || line[pos] != '{') continue;
    const std::size_t close = line.find('}', pos + 1);
    if (close == std::string_view::npos) {
      ++pos;
      continue;
    }
    // For "${max}" at the line's start, pos is 1 and close is 5, which gives the three characters
    // from index 2.
    const std::string_view name = line.substr(pos + 1, close - pos - 1);
    pos = close + 1;
    // Only the exact spelling counts, so a % after ${Percent} is still taken as stray.
    if (name == "percent") percentSeen = true;
    // Known names are ruled out before the insert, which then fails for a repeated name: two ${hp}
    // give one hint.
    if (name == "health" || name == "max" || name == "percent" || !reported.insert(name).second) continue;
    hints.push_back({number, "[EnemyHealthText]: " + UnknownPlaceholderHint(name)});
  }
  PlainSignHints(number, line, hints);
  if (strayPercent) {
    // The sample runs through HealthFigures, so the hint quotes the player's own template filled
    // with 87 and 120, or "87 / 120" if cleaning leaves it empty.
    const HealthTemplate cleaned = CleanHealthTemplateLine(line);
    hints.push_back({number,
                     "[EnemyHealthText]: a % with no ${percent} before it is a plain sign after the figure "
                     "before it (87 of 120 shows \"" +
                         Shown(HealthFigures(cleaned, 87, 120), 80) +
                         "\"). For the health in percent, write ${percent}%."});
  }
}
