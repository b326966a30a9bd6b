// The rules per section, and the template line's rules.
#include "preview_rules.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>

#include "config/settings.h"
#include "preview_colour.h"
#include "preview_text.h"

namespace {

// The HUD movie's stage; a widget text placed further than this from the
// enemy bar is off the screen.
constexpr std::int32_t kHudWidth = 1280;
constexpr std::int32_t kHudHeight = 720;

std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// A colour number as six hexadecimal digits (more if it has more).
std::string Hex6(std::int32_t value) {
  // The cast to unsigned keeps the shifts free of sign extension and lets a negative number show
  // as its two's complement: -1 gives FFFFFFFF.
  const auto bits = static_cast<std::uint32_t>(value);
  std::string digits;
  for (int shift = 28; shift >= 0; shift -= 4) digits += "0123456789ABCDEF"[(bits >> shift) & 0xF];
  // There are eight digits here, so digits.size() - 6 is 2 and at least six digits stay. 255 is
  // "000000FF": the first digit other than 0 is at 6, the smaller is 2, and the result is 0000FF.
  // For 0 the search gives npos, so the minimum picks 2 again and the result is 000000.
  const std::size_t first = std::min(digits.find_first_not_of('0'), digits.size() - 6);
  return digits.substr(first);
}

// What a player may have meant as "on": the word true mangled, or another word.
bool LooksLikeOn(std::string_view value) {
  // Blanks and quotes are dropped wherever they stand, so "tr ue" in quotes still counts as true.
  // The plain word true passes as well, so a caller must rule that out first, as MainSectionHints
  // does.
  std::string squeezed;
  for (char c : Lower(value))
    if (!IsProfileBlank(c) && c != '"' && c != '\'') squeezed += c;
  return squeezed == "true" || squeezed == "1" || squeezed == "yes" || squeezed == "on" || squeezed == "enabled" ||
         squeezed == "enable";
}

// Where a comment seems to start after a value: a ';' anywhere, or a '#'
// after a blank ("#FF0000" alone is a colour).
std::size_t CommentStart(std::string_view value) {
  // The result is the index of the mark itself, so substr(0, result) is the value without its
  // comment. For "#FF0000 # red" the first '#' has nothing before it and is passed over; the one
  // at index 8 follows a blank and is returned.
  for (std::size_t i = 0; i < value.size(); ++i) {
    if (value[i] == ';') return i;
    if (value[i] == '#' && i > 0 && IsProfileBlank(value[i - 1])) return i;
  }
  return std::string_view::npos;
}

// Expects the key in lower case. The text is worded to follow "so it" or "the plug-in" in the
// hints of MainSectionHints, and nullptr means that the key is no switch.
const char* SwitchEffect(const std::string& key) {
  if (key == "orrivane") return "turns the enemy name text off (the bar shows the game's own name)";
  if (key == "displayenemyhealthnumbers") return "turns the health numbers off";
  if (key == "displaycombattarget") return "leaves the combat target display off";
  return nullptr;
}

// One sign is allowed, but a sign alone or an empty key is not a number. The range is not looked
// at, so a long row of digits passes too.
bool IsWholeNumber(std::string_view key) {
  if (!key.empty() && (key.front() == '+' || key.front() == '-')) key.remove_prefix(1);
  return !key.empty() && std::all_of(key.begin(), key.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// Whether the template puts ${color} inside a tag, where it must be a colour.
bool ColorInsideTag(std::string_view line) {
  // One pass over the line, with inTag following the last '<' or '>' seen. The comparison is
  // case-sensitive and takes the eight characters of ${color}; near the end of the line substr
  // gives a shorter piece, which simply does not match.
  bool inTag = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    if (line[i] == '<')
      inTag = true;
    else if (line[i] == '>')
      inTag = false;
    else if (inTag && line.substr(i, 8) == "${color}")
      return true;
  }
  return false;
}

// Gives at most one hint per entry. The comment test comes first because LooksLikeOn squeezes out
// blanks and quotes but not the comment, and so would not recognise "true ; my note".
void MainSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    const std::string lowerKey = Lower(e.key);
    const char* effect = SwitchEffect(lowerKey);
    if (effect == nullptr) continue;
    const std::string shown = Shown(e.key + "=" + e.value);
    // For "true ; my note" the mark is at index 5, and the part before it, trimmed, is true. Trim
    // returns a view into the temporary string that substr makes; that is good only until the end
    // of this condition, so don't keep the view in a variable.
    if (CommentStart(e.value) != std::string_view::npos &&
        Lower(Trim(e.value.substr(0, CommentStart(e.value)))) == "true")
      hints.push_back({e.line, shown +
                                   ": the plug-in reads everything after '=' as the value, the comment "
                                   "too, and that is not the word true, so it " +
                                   std::string(effect) + ". Put comments on a line of their own, beginning with ;."});
    else if (Lower(e.value) != "true" && LooksLikeOn(e.value))
      hints.push_back({e.line, shown + ": a switch is on only for the word true, so the plug-in " + effect + "."});
  }
}

