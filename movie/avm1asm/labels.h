// Labels and the 16-bit fields that refer to them: branch offsets and
// DefineFunction2 body sizes, written once every label is known.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "avm1asm/bytes.h"

namespace avm1asm {

class Labels {
 public:
  enum class Use { Branch, BodySize };

  explicit Labels(const std::string& source) : source_(source) {}

  // Puts `name` at `address` of the action stream. Throws AsmError for a bad
  // or repeated name.
  void Define(const std::string& name, std::size_t address, int line);
  // The 16-bit field at `at` gets the distance from `base` to `label`.
  void Refer(Use use, std::size_t at, std::size_t base, const std::string& label, int line);
  // Fills in every field; throws AsmError, naming the referring line, for an
  // undefined label or a distance the field cannot hold.
  void Resolve(Bytes& code) const;

 private:
  struct Fixup {
    Use use;
    std::size_t at;
    std::size_t base;
    std::string label;
    int line;
  };

  const std::string& source_;
  std::map<std::string, std::size_t> address_;
  std::map<std::string, int> line_;
  std::vector<Fixup> fixups_;
};

// A label name: letters, digits, '_', '.' and '$', not starting with a digit.
bool ValidLabelName(const std::string& n);

}  // namespace avm1asm
