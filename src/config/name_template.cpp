// The two templates: the name template, the first usable line after
// "[EnemyNameText]" split into literal text and the placeholders ${level},
// ${name} and ${color}; and the health figures' template after
// "[EnemyHealthText]", read by the same rules.
#include "config/settings_file.h"
#include "config/settings_templates.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

namespace {

struct FileCloser {
  void operator()(std::FILE* file) const noexcept { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;

OpenFile OpenForReading(const std::string& path) { return OpenFile(std::fopen(path.c_str(), "rb")); }

// The next line of `text` from `at`, as Windows text mode reads it: up to the
// next line feed, without a carriage return right before it; the last line
// counts without a line feed, unless it is empty. The file is read as bytes
// and the CR dropped here, so that every build reads the same lines.
bool NextTextLine(std::string_view text, std::size_t& at, std::string_view& line) noexcept {
  if (at >= text.size()) return false;
  const std::size_t lineFeed = text.find('\n', at);
  if (lineFeed == std::string_view::npos) {
    line = text.substr(at);
    at = text.size();
    return true;
  }
  line = text.substr(at, lineFeed - at);
  at = lineFeed + 1;
  if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
  return true;
}

// Whether a template line seems to go on with the comment right before it: it
// begins with a small letter, as the rest of a sentence does, or holds no
// markup and no placeholder at all.
bool ContinuesComment(std::string_view comment, std::string_view templateLine) noexcept {
  const std::size_t last = comment.find_last_not_of(" \t");
  if (last == std::string_view::npos || comment[last] == '.' || comment[last] == ':') return false;
  const char first = templateLine.empty() ? '\0' : templateLine.front();
  const bool markup =
      templateLine.find('<') != std::string_view::npos || templateLine.find('$') != std::string_view::npos;
  return (first >= 'a' && first <= 'z') || !markup;
}

std::size_t Count(std::string_view text, std::string_view what) noexcept {
  std::size_t count = 0;
  for (std::size_t at = text.find(what); at != std::string_view::npos; at = text.find(what, at + what.size())) ++count;
  return count;
}

// Whether a line seems to be the rest of the template line right before it:
// it begins with a closing tag, or closes a tag the template opens, or the
// template is cut inside a tag, or it holds the name the template lacks.
bool ContinuesTemplate(std::string_view templateLine, std::string_view line) noexcept {
  const std::size_t first = line.find_first_not_of(" \t");
  if (first == std::string_view::npos) return false;
  const std::size_t opened = Count(templateLine, "<") - Count(templateLine, "</");
  const std::size_t closed = Count(templateLine, "</") + Count(templateLine, "/>");
  return line.substr(first, 2) == "</" || Count(templateLine, "<") > Count(templateLine, ">") ||
         (opened > closed && line.find("</") != std::string_view::npos) ||
         (line.find("${name}") != std::string_view::npos && templateLine.find("${name}") == std::string_view::npos);
}

// The lines after the template, from `at` up to the next section header.
void NoteLinesNotRead(std::string_view text, std::size_t at, TemplateReport& report) {
  std::string_view line;
  for (std::size_t start = at; NextTextLine(text, at, line); start = at) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first != std::string_view::npos && line[first] == '[') break;
    report.lines.push_back({start, line, TemplateLineFate::kNotRead, false});
  }
}

// The first line after the line `header` (the whole line, byte for byte) that
// is neither blank nor a ';' comment, without its leading blanks and tabs.
// Section headers are not looked for: a following one is taken as the line.
// With a report, the walk also notes each line it passes, and then the lines
// after the template up to the next section header.
bool FindTemplateLine(std::string_view text, std::string_view header, std::string_view& found,
                      TemplateReport* report = nullptr) {
  // A file saved as "UTF-8 with BOM" begins with the mark; the profile reader
  // skips it, so a header on the first line must count here too.
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string_view line;
  bool seen = false;
  while (!seen) {
    const std::size_t start = at;
    if (!NextTextLine(text, at, line)) return false;
    seen = line == header;
    if (seen && report != nullptr) {
      report->headerFound = true;
      report->headerStart = start;
    }
  }
  const auto note = [&](std::size_t start, TemplateLineFate fate) {
    if (report != nullptr) report->lines.push_back({start, line, fate, false});
  };
  for (std::size_t start = at; NextTextLine(text, at, line); start = at) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';') {
      note(start, first == std::string_view::npos ? TemplateLineFate::kBlank : TemplateLineFate::kComment);
      continue;
    }
    found = line.substr(first);
    note(start, TemplateLineFate::kTemplate);
    // A section header taken as the template opens its section: the lines
    // after it are that section's.
    if (report != nullptr && line[first] != '[') NoteLinesNotRead(text, at, *report);
    return true;
  }
  return false;
}

std::string_view TrimLeft(std::string_view line) noexcept {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos ? std::string_view() : line.substr(first);
}

// Walks a template line: `literal` for each run of text up to the next '$'
// (an empty one when a construct ends the line), `placeholder` with the name
// of each closed "${...}"; a lone '$' and an unclosed "${" give nothing.
template <typename Literal, typename Placeholder>
void WalkTemplateLine(std::string_view line, Literal literal, Placeholder placeholder) {
  const std::size_t end = line.size();
  std::size_t pos = 0;
  // Once no '}' is left, every later "${" is unclosed: the search for one is
  // not made again, so a line of many "${" costs what its length does.
  bool closeLeft = true;
  while (pos < end) {  // each round ends with one literal
    for (;;) {         // constructs before it, each a placeholder or nothing
      if (pos == end || line[pos] != '$') {
        const std::size_t next = std::min(line.find('$', pos), end);
        literal(line.substr(pos, next - pos));
        pos = next;
        break;
      }
      ++pos;                                         // past the '$'
      if (pos == end || line[pos] != '{') continue;  // a lone '$' gives nothing
      ++pos;                                         // past the '{'
      const std::size_t close = closeLeft ? line.find('}', pos) : std::string_view::npos;
      if (close == std::string_view::npos) {  // unclosed: the rest is text
        closeLeft = false;
        continue;
      }
      placeholder(line.substr(pos, close - pos));
      pos = close + 1;
    }
  }
}

}  // namespace

