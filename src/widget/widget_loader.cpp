// The widget loader.
#include "widget/widget_loader.h"

#include "game/game.h"
#include "support/log.h"
#include "widget/health_widget.h"
#include "widget/movie_interface.h"
#include "widget/ui_task.h"
#include "widget/ui_value.h"
#include "widget/widget_state.h"

namespace {
// Queues createEmptyMovieClip("EnemyHealthNumbers", "2"), then loadMovie into
// that clip; the host runs its tasks in order. Both tasks are built before
// either is queued, so running out of memory queues nothing.
bool QueueWidgetLoad(TaskInterface* tasks) noexcept {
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
  tasks->QueueUITask(static_cast<UIDelegate_v1*>(createClip));
  tasks->QueueUITask(static_cast<UIDelegate_v1*>(loadMovie));
  return true;
}
}  // namespace

EventResult WidgetLoader::HandleMenuEvent(const MenuOpenCloseEvent*, MenuEventSource*) noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  UIStringTable* strings = game::GetUIStringTable();
  if (registry == nullptr || strings == nullptr) return EventResult::kContinue;
  if (!game::IsMenuOpen(registry, game::HudMenuName(strings))) return EventResult::kContinue;
  std::atomic<std::int32_t>& stage = m_widget->stage;
  if (stage.load(std::memory_order_relaxed) != kWidgetNotRequested) return EventResult::kContinue;

  stage.store(kWidgetQueuing, std::memory_order_relaxed);
  if (!QueueWidgetLoad(m_widget->tasks)) {
    stage.store(kWidgetNotRequested, std::memory_order_relaxed);  // the next event tries again
    return EventResult::kContinue;
  }
  stage.store(kWidgetLoaded, std::memory_order_relaxed);
  LogMessage("loaded EnemyHealthNumbers.swf");  // fixed text: players' logs and the tests read it
  game::RemoveMenuEventSink(game::MenuEventSourceOf(registry), this);
  return EventResult::kContinue;
}
