// The two templates: the name template, the first usable line after
// "[EnemyNameText]" split into literal text and the placeholders ${level},
// ${name} and ${color}; and the health figures' template after
// "[EnemyHealthText]", read by the same rules.
#include "config/settings.h"

#include <algorithm>
#include <cstdio>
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

// The first line after the line `header` (the whole line, byte for byte) that
// is neither blank nor a ';' comment, without its leading blanks and tabs.
// Section headers are not looked for: a following one is taken as the line.
bool FindTemplateLine(std::string_view text, std::string_view header, std::string_view& found) noexcept {
  // A file saved as "UTF-8 with BOM" begins with the mark; the profile reader
  // skips it, so a header on the first line must count here too.
  std::size_t at = text.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::string_view line;
  bool seen = false;
  while (!seen && NextTextLine(text, at, line)) seen = line == header;
  if (!seen) return false;
  while (NextTextLine(text, at, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';') continue;
    found = line.substr(first);
    return true;
  }
  return false;
}

// Walks a template line: `literal` for each run of text up to the next '$'
// (an empty one when a construct ends the line), `placeholder` with the name
// of each closed "${...}"; a lone '$' and an unclosed "${" give nothing.
template <typename Literal, typename Placeholder>
void WalkTemplateLine(std::string_view line, Literal literal, Placeholder placeholder) {
  const std::size_t end = line.size();
  std::size_t pos = 0;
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
      const std::size_t close = line.find('}', pos);
      if (close == std::string_view::npos) continue;  // unclosed: the rest is text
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
void ReadNameTemplateOf(std::string_view text, NameTemplate& tokens) {
  if (!tokens.empty()) return;  // a template once read is never added to
  std::string_view line;
  if (FindTemplateLine(text, "[EnemyNameText]", line)) TokenizeTemplateLine(line, tokens);
}

void ReadNameTemplate(const std::string& path, NameTemplate& tokens) {
  std::string text;
  if (ReadTemplateFileBytes(path, text)) ReadNameTemplateOf(text, tokens);
}

void TokenizeTemplateLine(std::string_view line, NameTemplate& tokens) {
  WalkTemplateLine(
      line, [&tokens](std::string_view text) { tokens.emplace_back(text); },
      [&tokens](std::string_view name) {
        // Fixed text: the placeholders players write in Orrivane.ini.
        if (name == "level")
          tokens.emplace_back(kLevelPlaceholder);
        else if (name == "name")
          tokens.emplace_back(kNamePlaceholder);
        else if (name == "color")
          tokens.emplace_back(kColorPlaceholder);
      });
}

// Fixed text: the "[EnemyHealthText]" header as players write it.
void ReadHealthTemplateOf(std::string_view text, HealthTemplate& healthText) {
  if (healthText) return;
  std::string_view line;
  if (FindTemplateLine(text, "[EnemyHealthText]", line)) healthText = CleanHealthTemplateLine(line);
}

std::string CleanHealthTemplateLine(std::string_view line) {
  std::string cleaned;
  WalkTemplateLine(
      line, [&cleaned](std::string_view text) { cleaned += text; },
      [&cleaned](std::string_view name) {
        if (name == "health")
          cleaned += kHealthFigurePlaceholder;
        else if (name == "max")
          cleaned += kMaxFigurePlaceholder;
        else if (name == "percent")
          cleaned += kPercentPlaceholder;
      });
  return cleaned;
}
