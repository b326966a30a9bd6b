/*
 * Collects label addresses and the 16-bit fields that depend on them, then patches those fields in
 * one pass. Define and Refer may come in any order while the code is emitted. Resolve must run
 * after the last of them, on the same byte stream, because it writes into bytes already reserved
 * there.
 */
#include "avm1asm/labels.h"

#include <cctype>
#include <cstdint>

#include "avm1asm/assembler.h"

namespace avm1asm {

bool ValidLabelName(const std::string& n) {
  if (n.empty() || std::isdigit(static_cast<unsigned char>(n[0]))) return false;
  for (char c : n)
    if (!std::isalnum(static_cast<unsigned char>(c)) && c != '_' && c != '.' && c != '$') return false;
  return true;
}

void Labels::Define(const std::string& name, std::size_t address, int line) {
  if (!ValidLabelName(name)) throw AsmError(source_, line, "'" + name + "' is not a valid label name");
  if (address_.count(name))
    throw AsmError(source_, line, "label '" + name + "' already defined on line " + std::to_string(line_[name]));
  address_[name] = address;
  line_[name] = line;
}

void Labels::Refer(Use use, std::size_t at, std::size_t base, const std::string& label, int line) {
  fixups_.push_back({use, at, base, label, line});
}

void Labels::Resolve(Bytes& code) const {
  for (const Fixup& f : fixups_) {
    auto fail = [&](const std::string& message) { throw AsmError(source_, f.line, message); };
    auto it = address_.find(f.label);
    if (it == address_.end()) fail("undefined label '" + f.label + "'");
    // The base is the address just after the action. A jump at address 10 takes 5 bytes, so its
    // base is 15; a label at 10 gives -5, stored as FB FF.
    long long delta = static_cast<long long>(it->second) - static_cast<long long>(f.base);
    if (f.use == Use::Branch) {
      if (delta < -32768 || delta > 32767) fail("branch to '" + f.label + "' is too far");
    } else {
      // A body size is unsigned, so the end label may not lie before the base; a distance of 0 is
      // an empty body.
      if (delta < 0) fail("end label '" + f.label + "' comes before the function body");
      if (delta > 0xFFFF) fail("function body longer than 65535 bytes");
    }
    std::uint16_t v = static_cast<std::uint16_t>(delta);
    code[f.at] = static_cast<std::uint8_t>(v & 0xFF);
    code[f.at + 1] = static_cast<std::uint8_t>(v >> 8);
  }
}

}  // namespace avm1asm
