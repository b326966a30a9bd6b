// Start-up once the game's data is loaded: trampolines, settings, then each
// enabled feature patches its sites, in that order. The first feature installed
// takes the first jump slot.
#include <new>

#include "config/settings.h"
#include "config/settings_watch.h"
#include "plugin/host.h"
#include "plugin/plugin.h"
#include "support/branch_trampoline.h"
#include "support/log.h"

Plugin* plugin = nullptr;

// Fixed text: the two error lines, which players' logs and the tests read.
void OnDataReady() noexcept {
  if (!branchTrampoline.AllocateNearImage()) {
    LogError("couldn't create branch trampoline. this is fatal. skipping remainder of init process.");
    return;
  }
  // Nothing is ever written into the second block. Reserving it keeps start-up
  // as players' logs know it: this error line, and no patch at all on a game
  // without room for both blocks below its image.
  if (!codegenBuffer.AllocateNearImage()) {
    LogError("couldn't create codegen buffer. this is fatal. skipping remainder of init process.");
    return;
  }

  // Never deleted (plugin.h); a repeated data-ready message keeps the first.
  if (plugin == nullptr) plugin = new (std::nothrow) Plugin(Settings, host.tasks);
  if (plugin == nullptr) return;  // out of memory: the game runs unpatched

  // The file as the first look will compare it, read once: Load takes the
  // templates from those bytes, and only the profile reader opens it again.
  Settings.Load(plugin->watcher.WatchFile(Settings));
  Settings.Dump();
  Settings.LogLoadProblems();
  PublishLiveSettings(Settings);  // out of memory: the hooks keep the initial values

  if (Settings.DisplayEnemyNameText) plugin->names.Install(branchTrampoline);
  if (Settings.DisplayEnemyHealthNumbers || Settings.DisplayCombatTarget)
    plugin->widget.Install(branchTrampoline, Settings);
  // Live tuning only for a feature that is on: with every switch off nothing
  // is patched, and the file is not read again.
  if (Settings.DisplayEnemyNameText || Settings.DisplayEnemyHealthNumbers || Settings.DisplayCombatTarget)
    plugin->watcher.Start();
}
