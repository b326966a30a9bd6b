// AVM1 assembler: turns a readable listing into an uncompressed SWF 8 movie
// with one frame holding one DoAction. The listing language is described at
// the top of assembler.cpp.
#pragma once

#include <cstdint>
#include <stdexcept>
#include <string>
#include <vector>

namespace avm1asm {

// A listing error; what() is "<source>:<line>: <message>".
class AsmError : public std::runtime_error {
 public:
  AsmError(const std::string& source, int line, const std::string& message);
  int line() const { return line_; }

 private:
  int line_;
};

// Assembles `text`; `source` names it in error messages. Throws AsmError.
std::vector<std::uint8_t> Assemble(const std::string& text, const std::string& source);

// Reads the listing at `input` and writes the movie to `output` through a
// temporary file beside it that is renamed into place, so a failed run
// leaves no partial movie behind. Throws AsmError or std::runtime_error.
void AssembleFile(const std::string& input, const std::string& output);

}  // namespace avm1asm
