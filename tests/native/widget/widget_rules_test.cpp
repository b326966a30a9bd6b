// The widget's rules without the game: UIValue's copy and release, the UI
// task's call and its table, the menu sink's table, and the walk of the game's
// menu table.
#include "widget/menu_event_sink.h"
#include "widget/menu_lookup.h"
#include "widget/ui_task.h"
#include "widget/ui_value.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// A game image of zeroes: no menu registry, no string table.
namespace {
alignas(64) unsigned char emptyGameImage[0x1F00000];
}
std::uintptr_t ModuleBase = reinterpret_cast<std::uintptr_t>(emptyGameImage);

// The game's hold on managed values, counted.
namespace {
struct HoldCall {
  void* owner;
  const UIValue* value;
  std::uint64_t payload;
};
std::vector<HoldCall> addRefs, releases;
}  // namespace
void UIValue::TakeHold() noexcept { addRefs.push_back({owner, this, payload.bits}); }
void UIValue::DropHold() noexcept { releases.push_back({owner, this, payload.bits}); }

namespace {

class UIValueTest : public ::testing::Test {
 protected:
  void SetUp() override { addRefs.clear(), releases.clear(); }
};

TEST_F(UIValueTest, CopyAndReleaseFollowTheTypeCode) {
  int runtimeObject = 0;
  struct Case {
    const char* what;
    std::uint32_t typeCode;
    void* owner;
    std::uint64_t payload;
    std::size_t addRefsOnCopy;
    std::uint32_t typeAfterRelease;
  };
  const Case cases[] = {
      {"number", UIValue::kNumber, nullptr, 0x4059000000000000, 0, UIValue::kNumber},
      {"text", UIValue::kText, nullptr, 0x1234, 0, UIValue::kText},
      {"empty", UIValue::kEmpty, nullptr, 0, 0, UIValue::kEmpty},
      {"managed", UIValue::kManaged | 6, &runtimeObject, 0x5678, 1, UIValue::kEmpty},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    addRefs.clear(), releases.clear();
    UIValue source;
    source.typeCode = c.typeCode;
    source.owner = c.owner;
    source.payload.bits = c.payload;

    UIValue copy(source);
    EXPECT_EQ(copy.typeCode, c.typeCode);
    EXPECT_EQ(copy.payload.bits, c.payload);
    EXPECT_EQ(copy.owner, c.owner);  // null unless managed
    ASSERT_EQ(addRefs.size(), c.addRefsOnCopy);
    if (c.addRefsOnCopy) {
      EXPECT_EQ(addRefs[0].owner, c.owner);
      EXPECT_EQ(addRefs[0].value, &copy);  // the new record, not the source
      EXPECT_EQ(addRefs[0].payload, c.payload);
    }

    copy.Release();
    EXPECT_EQ(copy.typeCode, c.typeAfterRelease);
    EXPECT_EQ(copy.owner, nullptr);
    ASSERT_EQ(releases.size(), c.addRefsOnCopy);
    if (c.addRefsOnCopy) {
      EXPECT_EQ(releases[0].owner, c.owner);
      EXPECT_EQ(releases[0].value, &copy);
    }
    copy.Release();  // a released value has nothing left to drop
    EXPECT_EQ(releases.size(), c.addRefsOnCopy);
    source.typeCode = UIValue::kEmpty;  // the test's own record: no hold to drop
  }
}

TEST_F(UIValueTest, MakeDropsAManagedValueFirst) {
  int runtimeObject = 0;
  UIValue value;
  value.typeCode = UIValue::kManaged | 6;
  value.owner = &runtimeObject;
  value.MakeNumber(-1);
  EXPECT_EQ(releases.size(), 1u);
  EXPECT_EQ(value.typeCode, UIValue::kNumber);
  EXPECT_EQ(value.owner, nullptr);
  EXPECT_EQ(value.payload.number, -1.0);

  static const char text[] = "EnemyHealthNumbers";
  value.MakeText(text);
  EXPECT_EQ(value.typeCode, UIValue::kText);
  EXPECT_EQ(value.payload.text, text);  // not copied
  EXPECT_EQ(releases.size(), 1u);
}

// ---- the UI task ------------------------------------------------------------

struct MovieCall {
  std::string path;
  bool resultNull;
  const UIValue* arguments;
  std::uint32_t count;
  std::vector<std::uint32_t> types;
};
std::vector<MovieCall> movieCalls;

bool RecordInvoke(MovieView*, const char* path, UIValue* result, const UIValue* arguments, std::uint32_t count) {
  MovieCall call{path, result == nullptr, arguments, count, {}};
  for (std::uint32_t i = 0; i < count; ++i) call.types.push_back(arguments[i].typeCode);
  movieCalls.push_back(call);
  return true;
}

// A movie whose table has the ActionScript call at entry 23.
struct FakeMovie {
  void* const* table;
  void* entries[24];
  FakeMovie() : table(entries) {
    for (void*& e : entries) e = nullptr;
    entries[game::vtable::MovieInvoke] = reinterpret_cast<void*>(&RecordInvoke);
  }
};

using TaskEntry = void (*)(void*);
TaskEntry TableEntry(UIDelegate_v1* task, unsigned index) {
  return reinterpret_cast<TaskEntry>((*reinterpret_cast<void* const* const*>(task))[index]);
}

TEST(UIInvokeTaskTest, PassesItsArgumentsOrNullWhenThereAreNone) {
  FakeMovie movie;
  movieCalls.clear();
  UIInvokeDelegate_v1* task = UIInvokeDelegate_v1::Create("_root.a.b");
  ASSERT_NE(task, nullptr);
  EXPECT_EQ(task->menuName, "HUD Menu");
  task->InvokeOn(reinterpret_cast<MovieView*>(&movie));

  UIValue text, number;
  text.MakeText("EnemyHealthNumbers");
  number.MakeNumber(2);
  ASSERT_TRUE(task->Reserve(2));
  ASSERT_TRUE(task->Append(text) && task->Append(number));
  task->InvokeOn(reinterpret_cast<MovieView*>(&movie));

  ASSERT_EQ(movieCalls.size(), 2u);
  EXPECT_EQ(movieCalls[0].path, "_root.a.b");
  EXPECT_TRUE(movieCalls[0].resultNull);
  EXPECT_EQ(movieCalls[0].arguments, nullptr);
  EXPECT_EQ(movieCalls[0].count, 0u);
  EXPECT_EQ(movieCalls[1].arguments, task->argumentList.data());
  EXPECT_EQ(movieCalls[1].types, (std::vector<std::uint32_t>{UIValue::kText, UIValue::kNumber}));
  UIInvokeDelegate_v1::DiscardTask(task);
}

// The host calls entry 0 then entry 1, by position. With no menu registry the
// run does nothing; entry 1 frees the task (a sanitizer build sees a leak or a
// double free otherwise). A null task is left alone.
TEST(UIInvokeTaskTest, HostRunsEntryZeroThenDiscardsThroughEntryOne) {
  movieCalls.clear();
  UIInvokeDelegate_v1* task =
      UIInvokeDelegate_v1::Create("_root.HUDMovieBaseInstance.EnemyHealth_mc.createEmptyMovieClip");
  ASSERT_NE(task, nullptr);
  UIValue text;
  text.MakeText("2");
  ASSERT_TRUE(task->Append(text));
  UIDelegate_v1* asHost = task;
  TableEntry(asHost, 0)(asHost);
  EXPECT_TRUE(movieCalls.empty());
  TableEntry(asHost, 1)(asHost);
  UIInvokeDelegate_v1::DiscardTask(nullptr);
}

// ---- the menu event sink -------------------------------------------------------

// Entry 0 is MSVC's deleting destructor (this, flags), which the game may call
// with bit 0 set. The plug-in's sinks are static, so it must never free: the C
// library (or the sanitizer) would abort on freeing storage it never handed out.
struct StaticSink final : BSTEventSink<MenuOpenCloseEvent> {};
StaticSink staticSink;

TEST(MenuEventSinkTest, EntryZeroNeverFreesAndEntryOneReturnsZero) {
  void* const self = &staticSink;
  void* const* const table = *static_cast<void* const* const*>(self);
  using Destructor = void* (*)(void*, std::uint32_t);
  using Handler = std::int32_t (*)(void*, const void*, void*);
  for (std::uint32_t flags : {0u, 1u, 3u}) EXPECT_EQ(reinterpret_cast<Destructor>(table[0])(self, flags), self);
  EXPECT_EQ(*static_cast<void* const* const*>(self), table);
  EXPECT_EQ(reinterpret_cast<Handler>(table[1])(self, nullptr, nullptr), 0);
}

// ---- the menu table ------------------------------------------------------------

// A registry with the game's fields and a table of 32-byte entries.
struct FakeRegistry {
  alignas(8) unsigned char bytes[0x158] = {};
  struct Entry {
    const char* key;
    void* menu;
    void* unread;
    Entry* next;
  };
  static_assert(sizeof(Entry) == sizeof(game::MenuTableEntry));
  Entry entries[8] = {};
  Entry chain[3] = {};
  Entry end = {};

