// The HUD's enemy bar through its hook sites: the game's routines around
// them are called the way the game calls them, with the checked call.
#include <string>
#include <vector>

#include "game_internal.h"
#include "internal.h"

namespace standin {

namespace {
std::vector<SiteCCall> siteCCalls;
std::uint64_t siteCResult = 0x5EC0C0DE5EC0C0DEull;
}  // namespace

const char* CallSiteA(GameObject& enemy) {
  SyncObjects();
  return standin_msvc_CallNameSite(SiteRoutineName(Site::A), SiteRoutine(Site::A), enemy.address);
}
const char* CallSiteB(GameObject& enemy) {
  SyncObjects();
  return standin_msvc_CallNameSite(SiteRoutineName(Site::B), SiteRoutine(Site::B), enemy.address);
}
std::uint64_t CallSiteC(std::uint64_t a, std::uint64_t b, std::uint64_t c, bool flag) {
  SyncObjects();
  return standin_msvc_CallSiteC(SiteRoutineName(Site::C), SiteRoutine(Site::C), a, b, c, flag ? 1 : 0);
}
LookupResult CallSiteD(std::uint32_t handle) {
  SyncObjects();
  std::uint32_t h = handle;
  void* slot = nullptr;
  const bool found = standin_msvc_CallSiteD(SiteRoutineName(Site::D), SiteRoutine(Site::D), &h, &slot) != 0;
  LookupResult r{found, nullptr};
  if (slot != nullptr) {
    RefBlock* b = BlockOf(slot, "site D's slot");
    if (b != nullptr) {
      r.object = b->owner;
      standin_msvc_ReleaseRef(slot);  // the enemy bar is done with it
    }
  }
  return r;
}
void UpdateEnemyBar(GameObject& enemy) {
  LookupResult r = CallSiteD(enemy.handle);
  std::string plain = CallSiteA(enemy);
  std::string markup = CallSiteB(enemy);
  Say("game", "enemy bar: %s (health %g) found=%s, name %s, markup name %s", enemy.name.c_str(), enemy.health,
      r.found ? "yes" : "no", ShowText(plain.c_str()).c_str(), ShowText(markup.c_str()).c_str());
}

const std::vector<SiteCCall>& SiteCCalls() { return siteCCalls; }
void SetSiteCResult(std::uint64_t value) { siteCResult = value; }

}  // namespace standin

using namespace standin;

extern "C" {

std::uint64_t standin_game_SiteCCallee(std::uint64_t a, std::uint64_t b, std::uint64_t c, std::uint64_t flagRegister) {
  siteCCalls.push_back({a, b, c, static_cast<std::uint8_t>(flagRegister) != 0});
  return siteCResult;
}

// The enemy bar's own name fetch, the callee of sites A and B: the raw name.
const char* standin_game_EnemyBarName(void* actor) {
  RefBlock* b = BlockOf(actor, "enemy bar name");
  return b ? b->owner->name.c_str() : "";
}

}  // extern "C"
