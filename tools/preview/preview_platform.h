#pragma once
// What the preview needs of its platform: where it looks for the settings
// file, how it reads it, and its console.

#include <string>
#include <string_view>
#include <vector>

// The places the preview looks for Orrivane.ini when given no path, in order.
std::vector<std::string> DefaultIniPaths();
// How DefaultIniPaths() is told to a player, for the message when none holds
// the file.
std::string DefaultIniPlaces();
// The path made absolute against the current folder. The profile reader looks
// for a file named without a folder in the Windows folder, not the current one;
// the plug-in always names the file with its full path.
std::string AbsoluteIniPath(const std::string& path);

enum class FileRead { Ok, Missing, Unusable };
// The file's bytes. Missing: nothing is there (the plug-in then runs on its
// defaults). Unusable: something is there that is no readable file (a folder,
// a device, a file that cannot be opened); `problem` says what.
FileRead ReadSettingsFileBytes(const std::string& path, std::string& bytes, std::string& problem);

// Text in the ANSI code page as UTF-8: the one Windows uses for files saved
// as ANSI (Windows-1252 in the Linux build, as the plug-in's reader model
// there has it).
std::string AnsiToUtf8(std::string_view text);

// Console output in UTF-8, where the console needs to be told.
void PrepareConsole();
// When the preview has a console window of its own (started by double-click),
// waits for Enter so that the player can read the output before it closes.
void WaitIfOwnConsole();
