// The rules of [EnemyHealthNumbers] and [CombatTarget]: whole numbers,
// quoted or alpha colours, octal, scales, offsets off the screen.
#include <algorithm>
#include <cstdint>
#include <optional>

#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "preview_colour.h"
#include "preview_fates.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

// The HUD movie's stage; a widget text placed further than this from the
// enemy bar is off the screen.
constexpr std::int32_t kHudWidth = 1280;
constexpr std::int32_t kHudHeight = 720;
std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// A value meant as a number with a fraction, such as 1.5 or 0,8: the reader
// takes the digits up to the '.' or ','. The value as a number, if it is one.
std::optional<double> DecimalFraction(std::string_view value) {
  std::size_t i = 0;
  const bool negative = !value.empty() && value[0] == '-';
  if (!value.empty() && (value[0] == '+' || value[0] == '-')) ++i;
  double whole = 0, fraction = 0, scale = 1;
  const std::size_t digitsStart = i;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) whole = whole * 10 + (value[i] - '0');
  if (i == digitsStart || i >= value.size() || (value[i] != '.' && value[i] != ',')) return std::nullopt;
  const std::size_t fractionStart = ++i;
  for (; i < value.size() && value[i] >= '0' && value[i] <= '9'; ++i) fraction += (value[i] - '0') * (scale /= 10);
  if (i == fractionStart || i != value.size()) return std::nullopt;
  return (negative ? -1 : 1) * (whole + fraction);
}

// What a scale of this many percent looks like.
std::string ScaleEffect(std::int32_t number) {
  if (number == 0) return "the text is drawn at no size and does not show";
  if (number < 0) return "the text is drawn mirrored and upside down";
  return "the text is drawn at " + std::to_string(number) + " % of its size" +
         (number < 10 ? ", too small to read" : "");
}

// An 0xAARRGGBB or #AARRGGBB colour: its RRGGBB, if the value is one.
std::optional<std::string> WithoutAlpha(std::string_view value) {
  std::string_view digits = value;
  if (digits.substr(0, 2) == "0x" || digits.substr(0, 2) == "0X")
    digits.remove_prefix(2);
  else if (digits.substr(0, 1) == "#")
    digits.remove_prefix(1);
  else
    return std::nullopt;
  if (digits.size() != 8 || !std::all_of(digits.begin(), digits.end(), IsHexDigit)) return std::nullopt;
  std::string rgb(digits.substr(2));
  for (char& c : rgb)
    if (c >= 'a' && c <= 'f') c = static_cast<char>(c - 'a' + 'A');
  return rgb;
}

