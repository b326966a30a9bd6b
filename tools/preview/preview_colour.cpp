/*
 * Checks whether a colour is already in the strict form and converts other notations into it.
 * AsRrggbb strips one pair of quotes, then tries hexadecimal digits, rgb(...) and a table of names
 * in that order; whatever fits none gives nullopt.
 */
#include "preview_colour.h"

#include <algorithm>
#include <map>

#include "preview_text.h"

bool IsRrggbb(std::string_view text) {
  return text.size() == 7 && text[0] == '#' && std::all_of(text.begin() + 1, text.end(), IsHexDigit);
}

std::optional<std::string> AsRrggbb(std::string_view text) {
  if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
    text = text.substr(1, text.size() - 2);
  std::string upper;
  for (char c : text) upper += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  std::string_view digits = upper;
  // The text is upper case by now, so 0x and 0X both match. At most one prefix goes: "0xf80"
  // leaves "F80", whose digits are doubled to "#FF8800".
  if (digits.substr(0, 2) == "0X")
    digits.remove_prefix(2);
  else if (digits.substr(0, 1) == "#")
    digits.remove_prefix(1);
  if (std::all_of(digits.begin(), digits.end(), IsHexDigit)) {
    std::string hash = "#";
    if (digits.size() == 6) return hash.append(digits);
    if (digits.size() == 3)
      for (char c : digits) hash.append(2, c);
    if (digits.size() == 3) return hash;
  }
  const std::string lower = Lower(text);
  // An empty text fails the prefix test first, so back() is never called on an empty string.
  if (lower.rfind("rgb(", 0) == 0 && lower.back() == ')') {
    std::string result = "#";
    unsigned channel = 0, count = 0;
    bool digit = false;
    for (std::size_t i = 4; i < lower.size(); ++i) {
      const char c = lower[i];
      if (c >= '0' && c <= '9') {
        channel = channel * 10 + static_cast<unsigned>(c - '0');
        // Checked after every digit, so a long run of digits is refused before the number can
        // overflow.
        if (channel > 255) return std::nullopt;
        digit = true;
      } else if (c == ',' || c == ')') {
        // The closing bracket ends a channel just as a comma does; "rgb(1,,2)" stops here because
        // its second channel has no digit.
        if (!digit) return std::nullopt;
        result += Hex2(channel);
        ++count;
        channel = 0;
        digit = false;
      } else if (!IsProfileBlank(c)) {
        return std::nullopt;
      }
    }
    if (count == 3) return result;
    return std::nullopt;
  }
  static const std::map<std::string, std::string> names = {
      {"black", "#000000"}, {"white", "#FFFFFF"},  {"red", "#FF0000"},    {"green", "#00FF00"},
      {"blue", "#0000FF"},  {"yellow", "#FFFF00"}, {"orange", "#FFA500"}, {"purple", "#800080"},
      {"grey", "#808080"},  {"gray", "#808080"},   {"cyan", "#00FFFF"},   {"magenta", "#FF00FF"},
      {"pink", "#FFC0CB"},  {"gold", "#FFD700"},   {"silver", "#C0C0C0"}, {"brown", "#A52A2A"}};
  const auto named = names.find(lower);
  if (named != names.end()) return named->second;
  return std::nullopt;
}
