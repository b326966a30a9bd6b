// The lines after each template header as the template reader takes them:
// the one line it reads, a line it takes that was meant as the rest of a
// comment, and the lines it never reads.
#include <algorithm>

#include "config/settings_file.h"
#include "config/settings_templates.h"
#include "preview_rules.h"
#include "preview_text.h"
#include "preview_walk.h"

namespace {

constexpr std::size_t kLinesNotReadTold = 10;

// The editor's number of the line that holds byte `at`.
int LineOf(const std::vector<TextLine>& lines, std::size_t at) {
  const auto after = std::upper_bound(lines.begin(), lines.end(), at,
                                      [](std::size_t offset, const TextLine& line) { return offset < line.start; });
  return after == lines.begin() ? 1 : std::prev(after)->number;
}

bool IsSkipped(std::string_view line) {
  const std::size_t first = line.find_first_not_of(" \t");
  return first == std::string_view::npos || line[first] == ';';
}

void HeaderLineHints(std::string_view fileBytes, const std::vector<TextLine>& lines, std::string_view header,
                     const std::string& what, std::vector<PreviewHint>& hints) {
  const TemplateReport report = ReportTemplateLines(fileBytes, header);
  const auto found = std::find_if(report.lines.begin(), report.lines.end(),
                                  [](const TemplateLineReport& l) { return l.fate == TemplateLineFate::kTemplate; });
  if (found == report.lines.end()) return;
  const int templateLine = LineOf(lines, found->start);
  const std::string_view text = TrimProfileBlanks(found->text);
  const std::string spelt(header);
  // A line begun as a comment elsewhere has a hint of its own.
  const bool commentLike = LooksLikeCommentLine(text);
  const bool fromComment = found->looksWrapped && !commentLike;
  if (fromComment)
    hints.push_back({templateLine,
                     "this line follows a comment and reads like its rest, but only a line that begins with ; is "
                     "a comment: the plug-in takes it as " +
                         what + ", \"" + Shown(text) + "\". Begin it with ; too:",
                     std::string(";").append(found->text)});
  // The line meant as the template: this one, or the next after a comment's rest.
  int meantLine = fromComment || commentLike ? 0 : templateLine;
  // A great many lines not read are one fault: the first few say so.
  std::size_t told = 0;
  for (auto line = std::next(found); line != report.lines.end() && told < kLinesNotReadTold; ++line) {
    if (IsSkipped(line->text)) continue;
    const int number = LineOf(lines, line->start);
    if (number == templateLine) continue;  // a lone CR inside the template line has its own hint
    if (meantLine == 0) {
      meantLine = number;  // read once the comment's rest is a comment
      continue;
    }
    ++told;
    if (line->looksWrapped)
      hints.push_back({number,
                       "this line is not read: the template reader takes one line only, and this one seems "
                       "to be the rest of " +
                           LineName(meantLine) + ", so it never shows. Join the two into one line."});
    else
      hints.push_back({number,
                       "this line is not read: the template reader takes only the first line after " + spelt +
                           " that is neither blank nor a comment, " + LineName(templateLine) +
                           ". To keep it as an example, begin it with ;:",
                       std::string(";").append(line->text)});
  }
}

}  // namespace

void TemplateLineHints(std::string_view fileBytes, std::vector<PreviewHint>& hints) {
  const std::size_t bom = fileBytes.substr(0, 3) == "\xEF\xBB\xBF" ? 3 : 0;
  std::vector<TextLine> lines = EditorLines(fileBytes.substr(bom));
  for (TextLine& line : lines) line.start += bom;
  HeaderLineHints(fileBytes, lines, "[EnemyNameText]", "the name template", hints);
  HeaderLineHints(fileBytes, lines, "[EnemyHealthText]", "the health figures' template", hints);
}
