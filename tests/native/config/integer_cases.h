#pragma once
// Integer values of the widget sections and what the game's runtime makes of
// them with std::stoi(text, nullptr, 0). Shared by the native test of the
// expected results and the Windows test that checks them against std::stoi.
#include "config/settings_rules.h"

struct IntegerCase {
  const char* text;
  IntegerParse result;
  std::int32_t value;  // when result is Ok
};

inline constexpr IntegerCase kIntegerCases[] = {
    {"0", IntegerParse::Ok, 0},
    {"42", IntegerParse::Ok, 42},
    {"-10", IntegerParse::Ok, -10},
    {"+7", IntegerParse::Ok, 7},
    {" 75", IntegerParse::Ok, 75},
    {" \t\n\v\f\r9", IntegerParse::Ok, 9},
    {"75%", IntegerParse::Ok, 75},
    {"1e5", IntegerParse::Ok, 1},
    {"16777215", IntegerParse::Ok, 16777215},
    {"0xFFFFFF", IntegerParse::Ok, 16777215},
    {"0XfF", IntegerParse::Ok, 255},
    {"0x1G", IntegerParse::Ok, 1},
    {"-0x10", IntegerParse::Ok, -16},
    {"010", IntegerParse::Ok, 8},
    {"08", IntegerParse::Ok, 0},
    {"00", IntegerParse::Ok, 0},
    {"-017", IntegerParse::Ok, -15},
    {"2147483647", IntegerParse::Ok, 2147483647},
    {"-2147483648", IntegerParse::Ok, -2147483647 - 1},
    {"0x7FFFFFFF", IntegerParse::Ok, 2147483647},
    {"-0x80000000", IntegerParse::Ok, -2147483647 - 1},
    {"017777777777", IntegerParse::Ok, 2147483647},
    {"2147483648", IntegerParse::OutOfRange, 0},
    {"-2147483649", IntegerParse::OutOfRange, 0},
    {"0xFFFFFFFF", IntegerParse::OutOfRange, 0},
    {"0x80000000", IntegerParse::OutOfRange, 0},
    {"020000000000", IntegerParse::OutOfRange, 0},
    {"99999999999999999999999", IntegerParse::OutOfRange, 0},
    {"-99999999999999999999999x", IntegerParse::OutOfRange, 0},
    {"", IntegerParse::InvalidArgument, 0},
    {" ", IntegerParse::InvalidArgument, 0},
    {"abc", IntegerParse::InvalidArgument, 0},
    {"+", IntegerParse::InvalidArgument, 0},
    {"-", IntegerParse::InvalidArgument, 0},
    {"+-1", IntegerParse::InvalidArgument, 0},
    {"- 1", IntegerParse::InvalidArgument, 0},
    {"0x", IntegerParse::InvalidArgument, 0},
    {"0xg", IntegerParse::InvalidArgument, 0},
    {"0x-5", IntegerParse::InvalidArgument, 0},  // no sign after the prefix
    {"-0X", IntegerParse::InvalidArgument, 0},
    {"\xA0"
     "5",
     IntegerParse::InvalidArgument, 0},
    {"x10", IntegerParse::InvalidArgument, 0},
};
