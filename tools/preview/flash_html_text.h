#pragma once
// What a Flash text field makes of the HTML text it is given: the text it
// then holds (its `text`, what the HUD draws) and the look of each piece of
// it. The enemy bar's name field reads the name as HTML, so tags, entities
// and broken markup all decide what the player sees. Plain C++ on UTF-8
// bytes, with no platform below it.

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The look a piece of text takes from the tags around it.
struct HtmlTextFormat {
  std::optional<std::uint32_t> color;  // 0xRRGGBB, from <font color='#RRGGBB'>
  std::optional<double> size;          // points, from <font size='N'>, '+N' or '-N'
  std::string face;                    // from <font face='...'>, empty for the field's own
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool operator==(const HtmlTextFormat&) const = default;
};

// `length` bytes of the text, in one look.
struct HtmlTextRun {
  std::size_t length = 0;
  HtmlTextFormat format;
};

// An entity the field decoded: where it is written in the markup, and where
// the characters it stands for are in the text.
struct HtmlTextEntity {
  std::size_t markupStart = 0;
  std::size_t markupLength = 0;
  std::size_t textStart = 0;
  std::size_t textLength = 0;
};

struct HtmlText {
  std::string text;  // UTF-8; every line break is a CR, as a field holds it
  std::vector<HtmlTextRun> runs;
  std::vector<HtmlTextEntity> entities;  // in the order of the markup
  // Where the start tag begins whose attributes the field could not read, and
  // for which it dropped its whole text.
  std::optional<std::size_t> unreadTag;
};

// The field's text after its htmlText is set to `markup`. A field that is
// not multiline takes <br>, <p> and <li> as no line break.
HtmlText ReadHtmlText(std::string_view markup, bool multiline);
