#pragma once
// A settings file's bytes, and its lines as the preview's tests edit them: cut
// at each line feed, a carriage return before one kept with its line.

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

inline std::string ReadFileBytes(const char* path) {
  std::ifstream file(path, std::ios::in | std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

inline std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  return lines;
}
