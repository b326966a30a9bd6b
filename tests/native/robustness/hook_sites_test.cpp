// The features' lists of hooked sites as start-up walks them, and a hook's
// call onward, on the stubbed game.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "game/hook.h"
#include "nametext/name_hooks.h"
#include "stub_game.h"
#include "widget/target_lookup_hook.h"

namespace {

// Jump slots go in this order: the name text's sites, then the widget's. Each
// row is the catalogue's site and callee; the names are the ones every log
// line about a site quotes, and a failure means what the feature needs.
TEST(HookSites, ListsGiveTheSlotOrderTheLoggedNamesAndWhatAFailureMeans) {
  struct Expected {
    const char* name;
    std::uintptr_t offset;
    std::uintptr_t gameCallee;  // 0: the hook takes the call's place
    const char* requiredBy;     // null: the feature works on without the site
    std::uintptr_t fallsBack;   // the site whose row falls back without this one; 0: none
  };
  namespace at = game::offset;
  const Expected expected[] = {
      {"enemy name (plain)", at::SiteA, 0, nullptr, 0},
      {"enemy name (markup)", at::SiteB, 0, nullptr, 0},
      {"enemy name text (html flag)", at::SiteC, at::SetEnemyBarText, nullptr, at::SiteB},
      {"enemy lookup (health widget)", at::SiteD, at::ResolveRefHandle, "health widget", 0},
  };
  std::vector<HookSite> sites(std::begin(kNameTextSites), std::end(kNameTextSites));
  sites.insert(sites.end(), std::begin(kWidgetSites), std::end(kWidgetSites));
  ASSERT_EQ(sites.size(), std::size(expected));
  for (std::size_t i = 0; i < sites.size(); ++i) {
    SCOPED_TRACE(expected[i].name);
    EXPECT_EQ(std::string(sites[i].name), expected[i].name);
    EXPECT_EQ(sites[i].offset, expected[i].offset);
    EXPECT_EQ(sites[i].goesOnTo != nullptr, expected[i].gameCallee != 0);
    EXPECT_EQ(sites[i].gameCallee, expected[i].gameCallee);
    EXPECT_EQ(std::string(sites[i].required.feature ? sites[i].required.feature : "(none)"),
              expected[i].requiredBy ? expected[i].requiredBy : "(none)");
    EXPECT_EQ(sites[i].fallsBack, expected[i].fallsBack);
    EXPECT_NE(sites[i].thunk(), 0u);
    for (std::size_t j = 0; j < i; ++j) {
      EXPECT_NE(sites[i].offset, sites[j].offset) << "a site patched twice";
      EXPECT_NE(sites[i].thunk(), sites[j].thunk()) << "one replacement behind two sites";
    }
  }
  EXPECT_TRUE(IsSiteOf<NameHookHtmlFlag>(kNameTextSites[2]));
  EXPECT_FALSE(IsSiteOf<NameHookHtmlFlag>(kNameTextSites[1]));
  EXPECT_EQ(RowOf<NameHookMarkup>(kNameTextSites), 1u);
}

struct TextCall {
  std::uint64_t a, b, c;
  bool html;
  int calls;
};
TextCall gameOwn{}, otherPlugin{};

std::uint64_t GameOwnText(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool html) {
  gameOwn = {a, b, c, html, gameOwn.calls + 1};
  return 0x600D;
}
std::uint64_t OtherPluginText(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool html) {
  otherPlugin = {a, b, c, html, otherPlugin.calls + 1};
  return 0x0BE4;
}

// Site C's hook before its site is patched reaches the game's own callee,
// afterwards what the site held; both with the site's arguments bit for bit
// and the html flag on.
TEST(HookSites, HtmlFlagGoesOnToWhatTheSiteHeld) {
  stubgame::Install();
  stubgame::WriteJump(game::offset::SetEnemyBarText, reinterpret_cast<const void*>(&GameOwnText));
  const std::uint64_t a = 0xFFFFFFFF00000001u, b = 0x8000000000000000u, c = 0x00000000FFFFFFFFu;

  EXPECT_EQ(NameHookHtmlFlag::thunk(a, b, c, false), 0x600Du);
  EXPECT_EQ(gameOwn.calls, 1);
  EXPECT_EQ(gameOwn.a, a);
  EXPECT_EQ(gameOwn.b, b);
  EXPECT_EQ(gameOwn.c, c);
  EXPECT_TRUE(gameOwn.html);

  NameHookHtmlFlag::func.m_target.store(reinterpret_cast<std::uintptr_t>(&OtherPluginText));
  EXPECT_EQ(NameHookHtmlFlag::thunk(c, a, b, false), 0x0BE4u);
  NameHookHtmlFlag::func.m_target.store(0);
  EXPECT_EQ(gameOwn.calls, 1) << "the game's own callee is behind the other plug-in's hook, not beside it";
  EXPECT_EQ(otherPlugin.calls, 1);
  EXPECT_EQ(otherPlugin.a, c);
  EXPECT_EQ(otherPlugin.b, a);
  EXPECT_EQ(otherPlugin.c, b);
  EXPECT_TRUE(otherPlugin.html);
}

}  // namespace
