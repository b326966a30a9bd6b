// The hooks exactly as the game calls them, on the stubbed game: the name
// hooks through the game's level and name calls, the target-lookup hook
// through its lookups, casts, actor values and the HUD movie.
#include <gtest/gtest.h>
#include <pthread.h>

#include <fstream>
#include <memory>
#include <string>

#include "config/settings.h"
#include "config/settings_rules.h"
#include "config/settings_templates.h"
#include "config/settings_watch.h"
#include "counting_allocator.h"
#include "nametext/compose_enemy_name.h"
#include "nametext/name_hooks.h"
#include "plugin/host.h"
#include "plugin/plugin.h"
#include "stub_game.h"
#include "support/log.h"
#include "support/log_capture.h"
#include "widget/target_lookup_hook.h"
#include "widget/ui_task.h"
#include "widget/widget_loader.h"
#include "widget/widget_state.h"

// Nothing the game or the host calls may let an exception out.
static_assert(noexcept(NameHookPlain::thunk(nullptr)) && noexcept(NameHookMarkup::thunk(nullptr)) && noexcept(
    NameHookHtmlFlag::thunk(0, 0, 0, false)));
static_assert(noexcept(TargetLookupHook::thunk(nullptr, nullptr)));
static_assert(noexcept(ComposeEnemyName(nullptr, std::declval<nametext::KeptName&>(), true)));
static_assert(noexcept(Settings.Load()) && noexcept(Settings.Dump()));
static_assert(noexcept(SKSEPlugin_Query(nullptr, nullptr)) && noexcept(SKSEPlugin_Load(nullptr)) && noexcept(
    OnHostMessage(nullptr)) && noexcept(OnDataReady()));
static_assert(noexcept(std::declval<WidgetLoader&>().HandleMenuEvent(nullptr, nullptr)) && noexcept(
    std::declval<WidgetLoader&>().Destroy(0)));
static_assert(noexcept(std::declval<UIInvokeDelegate_v1&>().Execute()) && noexcept(
    std::declval<UIInvokeDelegate_v1&>().Discard()));

namespace {

class Hooks : public ::testing::Test {
 protected:
  void SetUp() override {
    stubgame::Install();
    stubgame::SetHudMovie(true);
    Settings.EnemyNameText.clear();
    TokenizeTemplateLine("<font color='${color}'>${name} Lv.${level}</font>", Settings.EnemyNameText);
    Settings.LevelDifferenceColor = {{-5, "#00FF00"}, {0, "#FFFFFF"}, {5, "#FF0000"}};
    Settings.DisplayEnemyHealthNumbers = true;
    Settings.DisplayCombatTarget = true;
    ASSERT_TRUE(PublishLiveSettings(Settings));  // what data ready does after Load
    features = std::make_unique<Plugin>(Settings, nullptr);
  }
  std::unique_ptr<Plugin> features;
};

TEST_F(Hooks, NoHeapUseOnceAnEnemyHasBeenNamed) {
  GameActor* enemy = stubgame::Enemy().AsActor();
  StubRef& other = stubgame::Target();  // "Lydia", shorter
  NameHookPlain::thunk(enemy);          // the first call at each site may grow its text
  NameHookMarkup::thunk(enemy);
  const std::uint64_t before = HeapAllocations();
  for (int i = 0; i < 1000; ++i) {
    NameHookPlain::thunk(enemy);
    NameHookMarkup::thunk(enemy);
    NameHookPlain::thunk(other.AsActor());
  }
  EXPECT_EQ(HeapAllocations() - before, 0u);
  EXPECT_STREQ(NameHookPlain::thunk(enemy), "Draugr Restless Lord Lv.27");

  // The count is real: a name longer than any before grows the buffer once.
  StubRef& longer = stubgame::Object();
  longer.isActor = true;
  longer.name.assign(4000, 'n');
  const std::uint64_t beforeLonger = HeapAllocations();
  NameHookPlain::thunk(longer.AsActor());
  EXPECT_GT(HeapAllocations() - beforeLonger, 0u);
  longer.isActor = false;
  EXPECT_STREQ(NameHookMarkup::thunk(enemy), "<font color='#FFFFFF'>Draugr Restless Lord Lv.27</font>");
}

TEST_F(Hooks, NoHeapUseInTheTargetLookupUpdatePath) {
  features->widget.ready = true;
  RefHandle handle = stubgame::kEnemyHandle;
  GameRef* slot = nullptr;
  ASSERT_TRUE(TargetLookupHook::thunk(&handle, &slot));  // the first call may grow combatTargetName
  const std::uint64_t invokes = stubgame::MovieInvokeCount();
  const std::uint64_t before = HeapAllocations();
  for (int i = 0; i < 1000; ++i) {
    slot = nullptr;
    EXPECT_TRUE(TargetLookupHook::thunk(&handle, &slot));
    EXPECT_EQ(slot, stubgame::Enemy().AsRef());
  }
  EXPECT_EQ(HeapAllocations() - before, 0u);
  // Each of them was the update path: UpdateText with the health and the target's name.
  EXPECT_EQ(stubgame::MovieInvokeCount() - invokes, 1000u);
  EXPECT_NE(std::string(stubgame::LastInvokePath()).find("widget.UpdateText"), std::string::npos);
  EXPECT_EQ(stubgame::LastInvokeFirstNumber(), 100.0);
  EXPECT_EQ(features->widget.combatTargetName, "Lydia");
}

// The hooks' steady path stays off the heap while the watcher reads the
// unchanged file between calls, and across the publish of a changed one: the
// call after a reload picks the new snapshot up with the same one load, and
// sends the health figures' template it brought.
TEST_F(Hooks, NoHeapUseWhileTheWatchedFileStaysAsItIsOrChanges) {
  const std::string path = ::testing::TempDir() + "orrivane_hooks_watch.ini";
  std::ofstream(path, std::ios::binary | std::ios::trunc) << "[EnemyNameText]\n${name}\n";
  Settings.IniPath = path;
  features->watcher.WatchFile(Settings);
  features->widget.ready = true;
  GameActor* enemy = stubgame::Enemy().AsActor();
  RefHandle handle = stubgame::kEnemyHandle;
  GameRef* slot = nullptr;
  NameHookPlain::thunk(enemy);  // the first call at each site may grow its text
  NameHookMarkup::thunk(enemy);
  TargetLookupHook::thunk(&handle, &slot);
  SetLogEcho(false);
  const std::uint64_t formats = stubgame::HealthFormatCount();
  std::uint64_t inHooks = 0;
  for (int i = 0; i < 1000; ++i) {
    if (i % 10 == 0) features->watcher.Look(static_cast<std::uint64_t>(i) * 100);  // a look every second
    if (i == 500)
      std::ofstream(path, std::ios::binary | std::ios::trunc)
          << "[EnemyNameText]\nFoe: ${name}\n[EnemyHealthText]\n${percent}%\n";
    const std::uint64_t before = HeapAllocations();
    NameHookPlain::thunk(enemy);
    NameHookMarkup::thunk(enemy);
    slot = nullptr;
    TargetLookupHook::thunk(&handle, &slot);
    inHooks += HeapAllocations() - before;
  }
  SetLogEcho(true);
  EXPECT_EQ(inHooks, 0u);
  EXPECT_STREQ(NameHookMarkup::thunk(enemy), "Foe: Draugr Restless Lord");
  EXPECT_EQ(stubgame::HealthFormatCount() - formats, 1u);

  std::remove(path.c_str());
  features->watcher.WatchFile(Settings);  // gone for good: later looks find nothing new
}

// Runs `body` on a thread with a small stack: code that recursed once per
// character (as the regex reading of the markup pattern does) would overflow it.
template <class Body>
void OnSmallStack(Body body) {
  pthread_attr_t attributes;
  pthread_attr_init(&attributes);
  pthread_attr_setstacksize(&attributes, 512 * 1024);
  pthread_t thread;
  auto run = [](void* arg) -> void* {
    (*static_cast<Body*>(arg))();
    return nullptr;
  };
  ASSERT_EQ(pthread_create(&thread, &attributes, run, &body), 0);
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attributes);
}

