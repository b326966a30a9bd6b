#pragma once
// Lines of a settings file that the plug-in reads differently than a player
// may expect: comments after values, misspelt keys and placeholders, colours
// in the wrong notation, octal numbers, near-miss headers, byte-order marks,
// text that is not UTF-8, sections longer than the plug-in reads. Each hint
// names its line and what the plug-in does with it.

#include <string>
#include <string_view>
#include <vector>

struct PreviewHint {
  int line;  // 1-based; 0 for the file as a whole
  std::string text;
};

// `nameTextOn`: the name text switch as the plug-in ends up with it; without
// it a missing template does not matter.
std::vector<PreviewHint> FindHints(std::string_view fileBytes, bool nameTextOn);
