// The name template: the first usable line after "[EnemyNameText]", split
// into literal text and the placeholders ${level}, ${name} and ${color}.
#include "config/settings.h"

#include <algorithm>
#include <fstream>

namespace {

// One line as Windows text mode reads it: up to the next line feed, without a
// carriage return right before it; the last line counts without a line feed.
// The file is opened in binary mode and the CR dropped here, so that every
// build reads the same lines.
bool ReadTextLine(std::istream& in, std::string& line) {
  if (!std::getline(in, line)) return false;
  const bool endedByLineFeed = !in.eof();
  if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

// Fixed text: the "[EnemyNameText]" header as players write it.
void ReadNameTemplate(const std::string& path, NameTemplate& tokens) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) return;
  std::string line;
  bool header = false;
  while (!header && ReadTextLine(file, line)) header = line == "[EnemyNameText]";
  if (!header) return;
  while (ReadTextLine(file, line)) {
    if (!tokens.empty()) return;
    const std::size_t first = line.find_first_not_of(" \t");
    if (first == std::string::npos || line[first] == ';') continue;
    TokenizeTemplateLine(std::string_view(line).substr(first), tokens);
  }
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
