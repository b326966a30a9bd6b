// The two exports the SKSE host calls, and the listener for its messages.
#include "plugin/host.h"
#include "support/log.h"
#include "widget/ui_task.h"

std::uint32_t pluginHandle = 0xFFFFFFFF;
MessagingInterface* messagingInterface = nullptr;
TaskInterface* taskInterface = nullptr;

namespace {
constexpr char kPluginName[] = "Orrivane";
}

extern "C" bool SKSEPlugin_Query(const HostQueryRecord* query, PluginInfoRecord* info) noexcept {
  logLevel = 5;
  OpenLog();
  LogMessage("%s", kPluginName);

  // Filled before any test, so the host has them even from a refusal.
  info->infoVersion = 1;
  info->name = kPluginName;
  info->version = 1;
  pluginHandle = query->ObtainPluginHandle();

  if (query->isEditor != 0) {
    LogMessage("loaded in editor, marking as incompatible");
    return false;
  }
  if (query->runtimeVersion != kRuntimeVersion_1_5_97) {
    LogMessage("unsupported runtime version %08X", query->runtimeVersion);
    return false;
  }

  messagingInterface = static_cast<MessagingInterface*>(query->LookupInterface(kMessagingInterfaceId));
  if (messagingInterface == nullptr) {
    LogMessage("couldn't get messaging interface");
    return false;
  }
  if (messagingInterface->interfaceVersion < kMessagingVersionMin) {
    LogMessage("messaging interface too old (%d expected %d)", messagingInterface->interfaceVersion,
               kMessagingVersionMin);
    return false;
  }

  taskInterface = static_cast<TaskInterface*>(query->LookupInterface(kTaskInterfaceId));
  if (taskInterface == nullptr) {
    LogMessage("couldn't get task interface");
    return false;
  }
  if (taskInterface->interfaceVersion < kTaskVersionMin) {
    LogMessage("task interface too old (%d expected %d)", taskInterface->interfaceVersion, kTaskVersionMin);
    return false;
  }
  return true;
}

extern "C" bool SKSEPlugin_Load(const void*) noexcept {
  LogMessage("Orrivane Loaded");
  messagingInterface->AddListener(pluginHandle, "SKSE", OnHostMessage);
  return true;
}

void OnHostMessage(HostMessage* message) noexcept {
  if (message->type != kDataReadyMessage) return;
  OnDataReady();
}
