// The template line's rules: what the plug-in and the HUD's text renderer
// make of the line after [EnemyNameText], and the line a player can paste
// instead.
#include <algorithm>

#include "config/settings_file.h"
#include "config/settings_templates.h"
#include "flash_html_text.h"
#include "preview_colour.h"
#include "preview_rules.h"
#include "preview_text.h"

namespace {

// Quotes as word processors, forums and keyboards other than the English one
// make them: the HUD's text renderer takes none of them as a quote.
constexpr std::string_view kTypographicQuotes[] = {
    "\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9A", "\xE2\x80\x9B",  // single: ‘ ’ ‚ ‛
    "\xE2\x80\x9C", "\xE2\x80\x9D", "\xE2\x80\x9E", "\xE2\x80\x9F",  // double: “ ” „ ‟
    "\xC2\xAB",     "\xC2\xBB",     "\xC2\xB4",     "`"};            // « » ´ `

// The length of the typographic quote at the start of `text`, 0 if none.
std::size_t TypographicQuoteAt(std::string_view text) {
  for (std::string_view quote : kTypographicQuotes)
    if (text.substr(0, quote.size()) == quote) return quote.size();
  return 0;
}

// The length of the quote at the start of `text`, straight or typographic.
std::size_t AnyQuoteAt(std::string_view text) {
  if (!text.empty() && (text[0] == '"' || text[0] == '\'')) return 1;
  return TypographicQuoteAt(text);
}

// The length of a quote that ends `text`, straight or typographic.
std::size_t AnyQuoteBefore(std::string_view text) {
  if (!text.empty() && (text.back() == '"' || text.back() == '\'')) return 1;
  for (std::string_view quote : kTypographicQuotes)
    if (text.size() >= quote.size() && text.substr(text.size() - quote.size()) == quote) return quote.size();
  return 0;
}

// The text without quotes of any kind around it.
std::string_view WithoutQuotes(std::string_view text) {
  const std::size_t open = AnyQuoteAt(text);
  if (open == 0 || text.size() <= open) return text;
  const std::size_t close = AnyQuoteBefore(text.substr(open));
  if (close == 0) return text;
  return text.substr(open, text.size() - open - close);
}

// The attributes the HUD's text renderer knows on a font tag.
const std::vector<std::string>& FontAttributes() {
  static const std::vector<std::string> names = {"color", "face", "size", "letterSpacing", "kerning"};
  return names;
}

bool IsKnownFontAttribute(std::string_view name) {
  const std::string lower = Lower(name);
  return std::any_of(FontAttributes().begin(), FontAttributes().end(),
                     [&](const std::string& known) { return Lower(known) == lower; });
}

// One attribute of a tag as written.
struct Attribute {
  std::string_view name;
  std::string_view value;  // without its quotes
  bool straightQuotes;     // in ' or " as the renderer needs
  bool typographicQuotes;  // in quotes the renderer does not take
};

struct Tag {
  std::string_view name;
  std::vector<Attribute> attributes;
  bool selfClosing;
};

// A tag's name and attributes, read loosely, the way a player meant them.
Tag ReadTag(std::string_view inside) {
  Tag tag{{}, {}, false};
  std::size_t i = 0;
  while (i < inside.size() && !IsProfileBlank(inside[i]) && inside[i] != '/') ++i;
  if (i == 0 && !inside.empty() && inside[0] == '/') {  // a closing tag has no attributes
    tag.name = inside;
    return tag;
  }
  tag.name = inside.substr(0, i);
  while (i < inside.size()) {
    while (i < inside.size() && IsProfileBlank(inside[i])) ++i;
    if (i >= inside.size()) break;
    if (inside[i] == '/') {
      tag.selfClosing = true;
      ++i;
      continue;
    }
    const std::size_t nameStart = i;
    while (i < inside.size() && inside[i] != '=' && !IsProfileBlank(inside[i])) ++i;
    Attribute attribute{inside.substr(nameStart, i - nameStart), {}, false, false};
    std::size_t j = i;
    while (j < inside.size() && IsProfileBlank(inside[j])) ++j;
    if (j < inside.size() && inside[j] == '=') {
      i = j + 1;
      while (i < inside.size() && IsProfileBlank(inside[i])) ++i;
      if (i < inside.size() && (inside[i] == '"' || inside[i] == '\'')) {
        const std::size_t close = inside.find(inside[i], i + 1);
        const std::size_t end = close == std::string_view::npos ? inside.size() : close;
        attribute.value = inside.substr(i + 1, end - i - 1);
        attribute.straightQuotes = true;
        i = close == std::string_view::npos ? end : end + 1;
      } else if (const std::size_t quote = TypographicQuoteAt(inside.substr(i)); quote != 0) {
        // Up to the next typographic quote, blanks and all, or without one to
        // the end of the word.
        const std::size_t start = i + quote;
        std::size_t end = start;
        while (end < inside.size() && TypographicQuoteAt(inside.substr(end)) == 0) ++end;
        if (end == inside.size())
          for (end = start; end < inside.size() && !IsProfileBlank(inside[end]);) ++end;
        attribute.value = inside.substr(start, end - start);
        attribute.typographicQuotes = true;
        i = end + TypographicQuoteAt(inside.substr(end));
      } else {
        const std::size_t start = i;
        while (i < inside.size() && !IsProfileBlank(inside[i])) ++i;
        attribute.value = inside.substr(start, i - start);
      }
    }
    tag.attributes.push_back(attribute);
  }
  return tag;
}

// What an attribute's name and value should be for the renderer to take them.
std::string MendedName(const Tag& tag, std::string_view name) {
  if (Lower(tag.name) != "font" || IsKnownFontAttribute(name)) return std::string(name);
  if (const auto nearest = Nearest(name, FontAttributes())) return *nearest;
  return std::string(name);
}

bool IsFontColor(const Tag& tag, const Attribute& attribute) {
  return Lower(tag.name) == "font" && Lower(attribute.name) == "color";
}

std::string MendedValue(const Tag& tag, const Attribute& attribute) {
  if (!IsFontColor(tag, attribute)) return std::string(attribute.value);
  const std::string_view value = WithoutQuotes(TrimProfileBlanks(attribute.value));
  if (IsRrggbb(value)) return std::string(value);
  if (value.find("${color}") != std::string_view::npos) return "${color}";
  if (const auto rrggbb = AsRrggbb(value)) return *rrggbb;
  return std::string(value);
}

// Whether the renderer would take the tag as the player meant it.
bool TagIsSound(const Tag& tag) {
  for (const Attribute& a : tag.attributes) {
    if (!a.straightQuotes || MendedName(tag, a.name) != a.name || MendedValue(tag, a) != a.value) return false;
  }
  return true;
}

std::string MendedTag(std::string_view whole) {
  const Tag tag = ReadTag(whole.substr(1, whole.size() - 2));
  if (TagIsSound(tag)) return std::string(whole);
  std::string mended = "<";
  mended.append(tag.name);
  for (const Attribute& a : tag.attributes) {
    // A name without a value means nothing to the renderer: it is left out.
    if (!a.straightQuotes && !a.typographicQuotes && a.value.empty()) continue;
    mended.append(" ").append(MendedName(tag, a.name)).append("='").append(MendedValue(tag, a)).append("'");
  }
  return mended + (tag.selfClosing ? " />" : ">");
}

// A tag the HUD knows, written with entities for its brackets as a forum page
// shows markup: the name field decodes them and shows the tag as text.
struct EscapedTag {
  std::size_t start;  // in the line, from the entity of its '<'
  std::size_t end;    // past the entity of its '>'
  std::string shown;  // the tag as the bar shows it
};

std::vector<EscapedTag> EscapedTags(std::string_view line) {
  const HtmlText field = ReadHtmlText(line, false);
  const auto decodes = [&](const HtmlTextEntity& e, std::string_view to) {
    return std::string_view(field.text).substr(e.textStart, e.textLength) == to;
  };
  std::vector<EscapedTag> tags;
  for (std::size_t i = 0; i < field.entities.size(); ++i) {
    const HtmlTextEntity& lt = field.entities[i];
    if (!decodes(lt, "<")) continue;
    for (std::size_t j = i + 1; j < field.entities.size() && !decodes(field.entities[j], "<"); ++j) {
      const HtmlTextEntity& gt = field.entities[j];
      if (!decodes(gt, ">")) continue;
      const std::size_t end = gt.markupStart + gt.markupLength;
      std::string shown = field.text.substr(lt.textStart, gt.textStart + gt.textLength - lt.textStart);
      std::string_view inside = std::string_view(shown).substr(1, shown.size() - 2);
      if (!inside.empty() && inside.front() == '/') inside.remove_prefix(1);
      const std::string_view name = inside.substr(0, std::min(inside.find_first_of(" \t/"), inside.size()));
      // Markup of its own between the two would not be shown as written.
      const bool asWritten = ReadHtmlText(line.substr(lt.markupStart, end - lt.markupStart), false).text == shown;
      if (asWritten && inside.find_first_of("<>") == std::string_view::npos && IsHudTag(name))
        tags.push_back({lt.markupStart, end, std::move(shown)});
      i = j;
      break;
    }
  }
  return tags;
}

// The line with each tag written with entities written as the tag itself.
std::string WithEscapedTagsDecoded(std::string_view line) {
  std::string decoded;
  std::size_t at = 0;
  for (const EscapedTag& tag : EscapedTags(line)) {
    decoded.append(line.substr(at, tag.start - at)).append(tag.shown);
    at = tag.end;
  }
  return decoded.append(line.substr(at));
}

// A key written before the template, as in Template=...: a word and '=' ahead
// of any markup, placeholder or quote. Its length up to past the '=', or 0.
std::size_t KeyBeforeTemplate(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && ((line[i] >= 'A' && line[i] <= 'Z') || (line[i] >= 'a' && line[i] <= 'z') ||
                             (line[i] >= '0' && line[i] <= '9') || line[i] == '_'))
    ++i;
  // Short words such as Lv= may be meant to show.
  if (i < 4 || !((line[0] >= 'A' && line[0] <= 'Z') || (line[0] >= 'a' && line[0] <= 'z'))) return 0;
  std::size_t equals = i;
  while (equals < line.size() && IsProfileBlank(line[equals])) ++equals;
  if (equals >= line.size() || line[equals] != '=') return 0;
  return equals + 1;
}

