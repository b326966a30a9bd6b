#pragma once
// Lines of a settings file that the plug-in reads differently than a player
// may expect: comments after values, misspelt keys and placeholders, colours
// in the wrong notation, octal numbers, near-miss headers, byte-order marks,
// text that is not UTF-8, sections longer than the plug-in reads. Each hint
// names its line and what the plug-in does with it.

#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "preview_hint.h"

// `loaded`: the settings as the plug-in makes them of these bytes (at start
// and, the switches aside, after a live reload: both apply the file to the
// defaults). Its name text switch tells whether a missing template matters.
// `ansi` reads text in the system's ANSI code page, to name a letter saved so;
// nullptr where the code page is not known.
std::vector<PreviewHint> FindHints(std::string_view fileBytes, const SettingsRecord& loaded,
                                   AnsiDecoder ansi = nullptr);
