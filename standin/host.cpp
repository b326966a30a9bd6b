// The host side: the SKSE host's records, the listener list and the UI-task
// queue. The host's functions and its calls into the plug-in are MSVC-ABI code
// (msvc/); this file holds their state.
#include <windows.h>

#include <cstdio>
#include <cstring>

#include "game_internal.h"
#include "internal.h"

namespace standin {
namespace {

// Plays the host towards the plug-in: loads the DLL, calls its two entry points, and later
// delivers messages and runs queued UI tasks. Query builds the records from the setup and passes
// them over; the plug-in calls back through their function pointers, and the standin_host
// functions note each call in the lists below. SendHostMessage and RunUITasks then work from those
// lists. The state is file-wide and nothing here resets it as a whole, so counts and listeners add
// up over the life of the process.
struct HostMessageRecord {
  const char* sender;        // 00
  std::uint32_t type;        // 08
  std::uint32_t dataLength;  // 0C
  void* data;                // 10
};

// Query builds this on its own stack, so the pointer the plug-in receives is good only during that
// call.
struct QueryRecord {
  std::uint32_t hostVersion;                   // 00
  std::uint32_t runtimeVersion;                // 04
  std::uint32_t editorVersion;                 // 08
  std::uint32_t isEditor;                      // 0C
  void* (*LookupInterface)(std::uint32_t id);  // 10
  std::uint32_t (*ObtainPluginHandle)();       // 18
};
// The other side reads these records by fixed offsets, so a field that moves must stop the build
// here.
static_assert(offsetof(QueryRecord, runtimeVersion) == 4 && offsetof(QueryRecord, isEditor) == 12);
static_assert(offsetof(QueryRecord, LookupInterface) == 16 && offsetof(QueryRecord, ObtainPluginHandle) == 24);

// Four bytes of padding after infoVersion bring the pointer to offset 8.
struct InfoRecord {
  std::uint32_t infoVersion;  // 00
  const char* name;           // 08
  std::uint32_t version;      // 10
};
static_assert(offsetof(InfoRecord, name) == 8 && offsetof(InfoRecord, version) == 16);

struct MessagingRecord {
  std::uint32_t version;                                                    // 00
  bool (*AddListener)(std::uint32_t handle, const char* sender, void* fn);  // 08
  void* Dispatch;                                                           // 10, not offered
};
static_assert(offsetof(MessagingRecord, AddListener) == 8);

struct TaskRecord {
  std::uint32_t version;            // 00
  void* AddTask;                    // 08, not offered
  void (*QueueUITask)(void* task);  // 10
};
static_assert(offsetof(TaskRecord, QueueUITask) == 16);

HostSetup setup;
// Holds what the latest Query brought back; the next one overwrites it.
PluginInfo info;
std::vector<std::uint32_t> lookedUp;
std::vector<Listener> listeners;
std::vector<void*> uiTasks;
int handleRequests = 0;
int discarded = 0;
// Kept at file scope because LookupInterface hands out the addresses of this record and of tasks,
// which must outlive the Query call. A second Query rewrites both in place.
MessagingRecord messaging{};
TaskRecord tasks{};
HMODULE plugin = nullptr;
void* queryFn = nullptr;
void* loadFn = nullptr;

// The entry table holds plain void pointers. Callers pass the decltype of the field being filled,
// so the cast follows if the field's type changes.
template <class Fn>
Fn HostEntry(void* entry) {
  return reinterpret_cast<Fn>(entry);
}

}  // namespace
}  // namespace standin

using namespace standin;

extern "C" {

void* standin_host_LookupInterface(std::uint32_t id) {
  // Noted before the answer is known, so ids that get null are listed too, and repeated ids appear
  // repeatedly.
  lookedUp.push_back(id);
  void* found = nullptr;
  // The presence flags are read at each lookup, whereas the version numbers were copied into the
  // records when Query began.
  if (id == 5 && setup.messagingPresent) found = &messaging;
  if (id == 4 && setup.taskPresent) found = &tasks;
  Say("host", "LookupInterface(%u) -> %s", id, found ? "interface" : "null");
  return found;
}

std::uint32_t standin_host_ObtainPluginHandle() {
  ++handleRequests;
  return setup.pluginHandle;
}

int standin_host_AddListener(std::uint32_t handle, const char* sender, void* fn) {
  // Duplicates are kept: a function registered twice for one sender is called twice per message. A
  // null sender is stored as the text (null).
  listeners.push_back({handle, sender ? sender : "(null)", fn});
  Say("host", "AddListener(handle %u, sender %s)", handle, ShowText(sender).c_str());
  return true;
}

void standin_host_QueueUITask(void* task) {
  // Only the pointer is stored; the task has to stay alive until RunUITasks has executed and
  // discarded it.
  uiTasks.push_back(task);
  Say("host", "UI task %p queued", task);
}

}  // extern "C"