// Where a comment after the template starts: a ';' or a lone '#' after a blank.
std::size_t TrailingComment(std::string_view line) {
  for (std::size_t i = 1; i < line.size(); ++i) {
    const bool semicolon = line[i] == ';' && IsProfileBlank(line[i - 1]);
    const bool hash =
        line[i] == '#' && IsProfileBlank(line[i - 1]) && (i + 1 == line.size() || IsProfileBlank(line[i + 1]));
    if (semicolon || hash) return i;
  }
  return std::string_view::npos;
}

// The template's text between the quotes a forum post put around it, or the
// text as it is.
std::string_view InsideQuotes(std::string_view line) {
  const std::string_view trimmed = TrimProfileBlanks(line);
  const std::size_t open = AnyQuoteAt(trimmed);
  if (open == 0) return line;
  const std::size_t close = AnyQuoteBefore(trimmed.substr(open));
  if (close == 0) return line;
  const std::string_view inside = trimmed.substr(open, trimmed.size() - open - close);
  // "a" and "b" with text between them is no quoted template.
  if (inside.find('"') != std::string_view::npos) return line;
  return inside;
}

std::string MendedPlaceholders(std::string_view line) {
  static const std::vector<std::string> placeholders = {"level", "name", "color"};
  std::string mended;
  std::size_t i = 0;
  while (i < line.size()) {
    const std::size_t open = line.find("${", i);
    const std::size_t close = open == std::string_view::npos ? open : line.find('}', open + 2);
    if (close == std::string_view::npos) break;
    mended.append(line.substr(i, open - i));
    const std::string_view name = line.substr(open + 2, close - open - 2);
    const std::string lower = Lower(name);
    std::string meant(name);
    if (lower == "colour")
      meant = "color";
    else if (const auto nearest = Nearest(name, placeholders))
      meant = *nearest;
    mended += "${" + meant + "}";
    i = close + 1;
  }
  mended.append(line.substr(std::min(i, line.size())));
  return mended;
}

