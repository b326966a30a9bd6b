// The template tokenizer on any line: against a reading of the line with a
// regular expression (up to 64 bytes), and on every line the tokens' own rules.
// The same for the health figures' template as the widget gets it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

#include "config/settings_templates.h"

namespace {

// A placeholder with its name, an unclosed "${", a lone '$', or literal text.
// Alternatives are tried in order, so "${...}" wins wherever a '}' follows.
NameTemplate RegexTokens(const std::string& line) {
  static const std::regex piece(R"(\$\{([^}]*)\}|\$\{|\$|[^$]+)");
  NameTemplate tokens;
  bool endedByConstruct = false;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), piece); it != std::sregex_iterator(); ++it) {
    const std::string whole = it->str();
    endedByConstruct = whole[0] == '$';
    if (!endedByConstruct) {
      tokens.push_back(whole);
    } else if ((*it)[1].matched) {
      const std::string name = (*it)[1].str();
      if (name == "level")
        tokens.push_back("$1");
      else if (name == "name")
        tokens.push_back("$2");
      else if (name == "color")
        tokens.push_back("$3");
    }
  }
  if (endedByConstruct) tokens.push_back("");  // a line that ends in a construct ends in an empty literal
  return tokens;
}

// The health template by the same regex: known placeholders and text kept.
std::string RegexHealthText(const std::string& line) {
  static const std::regex piece(R"(\$\{([^}]*)\}|\$\{|\$|[^$]+)");
  std::string text;
  for (auto it = std::sregex_iterator(line.begin(), line.end(), piece); it != std::sregex_iterator(); ++it) {
    const std::string whole = it->str();
    if (whole[0] != '$') {
      text += whole;
    } else if ((*it)[1].matched) {
      const std::string name = (*it)[1].str();
      if (name == "health" || name == "max" || name == "percent") text += whole;
    }
  }
  return text;
}

// The widget's reading: with the three placeholders taken out, no '$' is left.
bool HasStrayDollar(std::string text) {
  for (const char* placeholder : {"${health}", "${max}", "${percent}"})
    for (std::size_t at; (at = text.find(placeholder)) != std::string::npos;) text.erase(at, std::strlen(placeholder));
  return text.find('$') != std::string::npos;
}

bool IsPlaceholder(const std::string& token) { return token == "$1" || token == "$2" || token == "$3"; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  NameTemplate tokens{"kept"};  // the tokenizer appends
  TokenizeTemplateLine(line, tokens);

  if (tokens.empty() || tokens[0] != "kept") std::abort();
  tokens.erase(tokens.begin());
  if (line.empty() != tokens.empty()) std::abort();
  for (const std::string& token : tokens)
    if (!IsPlaceholder(token) && token.find('$') != std::string::npos) std::abort();
  if (!tokens.empty() && IsPlaceholder(tokens.back())) std::abort();  // the last token is literal

  if (size <= 64 && tokens != RegexTokens(line)) {
    std::fprintf(stderr, "tokens of \"%s\" differ from the regex reading\n", line.c_str());
    for (const std::string& token : tokens) std::fprintf(stderr, "  [%s]\n", token.c_str());
    std::fprintf(stderr, "regex:\n");
    for (const std::string& token : RegexTokens(line)) std::fprintf(stderr, "  [%s]\n", token.c_str());
    std::abort();
  }

  // What is sent to the widget reads back as itself, holds no '$' but in its
  // placeholders, and matches the regex reading.
  const std::string health = CleanHealthTemplateLine(line);
  if (CleanHealthTemplateLine(health) != health || HasStrayDollar(health)) {
    std::fprintf(stderr, "health template of \"%s\" is \"%s\", which does not read back as itself\n", line.c_str(),
                 health.c_str());
    std::abort();
  }
  if (size <= 64 && health != RegexHealthText(line)) {
    std::fprintf(stderr, "health template of \"%s\" is \"%s\", the regex reading \"%s\"\n", line.c_str(),
                 health.c_str(), RegexHealthText(line).c_str());
    std::abort();
  }
  return 0;
}
