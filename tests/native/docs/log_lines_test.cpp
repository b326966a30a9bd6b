// docs_log_lines README... -- SOURCE...: every log line a README quotes in
// its tables of log lines (the table rows between "<!-- log lines -->" and
// "<!-- end of log lines -->") is one the plug-in can write: it matches one
// of the formats given to the log functions in the sources, a %s, %d or %X
// standing for any text, number or hexadecimal digits. A quoted line is a
// whole line as it appears in Orrivane.log, with example values.
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <vector>

namespace {

std::string ReadAll(const std::string& path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (!file.is_open()) {
    std::fprintf(stderr, "cannot read %s\n", path.c_str());
    std::exit(2);
  }
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// The format strings of the log calls in one source: the string literals,
// joined, right after LogMessage(, LogWarning(, LogError( or LogFatalError(.
void CollectFormats(const std::string& source, std::vector<std::string>& formats) {
  static const std::regex call(R"(\bLog(Message|Warning|Error|FatalError)\(\s*)");
  for (auto it = std::sregex_iterator(source.begin(), source.end(), call); it != std::sregex_iterator(); ++it) {
    std::size_t i = static_cast<std::size_t>(it->position() + it->length());
    std::string format;
    bool any = false;
    while (i < source.size() && source[i] == '"') {
      any = true;
      for (++i; i < source.size() && source[i] != '"'; ++i) {
        if (source[i] == '\\' && i + 1 < source.size()) {
          ++i;
          format += source[i] == 'n' ? '\n' : source[i];
        } else {
          format += source[i];
        }
      }
      ++i;  // the closing quote
      while (i < source.size() && (source[i] == ' ' || source[i] == '\n' || source[i] == '\r')) ++i;
    }
    // A format of nothing but a conversion ("%s") would match any line.
    if (any && format != "%s") formats.push_back(format);
  }
}

// A format as a regular expression over whole lines.
std::regex AsPattern(const std::string& format) {
  std::string pattern;
  for (std::size_t i = 0; i < format.size(); ++i) {
    const char c = format[i];
    if (c == '%' && i + 1 < format.size()) {
      std::size_t j = i + 1;
      while (j < format.size() && ((format[j] >= '0' && format[j] <= '9') || format[j] == '+' || format[j] == '-')) ++j;
      if (format.compare(j, 3, "I64") == 0) j += 3;
      const char conversion = j < format.size() ? format[j] : '\0';
      if (conversion == 's')
        pattern += ".*";
      else if (conversion == 'd' || conversion == 'u')
        pattern += "[-+]?[0-9]+";
      else if (conversion == 'X' || conversion == 'x')
        pattern += "[0-9A-Fa-f]+";
      else if (conversion == '%')
        pattern += "%";
      else
        pattern += ".*";
      i = j;
      continue;
    }
    if (std::string("\\^$.|?*+()[]{}").find(c) != std::string::npos) pattern += '\\';
    pattern += c;
  }
  return std::regex(pattern);
}

// The code spans of the marked table rows.
std::vector<std::string> QuotedLines(const std::string& readme) {
  std::vector<std::string> quoted;
  bool inside = false, header = false;
  std::size_t start = 0;
  while (start < readme.size()) {
    std::size_t end = readme.find('\n', start);
    if (end == std::string::npos) end = readme.size();
    const std::string line = readme.substr(start, end - start);
    start = end + 1;
    if (line.find("<!-- log lines -->") != std::string::npos) {
      inside = true;
      header = true;
    }
    if (line.find("<!-- end of log lines -->") != std::string::npos) inside = false;
    if (!inside || line.empty() || line[0] != '|' || line.compare(0, 4, "|---") == 0) continue;
    if (header) {  // the table's head names its columns
      header = false;
      continue;
    }
    // The first column: the lines themselves.
    const std::size_t columnEnd = line.find('|', 1);
    const std::string column = line.substr(1, columnEnd == std::string::npos ? std::string::npos : columnEnd - 1);
    for (std::size_t open = column.find('`'); open != std::string::npos; open = column.find('`', open + 1)) {
      const std::size_t close = column.find('`', open + 1);
      if (close == std::string::npos) break;
      quoted.push_back(column.substr(open + 1, close - open - 1));
      open = close;
    }
  }
  return quoted;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> readmes, formats;
  bool sources = false;
  for (int i = 1; i < argc; ++i) {
    const std::string arg = argv[i];
    if (arg == "--") {
      sources = true;
    } else if (sources) {
      CollectFormats(ReadAll(arg), formats);
    } else {
      readmes.push_back(arg);
    }
  }
  std::vector<std::regex> patterns;
  for (const std::string& format : formats) patterns.push_back(AsPattern(format));

  int failures = 0;
  for (const std::string& readme : readmes) {
    const std::vector<std::string> quoted = QuotedLines(ReadAll(readme));
    if (quoted.empty()) {
      std::fprintf(stderr, "%s: no log lines quoted between <!-- log lines --> and <!-- end of log lines -->\n",
                   readme.c_str());
      ++failures;
    }
    for (const std::string& line : quoted) {
      bool found = false;
      for (const std::regex& pattern : patterns) found = found || std::regex_match(line, pattern);
      if (!found) {
        std::fprintf(stderr, "%s: the plug-in writes no such line: %s\n", readme.c_str(), line.c_str());
        ++failures;
      }
    }
    std::printf("%s: %zu quoted lines\n", readme.c_str(), quoted.size());
  }
  std::printf("%zu log formats in the sources\n", formats.size());
  return failures == 0 ? 0 : 1;
}