// A value meant as a number with a fraction, such as 1.5 or 0,8: the reader
// takes the digits up to the '.' or ','. The value as a number, if it is one.
std::optional<double> DecimalFraction(std::string_view value) {
  // The sign is kept apart from the digits because a value such as -0.5 has a whole part of 0,
  // which could not carry it.
  std::size_t i = 0;
  const bool negative = !value.empty() && value[0] == '-';
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) ++i;
  double whole = 0, fraction = 0, scale = 1;
  const std::size_t digitsStart = i;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) whole = whole * 10 + (value[i] - '0');
  // At least one digit must stand before the separator, and the separator must be there: ".5" and
  // "15" both give nullopt, the second because it is a plain whole number.
  if (i == digitsStart || i >= value.size() || (value[i] != '.' && value[i] != ',')) return std::nullopt;
  const std::size_t fractionStart = ++i;
  // The scale is divided before it is used, so the first digit counts tenths. For 1.25 the sum is
  // 2 * 0.1 + 5 * 0.01, and the result 1.25.
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) fraction += (value[i] - '0') * (scale /= 10);
  // Digits must follow the separator and run to the end of the value, so "1." and "1.5x" are not
  // taken as fractions.
  if (i == fractionStart || i != value.size()) return std::nullopt;
  return (negative ? -1 : 1) * (whole + fraction);
}

// What a scale of this many percent looks like.
std::string ScaleEffect(std::int32_t number) {
  // The text is a clause without a full stop, since WidgetValueHint sets it after "so" and goes on
  // behind it. Zero and negative numbers are settled first, so the remark on tiny sizes is left
  // for 1 to 9.
  if (number == 0) return "the text is drawn at no size and does not show";
  if (number < 0) return "the text is drawn mirrored and upside down";
  return "the text is drawn at " + std::to_string(number) + " % of its size" +
         (number < 10 ? ", too small to read" : "");
}

// An 0xAARRGGBB or #AARRGGBB colour: its RRGGBB, if the value is one.
std::optional<std::string> WithoutAlpha(std::string_view value) {
  std::string_view digits = value;
  // The prefix is required: eight bare digits may be an ordinary decimal number and give nullopt.
  if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")
    digits.remove_prefix(2);
  else if (digits.substr(0, 1) == "#")
    digits.remove_prefix(1);
  else
    return std::nullopt;
  // Exactly eight digits must be left after the prefix. #80ff9900 passes, loses its first two
  // digits and comes back as FF9900, without a prefix, so the caller adds its own.
  if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) return std::nullopt;
  std::string rgb(digits.substr(2));
  for (char& c : rgb)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return rgb;
}

