// The plug-in's features, and the pointer their hooks reach them through.
#include "plugin/plugin.h"

Plugin::Plugin(const Switches& switches, TaskInterface* tasks) noexcept : widget(switches, tasks) {
  FeatureHook<NameText>::self = &names;
  FeatureHook<HealthWidget>::self = &widget;
}
