#pragma once
// Finding a menu, and the HUD's movie, in the game's menu table.

#include "game/game.h"

// The menu held under `key` in the registry's table, or null.
MenuObject* LookupMenu(MenuRegistry* registry, const InternedString* key) noexcept;

// The HUD menu's movie, or null while there is none.
MovieView* GetHudMovie() noexcept;

// The walk of LookupMenu over the registry's chained hash table, with the hash
// function given: the game's in the plug-in, a test's own elsewhere.
template <class Hash>
MenuObject* FindMenu(MenuRegistry* registry, const InternedString* key, Hash&& hash) noexcept {
  const char* const wanted = key->handle;
  const game::MenuTableEntry* const entries = game::MenuTableEntries(registry);
  if (wanted == nullptr || entries == nullptr) return nullptr;
  const std::uint32_t size = game::MenuTableSize(registry);
  if (size == 0) return nullptr;

  const game::MenuTableEntry* entry = &entries[hash(wanted) & (size - 1)];
  if (entry->next == nullptr) return nullptr;  // an empty bucket

  const game::MenuTableEntry* const end = game::MenuTableEnd(registry);
  for (;;) {
    if (entry->key == wanted) return entry->menu;
    entry = entry->next;
    if (entry == end || entry == nullptr) return nullptr;
  }
}