// The placeholder a tag such as <name> was meant as, or empty.
std::string PlaceholderTag(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "level" || lower == "name" || lower == "color") return "${" + lower + "}";
  if (lower == "colour") return "${color}";
  return {};
}

// What a tag the HUD does not know was meant as, in one it knows; empty for
// none (the tag is then left out).
std::string_view MeantTag(std::string_view name) {
  const std::string lower = Lower(name);
  if (lower == "strong") return "b";
  if (lower == "em") return "i";
  if (lower == "ins") return "u";
  return {};
}

// The colour of a span's style="color: #RRGGBB", or empty.
std::string StyleColour(const Tag& tag) {
  for (const Attribute& a : tag.attributes) {
    if (Lower(a.name) != "style") continue;
    const std::string style = Lower(a.value);
    const std::size_t at = style.find("color");
    if (at == std::string::npos) continue;
    std::string_view rest = std::string_view(a.value).substr(at + 5);
    while (!rest.empty() && (IsProfileBlank(rest.front()) || rest.front() == ':')) rest.remove_prefix(1);
    const std::string_view colour = rest.substr(0, std::min<std::size_t>(7, rest.size()));
    if (IsRrggbb(colour)) return std::string(colour);
  }
  return {};
}

// Whether a span carries more than the class the HUD reads.
bool SpanHasStyle(const Tag& tag) {
  return std::any_of(tag.attributes.begin(), tag.attributes.end(),
                     [](const Attribute& a) { return Lower(a.name) != "class"; });
}

