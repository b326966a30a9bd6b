#pragma once
// Lines of a settings file that the plug-in reads differently than a player
// may expect: near-miss headers, a byte-order mark, switches written as 1 or
// yes, colours holding '='. Each hint names its line and what the plug-in does.

#include <string>
#include <string_view>
#include <vector>

struct PreviewHint {
  int line;  // 1-based
  std::string text;
};

std::vector<PreviewHint> FindHints(std::string_view fileText);
