// The library's teardown at process exit and at an unload. The five handlers
// run in reverse: the settings watcher, the codegen buffer, the branch
// trampoline, the widget loader, the log. They run after the globals built
// after them (those of default priority, and function statics first used
// later) are destroyed, and before those built before them (the settings
// record's initial values, the live settings' first snapshot). So what the
// watcher still uses while it is stopped is never destroyed: the plug-in
// object, which holds it (plugin.h), and the log's block (support/lasting.h).
#include "config/settings_watch.h"
#include "plugin/host.h"
#include "plugin/plugin.h"
#include "support/branch_trampoline.h"
#include "support/init_order.h"
#include "support/log.h"

#include <cstdlib>

namespace {
void CloseLogAtExit() { CloseLog(); }
// Does nothing on purpose: it stands, in this order, for the sink's
// destructor as the game's table has it, without the free. The sink owns
// nothing and stays valid for late events (it stays registered if it never
// loaded the widget).
void DestroyWidgetLoaderAtExit() {
  if (plugin != nullptr) plugin->widget.loader.Destroy(0);
}
void ReleaseBranchTrampolineAtExit() { branchTrampoline.ReleaseBlock(); }
void ReleaseCodegenBufferAtExit() { codegenBuffer.ReleaseBlock(); }
// At process exit Windows has ended the watcher before these handlers run;
// the stop then only finds it gone. At an unload it waits for the look in
// progress, which needs no lock held here.
void StopSettingsWatcherAtExit() {
  if (plugin != nullptr) plugin->watcher.Stop();
}

struct ExitHandlers {
  ExitHandlers() noexcept {
    std::atexit(CloseLogAtExit);
    std::atexit(DestroyWidgetLoaderAtExit);
    std::atexit(ReleaseBranchTrampolineAtExit);
    std::atexit(ReleaseCodegenBufferAtExit);
    std::atexit(StopSettingsWatcherAtExit);
  }
};
ORRIVANE_INIT_EXIT_HANDLERS const ExitHandlers exitHandlers;
}  // namespace
