// The preview's handling of a settings file, on any bytes: the platform
// reader's model, the hints and the bar page's markup. Hints quote the file
// only escaped (printable UTF-8, no control bytes, bounded length), name lines
// that exist, and the page gets no tag from the file but the few it builds.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "config/settings.h"
#include "config/settings_file.h"
#include "preview_hints.h"
#include "preview_html.h"
#include "preview_text.h"
#include "support/log_capture.h"

namespace {

[[noreturn]] void Fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "%s: %.*s\n", what, static_cast<int>(text.size()), text.data());
  std::abort();
}

// Every tag of the page's markup is one HudMarkupToHtml builds: a plain one,
// or a span whose style holds no quote or markup character.
void CheckMarkup(std::string_view html) {
  static constexpr std::string_view kTags[] = {"<b>",  "</b>", "<i>",    "</i>",   "<u>",
                                               "</u>", "<br>", "<span>", "</span>"};
  constexpr std::string_view kStyled = "<span style=\"";
  for (std::size_t i = html.find('<'); i != std::string_view::npos; i = html.find('<', i + 1)) {
    const std::size_t close = html.find('>', i);
    if (close == std::string_view::npos) Fail("a tag without its end", html.substr(i, 40));
    const std::string_view tag = html.substr(i, close + 1 - i);
    bool known = false;
    for (std::string_view plain : kTags) known = known || tag == plain;
    if (!known && tag.substr(0, kStyled.size()) == kStyled && tag.size() > kStyled.size() + 2 &&
        tag.substr(tag.size() - 2) == "\">") {
      const std::string_view style = tag.substr(kStyled.size(), tag.size() - kStyled.size() - 2);
      known = style.find_first_of("\"<>&\\") == std::string_view::npos;
    }
    if (!known) Fail("a tag the page does not build", tag.substr(0, 60));
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  SetLogEcho(false);  // the hints read the file the plug-in's way, which logs its unreadable values

  const ProfileFile file(bytes);
  const std::string profile = file.Text();
  for (const char* section : {"Main", "EnemyHealthNumbers", "CombatTarget", "LevelDifferenceColor"}) {
    const IniEntries entries = file.Section(section);
    std::size_t used = 0;
    for (const std::string& entry : entries) used += entry.size() + 1;
    if (used > kProfileSectionBufferSize - 1) Fail("entries beyond the buffer", section);
  }

  // Lines as editors count them: each CR LF, LF or lone CR ends one.
  std::size_t lines = 1;
  for (std::size_t i = 0; i < profile.size(); ++i)
    lines += profile[i] == '\n' || (profile[i] == '\r' && (i + 1 == profile.size() || profile[i + 1] != '\n'));
  for (bool nameTextOn : {true, false}) {
    SettingsRecord loaded;
    loaded.DisplayEnemyNameText = nameTextOn;
    for (const PreviewHint& hint : FindHints(bytes, loaded)) {
      std::size_t bad = 0;
      if (hint.line < 0 || static_cast<std::size_t>(hint.line) > lines)
        Fail("a line the file does not have", hint.text);
      if (!IsUtf8(hint.text, bad)) Fail("a hint that is not UTF-8", hint.text);
      for (char c : hint.text)
        if (static_cast<unsigned char>(c) < 0x20) Fail("a control byte in a hint", hint.text);
      // A quote of the file reads one way only: each backslash begins \\ or \xNN.
      for (std::size_t i = hint.text.find('\\'); i != std::string::npos; i = hint.text.find('\\', i + 2)) {
        const std::string_view escape = std::string_view(hint.text).substr(i, 4);
        if (escape.substr(0, 2) != "\\\\" &&
            !(escape.size() == 4 && escape[1] == 'x' && IsHexDigit(escape[2]) && IsHexDigit(escape[3])))
          Fail("a backslash that begins no escape", hint.text);
      }
      std::size_t characters = 0;
      for (char c : hint.text) characters += (static_cast<unsigned char>(c) & 0xC0) != 0x80;
      if (characters > kHintCharacters + 1) Fail("a hint too long to read", hint.text);
      // A line to paste: one line, of the file's own size or so.
      if (!hint.fix.empty() && hint.line == 0) Fail("a line to paste for no line", hint.fix);
      if (!IsUtf8(hint.fix, bad)) Fail("a line to paste that is not UTF-8", hint.fix);
      for (char c : hint.fix)
        if (static_cast<unsigned char>(c) < 0x20 && c != '\t') Fail("a control byte in a line to paste", hint.fix);
      if (hint.fix.size() > 3 * size + 64) Fail("a line to paste longer than the file", hint.fix);
    }
  }

  const std::string html = HudMarkupToHtml(bytes);
  CheckMarkup(html);
  return 0;
}
