#pragma once
// What the stand-in's own parts share; scenarios use standin.h only.
#include <cstdint>

namespace standin {
void InitGame();  // lays out the game image; fails loudly when it does not fit
void GameFault(const char* format, ...) __attribute__((format(printf, 1, 2)));
void* PluginExport(const char* name);
}  // namespace standin
