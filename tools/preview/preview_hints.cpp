// The hints: the walk over the file's sections, the rules of each section and
// of the template line, and what the file as a whole lacks.
#include "preview_hints.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

#include "preview_fates.h"
#include "preview_health.h"
#include "preview_rules.h"
#include "preview_text.h"
#include "preview_walk.h"

namespace {

// Each line to paste is checked by reading the file again with it in place
// (each check reads it about three times); a large file gets fewer checks,
// about 16 MB read again at most, and a line not checked is not offered.
constexpr std::size_t kFixesChecked = 100;
constexpr std::size_t kBytesReadAgain = 16u << 20;

// The hints, with lines to paste that are not yet checked.
std::vector<PreviewHint> Collect(std::string_view fileBytes, const SettingsRecord& loaded, AnsiDecoder ansi) {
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
      hint(walk.templateLine, LoneCrWords(fileBytes, true) +
                                  ": the template runs on over the next lines, and the bar shows \"" +
                                  Shown(walk.templateText, 32) + "\". Save with Windows line ends (CR LF).");
    TemplateHints(walk.templateLine, walk.templateText.substr(0, walk.templateText.find('\r')), ansi, hints);
  } else if (!utf16) {
    if (walk.templateHeader != 0)
      noName(walk.templateHeader, "no template line follows [EnemyNameText]");
    else if (!walk.nearMissHeader)
      noName(0, "the file has no line [EnemyNameText], exactly so and alone on its line, so no name template");
  }

  if (!utf16) {
    HealthTemplateHints(fileBytes, hints);
    TemplateLineHints(fileBytes, hints);
  }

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

// The file with line `number` (as editors count lines) replaced by `text`,
// its line end kept; empty if the file has no such line.
std::string WithLine(std::string_view fileBytes, int number, std::string_view text) {
  const std::size_t bom = fileBytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  for (const TextLine& line : EditorLines(fileBytes.substr(bom))) {
    if (line.number != number) continue;
    std::string file(fileBytes.substr(0, bom + line.start));
    file.append(text);
    file.append(fileBytes.substr(bom + line.start + line.text.size()));
    return file;
  }
  return {};
}

// Whether `fix`, pasted in place of line `number`, does what its hint says:
// the file read again by the same rules gives that line no hint, and, if it
// is an entry of a key/value section, the setting takes its value as written.
bool FixHolds(std::string_view fileBytes, int number, const std::string& fix, AnsiDecoder ansi) {
  const std::string file = WithLine(fileBytes, number, fix);
  if (file.empty()) return false;
  const SettingsRecord record = ReadAsPlugin(file);
  for (const PreviewHint& hint : Collect(file, record, ansi))
    if (hint.line == number) return false;
  std::vector<PreviewHint> walkHints;
  const FileWalk walk = WalkFile(file, false, record.DisplayEnemyNameText, walkHints);
  for (const auto& [name, entries] : walk.sections)
    for (const Entry& e : ReceivedEntries(name, entries)) {
      if (e.line != number) continue;
      const EntryFate fate = e.fate.fate;
      return !IsDropped(fate) && e.decider < 0 && fate != EntryFate::kReadInPart && fate != EntryFate::kNotANumber &&
             fate != EntryFate::kOutOfRange;
    }
  return true;
}

// A hint whose line to paste is not offered ends without the call to write
// it: a last sentence that only calls for the line ("Write:", "Write the line
// so:") is left out, any other ends with a stop.
void EndWithoutFix(std::string& text) {
  if (text.empty() || text.back() != ':') return;
  std::size_t sentence = 0;
  for (const char* stop : {". ", "? ", "! ", "; "}) {
    const std::size_t at = text.rfind(stop);
    if (at != std::string::npos) sentence = std::max(sentence, at + 2);
  }
  const std::string last = Lower(std::string_view(text).substr(sentence));
  bool onlyTheCall = false;
  for (const char* call : {"write:", " so:", "such as:", "digits:", "'=':"})
    onlyTheCall =
        onlyTheCall || (last.size() >= std::strlen(call) && last.substr(last.size() - std::strlen(call)) == call);
  if (onlyTheCall && sentence >= 2) {
    text.resize(sentence - 1);
    if (text.back() == ';' || text.back() == ',') text.back() = '.';
  } else {
    text.back() = '.';
  }
}

// A hint's quotes are cut short already; this bounds what is left, so that no
// hint runs on past a few lines of a console. It cuts between characters and
// never inside an escape of a quote (\\ or \xNN: a backslash only begins one).
void CutToHintLength(std::string& text) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size();) {
    std::size_t length = 1, shown = 1;
    if (text[i] == '\\')
      length = shown = text.compare(i + 1, 1, "x") == 0 ? 4 : 2;
    else
      while (i + length < text.size() && (static_cast<unsigned char>(text[i + length]) & 0xC0) == 0x80) ++length;
    if (characters + shown > kHintCharacters) {
      text.resize(i);
      text += "\xE2\x80\xA6";  // …
      return;
    }
    characters += shown;
    i += length;
  }
}

}  // namespace

std::vector<PreviewHint> FindHints(std::string_view fileBytes, const SettingsRecord& loaded, AnsiDecoder ansi) {
  std::vector<PreviewHint> hints = Collect(fileBytes, loaded, ansi);
  // A Unicode file's lines are not pasted back here: its lines to paste go unchecked, so none is offered.
  const bool utf16 = fileBytes.substr(0, 2) == "\xFF\xFE";
  std::size_t checks = std::min(kBytesReadAgain / (3 * fileBytes.size() + 1), kFixesChecked);
  for (PreviewHint& hint : hints) {
    if (hint.fix.empty()) continue;
    if (utf16 || hint.line == 0 || checks == 0 || !FixHolds(fileBytes, hint.line, hint.fix, ansi)) hint.fix.clear();
    if (checks > 0) --checks;
  }
  for (PreviewHint& hint : hints) {
    if (hint.fix.empty()) EndWithoutFix(hint.text);
    CutToHintLength(hint.text);
  }
  return hints;
}
