// The hints: the walk over the file's sections, the rules of each section and
// of the template line, and what the file as a whole lacks.
#include "preview_hints.h"

#include <algorithm>
#include <cstdint>

#include "preview_health.h"
#include "preview_rules.h"
#include "preview_walk.h"

std::vector<PreviewHint> FindHints(std::string_view fileBytes, const SettingsRecord& loaded, AnsiDecoder ansi) {
  const bool nameTextOn = loaded.DisplayEnemyNameText;
  std::vector<PreviewHint> hints;
  auto hint = [&hints](int line, std::string text) { hints.push_back({line, std::move(text)}); };
  auto noName = [&](int line, const std::string& why) {
    if (nameTextOn) hint(line, why + ": the bar will show no name.");
  };

  const bool utf16 = fileBytes.substr(0, 2) == "\xFF\xFE";
  if (utf16) {
    hint(1, std::string("the file is saved as UTF-16 (Unicode). Windows reads its sections all the same, but the "
                        "plug-in looks for [EnemyNameText] byte for byte and does not find it in such a file") +
                (nameTextOn ? ": the bar will show no name." : ".") + " Save the file as UTF-8 without BOM.");
  } else if (fileBytes.substr(0, 2) == "\xFE\xFF") {
    // Windows reads only the little-endian byte order as Unicode.
    hint(1,
         "the file is saved as UTF-16 big-endian (Unicode), which Windows does not read as Unicode: the "
         "plug-in reads nothing from it and runs on the defaults. Save the file as UTF-8 without BOM.");
    noName(0, "no name template is read from this file");
    return hints;
  } else if (fileBytes.size() >= 2 && (fileBytes[0] == '\0' || fileBytes[1] == '\0')) {
    hint(1,
         "the file looks like UTF-16 (Unicode) without its byte-order mark: the plug-in reads nothing from it "
         "and runs on the defaults. Save the file as UTF-8 without BOM.");
    noName(0, "no name template is read from this file");
    return hints;
  }

  const FileWalk walk = WalkFile(fileBytes, utf16, nameTextOn, hints);
  if (!utf16) LookAlikeHints(fileBytes, walk, hints);
  for (const auto& [name, entries] : walk.sections) SectionHints(name, entries, walk.templateText, loaded, hints);

  if (walk.templateLine != 0) {
    // The template reader dropped the CR before each line feed: one left in
    // the line stood alone, where an editor starts a new line.
    if (const std::size_t cr = walk.templateText.find('\r'); cr != std::string_view::npos)
      hint(walk.templateLine,
           LoneCrWords(fileBytes, true) +
               "; the template reader ends lines only at a line feed (LF), so the template runs on over the "
               "lines after it, and the bar shows " +
               Shown(walk.templateText, 96) + ". Save the file with Windows line ends (CR LF).");
    TemplateHints(walk.templateLine, walk.templateText.substr(0, walk.templateText.find('\r')), ansi, hints);
  } else if (!utf16) {
    if (walk.templateHeader != 0)
      noName(walk.templateHeader, "no template line follows [EnemyNameText]");
    else if (!walk.nearMissHeader)
      noName(0, "the file has no line [EnemyNameText], exactly so and alone on its line, so no name template");
  }

  if (!utf16) HealthTemplateHints(fileBytes, hints);

  // A line to paste is UTF-8 (none is offered where the line is not: its
  // letters would be a guessed code page's) without control bytes (a stray
  // carriage return inside a line is no part of what the player means to write).
  for (PreviewHint& h : hints) {
    std::size_t bad = 0;
    if (!IsUtf8(h.fix, bad)) h.fix.clear();
    h.fix.erase(std::remove_if(h.fix.begin(), h.fix.end(),
                               [](char c) { return (static_cast<unsigned char>(c) < 0x20 && c != '\t') || c == 0x7F; }),
                h.fix.end());
  }

  std::stable_sort(hints.begin(), hints.end(), [](const PreviewHint& a, const PreviewHint& b) {
    // Hints about the whole file come last.
    return (a.line == 0 ? INT32_MAX : a.line) < (b.line == 0 ? INT32_MAX : b.line);
  });
  return hints;
}
