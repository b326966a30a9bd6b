// The settings page's module: the plug-in's reading, dump, composer and
// markup code and the preview's hints, called by the page's script. The
// script writes fields into the input buffer, calls one function, and reads
// the fields it gets back from the output buffer. A field is its length (4
// bytes, little-endian) and its bytes; texts are the file's own bytes.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings.h"
#include "preview_hints.h"
#include "preview_html.h"
#include "preview_report.h"
#include "preview_walk.h"
#include "settings_edit.h"
#include "support/log_capture.h"

namespace {

std::string input;
std::string output;

// Where the module reads the file it is given: the page's system interface
// serves the bytes of the last call under this name.
constexpr char kIniPath[] = "/Orrivane.ini";

std::vector<std::string_view> InputFields() {
  std::vector<std::string_view> fields;
  std::size_t at = 0;
  while (at + 4 <= input.size()) {
    const auto byte = [&](std::size_t i) {
      return static_cast<std::uint32_t>(static_cast<unsigned char>(input[at + i]));
    };
    const std::uint32_t length = byte(0) | byte(1) << 8 | byte(2) << 16 | byte(3) << 24;
    at += 4;
    if (length > input.size() - at) break;
    fields.push_back(std::string_view(input).substr(at, length));
    at += length;
  }
  return fields;
}

void Put(std::string_view field) {
  const auto length = static_cast<std::uint32_t>(field.size());
  for (int shift = 0; shift < 32; shift += 8) output += static_cast<char>((length >> shift) & 0xFF);
  output += field;
}

void Put(long long number) { Put(std::to_string(number)); }

// Decimal digits up to the first other byte, at most `limit`.
unsigned long long NumberOf(std::string_view text, unsigned long long limit) {
  unsigned long long value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') break;
    value = value * 10 + static_cast<unsigned long long>(c - '0');
    if (value > limit) return limit;
  }
  return value;
}

std::uint16_t LevelOf(std::string_view text) { return static_cast<std::uint16_t>(NumberOf(text, 65535)); }

// A change of the file's bytes (the first field) by `edit`; its answer is
// "ok" and the new bytes, or "no" and why.
template <typename Edit>
std::uint32_t Change(std::size_t fieldsNeeded, Edit edit) {
  const std::vector<std::string_view> fields = InputFields();
  output.clear();
  if (fields.size() < fieldsNeeded) return 0;
  std::string bytes(fields[0]), problem;
  if (edit(fields, bytes, problem))
    Put("ok"), Put(bytes);
  else
    Put("no"), Put(problem);
  return static_cast<std::uint32_t>(output.size());
}

std::string StyleColour(std::int32_t color) {
  static const char digits[] = "0123456789ABCDEF";
  std::string text = "0x";
  for (int shift = 20; shift >= 0; shift -= 4) text += digits[(static_cast<std::uint32_t>(color) >> shift) & 0xF];
  return text;
}

void PutStyle(const char* section, const WidgetStyle& style) {
  const std::string name(section);
  Put(name + "/OffsetX"), Put(style.OffsetX);
  Put(name + "/OffsetY"), Put(style.OffsetY);
  Put(name + "/Scale"), Put(style.Scale);
  Put(name + "/Color"), Put(StyleColour(style.Color));
}

}  // namespace

extern "C" {

// The input buffer, `size` bytes long, for the script to fill.
[[clang::export_name("input_buffer")]] char* InputBuffer(std::uint32_t size) {
  input.assign(size, '\0');
  return input.data();
}

[[clang::export_name("output_buffer")]] const char* OutputBuffer() { return output.data(); }

// The file the script serves as kIniPath.
[[clang::export_name("ini_path")]] const char* IniPath() { return kIniPath; }

// Input: the file's bytes, the player's level, and an enemy of the player's
// own (name and level; no name: none). Output: the log text; the number of
// hints, then each hint's line, text, line to paste as printed and as bytes;
// the bar page; the number of settings, then each one's name and value; the
// number of bands, then each band's key and colour; the two template lines.
[[clang::export_name("check")]] std::uint32_t Check() {
  const std::vector<std::string_view> fields = InputFields();
  output.clear();
  if (fields.size() < 4) return 0;
  const std::string_view bytes = fields[0];
  const std::uint16_t playerLevel = LevelOf(fields[1]);

  Settings = SettingsRecord();
  ClearCapturedLog();
  LoadAndLogSettings(kIniPath);
  std::string log;
  for (const CapturedLogLine& line : CapturedLog()) log += line.text + "\n";
  if (!log.empty()) log.pop_back();
  Put(log);

  const std::vector<PreviewHint> hints = FindHints(bytes, Settings, nullptr);
  Put(static_cast<long long>(hints.size()));
  for (const PreviewHint& hint : hints) {
    Put(hint.line);
    Put(hint.text);
    Put(FixAsPrinted(hint));
    Put(hint.fix);
  }

  std::vector<PreviewEnemyRow> enemies = DefaultEnemies(playerLevel);
  if (!fields[2].empty()) enemies.push_back({std::string(fields[2]), LevelOf(fields[3]), true});
  std::vector<PreviewBar> bars;
  for (const PreviewEnemyRow& row : enemies) bars.push_back(ComposeBar(row, playerLevel));
  Put(BarPage(bars, playerLevel, Settings));

  Put(3 + 8 + 1);
  Put("Main/Orrivane"), Put(Settings.DisplayEnemyNameText ? "true" : "false");
  Put("Main/DisplayEnemyHealthNumbers"), Put(Settings.DisplayEnemyHealthNumbers ? "true" : "false");
  Put("Main/DisplayCombatTarget"), Put(Settings.DisplayCombatTarget ? "true" : "false");
  PutStyle("EnemyHealthNumbers", Settings.EnemyHealthNumbers);
  PutStyle("CombatTarget", Settings.CombatTarget);
  Put("LevelDifferenceColor/Default"), Put(Settings.DefaultColor);
  Put(static_cast<long long>(Settings.LevelDifferenceColor.size()));
  for (const auto& [key, colour] : Settings.LevelDifferenceColor) Put(key), Put(colour);

  // The template lines as the file has them, for the page's fields.
  for (const char* header : {"[EnemyNameText]", "[EnemyHealthText]"}) {
    std::string_view line;
    Put(TemplateLineOf(bytes, header, line) != 0 ? line : std::string_view());
  }
  return static_cast<std::uint32_t>(output.size());
}

// Input: the file's bytes, a section, a key, a value, and "remove" to take
// the key out. Output: "ok" and the new bytes, or "no" and why.
[[clang::export_name("set")]] std::uint32_t Set() {
  return Change(5, [](const std::vector<std::string_view>& fields, std::string& bytes, std::string& problem) {
    return SetSetting(bytes, fields[1], fields[2], fields[3], fields[4] == "remove", problem);
  });
}

// Input: the file's bytes, a line number and the text to put there. Output
// as Set's.
[[clang::export_name("replace_line")]] std::uint32_t ReplaceLineOfFile() {
  return Change(3, [](const std::vector<std::string_view>& fields, std::string& bytes, std::string& problem) {
    return ReplaceLine(bytes, static_cast<int>(NumberOf(fields[1], INT32_MAX)), fields[2], problem);
  });
}
}