// The checks that need the whole value: quotes, fractions, alpha. True when
// one of them spoke, so the plainer checks below stay silent.
bool WidgetValueHint(const Entry& e, std::int32_t number, IntegerParse parse, std::vector<PreviewHint>& hints) {
  // The number and parse arguments are what ParseInteger made of e.value in WidgetSectionHints.
  // They are passed in so that the hint can name the number the plug-in gets beside the one the
  // player wrote.
  const std::string lowerKey = Lower(e.key);
  const std::string shown = Shown(e.key + "=" + e.value);
  const std::string_view value = e.value;
  // The size test keeps a value of one lone quote from counting as both the opening and the
  // closing one.
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    const std::string inner = std::string(Trim(value.substr(1, value.size() - 2)));
    std::int32_t innerNumber = 0;
    std::string fixed;
    // ParseInteger takes the leading digits of "1.5" and reports Ok, so the fraction test is
    // needed to keep 1.5 from being offered as a correction. When no correction is found, fixed
    // stays empty and the checks below go on with the value as it is.
    if (ParseInteger(inner, innerNumber) == IntegerParse::Ok && !DecimalFraction(inner))
      fixed = inner;
    else if (lowerKey == "color")
      if (const auto rrggbb = AsRrggbb(inner)) fixed = "0x" + rrggbb->substr(1);
    if (!fixed.empty()) {
      hints.push_back({e.line,
                       shown + ": in quotes the value is no number, so the plug-in reads 0" +
                           (lowerKey == "color" ? std::string(", black") : std::string()) +
                           " (the log's \"invalid argument\"). Remove the quotes:",
                       e.key + "=" + fixed});
      return true;
    }
  }
  if (lowerKey == "color") {
    if (const auto rgb = WithoutAlpha(value)) {
      hints.push_back({e.line,
                       shown +
                           ": eight digits are a colour with its alpha first (AARRGGBB); the widget's colour "
                           "has no alpha, and the plug-in reads this as " +
                           (parse == IntegerParse::OutOfRange ? "a number out of range" : std::string("no number")) +
                           ", so 0, black. Write the last six digits:",
                       e.key + "=0x" + *rgb});
      return true;
    }
  }
  // From here on the hints quote the number that was read, which means something only when the
  // parse succeeded. Returning false hands the other results back to WidgetSectionHints.
  if (parse != IntegerParse::Ok) return false;
  const auto decimal = lowerKey == "color" ? std::nullopt : DecimalFraction(value);
  if (decimal) {
    // The search for '.' or ',' cannot fail here, because DecimalFraction gives a number only
    // after it has passed one of them.
    std::string text = shown + ": the plug-in reads whole numbers only, up to the '" +
                       std::string(1, value[value.find_first_of(".,")]) + "': this is " + std::to_string(number);
    // Unless the scale rule below changes it, the correction is the whole number already read: an
    // offset of 12.7 is answered with 12.
    std::int32_t meant = number;
    if (lowerKey == "scale") {
      text += ", so " + ScaleEffect(number) + ". The scale counts in percent, 100 being the normal size";
      // Between 0 and 10 the value is taken as a factor: 1.5 is read as 1 and answered with 150,
      // and 0.8 is read as 0 and answered with 80. The added 0.5 rounds to the nearest percent,
      // since the cast cuts off. At 10 or more it is taken as a percentage, so 77.5 is answered
      // with 77.
      if (*decimal > 0 && *decimal < 10) {
        // A factor, as in 1.5 for half again as large.
        meant = static_cast<std::int32_t>(*decimal * 100 + 0.5);
        text += "; for " + std::to_string(meant) + " %, write:";
      } else {
        text += ". Write:";
      }
    } else {
      text += ". Write:";
    }
    hints.push_back({e.line, text, e.key + "=" + std::to_string(meant)});
    return true;
  }
  // A whole scale from 1 to 9 is taken as a factor as well: 3 is answered with 300. The character
  // test lets only digits and '+' through, so a value in hexadecimal or with text behind it is
  // left alone. Scale 0 and below are left to WidgetSectionHints.
  if (lowerKey == "scale" && number >= 1 && number < 10 &&
      value.find_first_not_of("+0123456789") == std::string_view::npos) {
    hints.push_back({e.line,
                     shown + ": the scale counts in percent, 100 being the normal size, so " + ScaleEffect(number) +
                         (number == 1 ? std::string(". For the normal size, write:")
                                      : ". For " + std::to_string(number) + " times the size, write:"),
                     e.key + "=" + std::to_string(number * 100)});
    return true;
  }
  return false;
}

