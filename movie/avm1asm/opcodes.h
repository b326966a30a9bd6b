// AVM1 action codes and DefineFunction2 flags by the names the listing uses.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <unordered_map>

namespace avm1asm {

// The actions the assembler writes by code; from 0x80 up an action carries a
// 16-bit payload length.
enum ActionCode : std::uint8_t {
  kActionEnd = 0x00,
  kActionStoreRegister = 0x87,
  kActionConstantPool = 0x88,
  kActionDefineFunction2 = 0x8E,
  kActionPush = 0x96,
  kActionJump = 0x99,
  kActionIf = 0x9D,
};

// Actions without payload: "getvariable", "callmethod", ...
const std::unordered_map<std::string, std::uint8_t>& SimpleActions();

// DefineFunction2 flags: "suppress_this", "preload_root", ...
const std::map<std::string, std::uint16_t>& FunctionFlags();

// How many registers the preload flags in `flags` fill.
unsigned PreloadedRegisters(std::uint16_t flags);

}  // namespace avm1asm
