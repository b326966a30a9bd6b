#pragma once
// Reading a log as the tests see it: a list of lines without their line ends.

#include <string>
#include <vector>

namespace fixture {

// How many of `lines` are exactly `line`: a line the plug-in writes once per
// event, counted to show the event happened once (or not at all).
inline int CountLines(const std::vector<std::string>& lines, const std::string& line) {
  int n = 0;
  for (const std::string& l : lines) n += l == line;
  return n;
}

}  // namespace fixture
