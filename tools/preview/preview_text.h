#pragma once
// Text helpers of the preview's hints and its bar page: how a piece of the
// file is quoted, letter case, blanks, near-miss words.

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// A piece of the file as a hint quotes it, readable and unambiguous for any
// bytes: control bytes (C1 controls and the marks that reorder text too) and
// bytes that are not UTF-8 written as \xNN, a backslash as \\, and cut to
// about `limit` characters with "…".
std::string Shown(std::string_view text, std::size_t limit = 48);

// Whether the text is valid UTF-8; if not, `offset` is the first bad byte.
bool IsUtf8(std::string_view text, std::size_t& offset);

// The first character of UTF-8 text (one byte if it is not UTF-8 there).
std::string_view FirstCharacter(std::string_view text);

// ASCII letters in small case; other bytes as they are.
std::string Lower(std::string_view text);

bool IsHexDigit(char c) noexcept;
// Two upper-case hexadecimal digits of the low byte.
std::string Hex2(unsigned value);

// Where a comment seems to start after a value: a ';' anywhere, or a '#' or
// "//" after a blank ("#FF0000" alone is a colour); npos if none.
std::size_t CommentStart(std::string_view value);

// A blank as the plug-in's profile reader trims it.
bool IsProfileBlank(char c) noexcept;
// A blank between the parts of a tag of the HUD's markup.
bool IsMarkupBlank(char c) noexcept;
std::string_view TrimMarkupBlanks(std::string_view text) noexcept;

// The tags of Flash's HTML text, which the HUD's text fields know (names in
// small letters); a field drops any other tag and shows the text inside it.
const std::vector<std::string>& HudTagNames();
bool IsHudTag(std::string_view name);

// "line 12".
std::string LineName(int number);
// "a, b and c".
std::string KeyList(const std::vector<std::string>& keys);
// 32768 as "32,768".
std::string WithThousands(std::size_t number);

// The placeholder a word in a template means: one of `known` by its meaning
// (`synonyms`: the other words players use, each with the one it means) or,
// failing that, by its spelling.
using Synonyms = std::vector<std::pair<std::string, std::string>>;
std::optional<std::string> MeantPlaceholder(std::string_view word, const std::vector<std::string>& known,
                                            const Synonyms& synonyms);

// Edit distance, two swapped letters counting as one edit.
std::size_t Distance(std::string_view a, std::string_view b);
// The known word closest to `word` (letter case ignored), if it is close.
std::optional<std::string> Nearest(std::string_view word, const std::vector<std::string>& known);
