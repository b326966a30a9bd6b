#pragma once
// The literal reading of the markup tag pattern: the standard library's regex
// (ECMAScript grammar) replacing every match with nothing. The stripper is
// tested, fuzzed and measured against it. It recurses and backtracks, so it
// serves only on short texts and as the slow baseline of the benchmark.

#include <regex>
#include <string>

namespace reference {

inline constexpr char kMarkupTagPattern[] = "<('[^']*'|'[^']*'|[^''>])*>";

// The pattern, compiled once.
inline const std::regex& MarkupTagRegex() {
  static const std::regex tag(kMarkupTagPattern);
  return tag;
}

inline std::string RegexStripMarkup(const std::string& text, const std::regex& tag = MarkupTagRegex()) {
  return std::regex_replace(text, tag, "");
}

}  // namespace reference
