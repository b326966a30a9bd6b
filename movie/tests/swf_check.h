// An independent structural walk over an uncompressed SWF holding AVM1 code:
// it re-derives every length and offset from the bytes and reports where the
// movie would make a player read past a boundary or jump into the middle of
// an action.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace swfcheck {

struct Report {
  std::vector<std::string> problems;  // empty: the movie is well formed
  int version = 0;
  int frameCount = 0;
  int showFrames = 0;
  std::int64_t fileAttributes = -1;  // flags of the FileAttributes tag, -1 if absent
  bool fileAttributesFirst = false;  // FileAttributes is the first tag
  int doActions = 0;
  int functions = 0;  // DefineFunction2 actions
  int branches = 0;   // If and Jump actions
  std::vector<std::string> functionNames;
};

Report Check(const std::vector<std::uint8_t>& swf);

}  // namespace swfcheck
