#include "preview_report.h"

#include <algorithm>

#include "config/settings.h"
#include "flash_html_text.h"
#include "nametext/name_composer.h"
#include "preview_text.h"
#include "support/log_capture.h"

namespace {

// An enemy as the composer asks it: levels and name, at every placeholder.
struct PreviewEnemy {
  std::uint16_t enemyLevel;
  std::uint16_t playerLevel;
  const char* name;
  std::uint16_t EnemyLevel() const noexcept { return enemyLevel; }
  std::uint16_t PlayerLevel() const noexcept { return playerLevel; }
  const char* Name() const noexcept { return name; }
};

// Which band the composer's own choice took: the key of the chosen entry, or
// the default colour.
std::string DescribeBand(std::int32_t diff) {
  const std::string& chosen = nametext::ChooseColor(Settings.LevelDifferenceColor, Settings.DefaultColor, diff);
  for (const auto& [key, color] : Settings.LevelDifferenceColor)
    if (&color == &chosen) return "band " + std::to_string(key) + " (" + color + ")";
  if (Settings.LevelDifferenceColor.empty()) return "the default (" + chosen + "; no bands are set)";
  return "the default (" + chosen + "; below the lowest band, " +
         std::to_string(Settings.LevelDifferenceColor.begin()->first) + ")";
}

// The text as the game receives it: a C string, so it ends at a first NUL.
std::string AsGameSees(const std::string& text) { return std::string(text.c_str()); }

constexpr std::size_t kBarTextKept = 4096;  // bytes, for the page

}  // namespace

int LoadAndLogSettings(const std::string& readerPath) {
  SetLogEcho(false);
  Settings.IniPath = readerPath;
  Settings.Load();
  int conversionErrors = 0;
  for (const CapturedLogLine& line : CapturedLog())
    if (line.text.rfind("   ", 0) != 0) ++conversionErrors;
  Settings.Dump();
  Settings.LogLoadProblems();
  return conversionErrors;
}

PreviewBar ComposeBar(const PreviewEnemyRow& row, std::uint16_t playerLevel) {
  PreviewBar bar;
  bar.name = row.name;
  bar.level = row.level;
  bar.difference = std::int32_t{row.level} - std::int32_t{playerLevel};
  bar.band = DescribeBand(bar.difference);
  bar.color = nametext::ChooseColor(Settings.LevelDifferenceColor, Settings.DefaultColor, bar.difference);
  if (!Settings.DisplayEnemyNameText) {
    bar.markup = bar.shown = row.name;
    return bar;
  }
  PreviewEnemy enemy{row.level, playerLevel, row.name.c_str()};
  std::string text;
  nametext::ComposeName(text, Settings.EnemyNameText, Settings.LevelDifferenceColor, Settings.DefaultColor, enemy);
  // Site B's text goes to the name field, which reads it as HTML; the field
  // holds one line.
  const std::string markup = AsGameSees(text);
  // A name of megabytes would show no differently in a shortened line; keep
  // the preview's memory small on such a template.
  bar.markup = markup.substr(0, kBarTextKept);
  bar.shown = ReadHtmlText(markup, false).text.substr(0, kBarTextKept);
  return bar;
}

std::vector<PreviewEnemyRow> DefaultEnemies(std::uint16_t playerLevel) {
  std::vector<int> levels = {playerLevel};
  for (const auto& entry : Settings.LevelDifferenceColor) {
    const long long first = static_cast<long long>(playerLevel) + entry.first;
    levels.push_back(static_cast<int>(std::clamp<long long>(first, -1, 65536)));
    levels.push_back(static_cast<int>(std::clamp<long long>(first - 1, -1, 65536)));
  }
  std::sort(levels.begin(), levels.end());
  levels.erase(std::unique(levels.begin(), levels.end()), levels.end());
  std::vector<PreviewEnemyRow> enemies;
  for (int level : levels)
    if (level >= 1 && level <= 65535) enemies.push_back({"Bandit", static_cast<std::uint16_t>(level), true});
  return enemies;
}

std::string FixAsPrinted(const PreviewHint& hint) { return Shown(hint.fix, kFixLimit); }
