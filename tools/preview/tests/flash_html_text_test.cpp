// What a Flash text field holds after its htmlText is set: the cases that
// decide what the HUD's name shows. The browser suite checks the same model
// against a Flash player on generated markups; these pin the rules by name.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "flash_html_text.h"

namespace {

struct TextCase {
  std::string_view markup;
  std::string_view single;  // in a field of one line
  std::string_view multi;   // in a multiline field
};

std::string Printable(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (static_cast<unsigned char>(c) < 0x20) {
      out += "\\x" + std::string(1, "0123456789ABCDEF"[c >> 4]) + "0123456789ABCDEF"[c & 0xF];
    } else {
      out += c;
    }
  }
  return out;
}

TEST(FlashHtmlText, TextTheFieldHolds) {
  using namespace std::string_view_literals;
  const TextCase cases[] = {
      {"<font color='#FF0000'>Lv.7</font> Wolf", "Lv.7 Wolf", "Lv.7 Wolf"},
      // Escaped tags are decoded and shown as text; only the known entities,
      // in any letter case, are decoded.
      {"&lt;font color='#FF0000'&gt;Wolf&lt;/font&gt;", "<font color='#FF0000'>Wolf</font>",
       "<font color='#FF0000'>Wolf</font>"},
      {"&AMP;&Lt;&quot;&apos;&gt;&nbsp;", "&<\"'>\xC2\xA0", "&<\"'>\xC2\xA0"},
      {"&amp;lt; &eacute; &amp &lt x; & &&amp;", "&lt; &eacute; &amp &lt x; & &&", "&lt; &eacute; &amp &lt x; & &&"},
      // Numeric entities: decimal or x and hexadecimal, a sign or blanks
      // before the digits, anything after them, 16 bits kept.
      {"&#65;&#x42;&#+67;&# 68;&#x\t45;&#70.5;&#x47g;", "ABCDEFG", "ABCDEFG"},
      {"&#X41;&#;&#x;&#- 65;&# -65;", "&#X41;&#;&#x;&#- 65;&# -65;", "&#X41;&#;&#x;&#- 65;&# -65;"},
      {"&#65601;&#-65;&#xD800;|&#0;", "A\xEF\xBE\xBF|\0"sv, "A\xEF\xBE\xBF|\0"sv},
      // Tags in any letter case, unknown ones dropped with their text kept;
      // a '>' inside quotes ends no tag.
      {"<B>a</b><blink>b</blink><FONT COLOR=\"#00FF00\" face='>'>c</FONT>", "abc", "abc"},
      // An attribute that is not name='value' drops the whole text.
      {"Lv.7 <font color=red>Wolf</font>", "", ""},
      {"Lv.7 <b x>Wolf</b>", "", ""},
      {"a < b > c", "", ""},
      // A tag, comment or declaration left open ends the text where it starts.
      {"Wolf <b", "Wolf ", "Wolf "},
      {"Wolf <font color='#FF0000>Bear", "Wolf ", "Wolf "},
      {"a<!-- x -->b<!-->c", "ab", "ab"},
      {"a<![CDATA[x]]>b<?pi?>c<!DOCTYPE x>d<!x>e", "abcd", "abcd"},
      {"a<?>b", "a", "a"},
      // Line breaks: <br>, <p> and <li> only in a multiline field; <sbr> and
      // the markup's own line ends in both, as CRs.
      {"a<br>b<br/>c", "abc", "a\rb\rc"},
      {"<p>a</p><p>b</p></p>", "ab", "a\rb\r"},
      {"x<li>a</li><li>b", "xab", "x\ra\rb"},
      {"a\nb\r\nc<sbr>d&#10;", "a\rb\r\rc\rd\r", "a\rb\r\rc\rd\r"},
      // Only the innermost open tag can be closed.
      {"<b><p>a</b></p>c", "ac", "a\rc"},
  };
  for (const TextCase& c : cases) {
    EXPECT_EQ(ReadHtmlText(c.markup, false).text, c.single) << "one line, markup: " << Printable(c.markup);
    EXPECT_EQ(ReadHtmlText(c.markup, true).text, c.multi) << "multiline, markup: " << Printable(c.markup);
  }
}

// The hints quote markup from these: what each entity was written as and
// where it shows, and the tag at which the field gave up its text.
TEST(FlashHtmlText, SaysWhereEntitiesShowAndWhichTagDropsTheText) {
  const HtmlText field = ReadHtmlText("<b>x</b>&lt;b&#x3E;&amp;&eacute;", false);
  ASSERT_EQ(field.text, "x<b>&&eacute;");
  const HtmlTextEntity want[] = {{8, 4, 1, 1}, {13, 6, 3, 1}, {19, 5, 4, 1}};
  ASSERT_EQ(field.entities.size(), std::size(want));
  for (std::size_t i = 0; i < field.entities.size(); ++i) {
    const HtmlTextEntity& e = field.entities[i];
    EXPECT_EQ(std::make_pair(e.markupStart, e.markupLength), std::make_pair(want[i].markupStart, want[i].markupLength))
        << "entity " << i << ", in the markup";
    EXPECT_EQ(std::make_pair(e.textStart, e.textLength), std::make_pair(want[i].textStart, want[i].textLength))
        << "entity " << i << ", in the text";
  }
  EXPECT_FALSE(field.unreadTag.has_value()) << "at " << field.unreadTag.value_or(0);
  const HtmlText dropped = ReadHtmlText("Wolf <b>a</b><font color>b</font>", false);
  EXPECT_EQ(dropped.text, "");
  EXPECT_EQ(dropped.unreadTag, std::optional<std::size_t>(13));
}

TEST(FlashHtmlText, EachPieceTakesTheLookOfItsTags) {
  const HtmlText field = ReadHtmlText(
      "<font color='#ff8000' size='20'><b>Lv.7</b><font size='+4' face='Futura'> <i>Wolf</i></font>"
      "</font><u>!</u><font color='red'>?</font>",
      false);
  ASSERT_EQ(field.text, "Lv.7 Wolf!?");
  HtmlTextFormat level;
  level.color = 0xFF8000;
  level.size = 20;
  level.bold = true;
  HtmlTextFormat blank = level;
  blank.bold = false;
  blank.size = 24;
  blank.face = "Futura";
  HtmlTextFormat name = blank;
  name.italic = true;
  HtmlTextFormat mark;
  mark.underline = true;
  const HtmlTextRun want[] = {{4, level}, {1, blank}, {4, name}, {1, mark}, {1, HtmlTextFormat{}}};
  ASSERT_EQ(field.runs.size(), std::size(want));
  for (std::size_t i = 0; i < field.runs.size(); ++i) {
    EXPECT_EQ(field.runs[i].length, want[i].length) << "run " << i;
    EXPECT_TRUE(field.runs[i].format == want[i].format) << "run " << i << " has another look";
  }
}

}  // namespace