// The template line with every fault the rules below name mended: no key
// before it, no quotes around it, sound tags, tags the HUD knows (a span with
// a colour made a font tag), placeholders as the reader knows them, no comment
// after it.
std::string MendedTemplate(std::string_view line) {
  std::string_view unwrapped = line;
  if (const std::size_t key = KeyBeforeTemplate(unwrapped); key != 0)
    unwrapped = TrimProfileBlanks(unwrapped.substr(key));
  unwrapped = InsideQuotes(unwrapped);
  if (const std::size_t comment = TrailingComment(unwrapped); comment != std::string_view::npos)
    unwrapped = TrimProfileBlanks(unwrapped.substr(0, comment));
  const std::string decoded = WithEscapedTagsDecoded(unwrapped);
  const std::string_view text = decoded;
  std::string tags;
  std::vector<bool> spansAsFont;  // the open spans, innermost last: made a font tag
  std::size_t i = 0;
  while (i < text.size()) {
    const std::size_t open = text.find('<', i);
    const std::size_t close = open == std::string_view::npos ? open : text.find('>', open);
    if (close == std::string_view::npos) break;
    tags.append(text.substr(i, open - i));
    const std::string_view whole = text.substr(open, close + 1 - open);
    i = close + 1;
    const Tag tag = ReadTag(whole.substr(1, whole.size() - 2));
    const bool closing = !tag.name.empty() && tag.name.front() == '/';
    const std::string_view name = TrimProfileBlanks(closing ? tag.name.substr(1) : tag.name);
    if (!IsHudTag(name) && !HoldsLookAlike(name)) {  // a look-alike in the name has its own hint
      const std::string_view meant = MeantTag(name);
      if (!meant.empty())
        tags.append(closing ? "</" : "<").append(meant).append(">");
      else if (!closing)
        tags += PlaceholderTag(name);
      continue;
    }
    if (Lower(name) == "span") {
      if (closing) {
        const bool asFont = !spansAsFont.empty() && spansAsFont.back();
        if (!spansAsFont.empty()) spansAsFont.pop_back();
        tags += asFont ? "</font>" : "</span>";
        continue;
      }
      const std::string colour = StyleColour(tag);
      spansAsFont.push_back(!colour.empty());
      if (!colour.empty())
        tags += "<font color='" + colour + "'>";
      else
        tags += SpanHasStyle(tag) ? std::string("<span>") : std::string(whole);
      continue;
    }
    tags += MendedTag(whole);
  }
  tags.append(text.substr(std::min(i, text.size())));
  return MendedPlaceholders(tags);
}

// A line that begins as a comment does in other files: the template reader
// skips only blank lines and lines beginning with ';'.
bool LooksLikeComment(std::string_view line) {
  if (line.substr(0, 2) == "//") return true;
  if (line.empty() || line[0] != '#') return false;
  return line.size() == 1 || IsProfileBlank(line[1]) || line[1] == '#' || line.find("${") == std::string_view::npos;
}

// The line the rules below speak of, and where their hints go.
struct TemplateLine {
  int number;
  std::string_view text;  // as the template reader takes it
  std::string mended;     // with every fault the rules name mended; empty when the line is not UTF-8
  std::vector<PreviewHint>& hints;

  void Hint(std::string words) const { hints.push_back({number, std::move(words)}); }
  // A hint that ends by offering the mended line.
  void Mend(std::string words) const { hints.push_back({number, std::move(words), mended}); }
};

const std::vector<std::string>& NamePlaceholders() {
  static const std::vector<std::string> known = {"level", "name", "color"};
  return known;
}

