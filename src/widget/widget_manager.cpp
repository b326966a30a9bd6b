// The widget loader.
#include "widget/enemy_health_widget_manager.h"

#include "game/game.h"
#include "support/log.h"
#include "widget/ui_task.h"
#include "widget/ui_value.h"
#include "widget/widget_state.h"

std::atomic<std::int32_t> widgetStage{0};
TaskInterface* widgetTaskInterface = nullptr;

namespace {
// Constant-initialised: the sink is valid from library load, before any
// static initialiser runs, and its storage and table stay until the process
// ends, so even an event after the exit handlers finds a valid sink.
constinit EnemyHealthWidgetManager widgetManager;

constexpr const char kCreateClipPath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.createEmptyMovieClip";
constexpr const char kLoadMoviePath[] = "_root.HUDMovieBaseInstance.EnemyHealth_mc.EnemyHealthNumbers.loadMovie";

// Queues createEmptyMovieClip("EnemyHealthNumbers", "2"), then loadMovie into
// that clip; the host runs its tasks in order. Both tasks are built before
// either is queued, so running out of memory queues nothing.
bool QueueWidgetLoad() noexcept {
  // Constant texts of the program: valid whenever the host gets to the tasks.
  UIValue clipName, clipDepth, movieFile;
  clipName.MakeText("EnemyHealthNumbers");
  clipDepth.MakeText("2");  // ActionScript 2's clip depth, passed as text
  movieFile.MakeText("EnemyHealthNumbers.swf");

  UIInvokeDelegate_v1* createClip = UIInvokeDelegate_v1::Create(kCreateClipPath);
  UIInvokeDelegate_v1* loadMovie = UIInvokeDelegate_v1::Create(kLoadMoviePath);
  const bool built = createClip != nullptr && loadMovie != nullptr &&          //
                     createClip->Reserve(2) && createClip->Append(clipName) &&  //
                     createClip->Append(clipDepth) &&                           //
                     loadMovie->Reserve(1) && loadMovie->Append(movieFile);
  if (!built) {
    UIInvokeDelegate_v1::DiscardTask(createClip);
    UIInvokeDelegate_v1::DiscardTask(loadMovie);
    return false;
  }
  // From here on the host owns the tasks.
  widgetTaskInterface->QueueUITask(static_cast<UIDelegate_v1*>(createClip));
  widgetTaskInterface->QueueUITask(static_cast<UIDelegate_v1*>(loadMovie));
  return true;
}
}  // namespace

std::int32_t EnemyHealthWidgetManager::HandleMenuEvent(const MenuOpenCloseEvent*, MenuEventSource*) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  UIStringTable* strings = game::GetUIStringTable();
  if (registry == nullptr || strings == nullptr) return 0;
  if (!game::IsMenuOpen(registry, game::HudMenuName(strings))) return 0;
  if (widgetStage.load(std::memory_order_relaxed) != 0) return 0;

  widgetStage.store(-1, std::memory_order_relaxed);
  if (!QueueWidgetLoad()) {
    widgetStage.store(0, std::memory_order_relaxed);  // the next event tries again
    return 0;
  }
  widgetStage.store(1, std::memory_order_relaxed);
  LogMessage("loaded EnemyHealthNumbers.swf");
  game::RemoveMenuEventSink(game::MenuEventSourceOf(registry), this);
  return 0;
}

EnemyHealthWidgetManager* WidgetManagerInstance() noexcept { return &widgetManager; }

// The destructor as the game's table has it, without the free: the sink owns
// nothing, and it stays registered with the event source if it never loaded.
void DestroyWidgetManager() noexcept { widgetManager.Destroy(0); }
