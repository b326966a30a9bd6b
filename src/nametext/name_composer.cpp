#include "nametext/name_composer.h"

#include <iterator>

namespace nametext {

char* LevelDigits(char (&digits)[5], std::uint16_t level) noexcept {
  char* first = digits + sizeof digits;  // 65535 at most
  unsigned value = level;
  do {
    *--first = static_cast<char>('0' + value % 10);
    value /= 10;
  } while (value != 0);
  return first;
}

const std::string& ChooseColor(const LevelColorTable& table, const std::string& defaultColor,
                               std::int32_t diff) noexcept {
  // Keys are lower ends of bands: the band holding diff starts at the last key
  // before the first key above diff.
  auto above = table.upper_bound(diff);
  if (above == table.begin()) return defaultColor;
  return std::prev(above)->second;
}

}  // namespace nametext