namespace standin {

HostSetup& Host() { return setup; }

void LoadPluginDll() {
  // Later calls do nothing, so each function that needs the DLL can call this first. Since Abort
  // does not return, callers can count on the module and both entry points being set.
  if (plugin != nullptr) return;
  std::string path = GameFolder() + "\\data\\SKSE\\Plugins\\Orrivane.dll";
  plugin = LoadLibraryA(path.c_str());
  if (plugin == nullptr)
    Abort(__FILE__, __LINE__,
          "LoadLibrary(" + path + ") failed: " + ShowNumber(static_cast<unsigned long long>(GetLastError())));
  queryFn = reinterpret_cast<void*>(GetProcAddress(plugin, "SKSEPlugin_Query"));
  loadFn = reinterpret_cast<void*>(GetProcAddress(plugin, "SKSEPlugin_Load"));
  if (queryFn == nullptr || loadFn == nullptr)
    Abort(__FILE__, __LINE__, "the plug-in lacks SKSEPlugin_Query or SKSEPlugin_Load");
  Say("host", "loaded data\\SKSE\\Plugins\\Orrivane.dll");
}

bool Query() {
  LoadPluginDll();
  const StandinGameEntries& host = Entries();
  // Both interface records must be filled before the plug-in is called, as it may look them up
  // from inside its Query.
  messaging = MessagingRecord{setup.messagingVersion,
                              HostEntry<decltype(MessagingRecord::AddListener)>(host.AddListener), nullptr};
  tasks = TaskRecord{setup.taskVersion, nullptr, HostEntry<decltype(TaskRecord::QueueUITask)>(host.QueueUITask)};
  QueryRecord q{0x02000110,
                setup.runtimeVersion,
                0,
                setup.editor,
                HostEntry<decltype(QueryRecord::LookupInterface)>(host.LookupInterface),
                HostEntry<decltype(QueryRecord::ObtainPluginHandle)>(host.ObtainPluginHandle)};
  InfoRecord record;
  // The fill pattern tells a field the plug-in left alone from one it set to zero. An untouched
  // version then shows as 0xCDCDCDCD, which is 3452816845.
  std::memset(&record, 0xCD, sizeof record);
  Say("host", "SKSEPlugin_Query: runtime %08X, editor %u, messaging %s, task %s", setup.runtimeVersion, setup.editor,
      setup.messagingPresent ? std::string("v").append(std::to_string(setup.messagingVersion)).c_str() : "missing",
      setup.taskPresent ? std::string("v").append(std::to_string(setup.taskVersion)).c_str() : "missing");
  bool ok = standin_msvc_CallQuery(queryFn, &q, &record) != 0;
  info.infoVersion = record.infoVersion;
  info.version = record.version;
  std::uintptr_t name = reinterpret_cast<std::uintptr_t>(record.name);
  // The pointer is compared as a number first, because neither null nor the fill pattern may be
  // read as text. A real name is copied, so info does not depend on the plug-in's memory.
  info.name = name == 0 ? "<null>" : name == 0xCDCDCDCDCDCDCDCDull ? "<unset>" : record.name;
  Say("host", "SKSEPlugin_Query -> %s (info %u, %s, version %u)", ok ? "true" : "false", info.infoVersion,
      ShowText(info.name.c_str()).c_str(), info.version);
  return ok;
}

bool Load() {
  LoadPluginDll();
  Say("host", "SKSEPlugin_Load");
  // The host interface is passed as null, so during Load the plug-in has only what it kept from
  // Query.
  bool ok = standin_msvc_CallLoad(loadFn, nullptr) != 0;
  Say("host", "SKSEPlugin_Load -> %s", ok ? "true" : "false");
  return ok;
}

void SendHostMessage(std::uint32_t type, const char* sender) {
  int told = 0;
  // Works on a copy because a listener may register another during its call, and growing the list
  // would invalidate the loop. The newcomer gets the next message, not this one.
  const std::vector<Listener> now = listeners;
  for (const auto& l : now) {
    if (l.sender != sender) continue;
    // Built anew for each listener, so changes one of them makes to the record do not reach the
    // next.
    HostMessageRecord m{sender, type, 0, nullptr};
    Say("host", "message %u from %s", type, sender);
    standin_msvc_CallListener(l.function, &m);
    ++told;
  }
  if (told == 0) Say("host", "message %u from %s: no listener", type, sender);
}

void DataReady() { SendHostMessage(8); }

const PluginInfo& Info() { return info; }
const std::vector<std::uint32_t>& LookedUpIds() { return lookedUp; }
int HandleRequests() { return handleRequests; }
const std::vector<Listener>& Listeners() { return listeners; }
int PendingUITasks() { return static_cast<int>(uiTasks.size()); }
int DiscardedUITasks() { return discarded; }

int RunUITasks() {
  // Takes the whole batch out first, so a task queued during Execute waits for the next run. With
  // two queued and the first adding a third, this returns 2 and PendingUITasks gives 1.
  const std::vector<void*> now = std::move(uiTasks);
  // A moved-from vector is valid but its content is unspecified; clearing it makes the queue
  // certainly empty.
  uiTasks.clear();
  for (void* task : now) {
    Say("host", "UI task %p: Execute", task);
    standin_msvc_ExecuteUITask(task);
    // Discard comes after Execute, and the task pointer is not passed on again afterwards.
    standin_msvc_DiscardUITask(task);
    ++discarded;
  }
  return static_cast<int>(now.size());
}

void* PluginExport(const char* name) {
  LoadPluginDll();
  // Null when the DLL exports no such name; the caller has to check.
  return reinterpret_cast<void*>(GetProcAddress(plugin, name));
}

}  // namespace standin
