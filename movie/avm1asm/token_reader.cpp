/*
 * Walks a cursor over one statement's tokens and converts number words. The cursor moves only when
 * a token matches, and a mismatch throws through Fail, except in Accept, which returns false so
 * the caller can try something else. The source name is held by reference and must outlive the
 * reader.
 */
#include "avm1asm/token_reader.h"

#include <cerrno>
#include <cstdlib>

#include "avm1asm/assembler.h"

namespace avm1asm {

void TokenReader::Fail(const std::string& message) const { throw AsmError(source_, line_, message); }

void TokenReader::ExpectEnd() const {
  if (!AtEnd()) Fail("unexpected '" + toks_[pos_].text + "'");
}

std::string TokenReader::Word(const char* what) {
  // AtEnd comes first, so a statement that stops early gives an error and not a read past the
  // tokens.
  if (AtEnd() || toks_[pos_].kind != Tok::Word) Fail(std::string("expected ") + what);
  return toks_[pos_++].text;
}

std::string TokenReader::Text(const char* what) {
  if (AtEnd() || toks_[pos_].kind != Tok::String) Fail(std::string("expected ") + what + " in double quotes");
  return toks_[pos_++].text;
}

bool TokenReader::Accept(Tok kind) {
  if (!AtEnd() && toks_[pos_].kind == kind) {
    ++pos_;
    return true;
  }
  return false;
}

void TokenReader::Keyword(const char* kw) {
  if (AtEnd() || toks_[pos_].kind != Tok::Word || toks_[pos_].text != kw) Fail(std::string("expected '") + kw + "'");
  ++pos_;
}

long long TokenReader::Integer(const std::string& w, long long lo, long long hi, const char* what) const {
  errno = 0;
  char* end = nullptr;
  // The base follows the prefix alone, so "010" is ten and not octal. A bare "0x" is parsed as
  // decimal, stops at the x and is rejected.
  bool hex = w.size() > 2 && (w.compare(0, 2, "0x") == 0 || w.compare(0, 2, "0X") == 0);
  bool neghex = w.size() > 3 && (w.compare(0, 3, "-0x") == 0 || w.compare(0, 3, "-0X") == 0);
  long long v = std::strtoll(w.c_str(), &end, hex || neghex ? 16 : 10);
  if (w.empty() || *end != '\0') Fail(std::string("'") + w + "' is not " + what);
  // strtoll clamps on overflow, so a limit equal to the clamped value would let it through without
  // the errno test.
  if (errno == ERANGE || v < lo || v > hi)
    Fail(std::string("'") + w + "' is out of range for " + what + " (" + std::to_string(lo) + " to " +
         std::to_string(hi) + ")");
  return v;
}

double TokenReader::Double(const std::string& w) const {
  char* end = nullptr;
  double v = std::strtod(w.c_str(), &end);
  if (w.empty() || *end != '\0') Fail("'" + w + "' is not a number");
  return v;
}

bool LooksLikeDouble(const std::string& w) {
  // "0x1E" would pass the exponent test below, so hexadecimal words are turned away first.
  if (w.size() > 1 && (w[0] == '0' || w[0] == '-') && w.find_first_of("xX") != std::string::npos) return false;
  return w.find_first_of(".eE") != std::string::npos || w == "inf" || w == "-inf" || w == "nan";
}

}  // namespace avm1asm
