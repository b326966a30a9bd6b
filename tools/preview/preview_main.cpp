// OrrivanePreview: what the plug-in makes of a settings file, before the game
// starts. It runs the plug-in's own reading, dump, composer and markup
// stripping on the file and prints the log lines and the enemy bar's texts.
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "nametext/markup.h"
#include "nametext/name_composer.h"
#include "preview_hints.h"
#include "preview_paths.h"
#include "support/log_capture.h"

namespace {

constexpr int kExitClean = 0;
constexpr int kExitWarnings = 1;
constexpr int kExitBadArguments = 2;

constexpr char kUsage[] =
    "Usage: OrrivanePreview [path\\to\\Orrivane.ini] [--player-level N] [--enemy \"Name\" [--level N]]...\n"
    "\n"
    "Shows what the Orrivane plug-in makes of its settings file, without starting the game:\n"
    "  - the lines the plug-in writes to its log for this file (values it cannot read, then\n"
    "    every setting), exactly as they appear in\n"
    "    Documents\\My Games\\Skyrim Special Edition\\SKSE\\Orrivane.log;\n"
    "  - hints for lines the plug-in reads differently than you may expect, with their line\n"
    "    numbers;\n"
    "  - for each enemy, the name text of the enemy health bar: with markup (as the HUD gets\n"
    "    it for display) and without markup, and the colour band that chose ${color}.\n"
    "\n"
    "The settings file is, unless given, Orrivane.ini in the tool's own folder: keep the tool\n"
    "in Data\\SKSE\\Plugins\\ beside the file, where the plug-in reads it.\n"
    "\n"
    "Options:\n"
    "  --player-level N    the player's level (0 to 65535; default 25)\n"
    "  --enemy \"Name\"      an enemy to show; may be given several times. Without any, a\n"
    "                      table of enemies from 20 levels below to 20 above the player\n"
    "  --level N           the level of the enemy named just before (default: the player's)\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 the file loads without warnings; 1 it has warnings (values the plug-in\n"
    "cannot read, hints, or no file at all); 2 bad arguments.\n";

constexpr std::uint16_t kDefaultPlayerLevel = 25;
constexpr int kDefaultTable[] = {-20, -10, -5, -1, 0, 1, 5, 10, 20};

struct PreviewEnemyRow {
  std::string name;
  std::uint16_t level;
  bool levelGiven;
};

struct Options {
  std::string path;
  std::uint16_t playerLevel = kDefaultPlayerLevel;
  std::vector<PreviewEnemyRow> enemies;
  bool help = false;
};

// A level: decimal digits only, 0 to 65535 (the game keeps levels in 16 bits).
bool ParseLevel(std::string_view text, std::uint16_t& level) {
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  if (value > 65535) return false;
  level = static_cast<std::uint16_t>(value);
  return true;
}

// Fills `options`, or says what is wrong and returns false.
bool ParseArguments(int argc, char** argv, Options& options, std::string& error) {
  bool pathGiven = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs " + what;
        return nullptr;
      }
      return argv[++i];
    };
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options.help = true;
    } else if (arg == "--player-level") {
      const char* text = value("a level");
      if (text == nullptr) return false;
      if (!ParseLevel(text, options.playerLevel)) {
        error = "--player-level: not a level from 0 to 65535: " + std::string(text);
        return false;
      }
    } else if (arg == "--enemy") {
      const char* text = value("a name");
      if (text == nullptr) return false;
      options.enemies.push_back({text, 0, false});
    } else if (arg == "--level") {
      const char* text = value("a level");
      if (text == nullptr) return false;
      if (options.enemies.empty() || options.enemies.back().levelGiven) {
        error = "--level must follow an --enemy \"Name\"";
        return false;
      }
      if (!ParseLevel(text, options.enemies.back().level)) {
        error = "--level: not a level from 0 to 65535: " + std::string(text);
        return false;
      }
      options.enemies.back().levelGiven = true;
    } else if (arg.size() > 1 && arg[0] == '-') {
      error = "unknown option " + std::string(arg);
      return false;
    } else if (pathGiven) {
      error = "only one settings file, please (" + options.path + " and " + std::string(arg) + ")";
      return false;
    } else {
      options.path = arg;
      pathGiven = true;
    }
  }
  for (PreviewEnemyRow& enemy : options.enemies)
    if (!enemy.levelGiven) enemy.level = options.playerLevel;
  return true;
}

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

