// The name template: the first usable line after "[EnemyNameText]", split
// into literal text and the placeholders ${level}, ${name} and ${color}.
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

}  // namespace

bool FileOpensForReading(const std::string& path) { return OpenForReading(path) != nullptr; }

// Fixed text: the "[EnemyNameText]" header as players write it.
void ReadNameTemplateOf(std::string_view text, NameTemplate& tokens) {
  std::size_t at = 0;
  std::string_view line;
  bool header = false;
  while (!header && NextTextLine(text, at, line)) header = line == "[EnemyNameText]";
  if (!header) return;
  while (tokens.empty() && NextTextLine(text, at, line)) {
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string_view::npos || line[first] == ';') continue;
    TokenizeTemplateLine(line.substr(first), tokens);
  }
}

void ReadNameTemplate(const std::string& path, NameTemplate& tokens) {
  const OpenFile file = OpenForReading(path);
  if (!file) return;
  std::string text;
  char buffer[4096];
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, file.get())) > 0;) text.append(buffer, n);
  ReadNameTemplateOf(text, tokens);
}

void TokenizeTemplateLine(std::string_view line, NameTemplate& tokens) {
  const std::size_t end = line.size();
  std::size_t pos = 0;
  while (pos < end) {  // each round ends with one literal token
    for (;;) {         // constructs before it, each a placeholder or nothing
      if (pos == end || line[pos] != '$') {
        // Literal text up to the next '$'; empty when a construct ended the line.
        const std::size_t next = std::min(line.find('$', pos), end);
        tokens.emplace_back(line.substr(pos, next - pos));
        pos = next;
        break;
      }
      ++pos;                                         // past the '$'
      if (pos == end || line[pos] != '{') continue;  // a lone '$' gives nothing
      ++pos;                                         // past the '{'
      const std::size_t close = line.find('}', pos);
      if (close == std::string_view::npos) continue;  // unclosed: the rest is text
      const std::string_view name = line.substr(pos, close - pos);
      // Fixed text: the placeholders players write in Orrivane.ini.
      if (name == "level")
        tokens.emplace_back(kLevelPlaceholder);
      else if (name == "name")
        tokens.emplace_back(kNamePlaceholder);
      else if (name == "color")
        tokens.emplace_back(kColorPlaceholder);
      pos = close + 1;
    }
  }
}