  FakeRegistry() {
    SetEntries(entries);
    game::Field<std::uint32_t>(bytes, game::field::MenuTableSize) = 8;
    game::Field<Entry*>(bytes, game::field::MenuTableEnd) = &end;
  }
  void SetEntries(Entry* array) { game::Field<Entry*>(bytes, game::field::MenuTableEntries) = array; }
  MenuRegistry* registry() { return reinterpret_cast<MenuRegistry*>(bytes); }
};

TEST(LookupMenuTest, WalksTheChainOfTheKeysBucket) {
  static const char hud[] = "HUD Menu", journal[] = "Journal Menu", other[] = "other";
  int hudMenu = 0, journalMenu = 0, otherMenu = 0;
  struct Case {
    const char* what;
    const char* key;
    std::uint32_t hash;  // what the game's hash gives for the key
    bool entriesNull;
    MenuObject* expected;
    int hashes;
  };
  FakeRegistry table;
  // Bucket 3 (hash 11 & 7): "other" first, then the HUD down the chain, then the end.
  table.entries[3] = {other, &otherMenu, nullptr, &table.chain[0]};
  table.chain[0] = {hud, &hudMenu, nullptr, &table.end};
  // Bucket 5: the journal alone; its next is the end marker.
  table.entries[5] = {journal, &journalMenu, nullptr, &table.end};
  // Bucket 6: empty, though its key field holds something.
  table.entries[6] = {hud, &hudMenu, nullptr, nullptr};
  // Bucket 1: a chain that ends without the HUD.
  table.entries[1] = {other, &otherMenu, nullptr, &table.chain[1]};
  table.chain[1] = {journal, &journalMenu, nullptr, &table.end};

  const Case cases[] = {
      {"null key", nullptr, 3, false, nullptr, 0},
      {"null entry array", hud, 3, true, nullptr, 0},
      {"hit on the first entry", other, 11, false, reinterpret_cast<MenuObject*>(&otherMenu), 1},
      {"hit down the chain", hud, 11, false, reinterpret_cast<MenuObject*>(&hudMenu), 1},
      {"single entry", journal, 5, false, reinterpret_cast<MenuObject*>(&journalMenu), 1},
      {"empty bucket with a key", hud, 6, false, nullptr, 1},
      {"end of chain", hud, 1, false, nullptr, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    table.SetEntries(c.entriesNull ? nullptr : table.entries);
    int hashes = 0;
    const char* hashed = nullptr;
    auto hash = [&](const char* key) {
      ++hashes;
      hashed = key;
      return c.hash;
    };
    InternedString key{c.key};
    EXPECT_EQ(FindMenu(table.registry(), &key, hash), c.expected);
    EXPECT_EQ(hashes, c.hashes);
    if (hashes) {
      EXPECT_EQ(hashed, c.key);
    }
  }
}

// Names compare by handle: an equal text under another handle is another name.
TEST(LookupMenuTest, ComparesHandlesNotTexts) {
  static const char hud[] = "HUD Menu";
  char copy[sizeof hud];
  std::memcpy(copy, hud, sizeof hud);
  int hudMenu = 0;
  FakeRegistry table;
  table.entries[2] = {hud, &hudMenu, nullptr, &table.end};
  InternedString key{copy};
  EXPECT_EQ(FindMenu(table.registry(), &key, [](const char*) { return 2u; }), nullptr);
}

}  // namespace