void PrintEnemy(const PreviewEnemyRow& row, std::uint16_t playerLevel) {
  const std::int32_t diff = std::int32_t{row.level} - std::int32_t{playerLevel};
  std::printf("  %s, level %u (difference %+d), colour: %s\n", row.name.c_str(), unsigned{row.level}, diff,
              DescribeBand(diff).c_str());
  if (!Settings.Orrivane) {
    std::printf("    the game's own name:  \"%s\"\n", row.name.c_str());
    return;
  }
  PreviewEnemy enemy{row.level, playerLevel, row.name.c_str()};
  std::string text;
  nametext::ComposeName(text, Settings.EnemyNameText, Settings.LevelDifferenceColor, Settings.DefaultColor, enemy);
  std::string plain = text;
  StripMarkup(plain);
  std::printf("    with markup (site B): \"%s\"\n", AsGameSees(text).c_str());
  std::printf("    plain (site A):       \"%s\"\n", AsGameSees(plain).c_str());
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  if (!ParseArguments(argc, argv, options, error)) {
    std::fprintf(stderr, "OrrivanePreview: %s\n\n%s", error.c_str(), kUsage);
    return kExitBadArguments;
  }
  if (options.help) {
    std::fputs(kUsage, stdout);
    return kExitClean;
  }

  const std::string path = AbsoluteIniPath(options.path.empty() ? DefaultIniPath() : options.path);
  std::ifstream file(path, std::ios::in | std::ios::binary);
  const bool found = file.is_open();
  const std::string text = found ? std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>())
                                 : std::string();
  file.close();

  std::printf("Settings file: %s\n", path.c_str());
  if (!found)
    std::printf("Not found: there is no file at %s. The plug-in then reads nothing and runs on the defaults "
                "shown below.\n",
                path.c_str());

  // The plug-in's own steps at data ready: Load, then Dump.
  SetLogEcho(false);
  Settings.IniPath = path;
  Settings.Load();
  int conversionErrors = 0;
  for (const CapturedLogLine& line : CapturedLog())
    if (line.text.rfind("   ", 0) != 0) ++conversionErrors;
  Settings.Dump();

  std::printf("\nThe plug-in's log for this file:\n----- log -----\n");
  for (const CapturedLogLine& line : CapturedLog()) std::printf("%s\n", line.text.c_str());
  std::printf("----- end of log -----\n");

  const std::vector<PreviewHint> hints = found ? FindHints(text) : std::vector<PreviewHint>();
  if (!hints.empty()) {
    std::printf("\nHints:\n");
    for (const PreviewHint& hint : hints) std::printf("  line %d: %s\n", hint.line, hint.text.c_str());
  }

  std::vector<PreviewEnemyRow> enemies = options.enemies;
  if (enemies.empty()) {
    for (int offset : kDefaultTable) {
      const int level = int{options.playerLevel} + offset;
      if (level < 0 || level > 65535) continue;
      enemies.push_back({"Bandit", static_cast<std::uint16_t>(level), true});
    }
  }
  std::printf("\nThe enemy health bar, player level %u:\n", unsigned{options.playerLevel});
  if (!Settings.Orrivane)
    std::printf("  The name text is off ([Main] Orrivane is not true): the plug-in leaves the bar's name alone.\n");
  else if (Settings.EnemyNameText.empty())
    std::printf("  No name template after [EnemyNameText]: the bar shows an empty name.\n");
  for (const PreviewEnemyRow& row : enemies) PrintEnemy(row, options.playerLevel);

  const int warnings = conversionErrors + static_cast<int>(hints.size()) + (found ? 0 : 1);
  if (warnings == 0) {
    std::printf("\nNo warnings.\n");
    return kExitClean;
  }
  std::printf("\n%d warning%s: %d value%s the plug-in cannot read, %d hint%s%s.\n", warnings,
              warnings == 1 ? "" : "s", conversionErrors, conversionErrors == 1 ? "" : "s",
              static_cast<int>(hints.size()), hints.size() == 1 ? "" : "s", found ? "" : ", no settings file");
  return kExitWarnings;
}
