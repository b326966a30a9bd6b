#include "flash_html_text.h"

#include <algorithm>

namespace {

bool IsBlank(char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

char Lower(char c) noexcept { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string LowerAscii(std::string_view text) {
  std::string lower(text);
  std::transform(lower.begin(), lower.end(), lower.begin(), Lower);
  return lower;
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b) noexcept {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return Lower(x) == Lower(y); });
}

void AppendUtf8(std::string& out, std::uint32_t code) {
  if (code < 0x80) {
    out += static_cast<char>(code);
  } else if (code < 0x800) {
    out += static_cast<char>(0xC0 | (code >> 6));
    out += static_cast<char>(0x80 | (code & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (code >> 12));
    out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code & 0x3F));
  }
}

int DigitValue(char c, int radix) noexcept {
  int value = 36;
  if (c >= '0' && c <= '9') value = c - '0';
  if (c >= 'a' && c <= 'z') value = c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') value = c - 'A' + 10;
  return value < radix ? value : -1;
}

// The character of a numeric entity's digits ("65" of &#65;, "41" of
// &#x41;): a sign or blanks may come before them (not both), and whatever
// follows them is ignored. Flash keeps characters in 16 bits, so the number
// counts modulo 65536. False when no digit comes.
bool NumericEntity(std::string_view digits, int radix, std::uint16_t& unit) {
  std::size_t i = 0;
  bool negative = false;
  if (!digits.empty() && (digits[0] == '+' || digits[0] == '-'))
    negative = digits[i++] == '-';
  else
    while (i < digits.size() && IsBlank(digits[i])) ++i;
  std::uint16_t value = 0;
  bool any = false;
  for (; i < digits.size() && DigitValue(digits[i], radix) >= 0; ++i, any = true)
    value = static_cast<std::uint16_t>(value * radix + DigitValue(digits[i], radix));
  unit = negative ? static_cast<std::uint16_t>(0u - value) : value;
  return any;
}

// Appends what the entity between '&' and ';' stands for; false for one the
// field does not know, which then stays as written.
bool AppendEntity(std::string& out, std::string_view name) {
  static constexpr std::pair<std::string_view, std::string_view> kNamed[] = {
      {"amp", "&"}, {"lt", "<"}, {"gt", ">"}, {"quot", "\""}, {"apos", "'"}, {"nbsp", "\xC2\xA0"}};
  for (const auto& [entity, text] : kNamed)
    if (EqualsIgnoringCase(name, entity)) {
      out += text;
      return true;
    }
  if (name.size() < 2 || name[0] != '#') return false;
  const bool hex = name[1] == 'x';
  std::uint16_t unit = 0;
  if (!NumericEntity(name.substr(hex ? 2 : 1), hex ? 16 : 10, unit)) return false;
  // Half of a surrogate pair is no character on its own: the field drops it.
  if (unit < 0xD800 || unit > 0xDFFF) AppendUtf8(out, unit);
  return true;
}

// A stretch of text between tags, `raw` at `markupStart` of the markup: its
// entities decoded (each noted in `entities`, `textStart` being where the
// stretch begins in the text), and each line feed or carriage return made the
// CR that a field's text holds for a line break.
std::string DecodeText(std::string_view raw, std::size_t markupStart, std::size_t textStart,
                       std::vector<HtmlTextEntity>& entities) {
  std::string text;
  std::size_t i = 0;
  while (i < raw.size()) {
    if (raw[i] != '&') {
      text += raw[i++];
      continue;
    }
    std::size_t end = i + 1;
    while (end < raw.size() && raw[end] != ';' && raw[end] != '&') ++end;
    if (end == raw.size() || raw[end] == '&') {
      text.append(raw.substr(i, end - i));
      i = end;
      continue;
    }
    std::string decoded;
    if (AppendEntity(decoded, raw.substr(i + 1, end - i - 1))) {
      entities.push_back({markupStart + i, end + 1 - i, textStart + text.size(), decoded.size()});
      text += decoded;
    } else {
      text.append(raw.substr(i, end + 1 - i));
    }
    i = end + 1;
  }
  std::replace(text.begin(), text.end(), '\n', '\r');
  return text;
}

struct Attribute {
  std::string_view name;
  std::string_view value;
};

