// Menus: the menu registry with its event source and menu table, the UI
// string table, interned strings, and the menu open/close events that reach
// the registered sinks.
#include <cstdio>
#include <deque>
#include <set>
#include <string>
#include <vector>

#include "game_internal.h"
#include "internal.h"

namespace standin {

namespace {

// An occupied bucket has a non-null next, even at the end of its chain, so a null next is the test
// for a free one.
struct MenuEntry {       // 32 bytes, an entry of the menu table's array
  std::uint64_t key;     // 00 InternedString handle
  void* menu;            // 08
  std::uint64_t unused;  // 10
  MenuEntry* next;       // 18 null: empty bucket; chain end marker: last of its chain
};
static_assert(sizeof(MenuEntry) == 32);

// A menu of the game side's shape, and the stand-in's name for it.
struct MenuBlock {
  // Raw storage that standin_msvc_ConstructMenu fills; CheckLayout has made sure that the game
  // side's menu fits.
  alignas(16) unsigned char object[kMenuStorage];
  std::string name;
};

struct MenuEventRecord {
  std::uint64_t menuName;  // 00 InternedString
  bool opening;            // 08
};

// Nodes of a std::set stay where they are when others are inserted, and no text is ever erased
// here, so a handle stays valid for the whole run.
std::set<std::string> stringPool;  // InternedString handles are the pooled texts' addresses
// Holds handles without counting: a menu opened twice is closed by one CloseMenu.
std::set<std::uint64_t> openMenus;
std::vector<void*> sinks;
std::vector<std::uint32_t> eventResults;
// A deque because the table entries point into the blocks, and emplace_back on a deque leaves
// existing elements in place.
std::deque<MenuBlock> menus;
std::vector<MenuEntry> menuEntries;
// Its address marks the end of a chain; the value plays no part.
std::uint64_t chainEndMarker = 0;

// Searches the pool for the address instead of reading through it, so a stray handle gives null
// rather than a crash.
const char* HandleText(std::uint64_t handle) {
  for (const auto& s : stringPool) {
    if (reinterpret_cast<std::uint64_t>(s.c_str()) == handle) return s.c_str();
  }
  return nullptr;
}
// 32-bit FNV-1a: xor the byte in, then multiply, with overflow wrapping. The cast to unsigned char
// keeps bytes above 0x7F from being sign-extended into the upper bits. BuildMenuTable and
// standin_game_HashInternedString must share this function, or lookups would start in the wrong
// bucket.
std::uint32_t HashText(const char* text) {
  std::uint32_t h = 2166136261u;
  for (const char* p = text; *p; ++p) h = (h ^ static_cast<unsigned char>(*p)) * 16777619u;
  return h;
}

void* Registry() { return Layout().menuRegistry; }
void* EventSource() { return static_cast<char*>(Registry()) + Layout().menuEventSource; }

bool CheckSource(void* source, const char* who) {
  if (source != EventSource()) {
    GameFault("%s: %p is not the menu registry's event source (%p)", who, source, EventSource());
    return false;
  }
  return true;
}

}  // namespace

// Inserting a text that is already pooled returns the existing node, so equal texts have equal
// handles and can be compared by handle.
std::uint64_t Intern(const char* text) {
  return reinterpret_cast<std::uint64_t>(stringPool.insert(text).first->c_str());
}

void InitMenus() {
  standin_msvc_SetHudMenuName(Intern("HUD Menu"));
  WritePointer(off::MenuRegistry, Registry());
  WritePointer(off::UIStringTable, Layout().uiStringTable);
  BuildMenuTable({});
}

// Builds the table anew with collisions chained inside the one array. The fillers go in before the
// HUD menu, so with hudChainPosition 2 a lookup passes two other entries before it reaches the
// HUD's.
void BuildMenuTable(const MenuTableLayout& layout) {
  std::uint32_t n = layout.buckets;
  if (n == 0 || (n & (n - 1)) != 0) {
    // The bucket is picked with hash & (n - 1), which reaches every bucket just for powers of two:
    // 16 & 15 is 0 and passes, 12 & 11 is 8 and is refused.
    GameFault("BuildMenuTable: %u buckets is no power of two", n);
    return;
  }
  menus.clear();
  // The array gets its full size at once, since next pointers and the game side refer to its
  // elements by address.
  menuEntries.assign(n, MenuEntry{});
  auto insert = [&](const std::string& name, bool movie) -> bool {
    MenuBlock& m = menus.emplace_back();
    standin_msvc_ConstructMenu(m.object, movie ? Layout().hudMovie : nullptr);
    m.name = name;
    std::uint64_t key = Intern(name.c_str());
    MenuEntry* home = &menuEntries[HashText(name.c_str()) & (n - 1)];
    MenuEntry* place = home;
    if (home->next != nullptr) {
      place = nullptr;
      // The home bucket is taken, so the highest free bucket is used and linked to the end of the
      // chain that runs through home. That also works when home holds an entry from another
      // bucket's chain, because a lookup starts at home and follows the same links.
      for (std::uint32_t i = n; i-- > 0;) {
        if (menuEntries[i].next == nullptr) {
          place = &menuEntries[i];
          break;
        }
      }
      if (place == nullptr) return false;
      MenuEntry* last = home;
      while (last->next != reinterpret_cast<MenuEntry*>(&chainEndMarker)) last = last->next;
      last->next = place;
    }
    *place = MenuEntry{key, m.object, 0, reinterpret_cast<MenuEntry*>(&chainEndMarker)};
    return true;
  };
  const std::uint32_t hudBucket = HashText("HUD Menu") & (n - 1);
  int fillers = 0;
  for (int i = 0; fillers < layout.hudChainPosition && i < 100000; ++i) {
    char name[32];
    std::snprintf(name, sizeof name, "Fader Menu %d", i);
    // Keeps just those names that hash to the HUD menu's own bucket; the others would not lengthen
    // its chain.
    if ((HashText(name) & (n - 1)) != hudBucket) continue;
    if (!insert(name, false)) break;
    ++fillers;
  }
  if (layout.hudPresent && !insert("HUD Menu", layout.hudHasMovie)) GameFault("menu table full");
  for (const char* name : {"Console", "Journal Menu", "InventoryMenu", "MapMenu", "Loading Menu", "Main Menu",
                           "Cursor Menu", "Dialogue Menu", "TweenMenu", "Sleep/Wait Menu"}) {
    // With 8 buckets the loop stops once 6 menus are in.
    if (menuEntries.size() - menus.size() <= 2) break;  // keep the table partly empty
    insert(name, false);
  }
  standin_msvc_SetMenuTable(n, &chainEndMarker, menuEntries.data());
}

// Clears the global in the image. The registry object itself stays, so CheckSource goes on
// working.
void SetMenuRegistryNull() { WritePointer(off::MenuRegistry, nullptr); }
void SetUIStringTableNull() { WritePointer(off::UIStringTable, nullptr); }

std::vector<std::uint32_t> SendMenuEvent(const std::string& name, bool opening) {
  // Sinks may read the game's objects while handling the event, so the scenario's fields are
  // written into them first.
  SyncObjects();
  MenuEventRecord event{Intern(name.c_str()), opening};
  Say("game", "menu %s %s: telling %u sink(s)", name.c_str(), opening ? "opens" : "closes",
      static_cast<unsigned>(sinks.size()));
  std::vector<std::uint32_t> results;
  const std::vector<void*> now = sinks;  // a sink may remove itself while handling
  for (void* sink : now) {
    std::uint32_t r = standin_msvc_SendMenuEvent(sink, &event, EventSource());
    results.push_back(r);
    eventResults.push_back(r);
  }
  return results;
}
void OpenMenu(const std::string& name) {
  // The set changes before the sinks are told, so IsMenuOpen gives the new state when asked from
  // inside a handler. CloseMenu keeps the same order.
  openMenus.insert(Intern(name.c_str()));
  SendMenuEvent(name, true);
}
void CloseMenu(const std::string& name) {
  openMenus.erase(Intern(name.c_str()));
  SendMenuEvent(name, false);
}
bool MenuIsOpen(const std::string& name) { return openMenus.count(Intern(name.c_str())) != 0; }
int RegisteredSinks() { return static_cast<int>(sinks.size()); }
void* RegisteredSink(int index) {
  return index >= 0 && index < RegisteredSinks() ? sinks[static_cast<std::size_t>(index)] : nullptr;
}
void* DestroySink(void* sink, bool alsoFree) { return standin_msvc_DestroySink(sink, alsoFree ? 1 : 0); }
const std::vector<std::uint32_t>& MenuEventResults() { return eventResults; }

}  // namespace standin