// WidgetValueHint goes first, and an entry it has spoken on is finished. The checks after the
// parse test do not exclude one another: offsetx=02401 is told both that it is octal and that the
// 1281 it stands for is off the screen.
void WidgetSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    const std::string lowerKey = Lower(e.key);
    const std::string shown = Shown(e.key + "=" + e.value);
    std::int32_t number = 0;
    const IntegerParse parse = ParseInteger(e.value, number);
    if (WidgetValueHint(e, number, parse, hints)) continue;
    if (lowerKey == "color" && parse == IntegerParse::InvalidArgument) {
      // AsRrggbb recognises a colour spelt for a tag, and substr(1) drops its '#': #FF0000 becomes
      // the advice to write 0xFF0000. When it finds none, the advice falls back to the general
      // form.
      const auto rrggbb = AsRrggbb(e.value);
      hints.push_back(
          {e.line, shown +
                       ": the widget's colour is a number; this is none, so the plug-in reads 0, "
                       "black. Write " +
                       (rrggbb ? "0x" + rrggbb->substr(1) : std::string("0xRRGGBB, such as 0xFFFFFF for white")) +
                       "."});
      continue;
    }
    if (parse != IntegerParse::Ok) continue;  // the log reports it
    std::string_view digits = Trim(e.value);
    if (!digits.empty() && (digits.front() == '+' || digits.front() == '-')) digits.remove_prefix(1);
    // A second digit is required, so a plain 0 stays silent, and so does 0x10, where an x follows
    // the 0. For 010 the number read is 8, and the hint advises 10.
    if (digits.size() >= 2 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') {
      // At least one digit is kept, so 00 becomes 0 and not an empty text. The length then stops
      // at the first character that is no digit, which leaves any text behind the number out of
      // the advice.
      std::string_view decimal = digits;
      while (decimal.size() > 1 && decimal.front() == '0') decimal.remove_prefix(1);
      std::size_t length = 0;
      while (length < decimal.size() && decimal[length] >= '0' && decimal[length] <= '9') ++length;
      hints.push_back({e.line, shown + ": a number with a leading 0 is read as octal, so this is " +
                                   std::to_string(number) + ". Write " + std::string(decimal.substr(0, length)) +
                                   " without the 0."});
    }
    if (lowerKey == "scale" && number <= 0)
      hints.push_back({e.line, shown +
                                   (number == 0 ? ": at scale 0 the text is drawn at no size and does not show."
                                                : ": a negative scale draws the text mirrored and upside down.") +
                                   " 100 is the normal size."});
    // The limits themselves are allowed in both directions: 1280 and -1280 pass for offsetx, 1281
    // does not.
    if ((lowerKey == "offsetx" && (number > kHudWidth || number < -kHudWidth)) ||
        (lowerKey == "offsety" && (number > kHudHeight || number < -kHudHeight)))
      hints.push_back({e.line, shown + ": this puts the text far off the screen (the HUD is " +
                                   std::to_string(kHudWidth) + " by " + std::to_string(kHudHeight) +
                                   " and the offsets count from the enemy health bar)."});
  }
}

