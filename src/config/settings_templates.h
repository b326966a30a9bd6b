#pragma once
// The settings file's two templates: the readers that find each one's line,
// the tokens of a line, and the report on the lines after a template header.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/live_settings.h"

// --- The name template -------------------------------------------------------

// Finds the first usable line after "[EnemyNameText]" and appends its tokens:
// in the file at `path`, or in the file's bytes.
void ReadNameTemplate(const std::string& path, NameTemplate& tokens);
// The whole file at `path` as bytes; false if it cannot be opened.
bool ReadTemplateFileBytes(const std::string& path, std::string& bytes);
// A template that would hold more than `limit` bytes is not read: false.
bool ReadNameTemplateOf(std::string_view fileBytes, NameTemplate& tokens, std::uint64_t limit = UINT64_MAX);
// Appends the tokens of one template line.
void TokenizeTemplateLine(std::string_view line, NameTemplate& tokens);
// What the tokens of a template line would hold, a string for each and its
// text (as TemplateBytes counts them), counted without making them.
std::uint64_t TemplateLineBytes(std::string_view line) noexcept;

// What the template reader did with each line after a template header, for a
// tool that tells a player why a line counts or not.
enum class TemplateLineFate {
  kBlank,     // blanks and tabs only: skipped
  kComment,   // its first non-blank byte is ';': skipped
  kTemplate,  // the template line
  kNotRead,   // after the template line: the reader has stopped
};
struct TemplateLineReport {
  std::size_t start;      // the line's first byte in the file
  std::string_view text;  // the line without its line end, into the file's bytes
  TemplateLineFate fate;
  // The template line: it seems to go on with the comment line right before
  // it (a comment an editor wrapped, or a commented-out template). A line not read: it seems to be the rest
  // of the template line right before it (a template wrapped onto two lines).
  bool looksWrapped = false;
};
struct TemplateReport {
  bool headerFound = false;
  std::size_t headerStart = 0;
  // The lines after the header, up to the end, or, once the template line is
  // found, up to the next line that begins with '[' (none when the template
  // line is itself a section header).
  std::vector<TemplateLineReport> lines;
};
// The report on the first line that is exactly `header` ("[EnemyNameText]" or
// "[EnemyHealthText]") in the file's bytes, by the readers' own walk.
TemplateReport ReportTemplateLines(std::string_view fileBytes, std::string_view header);

// --- The health figures' template -------------------------------------------

// The first usable line after "[EnemyHealthText]", by the name template's
// rules, in the file's bytes; stays absent without one.
// A template that would hold more than `limit` bytes is not read: false.
bool ReadHealthTemplateOf(std::string_view fileBytes, HealthTemplate& healthText, std::uint64_t limit = UINT64_MAX);
// One template line as the widget gets it: the name template's rules for '$',
// with ${health}, ${max} and ${percent} the placeholders kept.
std::string CleanHealthTemplateLine(std::string_view line);
// What the health template of a line would hold, its string and its text,
// counted without making it.
std::uint64_t HealthTemplateLineBytes(std::string_view line) noexcept;