TEST_F(Hooks, HundredThousandCharacterNameAndTemplate) {
  // The template: a quoted tag holding 100,000 '>' around the name, the level.
  const std::string quoted(100000, '>');
  Settings.EnemyNameText.clear();
  TokenizeTemplateLine("<font face='" + quoted + "'>${name}</font>${level}", Settings.EnemyNameText);
  ASSERT_TRUE(PublishLiveSettings(Settings));
  // The name: 100,000 characters of text and tags, and a '<' that opens none.
  std::string name, plainName;
  while (name.size() < 100000) {
    name += "<i>ab</i>c";
    plainName += "abc";
  }
  name += "<'";
  plainName += "<'";
  StubRef& giant = stubgame::Object();
  giant.isActor = true;
  giant.level = 7;
  giant.name = name;

  std::string plain, marked;
  OnSmallStack([&] {
    plain = NameHookPlain::thunk(giant.AsActor());
    marked = NameHookMarkup::thunk(giant.AsActor());
  });
  EXPECT_EQ(plain, plainName + "7");
  EXPECT_EQ(marked, "<font face='" + quoted + "'>" + name + "</font>7");
  giant.isActor = false;
}

TEST(Log, LongMessagesAreCutAndUserTextIsNeverAFormat) {
  SetLogEcho(false);
  ClearCapturedLog();
  const std::string huge(20000, 'x');
  LogMessage("%s", huge.c_str());
  LogMessage("%s", "after");
  // A key full of conversions goes through "%s" and comes out as written.
  WidgetStyle style{};
  ApplyWidgetSection({"%s%n%x%99999d=oops"}, style);
  const std::vector<CapturedLogLine>& log = CapturedLog();
  ASSERT_EQ(log.size(), 4u);
  EXPECT_EQ(log[0].text, std::string(8191, 'x'));
  EXPECT_EQ(log[1].text, "after");
  EXPECT_EQ(log[2].text, "%s%n%x%99999d : invalid argument");
  EXPECT_EQ(log[3].text, "   invalid stoi argument");
  SetLogEcho(true);
}

}  // namespace
