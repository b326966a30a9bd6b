#include "widget/ui_task.h"

#include "widget/menu_lookup.h"

#include <new>

UIInvokeDelegate_v1* UIInvokeDelegate_v1::Create(const char* targetPath) noexcept {
  try {
    return new UIInvokeDelegate_v1(targetPath);
  } catch (...) {
    return nullptr;
  }
}

void UIInvokeDelegate_v1::DiscardTask(UIInvokeDelegate_v1* task) noexcept { delete task; }

bool UIInvokeDelegate_v1::Reserve(std::size_t count) noexcept {
  try {
    argumentList.reserve(count);
    return true;
  } catch (...) {
    return false;
  }
}

bool UIInvokeDelegate_v1::Append(const UIValue& value) noexcept {
  try {
    argumentList.push_back(value);
    return true;
  } catch (...) {
    return false;
  }
}

void UIInvokeDelegate_v1::Execute() noexcept {
  MenuRegistry* registry = game::GetMenuRegistry();
  if (registry == nullptr) return;
  // The game's pool hands out the same handle for equal texts, so this one
  // matches the key the menu table holds the HUD under.
  InternedString name{nullptr};
  game::MakeInternedString(&name, menuName.c_str());
  MenuObject* menu = LookupMenu(registry, &name);
  if (menu == nullptr) return;
  MovieView* movie = game::MovieViewOf(menu);
  if (movie == nullptr) return;
  InvokeOn(movie);
}

// Members go in reverse order of declaration: targetPath, menuName, then the
// arguments, each released in list order.
void UIInvokeDelegate_v1::Discard() noexcept { delete this; }

void UIInvokeDelegate_v1::InvokeOn(MovieView* movie) const noexcept {
  const UIValue* first = argumentList.empty() ? nullptr : argumentList.data();
  game::MovieInvoke(movie, targetPath.c_str(), nullptr, first, static_cast<std::uint32_t>(argumentList.size()));
}