// Works in two passes over the sorted entries. The first counts how often each band is given and
// finds the default entry that counts; the second writes the hints, which need those totals
// already at the first dropped entry. Hints therefore come in sorted order, not in file order.
void LevelColorHints(const std::vector<Entry>& entries, bool checkColors, std::vector<PreviewHint>& hints) {
  // The entries the apply rule takes, by level difference, in sorted order.
  std::vector<const Entry*> sorted;
  // Exactly two pieces are asked for: an entry with an empty value or with a second '=' is ignored
  // by the plug-in and gets its hint in EntryHints. Leaving out empty keys also makes the later
  // call of key.front() valid.
  for (const Entry& e : entries)
    if (SplitAtEquals(e.text).size() == 2 && !e.key.empty()) sorted.push_back(&e);
  // The whole text is compared, not the key alone. Of 5=#FF0000 and 5=#00FF00 the second sorts
  // first and is kept, whichever line it is on. Entries with the same text stay in file order, so
  // the earlier line is named as the kept one.
  std::stable_sort(sorted.begin(), sorted.end(),
                   [](const Entry* a, const Entry* b) { return BytewiseLess(a->text, b->text); });
  std::map<std::int32_t, const Entry*> kept;
  std::map<std::int32_t, std::size_t> givenTimes, dropped;
  // For the default colour the last entry in sorted order wins, the opposite of the bands, where
  // the first one does.
  const Entry* lastDefault = nullptr;  // the one default colour entry that counts
  for (const Entry* e : sorted) {
    if (Lower(e->key) != "default")
      ++givenTimes[ParseLevelDifference(e->key)];
    else
      lastDefault = e;
  }

  for (const Entry* e : sorted) {
    const std::string lowerKey = Lower(e->key);
    const std::string shown = Shown(e->key + "=" + e->value);
    bool used = e == lastDefault;  // a colour the bar may show
    if (lowerKey != "default") {
      const std::int32_t band = ParseLevelDifference(e->key);
      if (!IsWholeNumber(e->key) && e->key.front() != '#') {  // a '#' line has its own hint
        std::string text = shown + ": a band's key is a whole level difference such as -5 or 3; " + Shown(e->key) +
                           " is none, so the plug-in reads it as band " + std::to_string(band) + ".";
        // The nearness to "default" is measured in lower case, so a slip such as Defualt gets the
        // suggestion whatever its capitals.
        if (Distance(lowerKey, "default") <= 2) text += " Did you mean Default?";
        hints.push_back({e->line, text});
      }
      // emplace leaves an existing band untouched and returns it, so first->second is the entry
      // that was kept, and inserted is false for each later one. A dropped entry is not used, and
      // its colour is not checked below.
      const auto [first, inserted] = kept.emplace(band, e);
      used = inserted;
      // One hint per band, on the first entry it drops.
      const std::size_t times = givenTimes[band];
      // The count in dropped goes up only for entries that were not inserted. With a band given
      // five times, the second entry gets the hint, which names the kept line, this one and 5 - 2
      // = 3 more; the other three stay silent.
      if (!inserted && ++dropped[band] == 1) {
        if (times == 2)
          hints.push_back({e->line, "band " + std::to_string(band) + " is given twice (" +
                                        LineName(first->second->line) +
                                        " and here); the plug-in keeps the entry that sorts first, " +
                                        Shown(first->second->text) + ", and drops this one."});
        else
          hints.push_back({e->line, "band " + std::to_string(band) + " is given " + std::to_string(times) + " times (" +
                                        LineName(first->second->line) + ", here and " + std::to_string(times - 2) +
                                        " more lines); the plug-in keeps the entry that sorts first, " +
                                        Shown(first->second->text) + ", and drops the others."});
      }
    }
    // Without ${color} inside a tag the form of the colour is not checked, and an entry whose
    // colour the bar never shows is passed over.
    if (!checkColors || !used) continue;
    const std::size_t comment = CommentStart(e->value);
    // Tested before the form of the colour, because "#FF0000 ; red" is no #RRGGBB either and would
    // otherwise get the less helpful hint.
    if (comment != std::string_view::npos) {
      hints.push_back({e->line, shown + ": the colour text is everything after '=', so it holds the comment "
                                        "and the bar's colour is broken. Put comments on a line of their own, "
                                        "beginning with ;."});
    } else if (!IsRrggbb(e->value)) {
      const auto rrggbb = AsRrggbb(e->value);
      hints.push_back(
          {e->line, shown +
                        ": the template puts this colour into a tag, where the HUD needs it as "
                        "#RRGGBB; " +
                        (rrggbb ? "write " + *rrggbb + "." : std::string("write it so, such as #FF0000 for red."))});
    }
  }
}

// The entries as they come through the plug-in's buffer for a section: the
// later ones dropped, the last one that starts inside cut short.
std::vector<Entry> ThroughBuffer(const std::vector<Entry>& entries) {
  IniEntries texts;
  for (const Entry& e : entries) texts.push_back(e.text);
  CutToProfileBuffer(texts);
  // The cut takes entries from the end only, so the first texts.size() entries are the ones
  // received. They are copies and keep their line numbers from the file.
  std::vector<Entry> received(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(texts.size()));
  // Only the last entry can have been shortened. Its key and value are split again from the
  // shorter text, so that the rules judge what the plug-in sees and not what the file says.
  if (!received.empty() && received.back().text != texts.back()) {
    Entry& cut = received.back();
    cut.text = texts.back();
    const std::size_t equals = cut.text.find('=');
    // The cut may fall inside the key. Then there is no '=', the whole rest is the key and the
    // value is empty, and EntryHints passes over the entry.
    cut.hasEquals = equals != std::string::npos;
    cut.key = cut.text.substr(0, equals);
    cut.value = cut.hasEquals ? cut.text.substr(equals + 1) : std::string();
  }
  return received;
}

