// The two exports the SKSE host calls, and the listener for its messages.
#include "plugin/host.h"
#include "support/log.h"
#include "widget/ui_task.h"

HostInterfaces host;

// Fixed text, the name and every log line below: the host shows the name,
// and players, their tools and the tests read the lines. Do not reword them.
namespace {
constexpr char kPluginName[] = "Orrivane";

// Looks the host's interface `id` up into `kept` (left there even when too
// old) and checks its version. The lines read "couldn't get task interface"
// and "task interface too old (1 expected 2)", with `name` in front.
template <class Interface>
bool ObtainInterface(const HostQueryRecord* query, std::uint32_t id, std::uint32_t minVersion, const char* name,
                     Interface*& kept) noexcept {
  kept = static_cast<Interface*>(query->LookupInterface(id));
  if (kept == nullptr) {
    LogMessage("couldn't get %s interface", name);
    return false;
  }
  if (kept->interfaceVersion < minVersion) {
    LogMessage("%s interface too old (%d expected %d)", name, kept->interfaceVersion, minVersion);
    return false;
  }
  return true;
}
}  // namespace

extern "C" bool SKSEPlugin_Query(const HostQueryRecord* query, PluginInfoRecord* info) noexcept {
  OpenLog();
  LogMessage("%s", kPluginName);

  // Filled before any test, so the host has them even from a refusal.
  info->infoVersion = 1;
  info->name = kPluginName;
  info->version = 1;
  host.pluginHandle = query->ObtainPluginHandle();

  if (query->isEditor != 0) {
    LogMessage("loaded in editor, marking as incompatible");
    return false;
  }
  if (query->runtimeVersion != kRuntimeVersion_1_5_97) {
    LogMessage("unsupported runtime version %08X", query->runtimeVersion);
    return false;
  }

  return ObtainInterface(query, kMessagingInterfaceId, kMessagingVersionMin, "messaging", host.messaging) &&
         ObtainInterface(query, kTaskInterfaceId, kTaskVersionMin, "task", host.tasks);
}

extern "C" bool SKSEPlugin_Load(const void*) noexcept {
  LogMessage("Orrivane Loaded");
  host.messaging->AddListener(host.pluginHandle, "SKSE", OnHostMessage);
  return true;
}

void OnHostMessage(HostMessage* message) noexcept {
  if (message->type != kDataReadyMessage) return;
  OnDataReady();
}
