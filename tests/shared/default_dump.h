#pragma once
// The settings dump of the initial values, line by line as the log receives
// it: what a game without a settings file logs at data ready. Shared by the
// native tests and the stand-in scenarios, which build their own variants from
// it (other switches, template lines after the last line).

#include <string>
#include <vector>

namespace fixture {

inline std::vector<std::string> DefaultDump() {
  return {
      "Main",
      "   Orrivane  =  1",
      "   DisplayEnemyHealthNumbers  =  1",
      "   DisplayCombatTarget  =  0",
      "EnemyHealthNumbers",
      "   OffsetX  =  0",
      "   OffsetY  =  30",
      "   Scale  =  100",
      "   Color  =  16777215",
      "CombatTarget",
      "   OffsetX  =  110",
      "   OffsetY  =  45",
      "   Scale  =  100",
      "   Color  =  16777215",
      "LevelDifferenceColor",
      "   default  =  #999999",
      "EnemyNameText",
  };
}

// Positions of the lines a variant changes most.
inline constexpr std::size_t kOrrivaneLine = 1;
inline constexpr std::size_t kHealthNumbersLine = 2;
inline constexpr std::size_t kCombatTargetLine = 3;

}  // namespace fixture
