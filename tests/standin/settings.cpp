// The settings file in the game's data\SKSE\Plugins folder, read at data
// ready: the lines about unusable values, then the dump of every setting.
#include "standin.h"

#include "../shared/default_dump.h"

using namespace standin;

namespace {
using Lines = std::vector<std::string>;
}  // namespace

STANDIN_SCENARIO(settings_every_section) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  CHECK_EQ(LogLines(), (Lines{
                           "Orrivane",
                           "Orrivane Loaded",
                           // EnemyHealthNumbers, in sorted order: Color before Width
                           "Color : out of range",
                           "   stoi argument out of range",
                           "Width : invalid argument",
                           "   invalid stoi argument",
                           // CombatTarget: the key as written in the file
                           "offsety : invalid argument",
                           "   invalid stoi argument",
                           "Main",
                           "   Orrivane  =  0",
                           "   DisplayEnemyHealthNumbers  =  0",
                           "   DisplayCombatTarget  =  1",
                           "EnemyHealthNumbers",
                           "   OffsetX  =  -25",
                           "   OffsetY  =  16",
                           "   Scale  =  61",
                           "   Color  =  0",
                           "CombatTarget",
                           "   OffsetX  =  200",
                           "   OffsetY  =  0",
                           "   Scale  =  150",
                           "   Color  =  65280",
                           "LevelDifferenceColor",
                           "   10  =  #FF0000",
                           "   1  =  #FFFF00",  // 01 sorts before 1 and is kept
                           "   0  =  #FFFFFF",
                           "   -5  =  #0000FF",
                           "   default  =  #808080",
                           "EnemyNameText",
                           "   Lv.",
                           "   ${level}",
                           "    ",
                           "   ${name}",
                           "    <",
                           "   ${color}",
                           "   >",
                       }));
}

// No settings file: the dump of the initial values, then one line with the
// path looked at.
STANDIN_SCENARIO(settings_no_file) {
  REQUIRE(Query());
  REQUIRE(Load());
  DataReady();
  Lines expected{"Orrivane", "Orrivane Loaded"};
  const Lines dump = fixture::DefaultDump();
  expected.insert(expected.end(), dump.begin(), dump.end());
  expected.push_back("couldn't open the settings file " + GameFolder() +
                     "\\data\\SKSE\\Plugins\\Orrivane.ini: every setting keeps its default, and the enemy "
                     "health bar shows no name");
  CHECK_EQ(LogLines(), expected);
}
