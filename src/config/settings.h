#pragma once
// The plug-in's one settings record, filled from Orrivane.ini at data ready
// and never changed after (the switches and the start's values). What the
// hooks read, and what a reload changes, is the live snapshot
// (config/live_settings.h); the file and its reading are in
// config/settings_file.h, the rules on its entries in config/settings_rules.h.

#include <string>

#include "config/live_settings.h"

struct SettingsFileText;

// What the last Load found, for the lines after the dump at data ready.
struct LoadReport {
  bool FileOpened = false;     // the file could be opened
  bool TemplateFound = false;  // it held a usable name template
  friend bool operator==(const LoadReport&, const LoadReport&) = default;
};

// The plug-in's one settings record, made of its parts: each field is
// declared once, in its part, with its initial value.
struct SettingsRecord : Switches, LiveSettings, LoadReport {
  std::string IniPath;

  // Reads Orrivane.ini into the record; logs only values it cannot convert.
  // Never throws: it runs inside the host's data-ready message. With
  // `fileBytes`, the whole file as it was just read (at data ready, the
  // watcher's first read), only the profile reader opens the file again.
  void Load(const std::string* fileBytes = nullptr) noexcept;
  // The rules of Load on what was read: the sections in file order, then the
  // template. Logs the values it cannot convert.
  void Apply(const SettingsFileText& file);
  // Writes every setting to the log.
  void Dump() const noexcept;
  // The lines after the dump at data ready: a file that could not be opened,
  // or, with the name text on, a file without a usable template (both leave
  // the enemy bar's name empty). Nothing when Load found both.
  void LogLoadProblems() const noexcept;
  // The settings file's full path, built on the first call and kept in
  // IniPath; a path already in IniPath (set by a tool) is used as it is.
  std::string GetIniPath();
};

extern SettingsRecord Settings;
