#pragma once
// The rules per section: what the plug-in makes of each entry of a key/value
// section and of the template line, where that differs from what a player
// may expect.

#include <string>
#include <string_view>
#include <vector>

#include "preview_hint.h"
#include "preview_walk.h"

// The hints of one key/value section (`name` lower-cased, one of
// KeyValueSections()), its entries in file order. `templateText` tells whether
// the colours end up inside a tag; `loaded`, what the plug-in made of the file.
// The rules see the entries the plug-in's buffer lets through.
void SectionHints(const std::string& name, const std::vector<Entry>& entries, std::string_view templateText,
                  const SettingsRecord& loaded, std::vector<PreviewHint>& hints);

// The entries the plug-in's buffer lets through, each with its fate.
std::vector<Entry> ReceivedEntries(const std::string& name, const std::vector<Entry>& entries);

// The lines after "[EnemyNameText]" and "[EnemyHealthText]" that the
// template reader takes or leaves other than a player may mean; `fileBytes`
// not UTF-16.
void TemplateLineHints(std::string_view fileBytes, std::vector<PreviewHint>& hints);

// Whether a template line begins as a comment does in other files (# or //).
bool LooksLikeCommentLine(std::string_view line);

// The template line's hints; `text` as the template reader takes it.
void TemplateHints(int line, std::string_view text, AnsiDecoder ansi, std::vector<PreviewHint>& hints);

// Invisible and look-alike characters (a no-break space, a zero-width space,
// a Unicode minus, full-width digits) wherever one changes what the plug-in
// reads; `fileBytes` not UTF-16.
void LookAlikeHints(std::string_view fileBytes, const FileWalk& walk, std::vector<PreviewHint>& hints);
// Whether the text holds one of those characters.
bool HoldsLookAlike(std::string_view text);
