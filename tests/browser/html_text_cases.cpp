// Markups of the kinds a name template and an enemy name make, and the kinds
// that break them, each with the text the preview's model of a Flash text
// field gives for it, in a field of one line and in a multiline one. One JSON
// object a line: {"markup": ..., "single": ..., "multi": ...}.
// Usage: html_text_cases COUNT SEED
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "flash_html_text.h"

namespace {

// Builds one random markup after another from a single seeded stream of numbers. Markup strings
// together pieces, Piece picks the kind of each, and each kind's method appends to the same
// string. Since the methods share m_random, adding, removing or reordering one draw changes what
// follows it for a given seed, and so does a change in the length of a choice list.
class Generator {
 public:
  explicit Generator(std::uint32_t seed) : m_random(seed) {}

  // Joins one to eight pieces with nothing between them, so a piece left open runs into the next:
  // "<b" followed by "Wolf" becomes "<bWolf".
  std::string Markup() {
    std::string markup;
    const int pieces = 1 + Below(8);
    for (int i = 0; i < pieces; ++i) Piece(markup);
    return markup;
  }

 private:
  // The same numbers on every platform: no standard distribution.
  int Below(int n) { return static_cast<int>(m_random() % static_cast<std::uint32_t>(n)); }
  // True once in n on average. n must be above 0, because Below takes a remainder by it.
  bool OneIn(int n) { return Below(n) == 0; }
  // N comes from the array itself, so a list can grow without a count to update. An entry listed
  // several times is drawn that much more often, which is how the lists below weight the empty
  // string.
  template <std::size_t N>
  std::string_view Pick(const std::string_view (&choices)[N]) {
    return choices[Below(static_cast<int>(N))];
  }

  // Letters in any case, as players and forums write tag and entity names.
  std::string AnyCase(std::string_view word) {
    std::string out(word);
    // Only a to z can change, so the bytes of a multi-byte UTF-8 character pass through whole. A
    // number is drawn for lowercase letters alone, so the draws used depend on the word.
    for (char& c : out)
      if (c >= 'a' && c <= 'z' && OneIn(4)) c = static_cast<char>(c - 'a' + 'A');
    return out;
  }

  // The bits include the closers "]]>", "-->" and "?>", which can end a construct that an earlier
  // piece left open, or stand alone as plain text. Multi-byte characters are listed whole, which
  // keeps the markup valid UTF-8.
  void Text(std::string& out) {
    static constexpr std::string_view kBits[] = {"Wolf",
                                                 "Lv.",
                                                 "12",
                                                 " ",
                                                 "  ",
                                                 "\t",
                                                 "Bear's",
                                                 "\"",
                                                 "'",
                                                 ">",
                                                 "=",
                                                 "/",
                                                 ";",
                                                 "#",
                                                 "x",
                                                 "]]>",
                                                 "-->",
                                                 "?>",
                                                 "\xC3\xA9",
                                                 "\xD0\x96",
                                                 "\xE6\x97\xA5",
                                                 "\xF0\x9F\x98\x80",
                                                 "\xC2\xA0",
                                                 "\n",
                                                 "\r",
                                                 "\r\n",
                                                 "%",
                                                 "$",
                                                 "{",
                                                 "}"};
    const int n = 1 + Below(4);
    for (int i = 0; i < n; ++i) out += Pick(kBits);
  }

  void Digits(std::string& out, bool hex) {
    static constexpr std::string_view kDigits = "0123456789abcdefABCDEF";
    // One time in six the length is 0 to 23, which gives references with no digits and values too
    // large for 32 bits; otherwise it is 1 to 5.
    const int n = OneIn(6) ? Below(24) : 1 + Below(5);
    // The order of kDigits matters: the first 10 characters are the decimal digits, and all 22 add
    // a to f in both cases.
    for (int i = 0; i < n; ++i) out += kDigits[Below(hex ? 22 : 10)];
  }

