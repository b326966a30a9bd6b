// The model of a Flash text field on any bytes: the runs cover the text
// exactly, the text is never longer than the markup (no entity or tag grows),
// valid UTF-8 stays valid, and a multiline field differs from a field of one
// line only by its line breaks.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "flash_html_text.h"
#include "preview_text.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view markup) {
  std::fprintf(stderr, "%s, for the markup: %.*s\n", what, static_cast<int>(markup.size()), markup.data());
  std::abort();
}

std::string WithoutBreaks(std::string text) {
  text.erase(std::remove(text.begin(), text.end(), '\r'), text.end());
  return text;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view markup(reinterpret_cast<const char*>(data), size);
  const HtmlText single = ReadHtmlText(markup, false);
  const HtmlText multi = ReadHtmlText(markup, true);
  for (const HtmlText* field : {&single, &multi}) {
    std::size_t covered = 0;
    for (const HtmlTextRun& run : field->runs) {
      if (run.length == 0) Fail("an empty run", markup);
      covered += run.length;
    }
    if (covered != field->text.size()) Fail("runs that do not cover the text", markup);
    if (field->text.size() > markup.size()) Fail("a text longer than its markup", markup);
    std::size_t bad = 0;
    if (IsUtf8(markup, bad) && !IsUtf8(field->text, bad)) Fail("UTF-8 markup giving a text that is not", markup);
  }
  if (WithoutBreaks(single.text) != WithoutBreaks(multi.text))
    Fail("a multiline field holding more than line breaks", markup);
  return 0;
}
