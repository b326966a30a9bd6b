// The rules of [Main]: the switches, on only for the word true.
#include "config/settings_file.h"
#include "config/settings_rules.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// Quotes as word processors and forums make them, in UTF-8.
constexpr std::string_view kCurlyQuotes[] = {"\xE2\x80\x98", "\xE2\x80\x99", "\xE2\x80\x9C", "\xE2\x80\x9D",
                                             "\xE2\x80\x9E", "\xC2\xAB",     "\xC2\xBB"};

// What a player may have meant as "on": the word true mangled (quoted,
// spaced), or another word.
bool LooksLikeOn(std::string_view value) {
  std::string squeezed;
  const std::string lower = Lower(value);
  for (std::size_t i = 0; i < lower.size(); ++i) {
    const char c = lower[i];
    bool quote = false;
    for (std::string_view curly : kCurlyQuotes)
      if (std::string_view(lower).substr(i, curly.size()) == curly) {
        i += curly.size() - 1;
        quote = true;
        break;
      }
    if (!quote && !IsProfileBlank(c) && c != '"' && c != '\'') squeezed += c;
  }
  return squeezed == "true" || squeezed == "1" || squeezed == "yes" || squeezed == "on" || squeezed == "enabled" ||
         squeezed == "enable";
}

const char* SwitchEffect(const std::string& key) {
  if (key == "orrivane") return "turns the enemy name text off (the bar shows the game's own name)";
  if (key == "displayenemyhealthnumbers") return "turns the health numbers off";
  if (key == "displaycombattarget") return "leaves the combat target display off";
  return nullptr;
}

}  // namespace

void MainSectionHints(const std::vector<Entry>& entries, std::vector<PreviewHint>& hints) {
  for (const Entry& e : entries) {
    // The line that decides a switch, and is not the word true.
    if (e.fate.fate != EntryFate::kNotTrue || e.decider >= 0) continue;
    const std::string lowerKey = Lower(e.key);
    const char* effect = SwitchEffect(lowerKey);
    if (effect == nullptr) continue;
    const std::string shown = Shown(e.key + "=" + e.value);
    if (CommentStart(e.value) != std::string_view::npos &&
        Lower(Trim(e.value.substr(0, CommentStart(e.value)))) == "true")
      hints.push_back({e.line,
                       shown +
                           ": the plug-in reads everything after '=' as the value, the comment "
                           "too, and that is not the word true, so it " +
                           std::string(effect) + ". Put comments on a line of their own, beginning with ;, and write:",
                       e.key + "=true"});
    else if (LooksLikeOn(e.value))
      hints.push_back({e.line, shown + ": a switch is on only for the word true, so the plug-in " + effect + ". Write:",
                       e.key + "=true"});
  }
}
