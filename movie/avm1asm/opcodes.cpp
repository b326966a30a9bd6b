/*
 * Maps listing names to SWF numbers through two lookup tables and counts the registers a set of
 * flags fills. Each table is a function-local static, built on the first call and shared by const
 * reference until the program ends.
 */
#include "avm1asm/opcodes.h"

namespace avm1asm {

const std::unordered_map<std::string, std::uint8_t>& SimpleActions() {
  // Keys are matched exactly, in lower case. The codes stay below 0x80, because from there on a
  // player expects a payload length after the code.
  static const std::unordered_map<std::string, std::uint8_t> table = {
      {"nextframe", 0x04},   {"prevframe", 0x05},     {"play", 0x06},         {"stop", 0x07},
      {"subtract", 0x0B},    {"multiply", 0x0C},      {"divide", 0x0D},       {"and", 0x10},
      {"or", 0x11},          {"not", 0x12},           {"pop", 0x17},          {"tointeger", 0x18},
      {"getvariable", 0x1C}, {"setvariable", 0x1D},   {"settarget2", 0x20},   {"getproperty", 0x22},
      {"setproperty", 0x23}, {"trace", 0x26},         {"gettime", 0x34},      {"delete", 0x3A},
      {"delete2", 0x3B},     {"definelocal", 0x3C},   {"callfunction", 0x3D}, {"return", 0x3E},
      {"modulo", 0x3F},      {"newobject", 0x40},     {"definelocal2", 0x41}, {"initarray", 0x42},
      {"initobject", 0x43},  {"typeof", 0x44},        {"targetpath", 0x45},   {"enumerate", 0x46},
      {"add2", 0x47},        {"less2", 0x48},         {"equals2", 0x49},      {"tonumber", 0x4A},
      {"tostring", 0x4B},    {"pushduplicate", 0x4C}, {"stackswap", 0x4D},    {"getmember", 0x4E},
      {"setmember", 0x4F},   {"increment", 0x50},     {"decrement", 0x51},    {"callmethod", 0x52},
      {"newmethod", 0x53},   {"instanceof", 0x54},    {"enumerate2", 0x55},   {"bitand", 0x60},
      {"bitor", 0x61},       {"bitxor", 0x62},        {"bitlshift", 0x63},    {"bitrshift", 0x64},
      {"biturshift", 0x65},  {"strictequals", 0x66},  {"greater", 0x67},      {"stringgreater", 0x68},
      {"extends", 0x69},
  };
  return table;
}

const std::map<std::string, std::uint16_t>& FunctionFlags() {
  // Each value is a single bit, so flags combine by OR into one 16-bit word.
  static const std::map<std::string, std::uint16_t> table = {
      {"preload_this", 0x0001},       {"suppress_this", 0x0002},  {"preload_arguments", 0x0004},
      {"suppress_arguments", 0x0008}, {"preload_super", 0x0010},  {"suppress_super", 0x0020},
      {"preload_root", 0x0040},       {"preload_parent", 0x0080}, {"preload_global", 0x0100},
  };
  return table;
}

unsigned PreloadedRegisters(std::uint16_t flags) {
  unsigned preloaded = 0;
  // Suppress bits fill no register and are left out: flags 0x0043 hold 0x0001, 0x0002 and 0x0040,
  // which gives 2. A new preload flag must be added here as well as to the table.
  for (std::uint16_t bit : {0x0001, 0x0004, 0x0010, 0x0040, 0x0080, 0x0100})
    if (flags & bit) ++preloaded;
  return preloaded;
}

}  // namespace avm1asm
