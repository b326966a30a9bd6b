// The fates of the entries: the plug-in's apply rules run on the entries in
// its own order, their reports taken back to the lines of the file.
#include "preview_fates.h"

#include <algorithm>
#include <cstdint>
#include <numeric>

#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "preview_text.h"
#include "support/log_capture.h"

namespace {

// A colour number as six hexadecimal digits (more if it has more).
std::string Hex6(std::int32_t value) {
  const auto bits = static_cast<std::uint32_t>(value);
  std::string digits;
  for (int shift = 28; shift >= 0; shift -= 4) digits += "0123456789ABCDEF"[(bits >> shift) & 0xF];
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 6);
  return digits.substr(first);
}

// Runs `apply` with the log's length kept: the rules log what they cannot
// convert, which the preview reports from its own run of the plug-in.
template <typename Apply>
void Quietly(Apply apply) {
  std::vector<CapturedLogLine>& log = CapturedLog();
  const std::size_t logged = log.size();
  apply();
  log.resize(logged);
}

}  // namespace

std::string ColourNumber(std::int32_t value) { return "0x" + Hex6(value); }

void FillFates(const std::string& section, std::vector<Entry>& entries) {
  std::vector<std::size_t> order(entries.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t a, std::size_t b) { return BytewiseLess(entries[a].text, entries[b].text); });
  IniEntries sorted;
  for (std::size_t index : order) sorted.push_back(entries[index].text);
  EntryReports reports;
  SettingsRecord scratch;
  Quietly([&] {
    if (section == "main")
      ApplyMainSection(sorted, scratch, &reports);
    else if (section == "leveldifferencecolor")
      ApplyLevelColorSection(sorted, scratch, &reports);
    else
      ApplyWidgetSection(sorted, scratch.EnemyHealthNumbers, &reports);
  });
  for (std::size_t i = 0; i < order.size(); ++i) {
    Entry& entry = entries[order[i]];
    entry.fate = reports[i];
    entry.decider = reports[i].overriddenBy == kNoEntry ? -1 : static_cast<int>(order[reports[i].overriddenBy]);
  }
}

SettingsRecord ReadAsPlugin(std::string_view fileBytes) {
  SettingsRecord record;
  Quietly([&] { record.Apply(SettingsFileTextOf(fileBytes)); });
  return record;
}

std::string SettingValue(const std::string& section, std::string_view key, const SettingsRecord& record) {
  const std::string lowerKey = Lower(key);
  if (section == "enemyhealthnumbers" || section == "combattarget") {
    const WidgetStyle& style = section == "enemyhealthnumbers" ? record.EnemyHealthNumbers : record.CombatTarget;
    if (lowerKey == "offsetx") return std::to_string(style.OffsetX);
    if (lowerKey == "offsety") return std::to_string(style.OffsetY);
    if (lowerKey == "scale") return std::to_string(style.Scale);
    if (lowerKey == "color") return ColourNumber(style.Color);
  } else if (section == "main") {
    if (lowerKey == "orrivane") return record.DisplayEnemyNameText ? "true" : "false";
    if (lowerKey == "displayenemyhealthnumbers") return record.DisplayEnemyHealthNumbers ? "true" : "false";
    if (lowerKey == "displaycombattarget") return record.DisplayCombatTarget ? "true" : "false";
  } else if (lowerKey == "default") {
    return record.DefaultColor;
  }
  return {};
}
