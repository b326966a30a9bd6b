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

#include <cstddef>
#include <string>

// Removes every tag from the `size` bytes at `text`, in place, in time linear
// in their length, with no recursion, no allocation and no library call, and
// returns how many bytes are left.
std::size_t StripMarkup(char* text, std::size_t size) noexcept;

// The same on a whole string, which keeps its storage.
inline void StripMarkup(std::string& text) noexcept { text.resize(StripMarkup(text.data(), text.size())); }