// The checks that need the whole value: quotes, fractions, alpha. True when
// one of them spoke, so the plainer checks below stay silent.
bool WidgetValueHint(const Entry& e, std::int32_t number, IntegerParse parse, std::vector<PreviewHint>& hints) {
  const std::string lowerKey = Lower(e.key);
  const std::string shown = Shown(e.key + "=" + e.value);
  const std::string_view value = e.value;
  if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front()) {
    const std::string inner = std::string(Trim(value.substr(1, value.size() - 2)));
    std::int32_t innerNumber = 0;
    std::string fixed;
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
    // An alpha of 00 leaves the colour's number as it is: the widget gets it.
    const auto rgb = WithoutAlpha(value);
    if (rgb && !(parse == IntegerParse::Ok && number == std::stoi(*rgb, nullptr, 16))) {
      hints.push_back({e.line,
                       shown +
                           ": eight digits are a colour with its alpha first (AARRGGBB); the widget's colour "
                           "has no alpha, and the plug-in reads this as " +
                           (parse == IntegerParse::OutOfRange ? std::string("a number out of range, so 0, black")
                            : parse == IntegerParse::Ok ? "the number " + std::to_string(number) + ", not 0x" + *rgb
                                                        : std::string("no number, so 0, black")) +
                           ". Write the last six digits:",
                       e.key + "=0x" + *rgb});
      return true;
    }
  }
  if (parse != IntegerParse::Ok) return false;
  const auto decimal = lowerKey == "color" ? std::nullopt : DecimalFraction(value);
  if (decimal) {
    std::string text = shown + ": the plug-in reads whole numbers only, up to the '" +
                       std::string(1, value[value.find_first_of(".,")]) + "': this is " + std::to_string(number);
    std::int32_t meant = number;
    if (lowerKey == "scale") {
      text += ", so " + ScaleEffect(number) + ". The scale counts in percent, 100 being the normal size";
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

// Whether the text after a number is what a player writes there on purpose:
// a comment, or the unit the setting counts in.
bool MeantAfterNumber(const std::string& lowerKey, std::string_view rest) {
  const std::string_view trimmed = Trim(rest);
  if (trimmed.empty() || trimmed.front() == ';' || trimmed.front() == '#' || trimmed.substr(0, 2) == "//") return true;
  const std::string unit = Lower(trimmed);
  if (lowerKey == "scale") return unit == "%";
  return (lowerKey == "offsetx" || lowerKey == "offsety") && (unit == "px" || unit == "pixels");
}

}  // namespace

void WidgetSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    // The lines that give their setting its value; the others have the
    // hints of their fate.
    if (IsDropped(e.fate.fate) || e.decider >= 0) continue;
    const std::size_t before = hints.size();
    const std::string lowerKey = Lower(e.key);
    const std::string shown = Shown(e.key + "=" + e.value);
    std::int32_t number = 0;
    const IntegerParse parse = ParseInteger(e.value, number);
    if (WidgetValueHint(e, number, parse, hints)) continue;
    if (lowerKey == "color" && parse == IntegerParse::InvalidArgument) {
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
    if (digits.size() >= 2 && digits[0] == '0' && digits[1] >= '0' && digits[1] <= '9') {
      // The decimal number the digits after the zeros spell (all zeros are 0 either way).
      std::string_view decimal = digits;
      while (!decimal.empty() && decimal.front() == '0') decimal.remove_prefix(1);
      std::size_t length = 0;
      while (length < decimal.size() && decimal[length] >= '0' && decimal[length] <= '9') ++length;
      const std::string meant(decimal.substr(0, length));
      if (length != 0)
        hints.push_back({e.line, shown + ": a number with a leading 0 is read as octal, so this is " +
                                     std::to_string(number) + ". Write " + meant + " without the 0."});
    }
    if (lowerKey == "scale" && number <= 0)
      hints.push_back({e.line, shown +
                                   (number == 0 ? ": at scale 0 the text is drawn at no size and does not show."
                                                : ": a negative scale draws the text mirrored and upside down.") +
                                   " 100 is the normal size."});
    if ((lowerKey == "offsetx" && (number > kHudWidth || number < -kHudWidth)) ||
        (lowerKey == "offsety" && (number > kHudHeight || number < -kHudHeight)))
      hints.push_back({e.line, shown + ": this puts the text far off the screen (the HUD is " +
                                   std::to_string(kHudWidth) + " by " + std::to_string(kHudHeight) +
                                   " and the offsets count from the enemy health bar)."});
    // A number read only in part, where no rule above said why.
    if (hints.size() == before && e.fate.fate == EntryFate::kReadInPart &&
        !MeantAfterNumber(lowerKey, std::string_view(e.value).substr(e.fate.column))) {
      const std::string_view rest = std::string_view(e.value).substr(e.fate.column);
      hints.push_back({e.line, shown + ": the plug-in reads the number only up to column " +
                                   std::to_string(e.valueColumn + e.fate.column + 1) + ", so " + Shown(e.key) + " is " +
                                   (lowerKey == "color" ? ColourNumber(number) : std::to_string(number)) +
                                   ", and ignores \"" + Shown(rest) + "\"."});
    }
  }
}