// The health figures' placeholders, which players put in the name template too.
bool IsHealthPlaceholder(std::string_view lower) { return lower == "health" || lower == "max" || lower == "percent"; }

// The words players write for the name template's placeholders, by meaning.
const Synonyms& NameSynonyms() {
  static const Synonyms synonyms = {{"lvl", "level"},        {"lv", "level"},         {"lev", "level"},
                                    {"enemylevel", "level"}, {"enemy", "name"},       {"enemyname", "name"},
                                    {"target", "name"},      {"npc", "name"},         {"colour", "color"},
                                    {"col", "color"},        {"levelcolor", "color"}, {"levelcolour", "color"}};
  return synonyms;
}

// A line that begins as a comment does in other files. The line is then no
// template at all, so no other rule speaks of it.
bool CommentLikeRule(const TemplateLine& t) {
  if (!LooksLikeComment(t.text)) return false;
  const std::size_t marker = t.text[0] == '#' ? 1 : 2;
  t.hints.push_back({t.number,
                     "this line begins with " + std::string(t.text.substr(0, marker)) +
                         ", which is no comment to the template reader (only ; is): the line becomes the name "
                         "template, and the bar shows it as text. Begin it with ; instead:",
                     ";" + std::string(t.text.substr(marker))});
  return true;
}

// A key before the template, or quotes around it: the bar shows them.
void KeyOrQuotesRule(const TemplateLine& t) {
  if (const std::size_t key = KeyBeforeTemplate(t.text); key != 0)
    t.Mend("the template line is used whole, so the bar shows \"" + Shown(t.text.substr(0, key)) +
           "\" too: the line after [EnemyNameText] is the template itself, with no key before it. Write the line "
           "so:");
  else if (InsideQuotes(t.text) != t.text)
    t.Mend(
        "the template stands in quotes, and the plug-in takes the line as it is: the bar shows the quotes "
        "too. Write the line without them:");
}

// Placeholders the tokenizer drops: a name it does not know.
void PlaceholderRule(const TemplateLine& t) {
  const std::string_view line = t.text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$' || i + 1 >= line.size() || line[i + 1] != '{') continue;
    const std::size_t close = line.find('}', i + 2);
    if (close == std::string_view::npos) break;
    const std::string_view name = line.substr(i + 2, close - i - 2);
    i = close;
    if (name == "level" || name == "name" || name == "color") continue;
    std::string text =
        Shown(line.substr(close - name.size() - 2, name.size() + 3)) +
        " is dropped from the bar: the placeholders are ${level}, ${name} and ${color}, in small letters";
    const std::string lower = Lower(name);
    if (IsHealthPlaceholder(lower))
      text += "; ${" + lower + "} belongs to the health figures' template, after [EnemyHealthText].";
    else if (lower == "level" || lower == "name" || lower == "color")
      text += ". Write ${" + lower + "}.";
    else if (lower == "colour")
      text += ". Write ${color}.";
    else if (const auto meant = MeantPlaceholder(name, NamePlaceholders(), NameSynonyms()))
      text += ". Did you mean ${" + *meant + "}?";
    else
      text += ".";
    t.Hint(text);
  }
}

// A '$' that starts no placeholder is dropped, and an unclosed "${" with it;
// the placeholders of an unknown name have their own hint above.
void StrayDollarRule(const TemplateLine& t) {
  const std::string_view line = t.text;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] != '$') continue;
    const bool brace = i + 1 < line.size() && line[i + 1] == '{';
    if (brace && line.find('}', i + 2) != std::string_view::npos) {
      i = line.find('}', i + 2);
      continue;
    }
    NameTemplate tokens;
    TokenizeTemplateLine(line, tokens);
    std::string kept;
    for (const std::string& token : tokens)
      kept += token == kLevelPlaceholder   ? "${level}"
              : token == kNamePlaceholder  ? "${name}"
              : token == kColorPlaceholder ? "${color}"
                                           : token;
    // $name, written without braces, means a placeholder all the same.
    std::size_t word = i + 1;
    while (word < line.size() && ((line[word] >= 'a' && line[word] <= 'z') || (line[word] >= 'A' && line[word] <= 'Z')))
      ++word;
    const std::string_view after = line.substr(i + 1, word - i - 1);
    const auto meant =
        word > i + 1 && !brace ? MeantPlaceholder(after, NamePlaceholders(), NameSynonyms()) : std::nullopt;
    const std::string health = !brace && IsHealthPlaceholder(Lower(after))
                                   ? " ${" + Lower(after) +
                                         "} belongs to the health figures' template, after "
                                         "[EnemyHealthText]."
                                   : std::string();
    t.Hint(std::string(brace ? "the ${ at column " : "the $ at column ") + std::to_string(i + 1) +
           (brace ? " has no } after it, so it" : "") +
           " starts no placeholder, and the plug-in drops it: a $ reaches the game only as part of ${level}, "
           "${name} or ${color}. The game gets " +
           Shown(kept, 96) + "." + (meant ? " Write ${" + *meant + "}." : health));
    break;
  }
}

