#pragma once
// The plug-in's features as one object, built with new at data ready and
// never destroyed: a patched site or the menu sink called late, even after
// the exit handlers, finds them whole. The exit handlers (exit_handlers.cpp)
// stop what runs, in the order written there.

#include "config/live_settings.h"
#include "nametext/name_text.h"
#include "widget/health_widget.h"

struct TaskInterface;

struct Plugin {
  // From here on the hooks reach this object's features: built before any
  // site is patched.
  Plugin(const Switches& switches, TaskInterface* tasks) noexcept;
  Plugin(const Plugin&) = delete;
  Plugin& operator=(const Plugin&) = delete;

  NameText names;
  HealthWidget widget;
};
