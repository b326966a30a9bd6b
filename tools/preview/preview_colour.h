#pragma once
// Colours as players write them, read for the hints: the #RRGGBB the HUD's
// markup needs, and what a colour in another notation would be in it.

#include <optional>
#include <string>
#include <string_view>

// Exactly '#' and six hexadecimal digits, the one form the HUD's markup takes.
bool IsRrggbb(std::string_view text);

// How a colour meant for the HUD would be written as #RRGGBB, if it is clear:
// 0xRRGGBB, RRGGBB, #RGB, rgb(r, g, b), a common colour name, any of them in
// quotes.
std::optional<std::string> AsRrggbb(std::string_view text);
