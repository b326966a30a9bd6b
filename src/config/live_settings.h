#pragma once
// What the features read of the settings: the switches, fixed at the start,
// and the live settings, which a reload of Orrivane.ini may change while the
// game runs and which reach the hooks as one published snapshot. Nothing here
// reads a file.
//
// Threads. The hooks (sites A, B and D, on whatever threads the game runs
// them) only load the published snapshot: one atomic load, then reads of data
// that never changes. The rule at the publish point (PublishLiveSnapshot): a
// snapshot once published is never changed and never freed while the process
// runs, so a hook that loaded it may use it for as long as it likes; each
// snapshot keeps the one it replaced alive, and all of them go with the
// process. A snapshot is published only when a save changed the settings,
// and each of its templates is at most kLiveTemplateLimit
// (config/settings_watch.h), so they are few and small.

#include <atomic>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <vector>

// Placement, size and colour of one text of the health widget. The plug-in
// gives them no unit: the widget movie reads them.
struct WidgetStyle {
  std::int32_t OffsetX;
  std::int32_t OffsetY;
  std::int32_t Scale;
  std::int32_t Color;
  friend bool operator==(const WidgetStyle&, const WidgetStyle&) = default;
};

// Level difference (enemy level minus player level) -> colour text. Each key
// is the lower end of a band reaching up to the next key.
using LevelColorTable = std::map<std::int32_t, std::string>;

// Tokens of the name template: literal text (never containing '$', possibly
// empty) or one of the placeholders below.
using NameTemplate = std::vector<std::string>;

// The placeholders the template reader makes of ${level}, ${name}, ${color}.
inline constexpr char kLevelPlaceholder[] = "$1";
inline constexpr char kNamePlaceholder[] = "$2";
inline constexpr char kColorPlaceholder[] = "$3";

// What a token stands for. A token beginning with '$' is a placeholder, told
// apart by its last character; with any other last character it stands for
// nothing (the reader never makes such a token).
enum class TokenKind { kLiteral, kLevel, kName, kColor, kNothing };

inline TokenKind KindOfToken(const std::string& token) noexcept {
  if (token.empty() || token.front() != '$') return TokenKind::kLiteral;
  switch (token.back()) {
    case '1': return TokenKind::kLevel;
    case '2': return TokenKind::kName;
    case '3': return TokenKind::kColor;
    default: return TokenKind::kNothing;
  }
}

// The health figures' template as the widget movie gets it: the first usable
// line after "[EnemyHealthText]" with its literal text and the placeholders
// below kept, every other placeholder and stray '$' dropped. Absent when the
// file has no such line: the widget then draws the figures its own way.
using HealthTemplate = std::optional<std::string>;

// Fixed text: the placeholders players write, which the widget movie replaces.
inline constexpr char kHealthFigurePlaceholder[] = "${health}";
inline constexpr char kMaxFigurePlaceholder[] = "${max}";
inline constexpr char kPercentPlaceholder[] = "${percent}";

// The switches of the three features, filled from [Main]: they decide at data
// ready which calls are patched, and a reload does not change them. The name
// text's key is "orrivane", and the dump labels it "Orrivane".
struct Switches {
  bool DisplayEnemyNameText = true;  // sites A, B and C
  bool DisplayEnemyHealthNumbers = true;
  bool DisplayCombatTarget = false;
  friend bool operator==(const Switches&, const Switches&) = default;
};

struct LiveSettings;

// Which publish made a snapshot: the publisher's bookkeeping, no setting. Any
// two compare equal, so two snapshots are equal when their settings are.
struct SnapshotHistory {
  // Counts the publishes that changed either widget style; the widget driver
  // compares it with the one its last Setup carried.
  std::uint32_t StyleRevision = 0;
  // Counts the publishes that changed the health figures' template; the
  // widget driver compares it with the one it last sent.
  std::uint32_t HealthTextRevision = 0;
  // The snapshot this one replaced, kept alive with it (see above).
  const LiveSettings* Replaced = nullptr;
  friend bool operator==(const SnapshotHistory&, const SnapshotHistory&) noexcept { return true; }
};

// What the hooks read of the settings, with the values they have before any
// file is read: one reload's result, immutable once published.
struct LiveSettings : SnapshotHistory {
  WidgetStyle EnemyHealthNumbers{0, 30, 100, 0xFFFFFF};
  WidgetStyle CombatTarget{110, 45, 100, 0xFFFFFF};
  LevelColorTable LevelDifferenceColor;
  std::string DefaultColor = "#999999";
  NameTemplate EnemyNameText;
  HealthTemplate EnemyHealthText;
  friend bool operator==(const LiveSettings&, const LiveSettings&) = default;
};

// The snapshot in use. Never null: before data ready it is the initial values'.
extern std::atomic<const LiveSettings*> liveSettings;

// The hooks' one load at each call.
inline const LiveSettings& CurrentLiveSettings() noexcept { return *liveSettings.load(std::memory_order_acquire); }

// Publishes `next`, made with new and never published, as the snapshot in use,
// after the one in use: its style revision counts on if a style differs, its
// health text revision if the health figures' template does. Only one thread
// at a time may publish: data ready before the watcher starts, then the
// watcher (tests and tools on their own thread).
void PublishLiveSnapshot(LiveSettings* next) noexcept;

// Publishes a copy of `settings` (a record's live part) the same way. Returns
// false, and publishes nothing, when memory runs out.
bool PublishLiveSettings(const LiveSettings& settings) noexcept;
