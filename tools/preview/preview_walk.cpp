#include "preview_walk.h"

#include <set>

#include "config/settings_file.h"
#include "config/settings_templates.h"
#include "preview_text.h"

namespace {

constexpr std::string_view kTemplateHeader = "[EnemyNameText]";
constexpr std::string_view kHealthHeader = "[EnemyHealthText]";
constexpr std::string_view kUtf8Bom = "\xEF\xBB\xBF";

std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// The template reader's lines: each ends at a line feed, a CR before it
// dropped. `number` is the editor's number of the line it starts on.
std::vector<TextLine> TemplateReaderLines(std::string_view file, const std::vector<TextLine>& editorLines) {
  std::vector<TextLine> lines;
  std::size_t start = 0;
  std::size_t editor = 0;  // the editor's line that holds `start`
  while (start < file.size()) {
    std::size_t end = file.find('\n', start);
    const bool lineFeed = end != std::string_view::npos;
    if (!lineFeed) end = file.size();
    std::string_view text = file.substr(start, end - start);
    if (lineFeed && !text.empty() && text.back() == '\r') text.remove_suffix(1);
    while (editor + 1 < editorLines.size() && editorLines[editor + 1].start <= start) ++editor;
    lines.push_back({editorLines[editor].number, start, text});
    start = end + 1;
  }
  return lines;
}

}  // namespace

std::string LoneCrWords(std::string_view fileBytes, bool thisLine) {
  const bool everyLine = fileBytes.find('\n') == std::string_view::npos;
  return std::string(everyLine  ? "this file's lines end in a lone CR (carriage return), old Mac style"
                     : thisLine ? "this line ends in a lone CR (carriage return)"
                                : "the line before ends in a lone CR (carriage return)") +
         ". Windows' reader ends lines at CR too, so the sections read as logged; the template reader only at LF "
         "(line feed)";
}

int EditorLineAt(std::string_view file, std::size_t at) {
  int number = 1;
  for (const TextLine& l : EditorLines(file.substr(0, at + 1))) number = l.number;
  return number;
}

int TemplateLineOf(std::string_view fileBytes, std::string_view header, std::string_view& text) {
  for (const TemplateLineReport& line : ReportTemplateLines(fileBytes, header).lines) {
    if (line.fate != TemplateLineFate::kTemplate) continue;
    text = line.text.substr(line.text.find_first_not_of(" \t"));
    return EditorLineAt(fileBytes, line.start);
  }
  return 0;
}

std::vector<TextLine> EditorLines(std::string_view file) {
  std::vector<TextLine> lines;
  int number = 0;
  std::size_t start = 0;
  while (start < file.size()) {
    std::size_t end = file.find_first_of("\r\n", start);
    if (end == std::string_view::npos) end = file.size();
    lines.push_back({++number, start, file.substr(start, end - start)});
    start = end + (file.substr(end, 2) == "\r\n" ? 2 : 1);
  }
  return lines;
}

const std::map<std::string, SectionKind>& KeyValueSections() {
  // The map's keys are lower case because headers are looked up through Lower; the first string in
  // each value is the spelling hints show.
  static const std::map<std::string, SectionKind> sections = {
      {"main", {"Main", {"Orrivane", "DisplayEnemyHealthNumbers", "DisplayCombatTarget"}}},
      {"enemyhealthnumbers", {"EnemyHealthNumbers", {"OffsetX", "OffsetY", "Scale", "Color"}}},
      {"combattarget", {"CombatTarget", {"OffsetX", "OffsetY", "Scale", "Color"}}},
      {"leveldifferencecolor", {"LevelDifferenceColor", {"Default"}}}};
  return sections;
}

