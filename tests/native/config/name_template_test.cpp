// The name template: the tokenizer's state machine and the line reader, at the
// start (from the file) and at a reload (from the bytes read).
#include "config/settings_file.h"
#include "config/settings_templates.h"
#include "config/settings_watch.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include <unistd.h>

namespace {

TEST(ConfigTemplate, TokenizeTemplateLine) {
  const struct {
    const char* line;
    NameTemplate tokens;
  } cases[] = {
      {"${name}", {"$2", ""}},
      {"${name} ", {"$2", " "}},
      {"Lv.${level} ${name}", {"Lv.", "$1", " ", "$2", ""}},
      {"[${level}] ${name}", {"[", "$1", "] ", "$2", ""}},
      {"${level}${name}", {"$1", "$2", ""}},
      {"${Level}", {""}},
      {"a${foo}b", {"a", "b"}},
      {"abc$", {"abc", ""}},
      {"$x", {"x"}},
      {"${abc", {"abc"}},
      {"${na}me}", {"me}"}},
      {"<font color='${color}'>${name}</font>", {"<font color='", "$3", "'>", "$2", "</font>"}},
      {"$$${}{", {"{"}},
      {"${a ${b", {"a ", "b"}},
      {"${a}${b", {"b"}},
      {"", {}},
  };
  for (const auto& c : cases) {
    NameTemplate tokens;
    TokenizeTemplateLine(c.line, tokens);
    EXPECT_EQ(tokens, c.tokens) << '"' << c.line << '"';
    // What a reload measures before it splits a line is what the split holds.
    EXPECT_EQ(TemplateLineBytes(c.line), TemplateBytes(tokens)) << '"' << c.line << '"';
  }
}

// The report walks the lines as the reader does: the skipped ones, the
// template, then the lines it never reads up to the next section.
TEST(ConfigTemplate, ReportsTheFateOfEveryLineAfterTheHeader) {
  using F = TemplateLineFate;
  const struct {
    const char* file;
    bool header;
    std::vector<std::pair<F, bool>> lines;  // fate, looks wrapped
  } cases[] = {
      {"[Main]\n[EnemyNameText]\r\n\t\n; c\n<b>${level}\n${name}</b>\n\nx\n[Next]\ny\n",
       true,
       {{F::kBlank, false},
        {F::kComment, false},
        {F::kTemplate, false},
        {F::kNotRead, true},
        {F::kNotRead, false},
        {F::kNotRead, false}}},
      {"[EnemyNameText]\n; Write the template below, with\nplaceholders such as ${level}\n${name}\n",
       true,
       {{F::kComment, false}, {F::kTemplate, true}, {F::kNotRead, false}}},
      {"[EnemyNameText]\n; The template:\n${name}\n", true, {{F::kComment, false}, {F::kTemplate, false}}},
      {"[EnemyNameText]\n;<b>${level}\n</b> ${name}\n", true, {{F::kComment, false}, {F::kTemplate, true}}},
      {"[EnemyNameText]\n;\n\n", true, {{F::kComment, false}, {F::kBlank, false}}},
      {"[enemynametext]\n${name}\n", false, {}},
  };
  // A second template line that is a whole template of its own is no rest.
  const TemplateReport health =
      ReportTemplateLines("[EnemyHealthText]\n${health} / ${max}\n${percent}%\n", "[EnemyHealthText]");
  ASSERT_EQ(health.lines.size(), 2u);
  EXPECT_EQ(health.lines[1].fate, F::kNotRead);
  EXPECT_FALSE(health.lines[1].looksWrapped);
  for (const auto& c : cases) {
    const TemplateReport report = ReportTemplateLines(c.file, "[EnemyNameText]");
    EXPECT_EQ(report.headerFound, c.header) << c.file;
    std::vector<std::pair<F, bool>> lines;
    for (const TemplateLineReport& line : report.lines) lines.emplace_back(line.fate, line.looksWrapped);
    EXPECT_EQ(lines, c.lines) << c.file;
    NameTemplate tokens;
    ReadNameTemplateOf(c.file, tokens);
    // The line the report calls the template is the one the reader tokenized.
    for (const TemplateLineReport& line : report.lines)
      if (line.fate == F::kTemplate) {
        NameTemplate fromReport;
        TokenizeTemplateLine(line.text.substr(line.text.find_first_not_of(" \t")), fromReport);
        EXPECT_EQ(fromReport, tokens) << c.file;
        EXPECT_EQ(std::string_view(c.file).substr(line.start, line.text.size()), line.text) << c.file;
      }
  }
}

TEST(ConfigTemplate, ReadNameTemplateFromFiles) {
  const struct {
    const char* file;
    NameTemplate tokens;
  } cases[] = {
      {"[EnemyNameText]\n${name}\n", {"$2", ""}},
      {"[EnemyNameText]\r\n${name}\r\n", {"$2", ""}},
      {"[EnemyNameText]\r\n${name}", {"$2", ""}},
      {"[EnemyNameText]\n${name}\r", {"$2", "\r"}},  // a CR not before a LF stays
      {"[EnemyNameText]\n\n  \t \n; comment\n \t;indented comment\n  Lv.${level}  \nnext", {"Lv.", "$1", "  "}},
      {"[Main]\norrivane=true\n[EnemyNameText]\n\n[Main]\n", {"[Main]"}},
      {"[EnemyNameText]\nfirst\n[EnemyNameText]\nsecond\n", {"first"}},
      {"[EnemyNameText]\n${foo}\nlater\n", {""}},
      {"[EnemyNameText] \n${name}\n", {}},
      {"[EnemyNameText];x\n${name}\n", {}},
      {"[enemynametext]\n${name}\n", {}},
      {" [EnemyNameText]\n${name}\n", {}},
      {"\xEF\xBB\xBF[EnemyNameText]\n${name}\n", {"$2", ""}},      // the byte-order mark of UTF-8 is skipped
      {"\xEF\xBB\xBF\xEF\xBB\xBF[EnemyNameText]\n${name}\n", {}},  // once, at the very start only
      {"[EnemyNameText]\n\xEF\xBB\xBF${name}\n", {"\xEF\xBB\xBF", "$2", ""}},
      {"[EnemyNameText]\n\n; only comments\n", {}},
      {"", {}},
  };
  // One file per process: the native and sanitizer builds (and other checkouts) run this test at the same time.
  const std::filesystem::path path =
      std::filesystem::temp_directory_path() / ("orrivane_template_test." + std::to_string(::getpid()) + ".ini");
  for (const auto& c : cases) {
    std::ofstream(path, std::ios::binary) << c.file;
    NameTemplate tokens;
    ReadNameTemplate(path.string(), tokens);
    EXPECT_EQ(tokens, c.tokens) << ::testing::PrintToString(std::string(c.file));
    // A reload reads the template from the bytes it has read: the same tokens.
    EXPECT_EQ(SettingsFileTextOf(c.file).EnemyNameText, c.tokens)
        << "reload: " << ::testing::PrintToString(std::string(c.file));
  }
  std::filesystem::remove(path);

  NameTemplate tokens;
  ReadNameTemplate((std::filesystem::temp_directory_path() / "orrivane_no_such_file.ini").string(), tokens);
  EXPECT_TRUE(tokens.empty());
}

}  // namespace
