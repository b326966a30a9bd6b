#pragma once
// The walk over a settings file's lines the way the plug-in's two readers go
// through it: the profile reader for the key/value sections (header names in
// any case, blanks trimmed, Unicode files in the ANSI code page) and the
// byte-exact pass that looks for "[EnemyNameText]" and the template after it.
// The walk gives each section's entries with their lines, and hints about the
// headers themselves.

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "config/settings_rules.h"
#include "preview_hint.h"

struct SectionKind {
  std::string spelt;              // as the file should spell it
  std::vector<std::string> keys;  // its keys, as the shipped file spells them
};

// The key/value sections, by lower-cased name.
const std::map<std::string, SectionKind>& KeyValueSections();

// One text the profile reader delivers for a section, with its line, and what
// the plug-in's rules did with it.
struct Entry {
  int line;
  std::string text;   // key=value with the blanks trimmed, or the line
  std::string key;    // trimmed, as written
  std::string value;  // trimmed
  bool hasEquals;
  std::size_t valueColumn = 0;  // the value's first byte in the line
  EntryReport fate = {};        // filled by FillFates
  int decider = -1;             // the index of the entry that decides the setting instead, or -1
  bool cutShort = false;        // the plug-in's buffer ends inside it
};

// A line of a file, numbered as editors count: each ends at CR LF, at LF or
// at a CR alone (which is how the profile reader splits them too).
struct TextLine {
  int number;
  std::size_t start;      // its first byte in the text
  std::string_view text;  // without its line end
};
std::vector<TextLine> EditorLines(std::string_view text);

// The editor's number of the line that holds byte `at` of `file`.
int EditorLineAt(std::string_view file, std::size_t at);

// The line the template reader takes as the template after `header` (from the
// reader's own report), as editors number it, and its text from its first
// non-blank byte; 0 if there is none.
int TemplateLineOf(std::string_view fileBytes, std::string_view header, std::string_view& text);

// What a file with lines that end with a CR alone is to Windows' reader, in
// words, for a hint on a line that ends so (`thisLine`) or follows one.
std::string LoneCrWords(std::string_view fileBytes, bool thisLine);

struct FileWalk {
  // The line of the exact "[EnemyNameText]" header and of the template after
  // it, 0 if there is none.
  int templateHeader = 0;
  int templateLine = 0;
  std::string_view templateText;  // from its first non-blank byte, into the file's bytes
  // A header that is "[EnemyNameText]" in the profile reader's eyes but not
  // the template reader's (letter case, blanks, other text on its line).
  bool nearMissHeader = false;
  // The entries each first key/value section delivers, in file order, by
  // lower-cased section name.
  std::map<std::string, std::vector<Entry>> sections;
  // The line of each first key/value section's header, by lower-cased name.
  std::map<std::string, int> headerLines;
};

// `utf16`: the file begins with a UTF-16 byte-order mark, so the template
// reader finds nothing in it.
FileWalk WalkFile(std::string_view fileBytes, bool utf16, bool nameTextOn, std::vector<PreviewHint>& hints);
