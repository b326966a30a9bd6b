// Reads the tokens of one statement in order: words, texts, punctuation and
// the numbers written as words. Every failure names the statement's line.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "avm1asm/lexer.h"

namespace avm1asm {

class TokenReader {
 public:
  TokenReader(std::vector<Token> tokens, const std::string& source, int line)
      : toks_(std::move(tokens)), source_(source), line_(line) {}

  [[noreturn]] void Fail(const std::string& message) const;
  int line() const { return line_; }

  bool AtEnd() const { return pos_ >= toks_.size(); }
  std::size_t Left() const { return toks_.size() - pos_; }
  // The token `ahead` places after the current one; needs Left() > ahead.
  const Token& Peek(std::size_t ahead = 0) const { return toks_[pos_ + ahead]; }
  void Skip(std::size_t n = 1) { pos_ += n; }

  void ExpectEnd() const;
  std::string Word(const char* what);
  std::string Text(const char* what);
  bool Accept(Tok kind);
  void Keyword(const char* kw);

  // A whole decimal or 0x-hexadecimal integer within [lo, hi].
  long long Integer(const std::string& w, long long lo, long long hi, const char* what) const;
  double Double(const std::string& w) const;

 private:
  std::vector<Token> toks_;
  std::size_t pos_ = 0;
  const std::string& source_;
  int line_;
};

// True for a word written as a floating-point number (a '.', an exponent,
// inf or nan), false for hexadecimal integers whose digits hold an 'e'.
bool LooksLikeDouble(const std::string& w);

}  // namespace avm1asm
