/*
 * Edits one setting in the bytes of a settings file and accepts the edit only if it reads back as
 * intended. SetSetting first refuses input it cannot place, then works out the record the file
 * should give and builds one or more whole edited copies of the bytes. TakeFirstGood parses the
 * copies in order through RecordOfFile and stores the first whose settings equal the expected
 * record. Template sections take their own path through SetTemplate, and ReplaceLine swaps a raw
 * line without reading the result back. Line positions are byte offsets into one particular
 * string, so they must be computed again once that string changes.
 */
#include "settings_edit.h"

#include <vector>

#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "config/settings_templates.h"
#include "preview_text.h"
#include "preview_walk.h"
#include "support/log_capture.h"

namespace {

// Every setting the plug-in reads from the file.
bool SameSettings(const SettingsRecord& a, const SettingsRecord& b) {
  // The casts pick the comparison of each base in turn. A field held outside these two bases would
  // not be compared, so an edit that disturbed it would still be accepted.
  return static_cast<const Switches&>(a) == static_cast<const Switches&>(b) &&
         static_cast<const LiveSettings&>(a) == static_cast<const LiveSettings&>(b);
}

// The line end a new line gets: the file's first one, else CR LF (Windows').
std::string LineEndOf(std::string_view bytes) {
  const std::size_t end = bytes.find_first_of("\r\n");
  if (end == std::string_view::npos) return "\r\n";
  // CR LF is tested before the single character, or a Windows file would be taken for one whose
  // lines end in a bare CR.
  if (bytes.substr(end, 2) == "\r\n") return "\r\n";
  return std::string(1, bytes[end]);
}

// Offsets into the bytes the line was found in. The length leaves out the line end, so end equals
// start + length only for a line that has none.
struct Line {
  std::size_t start;
  std::size_t length;
  std::size_t end;  // after its line end
};

std::vector<Line> LinesOf(std::string_view bytes) {
  std::vector<Line> lines;
  for (const TextLine& l : EditorLines(bytes)) {
    const std::size_t after = l.start + l.text.size();
    // Two bytes for CR LF, one for a lone CR or LF, none where the bytes run out. "a\r\nb" gives
    // {0, 1, 3} and then {3, 1, 4}.
    const std::size_t ending = bytes.substr(after, 2) == "\r\n" ? 2 : after < bytes.size() ? 1 : 0;
    lines.push_back({l.start, l.text.size(), after + ending});
  }
  return lines;
}

// The bytes with `text` and a line end put after line `number` (0: at the
// start); a last line without a line end gets one first.
std::string InsertAfter(std::string_view bytes, const std::vector<Line>& lines, int number, std::string_view text) {
  const std::string eol = LineEndOf(bytes);
  std::string out;
  if (number == 0) return std::string(text) + eol + std::string(bytes);
  const Line& l = lines[static_cast<std::size_t>(number - 1)];
  out.assign(bytes.substr(0, l.end));
  if (l.end == l.start + l.length) out += eol;
  out += text;
  out += eol;
  out += bytes.substr(l.end);
  return out;
}

// The bytes without the line, its line end included.
std::string WithoutLine(std::string_view bytes, const Line& l) {
  return std::string(bytes.substr(0, l.start)) + std::string(bytes.substr(l.end));
}

// A new section: before the first exact template header (a header after one
// would be read as its template), else at the end after a blank line.
std::vector<std::string> WithNewSection(std::string_view bytes, const std::vector<Line>& lines, std::string_view header,
                                        std::string_view entry) {
  const std::string eol = LineEndOf(bytes);
  // The order is a preference, since the first candidate that reads back correctly wins: the place
  // before a template header comes first, and the end of the file is the fallback.
  std::vector<std::string> candidates;
  std::string atEnd(bytes);
  // Closes an unfinished last line, after which the next step adds the blank line. "a=1" becomes
  // "a=1\r\n\r\n" before the header goes on, while an empty file gets neither and starts with the
  // header.
  if (!atEnd.empty() && atEnd.back() != '\n' && atEnd.back() != '\r') atEnd += eol;
  if (!atEnd.empty()) atEnd += eol;
  atEnd += std::string(header) + eol + std::string(entry) + eol;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const std::string_view text = bytes.substr(lines[i].start, lines[i].length);
    // Only a line that is exactly the header matches; other case or surrounding blanks do not. The
    // loop stops at the first match, so the new section lands ahead of both templates.
    if (text == "[EnemyNameText]" || text == "[EnemyHealthText]") {
      candidates.push_back(std::string(bytes.substr(0, lines[i].start)) + std::string(header) + eol +
                           std::string(entry) + eol + eol + std::string(bytes.substr(lines[i].start)));
      break;
    }
  }
  candidates.push_back(atEnd);
  return candidates;
}