  // Makes a named, decimal or hexadecimal reference, often a malformed one. Sign "-", digits "12"
  // and no blank or tail give "&#-12;".
  void Entity(std::string& out) {
    static constexpr std::string_view kNames[] = {"amp",    "lt",   "gt", "quot", "apos", "nbsp",
                                                  "eacute", "copy", "",   "lt ",  "am"};
    static constexpr std::string_view kBlanks[] = {"", "", "", " ", "\t", "\n", "\r", "\xC2\xA0", "\x0B"};
    static constexpr std::string_view kSigns[] = {"", "", "", "+", "-", " -", "- "};
    static constexpr std::string_view kTails[] = {"", "", "", " ", "x", ".5", "e2", "g"};
    out += '&';
    switch (Below(3)) {
      case 0: out += AnyCase(Pick(kNames)); break;
      case 1:
        out += '#';
        // Since C++17 a chained call finishes the part before the dot before it evaluates the next
        // argument, so the blank is drawn before the sign with any compiler.
        out.append(Pick(kBlanks)).append(Pick(kSigns));
        Digits(out, false);
        out += Pick(kTails);
        break;
      default:
        out += OneIn(5) ? "#X" : "#x";
        out.append(Pick(kBlanks)).append(Pick(kSigns));
        Digits(out, true);
        out += Pick(kTails);
        break;
    }
    // Without the semicolon, the next piece follows the reference directly.
    if (!OneIn(6)) out += ';';
  }

  void AttributeValue(std::string& out) {
    static constexpr std::string_view kValues[] = {
        "#FF0000", "#00ff00", "#12345", "#GG0000", "#FF0000FF",           "12", "+2",   "-3",      "x", "", ">",
        "a b",     "'",       "\"",     "&amp;",   "$EverywhereBoldFont", "<",  "</b>", "\xD0\x96"};
    // Drawn before the form is chosen, and also when case 1 drops it, so each call takes two
    // numbers.
    const std::string_view value = Pick(kValues);
    // Four of the eight outcomes reach the default, so half the values are properly single-quoted.
    // A value that is itself a quote still breaks out: ' inside single quotes gives '''.
    switch (Below(8)) {
      case 0: out.append(value); break;  // no quotes
      case 1: break;                     // no value at all
      case 2: out.append("\"").append(value).append("\""); break;
      case 3: out.append("'").append(value); break;  // no closing quote
      default: out.append("'").append(value).append("'"); break;
    }
  }

  void StartTag(std::string& out) {
    static constexpr std::string_view kNames[] = {"font", "b",     "i",          "u",        "br",  "p", "li",
                                                  "sbr",  "a",     "textformat", "span",     "img", "",  "strong",
                                                  "x",    "font/", "b'x'",       "\xD0\x96", "b<i"};
    static constexpr std::string_view kAttributes[] = {"color", "size", "face", "colour", "align",
                                                       "href",  "x",    "=",    "'k'",    "c\"d"};
    static constexpr std::string_view kBlanks[] = {" ", " ", " ", "  ", "\t", "\n", "", "\r"};
    static constexpr std::string_view kAround[] = {"", "", "", " ", "\t"};
    out += '<';
    if (OneIn(12)) out += ' ';
    out += AnyCase(Pick(kNames));
    const int attributes = Below(4);
    for (int i = 0; i < attributes; ++i) {
      // The blank may be empty, which fuses the name with what precedes it: "font" and "color"
      // become "fontcolor".
      out.append(Pick(kBlanks)).append(AnyCase(Pick(kAttributes)));
      if (OneIn(8)) continue;  // a name alone
      out.append(Pick(kAround)).append("=").append(Pick(kAround));
      AttributeValue(out);
    }
    if (OneIn(6)) out += OneIn(2) ? "/" : " /";
    // One tag in ten stays open, so the text or tag after it lands inside it.
    if (!OneIn(10)) out += '>';
  }

