// The rules of the key/value sections on any entries. The first byte picks the
// section ("Main", a widget section, "LevelDifferenceColor"), the rest are the
// entries, one per line. The sorted entries are applied and compared with a
// model of the rules built on the standard library, log lines included: a key
// full of '%' must come out of the log as written.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_rules.h"
#include "reference_integer.h"
#include "support/log_capture.h"

namespace {

void Fail(const char* what) {
  std::fprintf(stderr, "apply rules: %s\n", what);
  std::abort();
}

// A piece ends at each '=', and the rest counts only if the entry does not end in one: "a=b" and
// "a=b=" both give a and b, "a=" gives only a, "a==" gives a and an empty piece, and an empty
// entry gives none.
std::vector<std::string> ModelSplit(const std::string& entry) {
  std::vector<std::string> pieces;
  std::string piece;
  for (char c : entry) {
    if (c == '=') {
      pieces.push_back(piece);
      piece.clear();
    } else {
      piece += c;
    }
  }
  if (!entry.empty() && entry.back() != '=') pieces.push_back(piece);
  return pieces;
}

// Folds ASCII letters only, whatever the locale; other bytes stay as they are.
std::string Lower(std::string text) {
  for (char& c : text)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + ('a' - 'A'));
  return text;
}

// Compares as unsigned: with a signed char the byte 0xE9 would be negative and sort before 'a'.
bool ModelLess(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

// The common steps: two pieces and a non-empty key.
bool ModelKeyValue(const std::string& entry, std::string& key, std::string& lowerKey, std::string& value) {
  // So "a=" and "a=b=c" are skipped without a log line, while "a==" passes with an empty value.
  const std::vector<std::string> pieces = ModelSplit(entry);
  if (pieces.size() != 2 || pieces[0].empty()) return false;
  key = pieces[0];
  lowerKey = Lower(key);
  value = pieces[1];
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  SetLogEcho(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const int section = data[0] % 3;
  IniEntries entries;
  std::string entry;
  for (std::size_t i = 1; i < size; ++i) {
    if (data[i] == '\n') {
      entries.push_back(entry);
      entry.clear();
    } else {
      entry += static_cast<char>(data[i]);
    }
  }
  // The last line needs no line feed. An input of one byte therefore gives a single empty entry,
  // and a final line feed adds one.
  entries.push_back(entry);

  for (const std::string& e : entries)
    if (SplitAtEquals(e) != ModelSplit(e)) Fail("SplitAtEquals");
  // Sorting comes before applying because the order decides which of several duplicate keys
  // counts.
  SortEntriesBytewise(entries);
  // Comparing neighbours is enough, since the order is transitive.
  for (std::size_t i = 1; i < entries.size(); ++i)
    if (ModelLess(entries[i], entries[i - 1])) Fail("sort order");

  // Both start from the same defaults, so a field that no entry sets must still be equal at the
  // end.
  SettingsRecord record, model;
  std::vector<std::string> expectedLog;
  std::string key, lowerKey, value;
  // The captured log outlives one input, so lines from the run before would upset the count below.
  ClearCapturedLog();
  switch (section) {
    case 0:
      ApplyMainSection(entries, record);
      for (const std::string& e : entries) {
        if (!ModelKeyValue(e, key, lowerKey, value)) continue;
        // Only "true", in any case, is on; "1" is off. The first two switches are joined with AND,
        // so one off entry settles them and no later duplicate turns them on again. The third is
        // joined with OR, so one "true" settles it.
        const bool on = Lower(value) == "true";
        if (lowerKey == "orrivane") model.DisplayEnemyNameText = model.DisplayEnemyNameText && on;
        if (lowerKey == "displayenemyhealthnumbers")
          model.DisplayEnemyHealthNumbers = model.DisplayEnemyHealthNumbers && on;
        if (lowerKey == "displaycombattarget") model.DisplayCombatTarget = model.DisplayCombatTarget || on;
      }
      break;
    case 1:
      ApplyWidgetSection(entries, record.EnemyHealthNumbers);
      for (const std::string& e : entries) {
        if (!ModelKeyValue(e, key, lowerKey, value)) continue;
        std::int32_t number = 0;
        // The value is converted before the key is looked at, so an unknown key with a bad number
        // is logged too.
        switch (reference::Stoi(value, number)) {
          case IntegerParse::Ok: break;
          case IntegerParse::InvalidArgument:
            number = 0;
            // The key is logged in its own spelling, not in lower case, and ends at its first NUL,
            // as a C string does.
            expectedLog.push_back(key.substr(0, key.find('\0')) + " : invalid argument");
            expectedLog.push_back("   invalid stoi argument");
            break;
          case IntegerParse::OutOfRange:
            number = 0;
            expectedLog.push_back(key.substr(0, key.find('\0')) + " : out of range");
            expectedLog.push_back("   stoi argument out of range");
            break;
        }
        // A later duplicate overwrites: "scale=10" sorts before "scale=9", so 9 stays. A value
        // that failed to convert stores 0 and does not keep the earlier number.
        WidgetStyle& style = model.EnemyHealthNumbers;
        if (lowerKey == "offsetx") style.OffsetX = number;
        if (lowerKey == "offsety") style.OffsetY = number;
        if (lowerKey == "scale") style.Scale = number;
        if (lowerKey == "color") style.Color = number;
      }
      break;
    default:
      ApplyLevelColorSection(entries, record);
      for (const std::string& e : entries) {
        if (!ModelKeyValue(e, key, lowerKey, value)) continue;
        if (lowerKey == "default") {
          model.DefaultColor = value;
        } else {
          // Here insert keeps the first entry for a number: of "2=aa" and "2=bb", aa stays. The
          // default colour above works the other way, with the last one winning.
          model.LevelDifferenceColor.insert({reference::LevelDifference(key), value});
        }
      }
      break;
  }

  // All fields are compared whichever section ran, so a section that changes another's settings
  // fails as well.
  if (record.DisplayEnemyNameText != model.DisplayEnemyNameText ||
      record.DisplayEnemyHealthNumbers != model.DisplayEnemyHealthNumbers ||
      record.DisplayCombatTarget != model.DisplayCombatTarget)
    Fail("switches");
  const WidgetStyle& a = record.EnemyHealthNumbers;
  const WidgetStyle& b = model.EnemyHealthNumbers;
  if (a.OffsetX != b.OffsetX || a.OffsetY != b.OffsetY || a.Scale != b.Scale || a.Color != b.Color)
    Fail("widget style");
  if (record.DefaultColor != model.DefaultColor || record.LevelDifferenceColor != model.LevelDifferenceColor)
    Fail("level colours");

  // Messages are cut at the log buffer's 8191 characters.
  const std::vector<CapturedLogLine>& log = CapturedLog();
  // Equal sizes are settled first, because the loop indexes expectedLog by the captured log's
  // length.
  if (log.size() != expectedLog.size()) Fail("number of log lines");
  for (std::size_t i = 0; i < log.size(); ++i)
    if (log[i].text != expectedLog[i].substr(0, 8191)) Fail("log line");
  return 0;
}
