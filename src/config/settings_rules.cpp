// The rules that turn the entries of the key/value sections into settings:
// ordering, splitting, switches, integers and the level-colour table.
#include "config/settings_rules.h"
#include "config/settings.h"
#include "support/log.h"

#include <algorithm>
#include <cstring>

namespace {

bool IsSpace(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r'; }

std::string LowerAsciiCopy(const std::string& text) {
  std::string lower = text;
  for (char& c : lower)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return lower;
}

// The common first steps of every section: a non-empty entry of exactly two
// pieces with a non-empty key. Fills the pieces and the lower-cased key, and
// says why an entry fails them.
EntryFate KeyAndValue(const std::string& entry, std::vector<std::string>& pieces, std::string& lowerKey) {
  if (entry.empty()) return EntryFate::kEmpty;
  pieces = SplitAtEquals(entry);
  if (pieces.size() != 2) {
    if (pieces.size() > 2) return EntryFate::kEqualsTwice;
    return entry.find('=') == std::string::npos ? EntryFate::kNoEquals : EntryFate::kNothingAfterEquals;
  }
  lowerKey = LowerAsciiCopy(pieces[0]);
  return lowerKey.empty() ? EntryFate::kEmptyKey : EntryFate::kUsed;
}

// Fills the report of entry `index`, if there are reports.
void Report(EntryReports* reports, std::size_t index, EntryFate fate, std::size_t column = 0) {
  if (reports != nullptr) (*reports)[index] = EntryReport{fate, column, kNoEntry};
}

// Marks every entry of a setting but `decider` as overridden by it.
void ReportOverridden(EntryReports* reports, const std::vector<std::size_t>& given, std::size_t decider) {
  if (reports == nullptr) return;
  for (std::size_t index : given)
    if (index != decider) (*reports)[index].overriddenBy = decider;
}

unsigned DigitValue(char c) noexcept {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'z') return static_cast<unsigned>(c - 'a') + 10;
  if (c >= 'A' && c <= 'Z') return static_cast<unsigned>(c - 'A') + 10;
  return 99;
}

}  // namespace

bool BytewiseLess(const std::string& a, const std::string& b) noexcept {
  const std::size_t common = std::min(a.size(), b.size());
  const int order = common == 0 ? 0 : std::memcmp(a.data(), b.data(), common);  // memcmp: unsigned bytes
  return order != 0 ? order < 0 : a.size() < b.size();
}

void SortEntriesBytewise(IniEntries& entries) { std::sort(entries.begin(), entries.end(), BytewiseLess); }

std::vector<std::string> SplitAtEquals(const std::string& entry) {
  std::vector<std::string> pieces;
  std::size_t start = 0;
  while (start < entry.size()) {
    const std::size_t equals = entry.find('=', start);
    if (equals == std::string::npos) {
      pieces.push_back(entry.substr(start));
      break;
    }
    pieces.push_back(entry.substr(start, equals - start));
    start = equals + 1;  // an '=' at the very end starts no empty piece
  }
  return pieces;
}

IntegerParse ParseInteger(std::string_view text, std::int32_t& value, std::size_t* end) noexcept {
  if (end != nullptr) *end = 0;
  std::size_t i = 0;
  const std::size_t n = text.size();
  while (i < n && IsSpace(text[i])) ++i;
  bool negative = false;
  if (i < n && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  unsigned base = 10;
  if (i + 1 < n && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;  // the game's runtime takes "0x" as the prefix even when no hex digit follows
    i += 2;
  } else if (i < n && text[i] == '0') {
    base = 8;
  }
  // The magnitude, held only up to just past the 32-bit range.
  constexpr std::uint64_t kCap = std::uint64_t{1} << 32;
  std::uint64_t magnitude = 0;
  bool anyDigit = false;
  for (; i < n && DigitValue(text[i]) < base; ++i) {
    anyDigit = true;
    magnitude = std::min(kCap, magnitude * base + DigitValue(text[i]));
  }
  if (!anyDigit) return IntegerParse::InvalidArgument;
  if (end != nullptr) *end = i;
  const std::uint64_t limit = negative ? std::uint64_t{0x80000000} : std::uint64_t{0x7FFFFFFF};
  if (magnitude > limit) return IntegerParse::OutOfRange;
  value = negative ? static_cast<std::int32_t>(-static_cast<std::int64_t>(magnitude))
                   : static_cast<std::int32_t>(magnitude);
  return IntegerParse::Ok;
}

std::int32_t ParseLevelDifference(std::string_view key) noexcept {
  std::size_t i = 0;
  const std::size_t n = key.size();
  while (i < n && IsSpace(key[i])) ++i;
  bool negative = false;
  if (i < n && (key[i] == '+' || key[i] == '-')) negative = key[i++] == '-';
  std::int64_t number = 0;
  for (; i < n && key[i] >= '0' && key[i] <= '9'; ++i)
    number = std::min<std::int64_t>(std::int64_t{0x80000000}, number * 10 + (key[i] - '0'));
  if (negative) number = -number;
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(number, INT32_MIN, INT32_MAX));
}

