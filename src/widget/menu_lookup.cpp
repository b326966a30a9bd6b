#include "widget/menu_lookup.h"

MenuObject* LookupMenu(MenuRegistry* registry, const InternedString* key) noexcept {
  return FindMenu(registry, key, game::HashInternedString);
}

// Uses the game's own interned HUD name, so it makes no string of its own.
MovieView* GetHudMovie() noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return nullptr;
  UIStringTable* strings = game::GetUIStringTable();
  if (strings == nullptr) return nullptr;
  MenuObject* menu = LookupMenu(registry, game::HudMenuName(strings));
  if (menu == nullptr) return nullptr;
  return game::MovieViewOf(menu);
}