bool FileOpensForReading(const std::string& path) { return OpenForReading(path) != nullptr; }

bool ReadTemplateFileBytes(const std::string& path, std::string& bytes) {
  const OpenFile file = OpenForReading(path);
  if (!file) return false;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) bytes.append(buffer, n);
  return true;
}

// Fixed text: the "[EnemyNameText]" header as players write it.
bool ReadNameTemplateOf(std::string_view text, NameTemplate& tokens, std::uint64_t limit) {
  if (!tokens.empty()) return true;  // a template once read is never added to
  std::string_view line;
  if (!FindTemplateLine(text, "[EnemyNameText]", line)) return true;
  if (TemplateLineBytes(line) > limit) return false;
  TokenizeTemplateLine(line, tokens);
  return true;
}

TemplateReport ReportTemplateLines(std::string_view fileBytes, std::string_view header) {
  TemplateReport report;
  std::string_view found;
  FindTemplateLine(fileBytes, header, found, &report);
  auto& lines = report.lines;
  // The line meant as the template: the template line, or, when that seems
  // to be the rest of a comment, the next line that is no comment.
  std::size_t meant = lines.size();
  bool meantIsNext = false;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    TemplateLineReport& line = lines[i];
    if (line.fate == TemplateLineFate::kTemplate) {
      // The rest of a comment, or of a template whose first line is commented
      // out (a comment that begins as a template does).
      if (i > 0 && lines[i - 1].fate == TemplateLineFate::kComment) {
        const std::string_view comment = lines[i - 1].text;
        const std::string_view commented = TrimLeft(comment.substr(comment.find(';') + 1));
        line.looksWrapped = ContinuesComment(comment, TrimLeft(line.text)) ||
                            ((commented.substr(0, 1) == "<" || commented.substr(0, 2) == "${") &&
                             ContinuesTemplate(commented, line.text));
      }
      meant = i;
      meantIsNext = line.looksWrapped;
    } else if (line.fate == TemplateLineFate::kNotRead && TrimLeft(line.text).substr(0, 1) != ";" &&
               !TrimLeft(line.text).empty()) {
      if (meantIsNext) {
        meant = i;
        meantIsNext = false;
        continue;
      }
      line.looksWrapped = meant + 1 == i && ContinuesTemplate(TrimLeft(lines[meant].text), line.text);
    }
  }
  return report;
}

void ReadNameTemplate(const std::string& path, NameTemplate& tokens) {
  std::string text;
  if (ReadTemplateFileBytes(path, text)) ReadNameTemplateOf(text, tokens);
}

namespace {
// Fixed text: the placeholders players write in Orrivane.ini, and the token
// each gives; nullptr for a name that is none.
const char* NameTokenOf(std::string_view name) noexcept {
  if (name == "level") return kLevelPlaceholder;
  if (name == "name") return kNamePlaceholder;
  if (name == "color") return kColorPlaceholder;
  return nullptr;
}
const char* HealthTokenOf(std::string_view name) noexcept {
  if (name == "health") return kHealthFigurePlaceholder;
  if (name == "max") return kMaxFigurePlaceholder;
  if (name == "percent") return kPercentPlaceholder;
  return nullptr;
}
}  // namespace

void TokenizeTemplateLine(std::string_view line, NameTemplate& tokens) {
  WalkTemplateLine(
      line, [&tokens](std::string_view text) { tokens.emplace_back(text); },
      [&tokens](std::string_view name) {
        if (const char* token = NameTokenOf(name)) tokens.emplace_back(token);
      });
}

std::uint64_t TemplateLineBytes(std::string_view line) noexcept {
  std::uint64_t bytes = 0;
  WalkTemplateLine(
      line, [&bytes](std::string_view text) { bytes += sizeof(std::string) + text.size(); },
      [&bytes](std::string_view name) {
        if (const char* token = NameTokenOf(name)) bytes += sizeof(std::string) + std::strlen(token);
      });
  return bytes;
}

// Fixed text: the "[EnemyHealthText]" header as players write it.
bool ReadHealthTemplateOf(std::string_view text, HealthTemplate& healthText, std::uint64_t limit) {
  if (healthText) return true;
  std::string_view line;
  if (!FindTemplateLine(text, "[EnemyHealthText]", line)) return true;
  if (HealthTemplateLineBytes(line) > limit) return false;
  healthText = CleanHealthTemplateLine(line);
  return true;
}

std::string CleanHealthTemplateLine(std::string_view line) {
  std::string cleaned;
  WalkTemplateLine(
      line, [&cleaned](std::string_view text) { cleaned += text; },
      [&cleaned](std::string_view name) {
        if (const char* token = HealthTokenOf(name)) cleaned += token;
      });
  return cleaned;
}

std::uint64_t HealthTemplateLineBytes(std::string_view line) noexcept {
  std::uint64_t bytes = sizeof(std::string);
  WalkTemplateLine(
      line, [&bytes](std::string_view text) { bytes += text.size(); },
      [&bytes](std::string_view name) {
        if (const char* token = HealthTokenOf(name)) bytes += std::strlen(token);
      });
  return bytes;
}