// A placeholder written as other programs have it, %name%: the bar shows it
// as typed.
void PercentWordRule(const TemplateLine& t) {
  const std::string_view line = t.text;
  for (std::size_t at = line.find('%'); at != std::string_view::npos; at = line.find('%', at + 1)) {
    std::size_t end = at + 1;
    while (end < line.size() && ((line[end] >= 'a' && line[end] <= 'z') || (line[end] >= 'A' && line[end] <= 'Z')))
      ++end;
    if (end == at + 1 || end >= line.size() || line[end] != '%') continue;
    const auto meant = MeantPlaceholder(line.substr(at + 1, end - at - 1), NamePlaceholders(), NameSynonyms());
    if (!meant) continue;
    t.Hint(Shown(line.substr(at, end + 1 - at)) + " is no placeholder, and the bar shows it as typed. Write ${" +
           *meant + "}.");
    break;
  }
}

// A comment after the template ends up on the bar.
void TrailingCommentRule(const TemplateLine& t) {
  if (const std::size_t comment = TrailingComment(t.text); comment != std::string_view::npos)
    t.Hint("the template line is used as written, comments included: the bar also shows \"" +
           Shown(t.text.substr(comment)) + "\". Put comments on a line of their own, beginning with ;.");
}

// A tag the HUD's text renderer does not know, or a span it reads no style
// of. True when it spoke.
bool UnknownTagRule(const TemplateLine& t, std::string_view whole, const Tag& tag) {
  if (!tag.name.empty() && tag.name.front() != '/' && !IsHudTag(tag.name) && !HoldsLookAlike(tag.name)) {
    const std::string_view meant = MeantTag(tag.name);
    const std::string placeholder = PlaceholderTag(tag.name);
    t.Mend(Shown(whole) + " is no tag the HUD's text renderer knows (it knows " + KeyList(HudTagNames()) +
           "): it drops the tag and shows the text inside it plain." +
           (!meant.empty()         ? " For the same look, write <" + std::string(meant) + ">:"
            : !placeholder.empty() ? " Did you mean the placeholder " + placeholder + "? Write the line so:"
                                   : std::string(" Write the line without it:")));
    return true;
  }
  if (Lower(tag.name) == "span" && SpanHasStyle(tag)) {
    t.Mend(Shown(whole) +
           ": on a span the HUD's text renderer reads only class (for a style sheet the HUD does not have), so "
           "the text inside is drawn plain." +
           (StyleColour(tag).empty() ? std::string(" Write the line so:")
                                     : std::string(" For its colour, write a font tag:")));
    return true;
  }
  return false;
}

// The first attribute of a tag the renderer would not take as meant: quotes,
// a value, its name, a font colour. `dropsName`: the name field drops its
// whole text at this tag.
void AttributeRule(const TemplateLine& t, std::string_view whole, const Tag& tag, bool dropsName) {
  for (const Attribute& a : tag.attributes) {
    if (a.typographicQuotes) {
      t.Mend(Shown(whole) +
             ": these are typographic quotes (as a word processor or a forum makes them), which the HUD's text "
             "renderer does not take as quotes, so it drops the whole name. Write straight quotes:");
      return;
    }
    if (!a.straightQuotes) {
      if (a.value.empty()) {
        // An empty tag name is a lone '<', which has no attribute to leave out.
        if (!dropsName || tag.name.empty()) continue;
        t.Mend(Shown(whole) + ": the attribute " + Shown(a.name) +
               " has no value, and the HUD's text renderer needs name='value': without it it drops the whole "
               "name. Write the line without it:");
        return;
      }
      // Quoting the value as written.
      const std::size_t at = static_cast<std::size_t>(a.value.data() - whole.data());
      std::string fixed(whole.substr(0, at));
      fixed.append(1, '\'').append(a.value).append(1, '\'').append(whole.substr(at + a.value.size()));
      t.Hint(
          Shown(whole) +
          ": the HUD's text renderer needs attribute values in quotes: without them it drops the whole name. Write " +
          Shown(fixed, 64) + ".");
      return;
    }
    const std::string name = MendedName(tag, a.name);
    if (name != a.name) {
      t.Mend(Shown(whole) + ": the HUD's text renderer knows no attribute " + Shown(a.name) +
             " and ignores it, so the text has no " + (Lower(name) == "color" ? "colour" : name) + ". Write " + name +
             " instead:");
      return;
    }
    if (MendedValue(tag, a) != a.value) {
      t.Mend(Shown(whole) + ": the colour in the tag is " + Shown(a.value) +
             ", where the HUD's text renderer takes only #RRGGBB or ${color}, so the text has no colour. Write "
             "the line so:");
      return;
    }
  }
}

