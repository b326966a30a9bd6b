// The shipped settings file with the slips players make (comments with and
// without '=', ':' for '=', '=' typed twice, quotes straight and curly, units,
// blanks inside values, // comments, wrapped lines), a few to a file. On every
// file: each hint that names a value names the one the plug-in holds, and each
// line it offers to paste, pasted in, takes its hint away and gives its value.
#include <gtest/gtest.h>

#include <cstdio>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "config/settings.h"
#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "file_lines.h"
#include "preview_fates.h"
#include "preview_hints.h"
#include "preview_text.h"
#include "support/log_capture.h"

namespace {

using Lines = std::vector<std::string>;

std::string Joined(const Lines& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The lower-cased section each line lies in ("" before the first header).
Lines SectionsOf(const Lines& lines) {
  Lines sections;
  std::string section;
  for (const std::string& line : lines) {
    const std::string_view trimmed = TrimProfileBlanks(line);
    if (!trimmed.empty() && trimmed.front() == '[' && trimmed.find(']') != std::string_view::npos)
      section = Lower(TrimProfileBlanks(trimmed.substr(1, trimmed.find(']') - 1)));
    sections.push_back(section);
  }
  return sections;
}

bool IsSetting(std::string_view line) {
  return !line.empty() && line.front() != ';' && line.front() != '[' && line.find('=') != std::string_view::npos;
}

// One slip on line `at` of `lines`, chosen by `kind`.
void Mutate(Lines& lines, std::size_t at, unsigned kind) {
  std::string& line = lines[at];
  const std::size_t equals = line.find('=');
  const std::string key = equals == std::string::npos ? line : line.substr(0, equals);
  const std::string value = equals == std::string::npos ? std::string() : line.substr(equals + 1);
  switch (kind) {
    case 0: line += " ; a note"; break;
    case 1: line += " ; 0 = off"; break;
    case 2: line = key + ": " + value; break;
    case 3: line = key + "==" + value; break;
    case 4: line = key + " = = " + value; break;
    case 5: line = key + "=\"" + value + "\""; break;
    case 6: line = key + "=\xE2\x80\x9C" + value + "\xE2\x80\x9D"; break;
    case 7: line = key + "=" + value + (key == "Scale" ? "%" : "px"); break;
    case 8: line = key + "=" + value.substr(0, value.size() / 2) + " " + value.substr(value.size() / 2); break;
    case 9: line += " // a note"; break;
    default: {  // wrapped at a blank in its middle, as a forum or an editor does
      const std::size_t blank = line.find(' ', line.size() / 2);
      if (blank == std::string::npos) break;
      const std::string rest = line.substr(blank + 1);
      line.resize(blank);
      lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(at) + 1, rest);
      break;
    }
  }
}

struct Counts {
  std::size_t files = 0, hints = 0, valuesNamed = 0, fixes = 0;
};

// The value a hint names for the setting of its line, where it names one, in
// the words the hints use; and what the record holds for that setting.
struct NamedValue {
  std::string named, held;
};

// The text between `before` and `after` where `after` follows the last
// `before` ahead of it, or nullopt.
std::optional<std::string> Between(const std::string& text, const std::string& before, const std::string& after) {
  const std::size_t end = text.find(after);
  if (end == std::string::npos) return std::nullopt;
  const std::size_t start = text.rfind(before, end);
  if (start == std::string::npos) return std::nullopt;
  return text.substr(start + before.size(), end - start - before.size());
}

// The word right before `at` in `text`.
std::string WordBefore(const std::string& text, std::size_t at) {
  std::size_t start = at;
  while (start > 0 && text[start - 1] != ' ') --start;
  return text.substr(start, at - start);
}

std::optional<NamedValue> ValueNamed(const PreviewHint& hint, const std::string& section, const std::string& line,
                                     const SettingsRecord& record) {
  const std::string& text = hint.text;
  const std::string key(TrimProfileBlanks(std::string_view(line).substr(0, line.find_first_of("=: "))));
  // "OffsetX is 0 (its default)", "the default colour is #999999 (from another line)"
  for (const char* source : {" (its default)", " (from another line)"}) {
    const std::size_t end = text.find(source);
    if (end == std::string::npos) continue;
    const std::size_t is = text.rfind(" is ", end);
    if (is == std::string::npos) continue;
    const std::string named = WordBefore(text, is);
    return NamedValue{text.substr(is + 4, end - is - 4),
                      SettingValue(section, named == "colour" ? std::string("default") : named, record)};
  }
  // "so Scale is 1, and ignores", "read as octal, so this is 8."
  if (const auto value = Between(text, " is ", ", and ignores")) {
    const std::size_t is = text.find(" is " + *value + ", and ignores");
    return NamedValue{*value, SettingValue(section, WordBefore(text, is), record)};
  }
  if (const auto value = Between(text, "read as octal, so this is ", ". Write"))
    return NamedValue{*value, SettingValue(section, key, record)};
  if (text.find("so the plug-in reads 0") != std::string::npos || text.find(", so 0, black") != std::string::npos)
    return NamedValue{Lower(key) == "color" ? "0x000000" : "0", SettingValue(section, key, record)};
  const std::pair<const char*, bool SettingsRecord::*> switches[] = {
      {"turns the enemy name text off", &SettingsRecord::DisplayEnemyNameText},
      {"turns the health numbers off", &SettingsRecord::DisplayEnemyHealthNumbers},
      {"leaves the combat target display off", &SettingsRecord::DisplayCombatTarget}};
  for (const auto& [words, field] : switches)
    if (hint.text.find(words) != std::string::npos) return NamedValue{"false", record.*field ? "true" : "false"};
  return std::nullopt;
}

// What the record holds for the key of a pasted line key=value, against what
// the line means; nullopt for a line that is no such entry.
std::optional<NamedValue> ValuePasted(const std::string& section, const std::string& fix,
                                      const SettingsRecord& record) {
  const std::size_t equals = fix.find('=');
  if (equals == std::string::npos || fix.front() == ';' || fix.front() == '[') return std::nullopt;
  const std::string key = fix.substr(0, equals), value = fix.substr(equals + 1);
  if (section == "leveldifferencecolor" && Lower(key) != "default") {
    const auto band = record.LevelDifferenceColor.find(ParseLevelDifference(key));
    return NamedValue{value, band == record.LevelDifferenceColor.end() ? std::string("no band") : band->second};
  }
  const std::string held = SettingValue(section, key, record);
  if (held.empty()) return std::nullopt;
  if (section == "main") return NamedValue{Lower(value) == "true" ? "true" : "false", held};
  if (section == "leveldifferencecolor") return NamedValue{value, held};
  std::int32_t number = 0;
  if (ParseInteger(value, number) != IntegerParse::Ok) return NamedValue{value + " (no number)", held};
  WidgetStyle style{number, number, number, number};
  SettingsRecord meant;
  meant.EnemyHealthNumbers = style;
  return NamedValue{SettingValue("enemyhealthnumbers", key, meant), held};
}

TEST(PreviewMutatedFiles, HintsNameTheRecordsValuesAndFixesHold) {
  SetLogEcho(false);
  const std::string shipped = ReadFileBytes(ORRIVANE_SHIPPED_INI);
  ASSERT_FALSE(shipped.empty()) << ORRIVANE_SHIPPED_INI;
  const Lines original = SplitLines(shipped);
  std::vector<std::size_t> targets;  // the settings and the name template
  for (std::size_t i = 0; i < original.size(); ++i)
    if (IsSetting(original[i]) || original[i].rfind("<font", 0) == 0) targets.push_back(i);

  std::mt19937 random(20270105);  // fixed: the same files on every run
  Counts counts;
  constexpr int kFiles = 1000;
  for (int file = 0; file < kFiles; ++file) {
    Lines lines = original;
    std::string slips;
    // A few slips on distinct lines, from the last line up so that a wrapped
    // line moves none still to come.
    std::vector<std::size_t> chosen;
    for (int n = 1 + static_cast<int>(random() % 3); n > 0; --n) chosen.push_back(targets[random() % targets.size()]);
    std::sort(chosen.rbegin(), chosen.rend());
    chosen.erase(std::unique(chosen.begin(), chosen.end()), chosen.end());
    for (std::size_t at : chosen) {
      const unsigned kind = random() % 11;
      Mutate(lines, at, kind);
      slips += "line " + std::to_string(at + 1) + " slip " + std::to_string(kind) + "; ";
    }
    const std::string bytes = Joined(lines);
    const Lines sections = SectionsOf(lines);
    const SettingsRecord record = ReadAsPlugin(bytes);
    const std::vector<PreviewHint> hints = FindHints(bytes, record);
    ++counts.files;
    counts.hints += hints.size();
    for (const PreviewHint& hint : hints) {
      if (hint.line < 1 || static_cast<std::size_t>(hint.line) > lines.size()) continue;
      const std::size_t index = static_cast<std::size_t>(hint.line) - 1;
      const std::string where =
          slips + "\nline " + std::to_string(hint.line) + ": " + lines[index] + "\nhint: " + hint.text;
      if (const auto value = ValueNamed(hint, sections[index], lines[index], record)) {
        ++counts.valuesNamed;
        EXPECT_EQ(value->named, value->held) << where;
      }
      if (hint.fix.empty()) continue;
      ++counts.fixes;
      Lines fixed = lines;
      fixed[index] = hint.fix;
      const std::string fixedBytes = Joined(fixed);
      const SettingsRecord after = ReadAsPlugin(fixedBytes);
      for (const PreviewHint& again : FindHints(fixedBytes, after)) {
        EXPECT_NE(again.line, hint.line) << where << "\npasted: " << hint.fix << "\nstill: " << again.text;
      }
      if (const auto pasted = ValuePasted(sections[index], hint.fix, after)) {
        EXPECT_EQ(pasted->named, pasted->held) << where << "\npasted: " << hint.fix;
      }
    }
  }
  std::printf("%zu files, %zu hints, %zu of them naming a value, %zu lines to paste checked\n", counts.files,
              counts.hints, counts.valuesNamed, counts.fixes);
  // The slips are of the kinds the hints are for: most files have some.
  EXPECT_GT(counts.valuesNamed, 50u);
  EXPECT_GT(counts.fixes, 50u);
}

// Lines whose hints have the most to say: several look-alikes with long
// names, long templates to quote, lines ending in a lone CR, letters not in
// UTF-8 far along a line. Each hint is whole within the length a console
// shows, its call to write the line kept.
TEST(PreviewHintLength, LongestWordingsFitWhole) {
  SetLogEcho(false);
  const std::string longText(120, 'x');
  const std::string cases[] = {
      // A no-break space, a soft hyphen, a zero-width space and a full-width
      // bracket in the markup of a long template.
      "[EnemyNameText]\n<font\xC2\xA0"
      "color='${color}'>" +
          longText + "${le\xC2\xADvel}${na\xE2\x80\x8Bme}</font\xEF\xBC\xBD ${name}\n",
      "[EnemyHealthNumbers]\nScale=\xEF\xBC\x91\xEF\xBC\x95\xEF\xBC\x90\xEF\xBC\x90\n",
      "[Main]\nOrrivane=true\n\xEF\xBB\xBF[CombatTarget]\nScale=100\n",
      "[LevelDifferenceColor]\n\xE2\x88\x92"
      "10=#4F8FFF\n-5=#5FD35F\n",
      "[EnemyNameText]\n${name}\n[EnemyHealthText]\n${health}\xC2\xA0/ ${ma\xE2\x80\x8Bx}" + longText + "\n",
      "[Main]\rOrrivane=true\r[EnemyNameText]\r${name}\r",
      "[Main]\nOrrivane=true\r[EnemyNameText]\n${name}\n",
      "[EnemyNameText]\n<font color='${color}'>" + longText + "\r${name}\n",
      // Letters saved in a code page, where the Windows preview names them.
      "[EnemyNameText]\n" + longText +
          "${name} \xE9\xE9\xE9p\xE9"
          "e\n",
  };
  // A code page in which every byte reads as one letter, as Windows-1252 reads 0xE9.
  const AnsiDecoder ansi = [](std::string_view) { return std::string("\xC3\xA9"); };
  for (const std::string& bytes : cases) {
    const std::vector<PreviewHint> hints = FindHints(bytes, ReadAsPlugin(bytes), ansi);
    EXPECT_FALSE(hints.empty()) << Shown(bytes, 400);
    for (const PreviewHint& hint : hints) {
      std::size_t characters = 0;
      for (const char c : hint.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      const std::string where =
          "file: " + Shown(bytes, 400) + "\nhint (" + std::to_string(characters) + " characters): " + hint.text;
      EXPECT_LE(characters, kHintCharacters) << where;
      EXPECT_NE(std::string(".:?").find(hint.text.back()), std::string::npos) << "cut short\n" << where;
    }
  }
}

}  // namespace