// Where the plug-in's buffer for a section cuts it, if it does.
void LengthHint(const std::string& spelt, const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  // Needs the section as it is in the file. Entries that have been through ThroughBuffer are cut
  // already and would hide the loss.
  IniEntries texts;
  for (const Entry& e : entries) texts.push_back(e.text);
  IniEntries kept = texts;
  CutToProfileBuffer(kept);
  if (kept == texts) return;
  // An entry cut short fills the buffer up to its closing NUL: one byte more
  // than whole entries ever take.
  std::size_t used = 0;
  // Each entry takes its text and one closing NUL in the buffer.
  for (const std::string& text : kept) used += text.size() + 1;
  const bool lastCut = used > kProfileSectionBufferSize - 2;
  const std::string start = "the [" + spelt + "] section is longer than the plug-in reads (" +
                            WithThousands(kProfileSectionBufferSize) + " bytes): ";
  // A cut entry is itself the last of kept, hence the index minus one. Otherwise whole entries are
  // missing, and kept.size() is the index of the first one not read.
  if (lastCut)
    hints.push_back({entries[kept.size() - 1].line, start + "this line is cut after " + Shown(kept.back()) +
                                                        ", and the lines after it in the section are not read."});
  else
    hints.push_back({entries[kept.size()].line, start + "this line and all after it in the section are not read."});
}

// The value a known key ends with when its entry is dropped: its default, or
// what another entry of the key gives. Loading and a live reload alike apply
// the file to the defaults, so it is the same at start and after a reload.
void EmptyValueHint(const std::string& section, const Entry& entry, const SettingsRecord& loaded,
                    std::vector<PreviewHint>& hints) {
  // Finds the key's value twice, in the loaded settings and in a fresh SettingsRecord, which holds
  // the defaults. The hint then tells where the value comes from and offers it as the corrected
  // line.
  const std::string start = "nothing after '=' in " + Shown(entry.key) + "=; the plug-in ignores this entry";
  const std::string lowerKey = Lower(entry.key);
  const SettingsRecord defaults;
  std::string value, byDefault;
  if (section == "enemyhealthnumbers" || section == "combattarget") {
    const bool numbers = section == "enemyhealthnumbers";
    const WidgetStyle& style = numbers ? loaded.EnemyHealthNumbers : loaded.CombatTarget;
    const WidgetStyle& initial = numbers ? defaults.EnemyHealthNumbers : defaults.CombatTarget;
    // Pointers to members let one loop read the same field from both the loaded and the default
    // style. The names are in lower case to match lowerKey.
    const std::pair<const char*, std::int32_t WidgetStyle::*> fields[] = {{"offsetx", &WidgetStyle::OffsetX},
                                                                          {"offsety", &WidgetStyle::OffsetY},
                                                                          {"scale", &WidgetStyle::Scale},
                                                                          {"color", &WidgetStyle::Color}};
    for (const auto& [name, field] : fields)
      if (lowerKey == name) {
        // Colours are written in hexadecimal, the other fields in decimal, so the offered line
        // looks the way a player would write it.
        value = lowerKey == "color" ? "0x" + Hex6(style.*field) : std::to_string(style.*field);
        byDefault = lowerKey == "color" ? "0x" + Hex6(initial.*field) : std::to_string(initial.*field);
      }
  } else if (section == "main") {
    const std::pair<const char*, bool SettingsRecord::*> fields[] = {
        {"orrivane", &SettingsRecord::Orrivane},
        {"displayenemyhealthnumbers", &SettingsRecord::DisplayEnemyHealthNumbers},
        {"displaycombattarget", &SettingsRecord::DisplayCombatTarget}};
    for (const auto& [name, field] : fields)
      if (lowerKey == name) {
        value = loaded.*field ? "true" : "false";
        byDefault = defaults.*field ? "true" : "false";
      }
  } else if (lowerKey == "default") {
    value = loaded.DefaultColor;
    byDefault = defaults.DefaultColor;
  } else {
    // A band has no default to fall back on, so there is no value to report, only the advice to
    // give a colour or delete the line.
    hints.push_back({entry.line, start + ", so there is no band " + Shown(entry.key) +
                                     " from it. Give it a colour, such as " + Shown(entry.key) +
                                     "=#FF0000, or delete the line."});
    return;
  }
  if (value.empty()) {  // a key of no setting, which has its own hint
    hints.push_back({entry.line, start + "."});
    return;
  }
  const std::string spelt = lowerKey == "default" ? std::string("the default colour") : Shown(entry.key);
  // The values are compared, not the lines they come from: if another entry of the key gives the
  // same value as the default, the hint calls it the default.
  hints.push_back({entry.line,
                   start + ", so " + spelt + " is " + Shown(value) +
                       (value == byDefault ? " (its default)" : " (from another line)") +
                       ", at start as after a reload while you play. Write the value, such as:",
                   entry.key + "=" + value});
}

