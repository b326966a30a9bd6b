// Splits one listing line into tokens: words, texts in double quotes (with
// their escapes already decoded), commas and colons. A ';' ends the line.
#pragma once

#include <string>
#include <vector>

namespace avm1asm {

enum class Tok { Word, String, Comma, Colon };

struct Token {
  Tok kind;
  std::string text;
};

// Tokens of `line`, line number `lineNo` of `source`. Throws AsmError for an
// unterminated text or a bad escape.
std::vector<Token> Lex(const std::string& line, const std::string& source, int lineNo);

}  // namespace avm1asm
