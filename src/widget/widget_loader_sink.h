#pragma once
// The menu open/close sink that loads the widget movie into the HUD once.

class WidgetLoader;
struct TaskInterface;

// The host's UI-task queue the loader queues its two tasks on; set by
// widget::Install before the sink is registered.
extern TaskInterface* widgetTaskInterface;

// The one static instance, the sink registered with the game at data ready.
WidgetLoader* WidgetLoaderSink() noexcept;
// Runs the static instance's destructor; an exit handler.
void DestroyWidgetLoader() noexcept;