// The value of a key/value line replaced: the bytes up to the '=' and the
// blanks after it stay, as do the blanks at the line's end.
std::string WithValue(std::string_view bytes, const Line& l, std::string_view value) {
  // The line must contain '=', which SetSetting ensures by collecting only entries that have one.
  // With the value 2, "Scale = 1.5 " becomes "Scale = 2 ". If nothing but blanks follows the '=',
  // both ends of the range meet at the end of the line and the value is appended there.
  const std::string_view text = bytes.substr(l.start, l.length);
  const std::size_t equals = text.find('=');
  std::size_t from = equals + 1;
  while (from < text.size() && IsProfileBlank(text[from])) ++from;
  std::size_t to = text.size();
  while (to > from && IsProfileBlank(text[to - 1])) --to;
  return std::string(bytes.substr(0, l.start + from)) + std::string(value) + std::string(bytes.substr(l.start + to));
}

// Whether an entry of the section is the key the page names.
bool SameKey(std::string_view lowerSection, const Entry& e, std::string_view key) {
  // Level differences are compared as parsed values, so two spellings of one level count as the
  // same key. "default" is a word among them, so if either side is that word the names are
  // compared as text, ignoring case.
  if (lowerSection != "leveldifferencecolor" || Lower(key) == "default" || Lower(e.key) == "default")
    return Lower(e.key) == Lower(key);
  return ParseLevelDifference(e.key) == ParseLevelDifference(key);
}

// What the file should give once the change is made.
SettingsRecord Expected(const SettingsRecord& before, std::string_view lowerSection, std::string_view key,
                        std::string_view value, bool remove) {
  // Starts from the record before the change, so every setting not touched below must come out the
  // same. A new value goes through the plug-in's own section rules as a one-entry section; a
  // removed key takes the value of a default-built record, which is what RecordOfFile leaves for a
  // key the file lacks.
  SettingsRecord expected = before;
  const IniEntries entry = {std::string(key) + "=" + std::string(value)};
  const SettingsRecord defaults;
  if (lowerSection == "main") {
    if (remove) {
      const std::string lower = Lower(key);
      if (lower == "orrivane") expected.DisplayEnemyNameText = defaults.DisplayEnemyNameText;
      if (lower == "displayenemyhealthnumbers") expected.DisplayEnemyHealthNumbers = defaults.DisplayEnemyHealthNumbers;
      if (lower == "displaycombattarget") expected.DisplayCombatTarget = defaults.DisplayCombatTarget;
    } else {
      ApplyMainSection(entry, expected);
    }
  } else if (lowerSection == "enemyhealthnumbers" || lowerSection == "combattarget") {
    WidgetStyle& style = lowerSection == "combattarget" ? expected.CombatTarget : expected.EnemyHealthNumbers;
    if (remove) {
      const WidgetStyle& initial = lowerSection == "combattarget" ? defaults.CombatTarget : defaults.EnemyHealthNumbers;
      const std::string lower = Lower(key);
      if (lower == "offsetx") style.OffsetX = initial.OffsetX;
      if (lower == "offsety") style.OffsetY = initial.OffsetY;
      if (lower == "scale") style.Scale = initial.Scale;
      if (lower == "color") style.Color = initial.Color;
    } else {
      // This is a trial run of the rules, so the lines it logs are cut off again by restoring the
      // earlier size.
      const std::size_t logged = CapturedLog().size();
      ApplyWidgetSection(entry, style);
      CapturedLog().resize(logged);
    }
  } else if (Lower(key) == "default") {
    if (remove)
      expected.DefaultColor = defaults.DefaultColor;
    else
      ApplyLevelColorSection(entry, expected);
  } else {
    // The old entry goes first in both cases, so after a set the level holds only what the rules
    // make of the new value.
    expected.LevelDifferenceColor.erase(ParseLevelDifference(key));
    if (!remove) ApplyLevelColorSection(entry, expected);
  }
  return expected;
}

