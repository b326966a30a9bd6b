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

// The file's bytes through a buffer of its own (the C runtime's getc takes a
// lock per character).
class ByteReader {
 public:
  explicit ByteReader(std::FILE* file) : file_(file) {}
  // The next byte, or -1 at the end of the file (or a read error).
  int Next() {
    if (at_ == end_) {
      end_ = std::fread(buffer_, 1, sizeof buffer_, file_);
      at_ = 0;
      if (end_ == 0) return -1;
    }
    return static_cast<unsigned char>(buffer_[at_++]);
  }

 private:
  std::FILE* file_;
  char buffer_[4096];
  std::size_t at_ = 0, end_ = 0;
};

// One line as Windows text mode reads it: up to the next line feed, without a
// carriage return right before it; the last line counts without a line feed.
// The file is opened in binary mode and the CR dropped here, so that every
// build reads the same lines.
bool ReadTextLine(ByteReader& in, std::string& line) {
  line.clear();
  int byte;
  while ((byte = in.Next()) != -1 && byte != '\n') line += static_cast<char>(byte);
  const bool endedByLineFeed = byte == '\n';
  if (!endedByLineFeed && line.empty()) return false;
  if (endedByLineFeed && !line.empty() && line.back() == '\r') line.pop_back();
  return true;
}

}  // namespace

bool FileOpensForReading(const std::string& path) { return OpenForReading(path) != nullptr; }

// Fixed text: the "[EnemyNameText]" header as players write it.
void ReadNameTemplate(const std::string& path, NameTemplate& tokens) {
  const OpenFile file = OpenForReading(path);
  if (!file) return;
  ByteReader in(file.get());
  std::string line;
  bool header = false;
  while (!header && ReadTextLine(in, line)) header = line == "[EnemyNameText]";
  if (!header) return;
  while (ReadTextLine(in, line)) {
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