FileWalk WalkFile(std::string_view fileBytes, bool utf16, bool nameTextOn, std::vector<PreviewHint>& hints) {
  FileWalk walk;
  auto hint = [&hints](int line, std::string text) { hints.push_back({line, std::move(text)}); };

  // The sections as the profile reader sees the file; the template as the
  // byte-exact pass sees it. The profile reader ends a line at a CR as at a
  // LF, as editors do: its lines are the ones the player sees and counts.
  const std::string profileText = ProfileReaderText(fileBytes);
  const std::vector<TextLine> lines = EditorLines(profileText);
  // The template readers skip a UTF-8 byte-order mark at the very start; the
  // profile reader reads it as text of the first line, as Windows does.
  const bool bomFile = !utf16 && fileBytes.substr(0, kUtf8Bom.size()) == kUtf8Bom;
  const std::string_view fileText = fileBytes.substr(bomFile ? kUtf8Bom.size() : 0);
  const std::vector<TextLine> rawLines =
      utf16 ? std::vector<TextLine>() : TemplateReaderLines(fileText, EditorLines(fileText));
  // The template reader's line that starts on each editor's line.
  std::map<int, std::string_view> rawStarting;
  for (const TextLine& l : rawLines) rawStarting.emplace(l.number, l.text);

  // The header and the template line as the template reader reports them.
  if (!utf16) {
    const TemplateReport report = ReportTemplateLines(fileBytes, kTemplateHeader);
    if (report.headerFound) walk.templateHeader = EditorLineAt(fileBytes, report.headerStart);
    walk.templateLine = TemplateLineOf(fileBytes, kTemplateHeader, walk.templateText);
  }

  const bool healthHeaderFound = !utf16 && ReportTemplateLines(fileBytes, kHealthHeader).headerFound;
  std::map<std::string, int> firstHeader;  // lower-cased section name -> its line
  std::string section;                     // lower-cased, "" before the first header
  bool skipping = false;                   // inside a second section of a name already seen, or an unknown one
  std::set<std::string> headerNames;       // every section the file names, lower-cased
  for (const TextLine& l : lines) {
    const std::string_view trimmed = Trim(l.text);
    const std::size_t close = trimmed.rfind(']');
    if (!trimmed.empty() && trimmed.front() == '[' && close != std::string_view::npos && close > 0)
      headerNames.insert(Lower(Trim(trimmed.substr(1, close - 1))));
  }

  for (const TextLine& l : lines) {
    // The template reader's line from here; none where a lone CR put this
    // line inside the one before.
    const auto rawFound = rawStarting.find(l.number);
    const bool rawStarts = rawFound != rawStarting.end();
    const std::string_view raw = rawStarts ? rawFound->second : std::string_view();
    const std::string_view content = l.text;
    const std::string_view trimmed = Trim(content);
    // A header as the profile reader sees it: '[' up to the last ']' of the line.
    const bool looksLikeHeader =
        !trimmed.empty() && trimmed.front() == '[' && trimmed.rfind(']') != std::string_view::npos;

    if (l.number == walk.templateLine && looksLikeHeader)
      hint(l.number, "this header comes first after [EnemyNameText] (" + LineName(walk.templateHeader) +
                         "), so the plug-in takes it as the name template and the bar shows it as text. "
                         "Write the template on a line between the two headers.");

    if (bomFile && l.number == 1) {
      const std::string_view unmarked = Trim(raw);
      const std::size_t close = unmarked.rfind(']');
      if (!unmarked.empty() && unmarked.front() == '[' && close != std::string_view::npos &&
          KeyValueSections().count(Lower(Trim(unmarked.substr(1, close - 1)))) != 0)
        hint(l.number,
             "the file begins with a byte-order mark (saved as UTF-8 with BOM), which Windows reads as text of "
             "this line: the header does not count, and the plug-in reads none of the settings below it up to "
             "the next header. Save the file as UTF-8 without BOM.");
    }

    if (trimmed.empty() || trimmed.front() == ';') continue;

    if (looksLikeHeader) {
      const std::size_t close = trimmed.rfind(']');
      const std::string name = Lower(Trim(trimmed.substr(1, close - 1)));
      if (!utf16 && raw == kTemplateHeader) {
        if (l.number != walk.templateHeader)
          hint(l.number, "a second [EnemyNameText] header; the plug-in uses only the first (" +
                             LineName(walk.templateHeader) + ") and ignores the template after this one.");
        section = name;
        skipping = true;
        continue;
      }
      if (name == "enemyhealthtext") {  // the health figures' template, read byte for byte as the name's
        // A header the template reader does not take, where the file has no exact one.
        if (!utf16 && rawStarts && raw != kHealthHeader && !healthHeaderFound)
          hints.push_back({l.number,
                           "this is not the header [EnemyHealthText] as the plug-in needs it, exactly so and alone "
                           "on its line (only the sections of key=value lines are found in any letter case): the "
                           "plug-in finds no health figures' template, and the figures read 87 / 120. Write the "
                           "line so:",
                           std::string(kHealthHeader)});
        section = name;
        skipping = true;
        continue;
      }
      if (name == "enemynametext") {
        if (!utf16) {
          if (walk.templateHeader == 0 &&
              (!rawStarts || raw.substr(0, content.size() + 1) == std::string(content) + "\r")) {
            hint(l.number, LoneCrWords(fileBytes, rawStarts) + ": it finds no line [EnemyNameText] alone, so " +
                               (nameTextOn ? "the bar shows no name" : "no name template") +
                               ". Save with Windows line ends (CR LF).");
            walk.nearMissHeader = true;
            section = name;
            skipping = true;
            continue;
          }
          std::string why;
          if (raw != trimmed)
            why = "it has blanks before or after it";
          else if (trimmed.size() != kTemplateHeader.size())
            why = "it has other text on its line or blanks inside the brackets";
          else
            why = "its letter case differs";
          const std::string effect = walk.templateHeader != 0 ? "The plug-in uses the exact header on " +
                                                                    LineName(walk.templateHeader) + " instead"
                                     : nameTextOn ? "The plug-in finds no name template: the bar will show no name"
                                                  : "The plug-in finds no name template";
          const std::string text =
              "this is not the header [EnemyNameText] as the plug-in needs it, exactly so and alone on its line: " +
              why + ". " + effect;
          // With an exact header elsewhere, this one would be a second.
          if (walk.templateHeader != 0)
            hint(l.number, text + ".");
          else
            hints.push_back({l.number, text + ". Write the line so:", std::string(kTemplateHeader)});
          walk.nearMissHeader = true;
        }
        section = name;
        skipping = true;
        continue;
      }
      const auto known = KeyValueSections().find(name);
      if (known == KeyValueSections().end()) {
        std::string text =
            "the plug-in reads no section named " + Shown(trimmed) + "; the entries below it are ignored.";
        std::vector<std::string> names;
        for (const auto& [lower, kind] : KeyValueSections()) names.push_back(kind.spelt);
        names.push_back("EnemyNameText");
        if (const auto nearest = Nearest(Trim(trimmed.substr(1, close - 1)), names)) {
          // A section the file names already would be a second one.
          if (headerNames.count(Lower(*nearest)) == 0) {
            hints.push_back(
                {l.number, text + " Did you mean [" + *nearest + "]? Write the line so:", "[" + *nearest + "]"});
            section = name;
            skipping = true;
            continue;
          }
          text += " Did you mean [" + *nearest + "]?";
        } else
          text +=
              " Its sections are [Main], [EnemyHealthNumbers], [CombatTarget], [LevelDifferenceColor] and "
              "[EnemyNameText].";
        hint(l.number, text);
        section = name;
        skipping = true;
        continue;
      }
      const auto seen = firstHeader.find(name);
      if (seen != firstHeader.end()) {
        hint(l.number, "a second [" + known->second.spelt + "] section; the plug-in reads only the first one (" +
                           LineName(seen->second) + ") and ignores the entries below this header.");
        skipping = true;
      } else {
        firstHeader.emplace(name, l.number);
        skipping = false;
      }
      section = name;
      continue;
    }

    if (skipping || KeyValueSections().count(section) == 0) continue;

    // The entry as the profile reader delivers it: blanks around key and value dropped.
    Entry entry{l.number, std::string(trimmed), std::string(trimmed), std::string(), false};
    const std::size_t equals = trimmed.find('=');
    if (equals != std::string_view::npos) {
      entry.key = std::string(Trim(trimmed.substr(0, equals)));
      const std::string_view value = Trim(trimmed.substr(equals + 1));
      entry.value = std::string(value);
      entry.valueColumn = static_cast<std::size_t>(value.data() - content.data());
      entry.text = entry.key + "=" + entry.value;
      entry.hasEquals = true;
    }
    walk.sections[section].push_back(entry);
  }
  walk.headerLines = firstHeader;
  return walk;
}
