// The widget loader.
#include "widget/widget_loader.h"

#include "game/game.h"
#include "support/log.h"
#include "widget/movie_interface.h"
#include "widget/ui_task.h"
#include "widget/ui_value.h"
#include "widget/widget_state.h"

std::atomic<std::int32_t> widgetStage{kWidgetNotRequested};
TaskInterface* widgetTaskInterface = nullptr;

namespace {
// Constant-initialised: the sink is valid from library load, before any
// static initialiser runs, and its storage and table stay until the process
// ends, so even an event after the exit handlers finds a valid sink.
constinit WidgetLoader widgetLoader;

// Queues createEmptyMovieClip("EnemyHealthNumbers", "2"), then loadMovie into
// that clip; the host runs its tasks in order. Both tasks are built before
// either is queued, so running out of memory queues nothing.
bool QueueWidgetLoad() noexcept {
  // Constant texts of the program: valid whenever the host gets to the tasks.
  UIValue clipName, clipDepth, movieFile;
  clipName.MakeText(actionscript::kWidgetClipName);
  clipDepth.MakeText(actionscript::kWidgetClipDepth);
  movieFile.MakeText(actionscript::kWidgetMovieFile);

  UIInvokeDelegate_v1* createClip = UIInvokeDelegate_v1::Create(actionscript::kCreateClipPath);
  UIInvokeDelegate_v1* loadMovie = UIInvokeDelegate_v1::Create(actionscript::kLoadMoviePath);
  const bool built = createClip != nullptr && loadMovie != nullptr &&                                           //
                     createClip->Reserve(actionscript::kCreateClipArgCount) && createClip->Append(clipName) &&  //
                     createClip->Append(clipDepth) &&                                                           //
                     loadMovie->Reserve(actionscript::kLoadMovieArgCount) && loadMovie->Append(movieFile);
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

EventResult WidgetLoader::HandleMenuEvent(const MenuOpenCloseEvent*, MenuEventSource*) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  UIStringTable* strings = game::GetUIStringTable();
  if (registry == nullptr || strings == nullptr) return EventResult::kContinue;
  if (!game::IsMenuOpen(registry, game::HudMenuName(strings))) return EventResult::kContinue;
  if (widgetStage.load(std::memory_order_relaxed) != kWidgetNotRequested) return EventResult::kContinue;

  widgetStage.store(kWidgetQueuing, std::memory_order_relaxed);
  if (!QueueWidgetLoad()) {
    widgetStage.store(kWidgetNotRequested, std::memory_order_relaxed);  // the next event tries again
    return EventResult::kContinue;
  }
  widgetStage.store(kWidgetLoaded, std::memory_order_relaxed);
  LogMessage("loaded EnemyHealthNumbers.swf");  // fixed text: players' logs and the tests read it
  game::RemoveMenuEventSink(game::MenuEventSourceOf(registry), this);
  return EventResult::kContinue;
}

WidgetLoader* WidgetLoaderSink() noexcept { return &widgetLoader; }

// The destructor as the game's table has it, without the free: the sink owns
// nothing, and it stays registered with the event source if it never loaded.
void DestroyWidgetLoader() noexcept { widgetLoader.Destroy(0); }
