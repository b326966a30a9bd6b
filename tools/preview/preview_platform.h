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

// Reads text in the system's ANSI code page (the one Windows uses for files
// saved as ANSI) as UTF-8; nullptr in the Linux build, which cannot know the
// code page a file was saved in.
using AnsiReader = std::string (*)(std::string_view);
AnsiReader SystemAnsiReader();

// The arguments after the program's name, in UTF-8: on Windows from the
// wide-character command line, so that any path comes through.
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Paths are UTF-8 throughout the preview. The plug-in's own reader takes a
// path in the ANSI code page on Windows; whether that can spell `path`:
bool PluginCanSpell(const std::string& path);
// The path to give the plug-in's reader for the file at `path`, whose bytes
// are `bytes`: on Windows the path in the ANSI code page, or, where that
// cannot spell it, a copy of the bytes under a path it can spell (removed by
// ForgetPluginReaderCopy). Without the bytes (no file), the path as the
// code page spells it.
std::string PluginReaderPath(const std::string& path, const std::string& bytes);
std::string PluginReaderPath(const std::string& path);
void ForgetPluginReaderCopy();

// The names of the files in the folder that holds `path` (nothing if it
// cannot be read).
std::vector<std::string> FileNamesBeside(const std::string& path);

// Writes `text` as the file at `path`; on failure `problem` says why.
bool WriteTextFile(const std::string& path, const std::string& text, std::string& problem);

// Output, in UTF-8: to a console in its wide characters, to a file or a pipe
// as UTF-8 bytes.
void WriteOutput(std::string_view text);
void WriteErrorOutput(std::string_view text);
// When the preview has a console window of its own (started by double-click),
// waits for Enter so that the player can read the output before it closes.
void WaitIfOwnConsole();
