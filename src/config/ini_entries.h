#pragma once
// One section of the settings file as the profile reader hands it out: its
// "key=value" lines, in the reader's order or sorted for the rules.

#include <string>
#include <vector>

using IniEntries = std::vector<std::string>;