using namespace standin;

extern "C" {

void standin_game_AddMenuEventSink(void* source, void* sink) {
  if (!CheckSource(source, "AddMenuEventSink")) return;
  // Registering a sink twice makes it hear each event twice; RemoveMenuEventSink takes out one
  // registration per call.
  sinks.push_back(sink);
  Say("game", "menu event sink %p registered", sink);
}

void standin_game_RemoveMenuEventSink(void* source, void* sink) {
  if (!CheckSource(source, "RemoveMenuEventSink")) return;
  for (auto it = sinks.begin(); it != sinks.end(); ++it) {
    if (*it == sink) {
      sinks.erase(it);
      Say("game", "menu event sink %p removed", sink);
      return;
    }
  }
  GameFault("RemoveMenuEventSink: %p is not registered", sink);
}

int standin_game_IsMenuOpen(void* reg, std::uint64_t* name) {
  if (reg != Registry()) GameFault("IsMenuOpen: %p is not the menu registry", reg);
  // The null test has to come first, as HandleText is given what name points to.
  if (name == nullptr || HandleText(*name) == nullptr) {
    GameFault("IsMenuOpen: name %p is no interned string", static_cast<void*>(name));
    return false;
  }
  return openMenus.count(*name) != 0;
}

std::uint64_t* standin_game_MakeInternedString(std::uint64_t* out, const char* text) {
  if (out == nullptr || text == nullptr) {
    GameFault("MakeInternedString(%p, %p): null argument", static_cast<void*>(out), static_cast<const void*>(text));
    return out;
  }
  *out = Intern(text);
  return out;
}

std::uint32_t* standin_game_HashInternedString(std::uint32_t* out, const char* key) {
  // The key is the handle itself, but the hash is taken over its text, as in BuildMenuTable. For
  // an unknown key, out is left unwritten.
  const char* text = HandleText(reinterpret_cast<std::uint64_t>(key));
  if (text == nullptr) {
    GameFault("HashInternedString: key %p is no interned string", static_cast<const void*>(key));
    return out;
  }
  *out = HashText(text);
  return out;
}

}  // extern "C"
