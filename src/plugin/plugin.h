#pragma once
// The plug-in's features as one object, built with new at data ready and
// never destroyed: a patched site or the menu sink called late, even after
// the exit handlers, finds them whole, and so does a look of the settings
// watcher still running while an unload tears the library's globals down.
// The exit handlers (exit_handlers.cpp) stop what runs, in the order written
// there: the watcher first.

#include "config/live_settings.h"
#include "config/settings_watch.h"
#include "nametext/name_text.h"
#include "widget/health_widget.h"

struct TaskInterface;

struct Plugin {
  // From here on the hooks reach this object's features: built before any
  // site is patched.
  Plugin(const Switches& switches, TaskInterface* tasks) noexcept;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  SettingsWatcher watcher;  // reads the settings file again while the game runs
  NameText names;
  HealthWidget widget;
};