// Fixed text, here and in the two sections below: the keys are what players
// write in Orrivane.ini (matched lower-cased), and the log lines are what
// they and the tests read. Do not reword any of them.
void ApplyMainSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports) {
  if (reports != nullptr) reports->assign(sorted.size(), EntryReport{});
  std::vector<std::string> pieces;
  std::string key;
  // Per switch: its entries, and the first that acts on it.
  const char* const names[] = {"orrivane", "displayenemyhealthnumbers", "displaycombattarget"};
  std::vector<std::size_t> given[3];
  std::size_t acting[3] = {kNoEntry, kNoEntry, kNoEntry};
  for (std::size_t index = 0; index < sorted.size(); ++index) {
    if (const EntryFate dropped = KeyAndValue(sorted[index], pieces, key); dropped != EntryFate::kUsed) {
      Report(reports, index, dropped);
      continue;
    }
    const bool isTrue = LowerAsciiCopy(pieces[1]) == "true";
    Report(reports, index, isTrue ? EntryFate::kUsed : EntryFate::kNotTrue);
    // The two switches that start on can only be cleared, the third only set.
    if (key == "orrivane") {
      if (!isTrue) record.DisplayEnemyNameText = false;
    } else if (key == "displayenemyhealthnumbers") {
      if (!isTrue) record.DisplayEnemyHealthNumbers = false;
    } else if (key == "displaycombattarget") {
      if (isTrue) record.DisplayCombatTarget = true;
    } else {
      Report(reports, index, EntryFate::kUnknownKey);
      continue;
    }
    const std::size_t which = key == names[0] ? 0 : key == names[1] ? 1 : 2;
    given[which].push_back(index);
    if (acting[which] == kNoEntry && isTrue == (which == 2)) acting[which] = index;
  }
  for (std::size_t which = 0; which < 3; ++which)
    if (!given[which].empty())
      ReportOverridden(reports, given[which], acting[which] != kNoEntry ? acting[which] : given[which].back());
}

void ApplyWidgetSection(const IniEntries& sorted, WidgetStyle& style, EntryReports* reports) {
  if (reports != nullptr) reports->assign(sorted.size(), EntryReport{});
  std::vector<std::string> pieces;
  std::string key;
  std::vector<std::size_t> given[4];  // the entries of OffsetX, OffsetY, Scale and Color
  for (std::size_t index = 0; index < sorted.size(); ++index) {
    if (const EntryFate dropped = KeyAndValue(sorted[index], pieces, key); dropped != EntryFate::kUsed) {
      Report(reports, index, dropped);
      continue;
    }
    // Every entry is converted, known key or not; a failed value counts as 0.
    std::int32_t number = 0;
    std::size_t end = 0;
    EntryFate fate = EntryFate::kUsed;
    switch (ParseInteger(pieces[1], number, &end)) {
      case IntegerParse::Ok:
        if (end < pieces[1].size()) fate = EntryFate::kReadInPart;
        break;
      case IntegerParse::InvalidArgument:
        number = 0;
        fate = EntryFate::kNotANumber;
        LogMessage("%s : invalid argument", pieces[0].c_str());
        LogMessage("   %s", "invalid stoi argument");
        break;
      case IntegerParse::OutOfRange:
        number = 0;
        fate = EntryFate::kOutOfRange;
        LogMessage("%s : out of range", pieces[0].c_str());
        LogMessage("   %s", "stoi argument out of range");
        break;
    }
    Report(reports, index, fate, fate == EntryFate::kReadInPart ? end : 0);
    std::int32_t* const fields[] = {&style.OffsetX, &style.OffsetY, &style.Scale, &style.Color};
    const char* const names[] = {"offsetx", "offsety", "scale", "color"};
    std::size_t which = 0;
    while (which < 4 && key != names[which]) ++which;
    if (which == 4) {
      Report(reports, index, EntryFate::kUnknownKey);
      continue;
    }
    *fields[which] = number;
    given[which].push_back(index);
  }
  for (const std::vector<std::size_t>& entries : given)
    if (!entries.empty()) ReportOverridden(reports, entries, entries.back());  // the last wins
}

void ApplyLevelColorSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports) {
  if (reports != nullptr) reports->assign(sorted.size(), EntryReport{});
  std::vector<std::string> pieces;
  std::string key;
  std::vector<std::size_t> defaults;
  std::map<std::int32_t, std::size_t> firstOfBand;
  for (std::size_t index = 0; index < sorted.size(); ++index) {
    if (const EntryFate dropped = KeyAndValue(sorted[index], pieces, key); dropped != EntryFate::kUsed) {
      Report(reports, index, dropped);
      continue;
    }
    if (key == "default") {
      record.DefaultColor = pieces[1];  // the last in sorted order wins
      defaults.push_back(index);
    } else {
      const std::int32_t band = ParseLevelDifference(pieces[0]);
      record.LevelDifferenceColor.emplace(band, pieces[1]);  // the first wins
      const auto first = firstOfBand.emplace(band, index).first;
      if (reports != nullptr && first->second != index) (*reports)[index].overriddenBy = first->second;
    }
  }
  if (!defaults.empty()) ReportOverridden(reports, defaults, defaults.back());
}