// A start tag's attributes: name='value' or name="value", blanks allowed
// around the '='. A name runs to a blank or '=' (its first character may be
// anything). False for anything else, such as a value without quotes or a
// name without a value: the field then drops its whole text.
bool ReadAttributes(std::string_view text, std::vector<Attribute>& attributes) {
  std::size_t i = 0;
  while (true) {
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size()) return true;
    const std::size_t nameStart = i++;
    while (i < text.size() && text[i] != '=' && !IsBlank(text[i])) ++i;
    const std::string_view name = text.substr(nameStart, i - nameStart);
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || text[i] != '=') return false;
    ++i;
    while (i < text.size() && IsBlank(text[i])) ++i;
    if (i == text.size() || (text[i] != '"' && text[i] != '\'')) return false;
    const std::size_t close = text.find(text[i], i + 1);
    if (close == std::string_view::npos) return false;
    attributes.push_back({name, text.substr(i + 1, close - i - 1)});
    i = close + 1;
  }
}

std::optional<std::string_view> Find(const std::vector<Attribute>& attributes, std::string_view name) {
  for (const Attribute& a : attributes)
    if (EqualsIgnoringCase(a.name, name)) return a.value;
  return std::nullopt;
}

// <font>'s colour: '#' and three pairs of hexadecimal digits (more after
// them are ignored).
std::optional<std::uint32_t> FontColor(std::string_view value) {
  if (value.size() < 7 || value[0] != '#') return std::nullopt;
  std::uint32_t color = 0;
  for (std::size_t i = 1; i < 7; ++i) {
    const int digit = DigitValue(value[i], 16);
    if (digit < 0) return std::nullopt;
    color = color << 4 | static_cast<std::uint32_t>(digit);
  }
  return color;
}

// <font>'s size: whole points, or points more or less than the size around
// it with a leading '+' or '-'; digits up to the first other character count.
std::optional<double> FontSize(std::string_view value, std::optional<double> around) {
  const char sign = !value.empty() && (value[0] == '+' || value[0] == '-') ? value[0] : 0;
  if (sign != 0) value.remove_prefix(1);
  double size = 0;
  std::size_t digits = 0;
  while (digits < value.size() && value[digits] >= '0' && value[digits] <= '9')
    size = size * 10 + (value[digits++] - '0');
  if (digits == 0) return around;
  if (sign != 0) {
    if (!around) return around;
    size = sign == '+' ? *around + size : *around - size;
  }
  return std::clamp(size, 1.0, 127.0);
}

class Reader {
 public:
  explicit Reader(bool multiline) : m_multiline(multiline) {}

  // False for a tag whose attributes the field cannot read, `unread` then
  // where it begins: the field drops its whole text.
  bool Read(std::string_view markup, std::size_t& unread);
  HtmlText Result() && { return std::move(m_out); }

 private:
  void Append(std::string_view text, const HtmlTextFormat& format);
  void LineBreak(const HtmlTextFormat& format) { Append("\r", format); }
  bool StartTag(std::string_view name, std::string_view attributes);
  void EndTag(std::string_view name);
  // Where the markup construct at `open` (a '<') ends, past its last
  // character; npos where the field stops reading there.
  static std::size_t SkipDeclaration(std::string_view markup, std::size_t open);

  bool m_multiline;
  HtmlText m_out;
  std::vector<std::string> m_open;  // names of the open tags, innermost last
  std::vector<HtmlTextFormat> m_formats{HtmlTextFormat{}};
  bool m_paragraphOpen = false;
};

void Reader::Append(std::string_view text, const HtmlTextFormat& format) {
  if (text.empty()) return;
  m_out.text.append(text);
  if (!m_out.runs.empty() && m_out.runs.back().format == format)
    m_out.runs.back().length += text.size();
  else
    m_out.runs.push_back({text.size(), format});
}

bool Reader::StartTag(std::string_view name, std::string_view attributeText) {
  std::vector<Attribute> attributes;
  if (!ReadAttributes(attributeText, attributes)) return false;
  const std::string tag = LowerAscii(name);
  HtmlTextFormat format = m_formats.back();
  if (tag == "br") {
    if (m_multiline) LineBreak(format);
    return true;
  }
  if (tag == "sbr") {
    LineBreak(format);
    return true;
  }
  if (tag == "p") {
    m_paragraphOpen = true;
  } else if (tag == "li") {
    if (m_multiline && !m_out.text.empty() && m_out.text.back() != '\r') LineBreak(format);
  } else if (tag == "b") {
    format.bold = true;
  } else if (tag == "i") {
    format.italic = true;
  } else if (tag == "u") {
    format.underline = true;
  } else if (tag == "font") {
    if (const auto face = Find(attributes, "face")) format.face = std::string(*face);
    if (const auto size = Find(attributes, "size")) format.size = FontSize(*size, format.size);
    if (const auto color = Find(attributes, "color"))
      if (const auto rgb = FontColor(*color)) format.color = rgb;
  }
  m_open.push_back(tag);
  m_formats.push_back(format);
  return true;
}

