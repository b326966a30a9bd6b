// apply_fixes OUTPUT INI FIXED: the settings file with the lines the
// preview's output suggests put in place, as a player would paste them. A
// suggestion is the line after "  line N: ...", indented by six blanks.
// Exit status 1 when the output suggests no line.
#include <cstdio>
#include <map>
#include <string>
#include <vector>

#include "file_lines.h"

int main(int argc, char** argv) {
  if (argc != 4) {
    std::fputs("usage: apply_fixes OUTPUT INI FIXED\n", stderr);
    return 2;
  }
  const std::vector<std::string> output = SplitLines(ReadFileBytes(argv[1]));
  std::map<int, std::string> fixes;
  const std::string hintStart = "  line ";
  const std::string fixStart = "      ";
  for (std::size_t i = 0; i + 1 < output.size(); ++i) {
    if (output[i].compare(0, hintStart.size(), hintStart) != 0) continue;
    if (output[i + 1].compare(0, fixStart.size(), fixStart) != 0) continue;
    const int line = std::stoi(output[i].substr(hintStart.size()));
    fixes[line] = output[i + 1].substr(fixStart.size());
  }
  if (fixes.empty()) {
    std::fputs("apply_fixes: the output suggests no line\n", stderr);
    return 1;
  }
  const std::string ini = ReadFileBytes(argv[2]);
  std::vector<std::string> lines = SplitLines(ini);
  for (const auto& [line, fix] : fixes) {
    if (line < 1 || static_cast<std::size_t>(line) > lines.size()) {
      std::fprintf(stderr, "apply_fixes: a fix for line %d of a file of %zu lines\n", line, lines.size());
      return 1;
    }
    std::string& old = lines[static_cast<std::size_t>(line) - 1];
    const bool carriageReturn = !old.empty() && old.back() == '\r';
    old = fix + (carriageReturn ? "\r" : "");
    std::printf("line %d: %s\n", line, fix.c_str());
  }
  std::ofstream fixed(argv[3], std::ios::out | std::ios::binary | std::ios::trunc);
  for (const std::string& line : lines) fixed << line << '\n';
  return fixed ? 0 : 1;
}
