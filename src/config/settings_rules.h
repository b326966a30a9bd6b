#pragma once
// The rules applied to the settings file's entries: their order, how a value
// is split and converted, and what became of each entry.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_entries.h"
#include "config/live_settings.h"
#include "config/settings.h"

// Ascending byte-wise order: unsigned bytes over the common length, then the
// shorter text first.
bool BytewiseLess(const std::string& a, const std::string& b) noexcept;
void SortEntriesBytewise(IniEntries& entries);

// The pieces between the '=' characters; a final '=' adds no empty piece.
std::vector<std::string> SplitAtEquals(const std::string& entry);

// Converts like std::stoi(text, nullptr, 0) on the game's platform, without
// exceptions: leading white space, a sign, "0x"/"0X" hexadecimal, a leading '0'
// octal, else decimal; digits up to the first non-digit of that base.
// `end`, if given, gets the offset of the first byte not read (0 when no digit
// was read).
enum class IntegerParse { Ok, InvalidArgument, OutOfRange };
IntegerParse ParseInteger(std::string_view text, std::int32_t& value, std::size_t* end = nullptr) noexcept;

// A level-difference key: leading white space, a sign, decimal digits up to the
// first non-digit; no digits gives 0, beyond 32 bits saturates. Never fails.
std::int32_t ParseLevelDifference(std::string_view key) noexcept;

// What the rules did with one entry, for a tool that tells a player why a line
// of the file counts or not. The plug-in asks for none: the rules act the same
// with a report or without.
enum class EntryFate {
  kUsed,                // the setting takes the value as written
  kReadInPart,          // a number read up to `column` of the value, the rest ignored
  kNotANumber,          // a number with no digit: the field becomes 0 (the log says so)
  kOutOfRange,          // a number beyond 32 bits: the field becomes 0 (the log says so)
  kNotTrue,             // a switch's value that is not the word true
  kEmpty,               // dropped: an empty entry
  kNoEquals,            // dropped: no '='
  kNothingAfterEquals,  // dropped: nothing after its one '='
  kEqualsTwice,         // dropped: '=' more than once
  kEmptyKey,            // dropped: nothing before the '='
  kUnknownKey,          // dropped: no setting of the section has this key
};

// Whether the entry reaches no setting at all.
inline bool IsDropped(EntryFate fate) noexcept { return fate >= EntryFate::kEmpty; }

inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

struct EntryReport {
  EntryFate fate = EntryFate::kUsed;
  std::size_t column = 0;               // kReadInPart: the value's first byte not read
  std::size_t overriddenBy = kNoEntry;  // the entry of the same setting that decides it instead
};
// One report per entry of the sorted list, in its order.
using EntryReports = std::vector<EntryReport>;

// The section rules; each fills `reports`, when given, for every entry.
void ApplyMainSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports = nullptr);
void ApplyWidgetSection(const IniEntries& sorted, WidgetStyle& style, EntryReports* reports = nullptr);
void ApplyLevelColorSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports = nullptr);
