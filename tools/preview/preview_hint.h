#pragma once
// What every part of the preview says about a settings file: a hint on one of
// its lines, and the reader of the system's ANSI code page that names a letter
// saved so. The rules, the walk and the tool's own output all speak in these
// words; this header includes nothing of the preview.

#include <cstddef>
#include <string>
#include <string_view>

struct PreviewHint {
  int line;  // 1-based; 0 for the file as a whole
  std::string text;
  // A line to paste in place of line `line` (the text ends by saying so), or
  // empty. It is given only once the file, read again with it in place, gives
  // that line no hint and the setting the value the line means.
  std::string fix = {};
};

// The most characters a hint has, so that it reads in a few lines of a
// console; its quotes of the file are cut well before.
inline constexpr std::size_t kHintCharacters = 300;

// Text in the system's ANSI code page, as UTF-8.
using AnsiDecoder = std::string (*)(std::string_view);
