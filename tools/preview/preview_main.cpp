// OrrivanePreview: what the plug-in makes of a settings file, before the game
// starts. It runs the plug-in's own reading, dump and composer on the file,
// reads the composed name as the HUD's text field reads HTML, and prints the
// log lines and the enemy bar's texts.
#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "preview_health.h"
#include "preview_hints.h"
#include "preview_html.h"
#include "preview_platform.h"
#include "preview_report.h"
#include "preview_text.h"
#include "support/log_capture.h"

namespace {

// Output goes through the platform, which writes a console in its own wide
// characters and anything else in UTF-8.
std::string Formatted(const char* format, va_list arguments) {
  // The first vsnprintf call only measures and uses up `arguments`, so the second needs its own
  // copy. The copy is taken before the first call and ended here, while `arguments` itself stays
  // the caller's to end.
  va_list again;
  va_copy(again, arguments);
  const int length = std::vsnprintf(nullptr, 0, format, arguments);
  std::string text;
  // A length of 0 or a negative one, which is how vsnprintf reports a failure, leaves the text
  // empty.
  if (length > 0) {
    // One byte more than the length, because vsnprintf also writes a closing zero: "abc" measures
    // 3 and needs 4. The resize below drops that zero from the string again.
    text.assign(static_cast<std::size_t>(length) + 1, '\0');
    std::vsnprintf(text.data(), text.size(), format, again);
    text.resize(static_cast<std::size_t>(length));
  }
  va_end(again);
  return text;
}

// The attribute lets the compiler check the arguments against the format. Text from files or the
// command line must go in as a "%s" argument, not as the format, since a percent sign in it would
// be read as a conversion.
[[gnu::format(printf, 1, 2)]] void Print(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteOutput(Formatted(format, arguments));
  va_end(arguments);
}

[[gnu::format(printf, 1, 2)]] void PrintError(const char* format, ...) {
  va_list arguments;
  va_start(arguments, format);
  WriteErrorOutput(Formatted(format, arguments));
  va_end(arguments);
}

constexpr int kExitClean = 0;
constexpr int kExitWarnings = 1;
constexpr int kExitBadArguments = 2;

// Kept by hand in step with ParseArguments, kDefaultPlayerLevel and the exit codes above: a change
// to an option, the default or a status has to be made here as well.
constexpr char kUsage[] =
    "Usage: OrrivanePreview [path\\to\\Orrivane.ini] [--player-level N] [--enemy \"Name\" [--level N]]...\n"
    "                       [--html FILE]\n"
    "\n"
    "Shows what the Orrivane plug-in makes of its settings file, without starting the game:\n"
    "  - the lines the plug-in writes to its log for this file (values it cannot read, then\n"
    "    every setting), exactly as they appear in\n"
    "    Documents\\My Games\\Skyrim Special Edition\\SKSE\\Orrivane.log;\n"
    "  - hints for lines the plug-in reads differently than you may expect, with their line\n"
    "    numbers;\n"
    "  - for each enemy, the name text of the enemy health bar: the bar text with its markup\n"
    "    (as the HUD gets it) and the bar text as shown (as the HUD's text field reads the\n"
    "    markup: tags left out, entities such as &lt; decoded), and the colour band that\n"
    "    chose ${color};\n"
    "  - with a template after [EnemyHealthText], the health figures at full health, at 87\n"
    "    of 120 and at 0.3 of 120.\n"
    "\n"
    "The settings file is, unless given, Orrivane.ini in the tool's own folder: keep the tool\n"
    "in Data\\SKSE\\Plugins\\ beside the file, where the plug-in reads it. (The Linux build\n"
    "then looks in ../Data/SKSE/Plugins/ from its folder as well.)\n"
    "\n"
    "Options:\n"
    "  --player-level N    the player's level (0 to 65535; default 25)\n"
    "  --enemy \"Name\"      an enemy to show; may be given several times. Without any, a\n"
    "                      table of enemies at the first level of every colour band and\n"
    "                      the level just below it, and at the player's level\n"
    "  --level N           the level of the enemy named just before (default: the player's)\n"
    "  --html FILE         also write a page FILE that shows the enemy bar of each enemy as\n"
    "                      the HUD draws it (open it in a web browser)\n"
    "  --version           the version of Orrivane this preview belongs to\n"
    "  --help              this text\n"
    "\n"
    "Exit status: 0 the file loads without warnings; 1 it has warnings (values the plug-in\n"
    "cannot read, hints, or no file at all); 2 bad arguments, or the path is no readable\n"
    "file.\n";

constexpr std::uint16_t kDefaultPlayerLevel = 25;

// Empty members carry meaning for Run: no path means the default places are searched, no enemies
// means the table from DefaultEnemies, and no htmlPath means no page is written.
struct Options {
  std::string path;
  std::uint16_t playerLevel = kDefaultPlayerLevel;
  std::vector<PreviewEnemyRow> enemies;
  std::string htmlPath;
  bool help = false;
  bool version = false;
};

// A level: decimal digits only, 0 to 65535 (the game keeps levels in 16 bits).
bool ParseLevel(std::string_view text, std::uint16_t& level) {
  // Five digits at most keep the sum below within 99999, so it cannot overflow before the range
  // check. "00025" is read as 25, while "000025" is refused for its length.
  if (text.empty() || text.size() > 5) return false;
  unsigned value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
  }
  // Five digits can still be too many: "65535" passes and "65536" stops here. `level` is written
  // only after this check, so a refused text leaves the caller's value as it was.
  if (value > 65535) return false;
  level = static_cast<std::uint16_t>(value);
  return true;
}

