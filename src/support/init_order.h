#pragma once
// The order in which the library's process-wide state comes to life when the
// game loads it, before the host calls anything. GCC runs lower numbers first,
// across translation units; objects of one priority may start in any order.
//
//   1. ModuleBase: the game executable's load address;
//   2. the initial values of the settings record and of the live settings'
//      first snapshot (a hooked site's address is taken from its row when its
//      feature is installed; the features are built at data ready);
//   3. the exit handlers (run in reverse at exit, before the teardown of 2).
//
// Everything built later (default priority, function statics) is destroyed
// before the exit handlers run: a thread the handlers stop must not use it.

#define ORRIVANE_INIT_MODULE_BASE __attribute__((init_priority(101)))
#define ORRIVANE_INIT_GLOBALS __attribute__((init_priority(102)))
#define ORRIVANE_INIT_EXIT_HANDLERS __attribute__((init_priority(103)))
