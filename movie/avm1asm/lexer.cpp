/*
 * Scans a line once from left to right, with the first character of each token choosing its kind.
 * Each branch moves the index past what it consumed before looping. Errors leave by exception, so
 * a caller never gets a partial token list.
 */
#include "avm1asm/lexer.h"

#include <cctype>
#include <cstdlib>

#include "avm1asm/assembler.h"

namespace avm1asm {

std::vector<Token> Lex(const std::string& s, const std::string& source, int lineNo) {
  auto fail = [&](const std::string& message) { throw AsmError(source, lineNo, message); };
  std::vector<Token> out;
  std::size_t i = 0;
  while (i < s.size()) {
    char c = s[i];
    if (c == ' ' || c == '\t') {
      ++i;
      continue;
    }
    // Reached only between tokens: a ';' inside quotes is consumed by the text branch and stays
    // part of the text.
    if (c == ';') break;
    if (c == ',') {
      out.push_back({Tok::Comma, ","});
      ++i;
      continue;
    }
    if (c == ':') {
      out.push_back({Tok::Colon, ":"});
      ++i;
      continue;
    }
    if (c == '"') {
      std::string text;
      ++i;
      for (;;) {
        if (i >= s.size()) fail("unterminated text");
        char d = s[i++];
        if (d == '"') break;
        if (d != '\\') {
          text += d;
          continue;
        }
        if (i >= s.size()) fail("unterminated text");
        char e = s[i++];
        switch (e) {
          case '"': text += '"'; break;
          case '\\': text += '\\'; break;
          case 'n': text += '\n'; break;
          case 'r': text += '\r'; break;
          case 't': text += '\t'; break;
          case 'x': {
            // The length test comes first so that neither digit is read past the end of the line.
            if (i + 2 > s.size() || !std::isxdigit(static_cast<unsigned char>(s[i])) ||
                !std::isxdigit(static_cast<unsigned char>(s[i + 1])))
              fail("\\x needs two hexadecimal digits");
            // Exactly two digits are taken, so \x414 becomes 'A' followed by a plain '4'.
            int v = static_cast<int>(std::strtol(s.substr(i, 2).c_str(), nullptr, 16));
            // Texts are written NUL-terminated, so an embedded zero would end one early.
            if (v == 0) fail("a text cannot hold a NUL byte");
            text += static_cast<char>(v);
            i += 2;
            break;
          }
          default: fail(std::string("unknown escape \\") + e);
        }
      }
      out.push_back({Tok::String, text});
      continue;
    }
    // The current character is no delimiter, so the word has at least one character and the outer
    // loop advances. "1:cur" yields a word, a colon and a word.
    std::size_t j = i;
    while (j < s.size() && s[j] != ' ' && s[j] != '\t' && s[j] != ',' && s[j] != ':' && s[j] != ';' && s[j] != '"') ++j;
    out.push_back({Tok::Word, s.substr(i, j - i)});
    i = j;
  }
  return out;
}

}  // namespace avm1asm
