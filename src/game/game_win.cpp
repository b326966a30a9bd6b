/*
 * Stores the load address of the process's executable in ModuleBase while static objects are being
 * constructed.
 */
#include "game/game.h"
#include "support/init_order.h"

#include <windows.h>

std::uintptr_t ModuleBase = 0;

namespace {
struct ModuleBaseInit {
  ModuleBaseInit() noexcept { ModuleBase = reinterpret_cast<std::uintptr_t>(GetModuleHandleA(nullptr)); }
};
ORRIVANE_INIT_MODULE_BASE const ModuleBaseInit moduleBaseInit;
}  // namespace
