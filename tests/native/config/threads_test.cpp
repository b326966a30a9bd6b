// The thread rule of live tuning, under ThreadSanitizer (preset native-tsan;
// the other native presets run it too, as a plain stress test). On the stubbed
// game, with more threads than the game is believed to use: sites A and B on
// one thread, site D on another, the menu events and UI tasks on a third, a
// fourth rewriting the settings file in place and replacing it by rename, and
// the settings watcher looking again at once, for thousands of reloads.
//
// What it catches: a hook that reads settings a reload changes in place (the
// reload inside a hook call swapped Settings' template under a composer on
// another thread: races, then a read of a freed template), a snapshot freed or
// changed after its publish, a publish that is no atomic release store, state
// of the widget driver or the loader shared without atomics, and log lines
// written by two threads at once. Every name composed is checked to be one of
// the file versions' whole names, so a torn snapshot fails here even without
// the sanitizer.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "config/settings.h"
#include "config/settings_watch.h"
#include "nametext/name_hooks.h"
#include "plugin/plugin.h"
#include "stub_game.h"
#include "support/log_capture.h"
#include "widget/target_lookup_hook.h"
#include "widget/ui_task.h"
#include "widget/widget_loader.h"
#include "widget/widget_state.h"

namespace {

// The UI tasks queued by the loader, run by the menu thread itself.
std::vector<UIDelegate_v1*> queued;
void QueueTask(void* task) { queued.push_back(static_cast<UIDelegate_v1*>(task)); }
TaskInterface tasks{2, nullptr, &QueueTask};

// Version `n` of the file: its own template and its own widget style; every
// other one has a health figures' template of its own.
std::string Version(int n) {
  return "[EnemyHealthNumbers]\nOffsetX=" + std::to_string(n) +
         "\n[LevelDifferenceColor]\n0=#00FF00\n[EnemyNameText]\n<font color='${color}'>V" + std::to_string(n) +
         " ${name}</font>\n" + (n % 2 == 0 ? "[EnemyHealthText]\nV" + std::to_string(n) + " ${percent}%\n" : "");
}
constexpr int kVersions = 8;

TEST(LiveTuningThreads, HooksMenusTasksAndReloadsOnTheirOwnThreads) {
  SetLogEcho(false);
  stubgame::Install();
  stubgame::SetHudMovie(true);
  // One file per process: other builds and checkouts run this test at the same time.
  const std::string path = ::testing::TempDir() + "orrivane_threads." + std::to_string(::getpid()) + ".ini";
  const std::string beside = path + ".new";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << Version(0);

  // Data ready: the start's read, its snapshot, then the watcher.
  Settings = SettingsRecord{};
  Settings.IniPath = path;
  Plugin features(Settings, &tasks);
  features.watcher.WatchFile(Settings);
  Settings.Load();
  ASSERT_TRUE(PublishLiveSettings(Settings));
  const LiveSettings* const start = &CurrentLiveSettings();
  ASSERT_TRUE(features.watcher.Start(0, 0));  // look again at once; two reads that agree apply a save

  std::set<std::string> whole, wholePlain;  // site B's texts, and site A's with the tags stripped
  for (int n = 0; n < kVersions; ++n) {
    whole.insert("<font color='#00FF00'>V" + std::to_string(n) + " Draugr Restless Lord</font>");
    std::string plain = "V";
    plain += std::to_string(n);
    wholePlain.insert(plain + " Draugr Restless Lord");
  }

  std::atomic<bool> stop{false};
  std::atomic<int> tornNames{0};
  std::thread names([&] {
    GameActor* enemy = stubgame::Enemy().AsActor();
    while (!stop.load(std::memory_order_relaxed)) {
      if (wholePlain.count(NameHookPlain::thunk(enemy)) == 0) tornNames.fetch_add(1);
      if (whole.count(NameHookMarkup::thunk(enemy)) == 0) tornNames.fetch_add(1);
    }
  });
  std::thread widget([&] {
    RefHandle handle = stubgame::kEnemyHandle;
    while (!stop.load(std::memory_order_relaxed)) {
      GameRef* slot = nullptr;
      TargetLookupHook::thunk(&handle, &slot);
    }
  });
  std::thread menus([&] {
    const MenuOpenCloseEvent* event = nullptr;
    while (!stop.load(std::memory_order_relaxed)) {
      features.widget.loader.HandleMenuEvent(event, nullptr);
      for (UIDelegate_v1* task : queued) {
        task->Execute();
        task->Discard();
      }
      queued.clear();
      UIInvokeDelegate_v1* task = UIInvokeDelegate_v1::Create(actionscript::kHideTextPath);
      if (task == nullptr) continue;
      task->Execute();
      task->Discard();
    }
  });
  std::thread files([&] {
    for (int n = 1; !stop.load(std::memory_order_relaxed); ++n) {
      const bool rename = n % 2 == 0;
      std::ofstream(rename ? beside : path, std::ios::binary | std::ios::trunc) << Version(n % kVersions);
      if (rename) std::rename(beside.c_str(), path.c_str());
      std::this_thread::sleep_for(std::chrono::microseconds(100));
    }
  });

  // Until thousands of reloads were published, or a minute has passed.
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  int reloads = 0;
  while (reloads < 3000 && std::chrono::steady_clock::now() < giveUp) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    reloads = 0;
    for (const LiveSettings* s = &CurrentLiveSettings(); s != start; s = s->Replaced) ++reloads;
  }
  stop = true;
  names.join();
  widget.join();
  menus.join();
  files.join();
  features.watcher.Stop();

  std::printf("%d reloads published\n", reloads);
  EXPECT_GE(reloads, 1000);
  EXPECT_EQ(tornNames.load(), 0);
  EXPECT_EQ(features.widget.stage.load(), kWidgetSetupStage);
  EXPECT_TRUE(features.widget.ready);
  EXPECT_GT(stubgame::HealthFormatCount(), 0u);
  std::remove(path.c_str());
  std::remove(beside.c_str());
}

}  // namespace