void Reader::EndTag(std::string_view name) {
  // Only the innermost open tag can be closed; any other end tag is ignored.
  const std::string tag = LowerAscii(name);
  if (m_open.empty() || m_open.back() != tag) return;
  m_open.pop_back();
  const HtmlTextFormat format = m_formats.back();
  m_formats.pop_back();
  if (m_multiline && tag == "li") LineBreak(format);
  if (m_multiline && tag == "p" && m_paragraphOpen) {
    m_paragraphOpen = false;
    LineBreak(m_formats.front());
  }
}

std::size_t Reader::SkipDeclaration(std::string_view markup, std::size_t open) {
  const std::string_view rest = markup.substr(open);
  auto past = [&](std::string_view end, std::size_t from) {
    const std::size_t at = markup.find(end, open + from);
    return at == std::string_view::npos ? at : at + end.size();
  };
  // <?...?>; in "<?>" the '?' of the opening is no end, and the field stops.
  if (rest.substr(1, 1) == "?") return rest.substr(2, 1) == ">" ? std::string_view::npos : past("?>", 2);
  if (rest.substr(0, 4) == "<!--") return past("-->", 4);
  if (rest.substr(0, 9) == "<![CDATA[") return past("]]>", 9);
  if (rest.size() < 3 || Lower(rest[2]) != 'd') return std::string_view::npos;
  // <!DOCTYPE name ...>, whose inner brackets pair up.
  int depth = 1;
  std::size_t end = 1;
  while (end < rest.size() && depth > 0) depth += rest[end] == '<' ? 1 : rest[end] == '>' ? -1 : 0, ++end;
  if (depth > 0 || !EqualsIgnoringCase(rest.substr(2, 7), "doctype")) return std::string_view::npos;
  const std::string_view body = rest.substr(9, end - 1 - std::min<std::size_t>(9, end - 1));
  if (std::all_of(body.begin(), body.end(), IsBlank)) return std::string_view::npos;
  return open + end;
}

bool Reader::Read(std::string_view markup, std::size_t& unread) {
  std::size_t i = 0;
  while (i < markup.size()) {
    const std::size_t open = markup.find('<', i);
    Append(DecodeText(markup.substr(i, open == std::string_view::npos ? open : open - i), i, m_out.text.size(),
                      m_out.entities),
           m_formats.back());
    if (open == std::string_view::npos || open + 1 == markup.size()) return true;
    const char kind = markup[open + 1];
    if (kind == '!' || kind == '?') {
      i = SkipDeclaration(markup, open);
      if (i == std::string_view::npos) return true;
      continue;
    }
    // A tag ends at the first '>' outside quotes, an end tag too.
    std::size_t close = open + 1;
    char quote = 0;
    for (; close < markup.size(); ++close) {
      const char c = markup[close];
      if (quote != 0) {
        if (c == quote) quote = 0;
      } else if (c == '>') {
        break;
      } else if (c == '"' || c == '\'') {
        quote = c;
      }
    }
    if (close == markup.size()) return true;
    if (kind == '/') {
      std::string_view name = markup.substr(open + 2, close - open - 2);
      while (!name.empty() && IsBlank(name.back())) name.remove_suffix(1);
      EndTag(name);
      i = close + 1;
      continue;
    }
    std::string_view inside = markup.substr(open + 1, close - open - 1);
    const bool empty = !inside.empty() && inside.back() == '/';
    if (empty) inside.remove_suffix(1);
    std::size_t nameEnd = 0;
    while (nameEnd < inside.size() && !IsBlank(inside[nameEnd])) ++nameEnd;
    if (!StartTag(inside.substr(0, nameEnd), inside.substr(nameEnd))) {
      unread = open;
      return false;
    }
    if (empty) EndTag(inside.substr(0, nameEnd));
    i = close + 1;
  }
  return true;
}

}  // namespace

HtmlText ReadHtmlText(std::string_view markup, bool multiline) {
  Reader reader(multiline);
  std::size_t unread = 0;
  if (!reader.Read(markup, unread)) {
    HtmlText dropped;
    dropped.unreadTag = unread;
    return dropped;
  }
  return std::move(reader).Result();
}
