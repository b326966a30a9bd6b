#pragma once
// The records the SKSE host passes to the plug-in, with the byte positions the
// plug-in reads. Fields the plug-in never touches are named only to keep
// the layout readable.

#include <cstddef>
#include <cstdint>

struct TaskInterface;  // widget/ui_task.h: the widget queues its UI tasks on it

struct HostMessage {
  const char* sender;        // 00
  std::uint32_t type;        // 08
  std::uint32_t dataLength;  // 0C
  void* data;                // 10
};
static_assert(offsetof(HostMessage, type) == 8);

using HostListener = void (*)(HostMessage* message);

struct HostQueryRecord {
  std::uint32_t hostVersion;                   // 00
  std::uint32_t runtimeVersion;                // 04
  std::uint32_t editorVersion;                 // 08
  std::uint32_t isEditor;                      // 0C
  void* (*LookupInterface)(std::uint32_t id);  // 10
  std::uint32_t (*ObtainPluginHandle)();       // 18
};
static_assert(offsetof(HostQueryRecord, runtimeVersion) == 4);
static_assert(offsetof(HostQueryRecord, isEditor) == 12);
static_assert(offsetof(HostQueryRecord, LookupInterface) == 16);
static_assert(offsetof(HostQueryRecord, ObtainPluginHandle) == 24);

struct PluginInfoRecord {
  std::uint32_t infoVersion;  // 00
  // Four bytes of padding follow infoVersion, because a 64-bit pointer is aligned to 8: hence 08
  // and not 04.
  const char* name;           // 08
  std::uint32_t version;      // 10
};
static_assert(offsetof(PluginInfoRecord, name) == 8);
static_assert(offsetof(PluginInfoRecord, version) == 16);

struct MessagingInterface {
  std::uint32_t interfaceVersion;                                                  // 00
  bool (*AddListener)(std::uint32_t handle, const char* sender, HostListener fn);  // 08
};
static_assert(offsetof(MessagingInterface, AddListener) == 8);

// Reads as 01, 05, then the twelve bits 0x061 = 97, then a zero nibble; Query accepts this exact
// value only.
inline constexpr std::uint32_t kRuntimeVersion_1_5_97 = 0x01050610;
inline constexpr std::uint32_t kMessagingInterfaceId = 5;
inline constexpr std::uint32_t kMessagingVersionMin = 1;
inline constexpr std::uint32_t kTaskInterfaceId = 4;
// A lower bound, not an exact match: an interface reporting 1 is refused, 2 or more passes.
inline constexpr std::uint32_t kTaskVersionMin = 2;
inline constexpr std::uint32_t kDataReadyMessage = 8;

// What the host handed over at the query, kept for the load and data ready.
struct HostInterfaces {
  std::uint32_t pluginHandle = 0xFFFFFFFF;
  MessagingInterface* messaging = nullptr;
  TaskInterface* tasks = nullptr;  // the widget's UI tasks go to its queue
};
extern HostInterfaces host;

void OnHostMessage(HostMessage* message) noexcept;
void OnDataReady() noexcept;

struct Plugin;
// The features, built by the first OnDataReady; null before it.
extern Plugin* plugin;

extern "C" {
bool SKSEPlugin_Query(const HostQueryRecord* query, PluginInfoRecord* info) noexcept;
bool SKSEPlugin_Load(const void* host) noexcept;
}