// Tags the HUD's text renderer would not take as the player meant them.
void TagRules(const TemplateLine& t) {
  const std::string_view line = t.text;
  const std::optional<std::size_t> unread = ReadHtmlText(line, false).unreadTag;
  for (std::size_t open = line.find('<'); open != std::string_view::npos;) {
    const std::size_t close = line.find('>', open);
    if (close == std::string_view::npos) break;
    const std::string_view whole = line.substr(open, close + 1 - open);
    const Tag tag = ReadTag(whole.substr(1, whole.size() - 2));
    if (!UnknownTagRule(t, whole, tag)) AttributeRule(t, whole, tag, unread == open);
    open = line.find('<', close);
  }
}

// Tags written with entities, which the bar shows as text.
void EscapedTagRule(const TemplateLine& t) {
  const std::vector<EscapedTag> tags = EscapedTags(t.text);
  if (tags.empty()) return;
  const bool many = tags.size() > 1;
  t.Mend(Shown(t.text.substr(tags[0].start, tags[0].end - tags[0].start)) +
         (many ? " and the tags after it are" : " is a tag") +
         " written with entities, as a forum page shows markup: the HUD decodes them and shows " +
         (many ? "the tags" : "the tag") + " as text, \"" + Shown(tags[0].shown) + (many ? "\" first" : "\"") +
         ". Write " + (many ? "the tags themselves:" : "the tag itself:"));
}

// Bytes that are not UTF-8, which the HUD cannot read as letters.
void NotUtf8Rule(const TemplateLine& t, std::size_t bad, AnsiDecoder ansi) {
  const std::string_view line = t.text;
  // The bytes that are not UTF-8, up to the next character that is.
  std::size_t end = bad + 1;
  std::size_t next = 0;
  while (end < line.size() && !IsUtf8(line.substr(end, 1), next) &&
         !IsUtf8(line.substr(end, std::min<std::size_t>(4, line.size() - end)), next))
    ++end;
  std::string what = std::string(end - bad == 1 ? "the template holds the byte " : "the template holds the bytes ") +
                     Shown(line.substr(bad, end - bad), 2) + " at column " + std::to_string(bad + 1) +
                     (end - bad == 1 ? ", which is not UTF-8" : ", which are not UTF-8");
  // Only the system's own code page is named: another one would read other letters.
  if (ansi != nullptr)
    what += " (" + std::string(FirstCharacter(ansi(line.substr(bad)))) + " in this system's ANSI code page)";
  t.Hint(what +
         ": the HUD reads UTF-8 and shows it wrong or not at all. Save the file as UTF-8 without BOM in "
         "the editor that wrote it (Notepad: Save as, Encoding: UTF-8), then run the preview again.");
}

}  // namespace

bool LooksLikeCommentLine(std::string_view line) { return LooksLikeComment(line); }

void TemplateHints(int number, std::string_view line, AnsiDecoder ansi, std::vector<PreviewHint>& hints) {
  std::size_t bad = 0;
  const bool utf8 = IsUtf8(line, bad);
  // No line to paste is written through a code page: it would bake in the
  // letters of a guessed one.
  const TemplateLine t{number, line, utf8 ? MendedTemplate(line) : std::string(), hints};
  if (CommentLikeRule(t)) return;
  KeyOrQuotesRule(t);
  PlaceholderRule(t);
  StrayDollarRule(t);
  PercentWordRule(t);
  TrailingCommentRule(t);
  TagRules(t);
  EscapedTagRule(t);
  if (!utf8) NotUtf8Rule(t, bad, ansi);
}
