// The rules of [Main]: the switches, on only for the word true.
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

std::string_view Trim(std::string_view text) noexcept { return TrimProfileBlanks(text); }

// What a player may have meant as "on": the word true mangled, or another word.
bool LooksLikeOn(std::string_view value) {
  std::string squeezed;
  for (char c : Lower(value))
    if (!IsProfileBlank(c) && c != '"' && c != '\'') squeezed += c;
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
    const std::string lowerKey = Lower(e.key);
    const char* effect = SwitchEffect(lowerKey);
    if (effect == nullptr) continue;
    const std::string shown = Shown(e.key + "=" + e.value);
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
