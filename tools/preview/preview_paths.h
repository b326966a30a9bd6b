#pragma once
// Where the preview looks for the settings file.

#include <string>

// Orrivane.ini in the tool's own folder: the tool ships beside the file, in
// Data\SKSE\Plugins\.
std::string DefaultIniPath();
// The path made absolute against the current folder. The profile reader looks
// for a file named without a folder in the Windows folder, not the current one;
// the plug-in always names the file with its full path.
std::string AbsoluteIniPath(const std::string& path);
