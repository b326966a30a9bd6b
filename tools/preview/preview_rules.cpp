// The rules per key/value section: the entries the plug-in's section buffer
// lets through go to the rules of their section, and the buffer's own cut.
#include "preview_rules.h"

#include "config/settings_file.h"
#include "preview_fates.h"
#include "preview_section_rules.h"
#include "preview_text.h"

namespace {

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

// The entries as they come through the plug-in's buffer for a section: the
// later ones dropped, the last one that starts inside cut short.
std::vector<Entry> ThroughBuffer(const std::vector<Entry>& entries) {
  IniEntries texts;
  for (const Entry& e : entries) texts.push_back(e.text);
  CutToProfileBuffer(texts);
  std::vector<Entry> received(entries.begin(), entries.begin() + static_cast<std::ptrdiff_t>(texts.size()));
  if (!received.empty() && received.back().text != texts.back()) {
    Entry& cut = received.back();
    cut.text = texts.back();
    cut.cutShort = true;
    const std::size_t equals = cut.text.find('=');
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

}  // namespace

std::vector<Entry> ReceivedEntries(const std::string& name, const std::vector<Entry>& entries) {
  std::vector<Entry> received = ThroughBuffer(entries);
  FillFates(name, received);
  return received;
}

void SectionHints(const std::string& name, const std::vector<Entry>& entries, std::string_view templateText,
                  const SettingsRecord& loaded, std::vector<PreviewHint>& hints) {
  const std::vector<Entry> received = ReceivedEntries(name, entries);
  EntryHints(name, received, loaded, hints);
  KeyGivenTwiceHints(name, received, hints);
  if (name == "main")
    MainSectionHints(received, hints);
  else if (name == "leveldifferencecolor")
    LevelColorHints(received, ColorInsideTag(templateText), hints);
  else
    WidgetSectionHints(received, hints);
  LengthHint(KeyValueSections().at(name).spelt, entries, hints);
}
