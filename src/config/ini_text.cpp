// The profile reader of the native builds: one section out of an INI file's
// text, delivered the way Windows' GetPrivateProfileSectionA delivers it.
#include "config/settings.h"

namespace {

// Wine's profile reader counts Ctrl-Z as a blank too.
bool IsBlank(char c) noexcept {
  return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r' || c == '\x1a';
}

bool SameNameIgnoringCase(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i) {
    char x = a[i], y = b[i];
    if (x >= 'A' && x <= 'Z') x = static_cast<char>(x - 'A' + 'a');
    if (y >= 'A' && y <= 'Z') y = static_cast<char>(y - 'A' + 'a');
    if (x != y) return false;
  }
  return true;
}

}  // namespace

std::string_view TrimProfileBlanks(std::string_view text) noexcept {
  while (!text.empty() && IsBlank(text.front())) text.remove_prefix(1);
  while (!text.empty() && IsBlank(text.back())) text.remove_suffix(1);
  return text;
}

IniEntries ParseIniSection(std::string_view fileText, std::string_view section) {
  IniEntries entries;
  bool inSection = false;
  std::size_t start = 0;
  // The profile reader skips a UTF-8 byte-order mark, so a header on the
  // first line of such a file still counts.
  if (fileText.substr(0, 3) == "\xEF\xBB\xBF") start = 3;
  while (start < fileText.size()) {
    std::size_t lineFeed = fileText.find('\n', start);
    if (lineFeed == std::string_view::npos) lineFeed = fileText.size();
    const std::string_view line = TrimProfileBlanks(fileText.substr(start, lineFeed - start));
    start = lineFeed + 1;
    if (line.empty()) continue;

    // A header is '[' up to the last ']' of the line, its name trimmed;
    // without a ']' the line is an ordinary entry of the current section.
    const std::size_t close = line.rfind(']');
    if (line.front() == '[' && close != std::string_view::npos && close > 0) {
      if (inSection) break;  // only the first section of that name counts
      inSection = SameNameIgnoringCase(TrimProfileBlanks(line.substr(1, close - 1)), section);
      continue;
    }
    if (!inSection || line.front() == ';') continue;

    const std::size_t equals = line.find('=');
    if (equals == std::string_view::npos) {
      entries.emplace_back(line);
    } else {
      std::string entry(TrimProfileBlanks(line.substr(0, equals)));
      entry += '=';
      entry += TrimProfileBlanks(line.substr(equals + 1));
      entries.push_back(std::move(entry));
    }
  }
  return entries;
}
