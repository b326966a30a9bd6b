// Two plug-in objects built one after the other in one process, as two tests
// or two starts would: the second starts with none of the first's state, and
// the hooks reach the newer one only.
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <unistd.h>

#include "config/settings.h"
#include "config/settings_templates.h"
#include "config/settings_watch.h"
#include "nametext/name_hooks.h"
#include "plugin/plugin.h"
#include "stub_game.h"
#include "support/log_capture.h"
#include "widget/target_lookup_hook.h"
#include "widget/ui_task.h"
#include "widget/widget_state.h"

namespace {

std::vector<void*> queuedFirst, queuedSecond;
void QueueFirst(void* task) { queuedFirst.push_back(task); }
void QueueSecond(void* task) { queuedSecond.push_back(task); }
TaskInterface firstTasks{2, nullptr, &QueueFirst};
TaskInterface secondTasks{2, nullptr, &QueueSecond};

void DiscardQueued(std::vector<void*>& queued) {
  for (void* task : queued) UIInvokeDelegate_v1::DiscardTask(static_cast<UIInvokeDelegate_v1*>(task));
  queued.clear();
}

// Everything a plug-in object keeps, as a test can see it.
std::string StateOf(const Plugin& p) {
  const HealthWidget& w = p.widget;
  return "stage " + std::to_string(w.stage.load()) + ", ready " + std::to_string(w.ready) + ", shown " +
         std::to_string(w.numbersShown) + ", setup revision " + std::to_string(w.setupRevision) + ", health text " +
         std::to_string(w.healthText.revision) + "/" + std::to_string(w.healthText.templateSent) + ", target '" +
         w.combatTargetName + "', plain '" + std::string(p.names.plainName.Text()) + "', markup '" +
         std::string(p.names.markupName.Text()) + "', stripped " + std::to_string(p.names.MarkupStripped());
}

TEST(PluginObject, ASecondObjectKeepsNothingOfTheFirst) {
  SetLogEcho(false);
  stubgame::Install();
  stubgame::SetHudMovie(true);
  SettingsRecord record;
  TokenizeTemplateLine("<b>${name}</b>", record.EnemyNameText);
  record.DisplayCombatTarget = true;
  ASSERT_TRUE(PublishLiveSettings(record));

  Switches both = record;
  const std::string fresh = StateOf(Plugin(both, &secondTasks));
  GameActor* enemy = stubgame::Enemy().AsActor();
  RefHandle handle = stubgame::kEnemyHandle;
  GameRef* slot = nullptr;

  // The first object watches a file of the test's own, loads the widget, sets
  // it up, shows an enemy and names it.
  const std::string path = ::testing::TempDir() + "orrivane_plugin_object." + std::to_string(::getpid()) + ".ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[EnemyNameText]\n${name}\n";
  record.IniPath = path;
  auto first = std::make_unique<Plugin>(both, &firstTasks);
  first->watcher.WatchFile(record);
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[EnemyNameText]\nFoe ${name}\n";
  EXPECT_EQ(first->watcher.Look(0), kSettingsSettleTime) << "the first watcher holds the changed file";
  first->names.fallbacks.Set(RowOf<NameHookMarkup>(kNameTextSites), true);  // as without site C
  first->widget.loader.HandleMenuEvent(nullptr, nullptr);
  ASSERT_EQ(queuedFirst.size(), 2u) << "the loader queues its two tasks on its own widget's queue";
  for (int i = 0; i < kWidgetSetupStage + 1; ++i) TargetLookupHook::thunk(&handle, &slot);
  EXPECT_STREQ(NameHookPlain::thunk(enemy), "Draugr Restless Lord");
  EXPECT_STREQ(NameHookMarkup::thunk(enemy), "Draugr Restless Lord");
  const std::string used = StateOf(*first);
  ASSERT_NE(used, fresh) << "the first object did not run: the test shows nothing";
  ASSERT_TRUE(first->widget.ready);
  ASSERT_EQ(first->widget.combatTargetName, "Lydia");

  // The second starts as any object does, with switches of its own.
  Switches nameOnly;
  nameOnly.DisplayEnemyHealthNumbers = false;
  auto second = std::make_unique<Plugin>(nameOnly, &secondTasks);
  EXPECT_EQ(StateOf(*second), fresh);
  EXPECT_EQ(second->widget.switches, nameOnly);
  EXPECT_EQ(second->watcher.Look(kSettingsSettleTime), kNoLookDue) << "the second watcher watches no file yet";

  // The hooks reach the second only; the first keeps what it had.
  const std::uint64_t invokes = stubgame::MovieInvokeCount();
  TargetLookupHook::thunk(&handle, &slot);
  EXPECT_EQ(stubgame::MovieInvokeCount(), invokes) << "the second widget is not loaded: nothing is sent";
  EXPECT_STREQ(NameHookMarkup::thunk(enemy), "<b>Draugr Restless Lord</b>");
  EXPECT_EQ(StateOf(*first), used);
  second->widget.loader.HandleMenuEvent(nullptr, nullptr);
  EXPECT_EQ(queuedFirst.size(), 2u);
  EXPECT_EQ(queuedSecond.size(), 2u);

  // With the first gone, the hooks go on with the second.
  first.reset();
  EXPECT_STREQ(NameHookPlain::thunk(enemy), "Draugr Restless Lord");
  std::remove(path.c_str());
  DiscardQueued(queuedFirst);
  DiscardQueued(queuedSecond);
  SetLogEcho(true);
}

}  // namespace