// The checks of single entries, each on its own line: keys, '#' lines,
// values the entry rules drop.
void EntryHints(const std::string& section, const std::vector<Entry>& entries, const SettingsRecord& loaded,
                std::vector<PreviewHint>& hints) {
  const SectionKind& kind = KeyValueSections().at(section);
  for (const Entry& entry : entries) {
    if (!entry.hasEquals) continue;
    auto hint = [&hints, &entry](std::string text) { hints.push_back({entry.line, std::move(text)}); };
    const std::vector<std::string> pieces = SplitAtEquals(entry.text);
    const std::string lowerKey = Lower(entry.key);
    // Tested before the search for unknown keys, so a line that a player meant as a comment is not
    // also told that its key is unknown.
    if (!entry.key.empty() && entry.key.front() == '#') {
      std::string effect = " and ignores it.";
      if (section == "enemyhealthnumbers" || section == "combattarget")
        effect += " (If the value is no number, the log reports it.)";
      else if (section == "leveldifferencecolor")
        effect = ", which is no whole number, so its colour becomes band " +
                 std::to_string(ParseLevelDifference(entry.key)) + ".";
      hint(
          "only lines beginning with ; are comments: the plug-in reads this line as an entry with the "
          "key " +
          Shown(entry.key) + effect);
    } else if (section != "leveldifferencecolor" && !entry.key.empty() &&
               std::none_of(kind.keys.begin(), kind.keys.end(),
                            [&](const std::string& k) { return Lower(k) == lowerKey; })) {
      std::string text = Shown(entry.key) + " is not a key of [" + kind.spelt + "]; the plug-in ignores this entry.";
      // A near key is suggested if there is one; otherwise the section's keys are listed, so the
      // player gets something to go by in both cases.
      if (const auto nearest = Nearest(entry.key, kind.keys))
        text += " Did you mean " + *nearest + "?";
      else
        text += " Its keys are " + KeyList(kind.keys) + ".";
      hint(text);
    }
    if (section == "leveldifferencecolor" && pieces.size() > 2) {
      hint("the colour contains '='; the plug-in ignores this entry" +
           (lowerKey == "default" ? std::string(" and keeps the default colour.")
                                  : " (so there is no band " + Shown(entry.key) + ")."));
    }
    // There is a '=' but only one piece, so with a key present the value must be empty, as in
    // "scale=". The key test leaves out "=5", where the one piece is the value.
    if (pieces.size() == 1 && !entry.key.empty()) EmptyValueHint(section, entry, loaded, hints);
  }
}

}  // namespace

void SectionHints(const std::string& name, const std::vector<Entry>& entries, std::string_view templateText,
                  const SettingsRecord& loaded, std::vector<PreviewHint>& hints) {
  // The rules work on what comes through the buffer, so that no hint speaks of an entry the
  // plug-in never receives. LengthHint at the end gets the full list, since it has to find where
  // the two differ.
  const std::vector<Entry> received = ThroughBuffer(entries);
  EntryHints(name, received, loaded, hints);
  if (name == "main")
    MainSectionHints(received, hints);
  else if (name == "leveldifferencecolor")
    LevelColorHints(received, ColorInsideTag(templateText), hints);
  else
    WidgetSectionHints(received, hints);
  LengthHint(KeyValueSections().at(name).spelt, entries, hints);
}
