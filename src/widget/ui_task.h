#pragma once
// A UI task: an ActionScript call on a menu's movie that the host carries out
// later, from its UI-task queue.

#include "game/game.h"
#include "widget/movie_interface.h"
#include "widget/ui_value.h"

#include <cstddef>
#include <string>
#include <vector>

// The host's interface for UI tasks. The host is built with MSVC and calls the
// two entries of the table by position; there is deliberately no virtual
// destructor, which GCC would lay out as two extra entries.
class UIDelegate_v1 {
 public:
  virtual void Execute() noexcept = 0;  // 00: carry the task out
  virtual void Discard() noexcept = 0;  // 01: free the task

 protected:
  ~UIDelegate_v1() = default;
};

// The host's task interface record, as the host hands it out at query time.
struct TaskInterface {
  std::uint32_t interfaceVersion;   // 00
  void* AddTask;                    // 08, not used
  void (*QueueUITask)(void* task);  // 10: takes a UIDelegate_v1, owned by the host from then on
};
static_assert(offsetof(TaskInterface, QueueUITask) == 16);

// Calls `targetPath` on the movie of the menu `menuName` with `argumentList`.
class UIInvokeDelegate_v1 final : public UIDelegate_v1 {
 public:
  // A task on "HUD Menu" with no arguments; null when memory runs out.
  static UIInvokeDelegate_v1* Create(const char* targetPath) noexcept;
  // Frees a task that was never queued; a null task is left alone.
  static void DiscardTask(UIInvokeDelegate_v1* task) noexcept;

  // Make room for `count` arguments; false when memory runs out.
  bool Reserve(std::size_t count) noexcept;
  // Appends a copy of `value` (copy rule of UIValue); false when memory runs out.
  bool Append(const UIValue& value) noexcept;

  void Execute() noexcept override;
  void Discard() noexcept override;

  // The call itself, on a movie already found.
  void InvokeOn(MovieView* movie) const noexcept;

  std::vector<UIValue> argumentList;
  std::string menuName;
  std::string targetPath;

 private:
  explicit UIInvokeDelegate_v1(const char* path) : menuName(actionscript::kHudMenuName), targetPath(path) {}
  ~UIInvokeDelegate_v1() = default;
};

// The host reads only the table pointer; the fields follow it in this order.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Winvalid-offsetof"
static_assert(offsetof(UIInvokeDelegate_v1, argumentList) == sizeof(void*));
static_assert(offsetof(UIInvokeDelegate_v1, menuName) == sizeof(void*) + sizeof(std::vector<UIValue>));
static_assert(offsetof(UIInvokeDelegate_v1, targetPath) ==
              sizeof(void*) + sizeof(std::vector<UIValue>) + sizeof(std::string));
static_assert(sizeof(UIInvokeDelegate_v1) == sizeof(void*) + sizeof(std::vector<UIValue>) + 2 * sizeof(std::string));
#pragma GCC diagnostic pop