// The first candidate whose settings are the expected ones.
bool TakeFirstGood(std::string& fileBytes, const std::vector<std::string>& candidates, const SettingsRecord& expected,
                   std::string& problem) {
  // The bytes are assigned only on a match, so a failed edit leaves the caller's string untouched.
  for (const std::string& candidate : candidates) {
    if (SameSettings(RecordOfFile(candidate), expected)) {
      fileBytes = candidate;
      return true;
    }
  }
  problem = "the plug-in would not read the file so changed as meant; the file is left as it was.";
  return false;
}

bool HasLineBreak(std::string_view text) { return text.find_first_of("\r\n") != std::string_view::npos; }

bool SetTemplate(std::string& fileBytes, bool health, std::string_view value, std::string& problem) {
  const std::string_view header = health ? "[EnemyHealthText]" : "[EnemyNameText]";
  SettingsRecord expected = RecordOfFile(fileBytes);
  // Leading blanks of the value are dropped, and a value of blanks alone becomes an empty line.
  // The expected record and the written text both use this same trimmed line, so they cannot drift
  // apart.
  const std::size_t first = value.find_first_not_of(" \t");
  const std::string_view line = first == std::string_view::npos ? std::string_view() : value.substr(first);
  if (health) {
    expected.EnemyHealthText = CleanHealthTemplateLine(line);
  } else {
    expected.EnemyNameText.clear();
    TokenizeTemplateLine(line, expected.EnemyNameText);
  }
  const std::vector<Line> lines = LinesOf(fileBytes);
  std::vector<std::string> candidates;
  std::string_view found;
  // Zero means that no template line was found, and the line is then inserted instead of replaced.
  const int templateLine = TemplateLineOf(fileBytes, header, found);
  if (templateLine != 0 && static_cast<std::size_t>(templateLine) <= lines.size()) {
    const Line& l = lines[static_cast<std::size_t>(templateLine - 1)];
    const std::string_view text = std::string_view(fileBytes).substr(l.start, l.length);
    const std::size_t indent = text.find_first_not_of(" \t");
    // The old line's indent and line end stay; everything from its first non-blank character to
    // the end of its text is replaced.
    candidates.push_back(fileBytes.substr(0, l.start + indent) + std::string(line) +
                         fileBytes.substr(l.start + l.length));
  } else {
    // A header without a template line is tried first, with one candidate for each exact copy of
    // it, because which copy the plug-in heeds is settled by reading the result. A new section is
    // the last resort.
    for (std::size_t i = 0; i < lines.size(); ++i)
      if (std::string_view(fileBytes).substr(lines[i].start, lines[i].length) == header)
        candidates.push_back(InsertAfter(fileBytes, lines, static_cast<int>(i + 1), line));
    for (const std::string& c : WithNewSection(fileBytes, lines, header, line)) candidates.push_back(c);
  }
  return TakeFirstGood(fileBytes, candidates, expected, problem);
}

}  // namespace

SettingsRecord RecordOfFile(std::string_view fileBytes) {
  // Parsing may log, and this runs for every candidate, so the log is cut back to its earlier size
  // afterwards.
  const std::size_t logged = CapturedLog().size();
  SettingsRecord record;
  record.Apply(SettingsFileTextOf(fileBytes));
  CapturedLog().resize(logged);
  return record;
}

