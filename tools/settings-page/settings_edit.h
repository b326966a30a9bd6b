#pragma once
// Changes to a settings file as the settings page makes them: only the lines
// of the one setting change; the player's comments, order, blank lines and
// line ends keep their bytes. Each change is checked by reading the result
// with the plug-in's rules: it must give the setting's new value and leave
// every other setting as it was.

#include <string>
#include <string_view>

#include "config/settings.h"

// The settings the plug-in makes of a file's bytes (no log lines kept).
SettingsRecord RecordOfFile(std::string_view fileBytes);

// Sets `key` of the key/value section `section` to `value`; with `remove`,
// takes the key out of the section instead. For "EnemyNameText" and
// "EnemyHealthText" the key is empty and `value` is the template line. A key
// the section lacks is added to it, a section the file lacks is added to the
// file. False, with `problem` saying why and `fileBytes` unchanged, when no
// such change gives what was asked.
bool SetSetting(std::string& fileBytes, std::string_view section, std::string_view key, std::string_view value,
                bool remove, std::string& problem);

// Puts `text` in place of line `line` (numbered as editors count), keeping
// its line end.
bool ReplaceLine(std::string& fileBytes, int line, std::string_view text, std::string& problem);
