#pragma once
// Removal of markup tags from the enemy's name text, for the call site that
// wants it plain.
//
// A tag is what the pattern <('[^']*'|'[^']*'|[^''>])*> matches: an opening
// angle bracket, then ordinary characters and single-quoted stretches, up to
// the first closing angle bracket outside single quotes. Double quotes and
// further opening brackets are ordinary characters. A single quote that no
// later single quote closes keeps its '<' from being a tag. Tags are removed
// leftmost first, and the search goes on after each removed tag.

#include <string>

// Removes every tag from `text` in place, in time linear in its length, with
// no recursion, no allocation and no library call.
void StripMarkup(std::string& text) noexcept;