bool SetSetting(std::string& fileBytes, std::string_view section, std::string_view key, std::string_view value,
                bool remove, std::string& problem) {
  if (fileBytes.substr(0, 2) == "\xFF\xFE" || fileBytes.substr(0, 2) == "\xFE\xFF") {
    problem = "the file is saved as UTF-16 (Unicode): the page changes only files saved as UTF-8 or ANSI.";
    return false;
  }
  if (HasLineBreak(section) || HasLineBreak(key) || HasLineBreak(value)) {
    problem = "a setting is one line: it cannot hold a line break.";
    return false;
  }
  const std::string lowerSection = Lower(section);
  if (lowerSection == "enemynametext" || lowerSection == "enemyhealthtext")
    return SetTemplate(fileBytes, lowerSection == "enemyhealthtext", value, problem);
  const auto known = KeyValueSections().find(lowerSection);
  if (known == KeyValueSections().end()) {
    problem = "the plug-in reads no section named [" + std::string(section) + "].";
    return false;
  }
  // The blank test must come first, since front() needs a non-empty key. A key such as "a=b" would
  // be split at its own '=', and a leading ';' or '[' would change what kind of line is written.
  if (TrimProfileBlanks(key).empty() || key.find('=') != std::string_view::npos || key.front() == ';' ||
      key.front() == '[') {
    problem = "not a key the plug-in can read: " + Shown(key) + ".";
    return false;
  }
  const SettingsRecord expected = Expected(RecordOfFile(fileBytes), lowerSection, key, value, remove);
  std::vector<PreviewHint> ignored;
  const FileWalk walk = WalkFile(fileBytes, false, true, ignored);
  const std::vector<Line> lines = LinesOf(fileBytes);
  std::vector<int> keyLines;
  // The last entry of the section, whichever key it holds, so that a new key joins the end of the
  // existing entries. It stays 0 when the section has none.
  int lastLine = 0;
  if (const auto entries = walk.sections.find(lowerSection); entries != walk.sections.end())
    for (const Entry& e : entries->second) {
      lastLine = e.line;
      if (e.hasEquals && SameKey(lowerSection, e, key)) keyLines.push_back(e.line);
    }
  std::vector<std::string> candidates;
  if (!keyLines.empty()) {
    // Every line of the key: of a key given twice, the one that counts is the
    // rules' choice, and after the change each gives the same.
    std::string changed = fileBytes;
    for (auto line = keyLines.rbegin(); line != keyLines.rend(); ++line) {
      const std::vector<Line> now = LinesOf(changed);
      const Line& l = now[static_cast<std::size_t>(*line - 1)];
      changed = remove ? WithoutLine(changed, l) : WithValue(changed, l, value);
    }
    candidates.push_back(changed);
  } else if (remove) {
    // Nothing to take out: the unchanged bytes are still checked, and pass if the setting already
    // has its default.
    candidates.push_back(fileBytes);
  } else {
    const std::string entry = std::string(key) + "=" + std::string(value);
    const auto header = walk.headerLines.find(lowerSection);
    // An existing section gets the key after its last entry, or right under the header if it is
    // empty. A new section is headed with the known spelling, not the caller's.
    if (header != walk.headerLines.end())
      candidates.push_back(InsertAfter(fileBytes, lines, lastLine != 0 ? lastLine : header->second, entry));
    else
      for (const std::string& c : WithNewSection(fileBytes, lines, "[" + known->second.spelt + "]", entry))
        candidates.push_back(c);
  }
  return TakeFirstGood(fileBytes, candidates, expected, problem);
}

bool ReplaceLine(std::string& fileBytes, int line, std::string_view text, std::string& problem) {
  const std::vector<Line> lines = LinesOf(fileBytes);
  // The lower bound needs its own test: 0 would pass the comparison with the size and then index
  // before the first line. A line break in the text would turn one line into several and shift the
  // numbers of those after it.
  if (line < 1 || static_cast<std::size_t>(line) > lines.size() || HasLineBreak(text)) {
    problem = "no line " + std::to_string(line) + " to put the text in.";
    return false;
  }
  const Line& l = lines[static_cast<std::size_t>(line - 1)];
  fileBytes = fileBytes.substr(0, l.start) + std::string(text) + fileBytes.substr(l.start + l.length);
  return true;
}
