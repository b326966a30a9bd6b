#pragma once
// What the plug-in's own rules make of a file: the settings, and the fate of
// each entry of a key/value section. Every hint about an entry starts here.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "preview_walk.h"

// Fills the fate of each entry of a section (`section` lower-cased, one of
// KeyValueSections()), the entries as the plug-in's buffer lets them through,
// by running the section's apply rule on them in the plug-in's order.
void FillFates(const std::string& section, std::vector<Entry>& entries);

// What the plug-in makes of these bytes, at start as after a reload. The
// lines the rules log for unreadable values are not kept.
SettingsRecord ReadAsPlugin(std::string_view fileBytes);

// A widget colour as the hints write it: 0x and six hexadecimal digits (more
// if it has more).
std::string ColourNumber(std::int32_t value);

// The value a known key of a section ends with in `record`, as a hint writes
// it (a widget colour in hexadecimal, a switch as true or false); empty for a
// key of no setting.
std::string SettingValue(const std::string& section, std::string_view key, const SettingsRecord& record);