  // The name is drawn without regard to the start tags so far, so an end tag may close nothing or
  // come in the wrong order.
  void EndTag(std::string& out) {
    static constexpr std::string_view kNames[] = {"font", "b", "i", "u", "br", "p", "li", "sbr", "a", "", "x", " b"};
    static constexpr std::string_view kAfter[] = {"", "", "", " ", "\t", " x", "/"};
    out.append("</").append(AnyCase(Pick(kNames))).append(Pick(kAfter));
    if (!OneIn(10)) out += '>';
  }

  void Declaration(std::string& out) {
    static constexpr std::string_view kDeclarations[] = {"<!-- note -->",
                                                         "<!---->",
                                                         "<!-->",
                                                         "<!--->",
                                                         "<!-- open",
                                                         "<!-x-->",
                                                         "<![CDATA[x]]>",
                                                         "<![cdata[x]]>",
                                                         "<![CDATA[x",
                                                         "<!DOCTYPE x>",
                                                         "<!doctype x <y> z>",
                                                         "<!DOCTYPE>",
                                                         "<!DOCTYPE >",
                                                         "<!DOCTYPEx>",
                                                         "<!DOC>",
                                                         "<!foo>",
                                                         "<?pi x?>",
                                                         "<?>",
                                                         "<?\?>",
                                                         "<?x",
                                                         "<",
                                                         "< b>",
                                                         "<>",
                                                         "</>",
                                                         "<<b>>",
                                                         "<!"};
    out += Pick(kDeclarations);
  }

  // A tag as a forum shows it once it has escaped the markup.
  void ForumTag(std::string& out) {
    // "&amp;lt;" is escaped twice: decoding it once gives the text "&lt;", not "<".
    static constexpr std::string_view kForum[] = {"&lt;font color='#FF0000'&gt;", "&lt;/font&gt;", "&lt;b&gt;",
                                                  "&amp;lt;", "&lt;br&gt;"};
    out += Pick(kForum);
  }

  void Piece(std::string& out) {
    // Out of twelve: text 3, entities 2, start tags 3, end tags 2, declarations 1, forum tags 1.
    switch (Below(12)) {
      case 0:
      case 1:
      case 2: Text(out); break;
      case 3:
      case 4: Entity(out); break;
      case 5:
      case 6:
      case 7: StartTag(out); break;
      case 8:
      case 9: EndTag(out); break;
      case 10: Declaration(out); break;
      default: ForumTag(out); break;
    }
  }

  // The standard fixes this engine's sequence for a given seed, so a seed names the same cases
  // everywhere.
  std::mt19937 m_random;
};

std::string Json(std::string_view text) {
  std::string json = "\"";
  for (const char c : text) {
    // Where plain char is signed, 0xC3 would be negative, compare below 0x20 and be escaped as a
    // control byte.
    const unsigned char byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      json += '\\';
      json += c;
    } else if (byte < 0x20) {
      // An escape takes six characters and the terminating null, seven bytes in all.
      char escape[8];
      std::snprintf(escape, sizeof escape, "\\u%04x", byte);
      json += escape;
    } else {
      json += c;
    }
  }
  return json + "\"";
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: html_text_cases COUNT SEED\n");
    return 2;
  }
  // Text that is not a number reads as 0, and a count of 0 or less prints nothing and still exits
  // with 0.
  const long count = std::strtol(argv[1], nullptr, 10);
  // Made once for the whole run, so a larger COUNT with the same SEED repeats the shorter list and
  // extends it.
  Generator generator(static_cast<std::uint32_t>(std::strtoul(argv[2], nullptr, 10)));
  for (long i = 0; i < count; ++i) {
    const std::string markup = generator.Markup();
    // The temporary strings live until printf returns, so their c_str pointers hold. Json escapes
    // null bytes too, so %s cannot cut a text short.
    std::printf("{\"markup\": %s, \"single\": %s, \"multi\": %s}\n", Json(markup).c_str(),
                Json(ReadHtmlText(markup, false).text).c_str(), Json(ReadHtmlText(markup, true).text).c_str());
  }
  return 0;
}