// Fills `options`, or says what is wrong and returns false.
bool ParseArguments(const std::vector<std::string>& argv, Options& options, std::string& error) {
  bool pathGiven = false;
  const std::size_t argc = argv.size();
  for (std::size_t i = 0; i < argc; ++i) {
    const std::string_view arg = argv[i];
    // Takes the next argument as the option's value, whatever it looks like, and moves `i` past it
    // so that the loop does not read it again. `arg` still refers to the option itself, which the
    // error texts rely on. At the end of the list it sets `error` and returns nullptr.
    auto value = [&](const char* what) -> const char* {
      if (i + 1 >= argc) {
        error = std::string(arg) + " needs " + what;
        return nullptr;
      }
      return argv[++i].c_str();
    };
    if (arg == "--help" || arg == "-h" || arg == "/?") {
      options.help = true;
    } else if (arg == "--version") {
      options.version = true;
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
      // The level 0 is only a placeholder: levelGiven is false until a --level follows, and the
      // loop at the end puts the player's level in its place.
      options.enemies.push_back({text, 0, false});
    } else if (arg == "--html") {
      const char* text = value("a file to write");
      if (text == nullptr) return false;
      options.htmlPath = text;
    } else if (arg == "--level") {
      const char* text = value("a level");
      if (text == nullptr) return false;
      // Refuses a --level with no enemy before it and a second --level for the same enemy. With
      // `--enemy "Wolf" --level 5 --level 6` the last one fails here, because Wolf's levelGiven is
      // already true.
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
  // Done after the loop because --player-level may stand behind the enemies: `--enemy "Wolf"
  // --player-level 40` gives Wolf level 40, not 25.
  for (PreviewEnemyRow& enemy : options.enemies)
    if (!enemy.levelGiven) enemy.level = options.playerLevel;
  return true;
}

// The bar texts are the file's own bytes; long or binary ones are shown the
// way the hints show them.
constexpr std::size_t kBarTextLimit = 200;

// Reads the global Settings, so LoadAndLogSettings must have run before. With the name text off,
// the plain name is printed in place of the composed texts.
void PrintBar(const PreviewBar& bar) {
  Print("  %s, level %u (difference %+d), colour: %s\n", Shown(bar.name, kBarTextLimit).c_str(), unsigned{bar.level},
        bar.difference, Shown(bar.band, kBarTextLimit).c_str());
  if (!Settings.DisplayEnemyNameText) {
    Print("    the game's own name:  \"%s\"\n", Shown(bar.name, kBarTextLimit).c_str());
    return;
  }
  Print("    bar text, with markup: \"%s\"\n", Shown(bar.markup, kBarTextLimit).c_str());
  Print("    bar text as shown:     \"%s\"\n", Shown(bar.shown, kBarTextLimit).c_str());
}

// The figures of the health figures' template at a few healths.
void PrintHealthFigures() {
  Print("\nThe health figures beside the bar, from [EnemyHealthText]:\n");
  if (!Settings.DisplayEnemyHealthNumbers) {
    Print("  The health figures are off ([Main] DisplayEnemyHealthNumbers is not true): none are shown.\n");
    return;
  }
  // The colon is joined to the label before padding, so that it counts toward the 24 columns and
  // the quoted figures line up.
  for (const HealthSample& sample : kHealthSamples)
    Print("  %-24s \"%s\"\n", (std::string(sample.label) + ":").c_str(),
          Shown(HealthFigures(Settings.EnemyHealthText, sample.health, sample.total), kBarTextLimit).c_str());
}

// The settings file: the one given, or the first of the default places that
// holds one. Returns false when the path is no readable file.
bool FindSettingsFile(const Options& options, std::string& path, std::string& bytes, bool& found) {
  // A path from the command line is the sole candidate: if it is missing, the default places are
  // not tried in its stead.
  std::vector<std::string> candidates;
  if (!options.path.empty())
    candidates.push_back(AbsoluteIniPath(options.path));
  else
    for (const std::string& place : DefaultIniPaths()) candidates.push_back(AbsoluteIniPath(place));
  for (const std::string& candidate : candidates) {
    std::string problem;
    // Only a missing file lets the search go on to the next place. One that exists but cannot be
    // read ends it with an error, even if a later place holds a good file.
    switch (ReadSettingsFileBytes(candidate, bytes, problem)) {
      case FileRead::Ok:
        path = candidate;
        found = true;
        return true;
      case FileRead::Missing: break;
      case FileRead::Unusable: PrintError("OrrivanePreview: %s %s\n", candidate.c_str(), problem.c_str()); return false;
    }
  }
  // Nothing found is still a success, since the plug-in runs on its defaults then. `path` names
  // the first candidate for the messages, which requires DefaultIniPaths() to return at least one
  // place.
  path = candidates.front();
  found = false;
  return true;
}

// A file beside the missing one whose name is the same but for what editors
// and Explorer do to names: a second extension (Explorer hides the first),
// blanks, letter case. Its name, or empty.
std::string NearMissName(const std::string& path) {
  const std::size_t slash = path.find_last_of("\\/");
  const std::string wanted = Lower(slash == std::string::npos ? path : path.substr(slash + 1));
  auto squeezed = [](std::string name) {
    name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
    return name;
  };
  for (const std::string& name : FileNamesBeside(path)) {
    // For a wanted "Orrivane.ini" this accepts "Orrivane.ini.txt", "Orrivane.ini.ini", "Orrivane
    // .ini" and "orrivane.INI". The last test compares the names as spelled, so that the exact
    // name does not count as its own near miss.
    const std::string lower = Lower(name);
    if (lower == wanted + ".txt" || lower == wanted + ".ini" || (lower != wanted && squeezed(lower) == wanted) ||
        (lower == wanted && name != (slash == std::string::npos ? path : path.substr(slash + 1))))
      return name;
  }
  return {};
}

// A suggested line stands alone, indented, so that it can be copied whole.

void PrintHint(const PreviewHint& hint) {
  if (hint.line == 0)
    Print("  %s\n", hint.text.c_str());
  else
    Print("  line %d: %s\n", hint.line, hint.text.c_str());
  if (!hint.fix.empty()) Print("      %s\n", FixAsPrinted(hint).c_str());
}

// A file with a great many faults: the first ones are enough to start with.
constexpr std::size_t kHintsShown = 100;

// The order matters: the file is found and read first, then loading fills the global Settings, and
// the hints, the bars and the page all build on those. Returns the exit status.
int Run(const Options& options) {
  std::string path, text;
  bool found = false;
  if (!FindSettingsFile(options, path, text, found)) return kExitBadArguments;

  Print("Settings file: %s\n", path.c_str());
  if (found && !PluginCanSpell(path))
    Print(
        "Note: the plug-in names its settings file in the code page of the Windows language setting, which "
        "cannot spell this path: in the game it would not find a file here. The preview reads a copy.\n");
  if (!found) {
    if (options.path.empty())
      Print(
          "Not found: there is no Orrivane.ini %s. The plug-in then reads nothing and runs on the "
          "defaults shown below.\n",
          DefaultIniPlaces().c_str());
    else
      Print(
          "Not found: there is no file at %s. The plug-in then reads nothing and runs on the defaults "
          "shown below.\n",
          path.c_str());
    // Looks beside each place that was searched, so several default folders can each yield a
    // message.
    for (const std::string& place : options.path.empty() ? DefaultIniPaths() : std::vector<std::string>{path}) {
      const std::string candidate = AbsoluteIniPath(place);
      const std::string nearMiss = NearMissName(candidate);
      if (nearMiss.empty()) continue;
      const std::size_t slash = candidate.find_last_of("\\/");
      const std::string wanted = slash == std::string::npos ? candidate : candidate.substr(slash + 1);
      const std::string where =
          options.path.empty() ? "In " + candidate.substr(0, slash + 1) + " lies" : "Beside it lies";
      // The remark on Explorer needs a name that begins with the wanted one and is at least four
      // characters longer, room for a dot and three letters. "Orrivane.ini.txt" has 16 against 12
      // and gets it; "Orrivane .ini" does not.
      Print(
          "%s \"%s\": the plug-in reads only a file named exactly %s. If that is your settings file, rename it to "
          "%s%s.\n",
          where.c_str(), nearMiss.c_str(), wanted.c_str(), wanted.c_str(),
          Lower(nearMiss).size() > wanted.size() + 3 && Lower(nearMiss).rfind(Lower(wanted), 0) == 0
              ? " (Explorer hides the last extension unless View, Show, File name extensions is on)"
              : "");
    }
  }

  const int conversionErrors = LoadAndLogSettings(found ? PluginReaderPath(path, text) : PluginReaderPath(path));
  // Only after loading, because the reader may have been given the copy rather than the file
  // itself. The later steps work from `text` and Settings and no longer need it.
  ForgetPluginReaderCopy();

  Print("\nThe plug-in's log for this file:\n----- log -----\n");
  for (const CapturedLogLine& line : CapturedLog()) Print("%s\n", line.text.c_str());
  Print("----- end of log -----\n");

  std::vector<PreviewHint> hints = found ? FindHints(text, Settings, SystemAnsiReader()) : std::vector<PreviewHint>();
  // This hint counts as a warning like the others, so a missing file with the name text on ends in
  // exit status 1.
  if (!found && Settings.DisplayEnemyNameText)
    hints.push_back({0, "without a settings file there is no name template: the bar will show no name."});
  if (!hints.empty()) {
    Print("\nHints:\n");
    // The limit cuts only what is printed: with 130 hints, 100 appear, then "... and 30 more
    // hints", and all 130 enter the total below.
    for (std::size_t i = 0; i < hints.size() && i < kHintsShown; ++i) PrintHint(hints[i]);
    if (hints.size() > kHintsShown)
      Print("  ... and %s more hints.\n", std::to_string(hints.size() - kHintsShown).c_str());
  }

  const std::vector<PreviewEnemyRow> enemies =
      options.enemies.empty() ? DefaultEnemies(options.playerLevel) : options.enemies;
  std::vector<PreviewBar> bars;
  // All bars are composed before any is printed, because the console output and the HTML page use
  // the same list.
  for (const PreviewEnemyRow& row : enemies) bars.push_back(ComposeBar(row, options.playerLevel));

  Print("\nThe enemy health bar, player level %u:\n", unsigned{options.playerLevel});
  if (!Settings.DisplayEnemyNameText)
    Print("  The name text is off ([Main] Orrivane is not true): the plug-in leaves the bar's name alone.\n");
  else if (Settings.EnemyNameText.empty())
    Print("  No name template after [EnemyNameText]: the bar shows an empty name.\n");
  for (const PreviewBar& bar : bars) PrintBar(bar);
  // Without a health template the section is left out entirely. With a template but the figures
  // switched off, PrintHealthFigures still prints its heading and says why there are none.
  if (Settings.EnemyHealthText) PrintHealthFigures();

  if (!options.htmlPath.empty()) {
    std::string problem;
    // A page that cannot be written ends the run with status 2, whatever the number of warnings,
    // and without the closing summary. The texts above have been printed by then.
    if (!WriteTextFile(options.htmlPath, BarPage(bars, options.playerLevel, Settings), problem)) {
      PrintError("OrrivanePreview: %s %s\n", options.htmlPath.c_str(), problem.c_str());
      return kExitBadArguments;
    }
    Print("\nThe page with the enemy bars: %s\n", AbsoluteIniPath(options.htmlPath).c_str());
  }

  // Two unreadable values and one hint give "3 warnings: 2 values the plug-in cannot read, 1
  // hint." and status 1.
  const int warnings = conversionErrors + static_cast<int>(hints.size());
  if (warnings == 0) {
    Print("\nNo warnings.\n");
    return kExitClean;
  }
  Print("\n%d warning%s: %d value%s the plug-in cannot read, %d hint%s.\n", warnings, warnings == 1 ? "" : "s",
        conversionErrors, conversionErrors == 1 ? "" : "s", static_cast<int>(hints.size()),
        hints.size() == 1 ? "" : "s");
  return kExitWarnings;
}

}  // namespace

int main(int argc, char** argv) {
  Options options;
  std::string error;
  int status = kExitClean;
  // CommandLineArguments leaves out the program's name, so ParseArguments starts at the first real
  // argument. Errors come before --help, and --help before --version when both are given.
  if (!ParseArguments(CommandLineArguments(argc, argv), options, error)) {
    PrintError("OrrivanePreview: %s\n\n%s", error.c_str(), kUsage);
    status = kExitBadArguments;
  } else if (options.help) {
    Print("%s", kUsage);
  } else if (options.version) {
    Print("Orrivane settings preview %s\n", ORRIVANE_VERSION_TEXT);
  } else {
    status = Run(options);
  }
  // Every branch above sets `status` or leaves it clean instead of returning, so that errors and
  // the usage text also stay readable in a window that would close at once.
  WaitIfOwnConsole();
  return status;
}
