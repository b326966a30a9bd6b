// The live settings' snapshots: the one in use, and how a new one replaces it.
#include "config/live_settings.h"

#include <new>

#include "support/init_order.h"

namespace {
// The initial values' snapshot, in use until data ready publishes the start's.
ORRIVANE_INIT_GLOBALS const LiveSettings initialLiveSettings;
}  // namespace

std::atomic<const LiveSettings*> liveSettings{&initialLiveSettings};

// The rule of every publish: the snapshot in use stays alive, reachable from
// `next`, and nothing here or anywhere frees a published snapshot. A hook that
// loaded it an instant ago goes on reading it safely.
void PublishLiveSnapshot(LiveSettings* next) noexcept {
  const LiveSettings* const current = liveSettings.load(std::memory_order_acquire);
  const bool styleChanged =
      next->EnemyHealthNumbers != current->EnemyHealthNumbers || next->CombatTarget != current->CombatTarget;
  next->StyleRevision = current->StyleRevision + (styleChanged ? 1u : 0u);
  next->HealthTextRevision =
      current->HealthTextRevision + (next->EnemyHealthText != current->EnemyHealthText ? 1u : 0u);
  next->Replaced = current;
  liveSettings.store(next, std::memory_order_release);
}

bool PublishLiveSettings(const LiveSettings& settings) noexcept {
  LiveSettings* next = new (std::nothrow) LiveSettings;
  if (next == nullptr) return false;
  try {
    *next = settings;
  } catch (...) {
    delete next;  // never published: no reader has seen it
    return false;
  }
  PublishLiveSnapshot(next);
  return true;
}
