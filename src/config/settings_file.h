#pragma once
// The settings file: its location, the platform's profile reader and its
// model, and the read of the whole file into its sections' entries and its
// templates, before any rule is applied.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "config/ini_entries.h"
#include "config/live_settings.h"

// What Load takes from the settings file before any rule is applied: each
// key/value section's entries sorted byte-wise, and the template's tokens.
struct SettingsFileText {
  std::vector<std::string> Main;
  std::vector<std::string> EnemyHealthNumbers;
  std::vector<std::string> CombatTarget;
  std::vector<std::string> LevelDifferenceColor;
  NameTemplate EnemyNameText;
  HealthTemplate EnemyHealthText;
  // A reload's read leaves out a template that would hold more than its
  // limit (SettingsFileTextOf), and says so here.
  bool EnemyNameTextTooLarge = false;
  bool EnemyHealthTextTooLarge = false;
};

// --- The settings file's location (platform glue) ---------------------------

// The game executable's folder followed by a backslash ("" if Windows cannot
// name it, so the path below is taken relative to the current folder).
std::string GameFolder();
// GameFolder() followed by "data\SKSE\Plugins\".
std::string PluginsFolder();

// --- Reading the key/value sections -----------------------------------------

// Every "key=value" line of one section of the file, as the platform's profile
// reader delivers them; no entries when the file cannot be opened.
IniEntries ReadIniSection(const std::string& section, const std::string& path);
// The same of a file known to open: the profile reader alone, with no open of
// its own to check that first.
IniEntries ReadProfileSection(const std::string& section, const std::string& path);

// A settings file's bytes as the platform's profile reader (Windows'
// GetPrivateProfileSectionA) reads them: the model that the native builds read
// sections with, and that a reload reads the file's bytes with, so that a
// reload sees what the start saw (a Windows test compares the two on random
// files). A file that begins with the UTF-16 little-endian byte-order mark is
// read as Unicode and its entries handed out in the ANSI code page
// (Windows-1252 here; AnsiByteOfUnit). Any other file is read byte for byte,
// also one that begins with a UTF-8 or a big-endian UTF-16 mark: Windows reads
// those as ANSI text (the mark's bytes begin the first line, so a header there
// is none), where Wine's reader decodes them.
class ProfileFile {
 public:
  // Keeps a view of the bytes: they must outlive the object.
  explicit ProfileFile(std::string_view fileBytes);
  // The entries of the first section named `name` (letter case and blanks
  // around the header's name ignored) as they reach the plug-in's buffer:
  // ParseIniSection's rules on the file's text, then CutToProfileBuffer.
  IniEntries Section(std::string_view name) const;
  // The whole text in the ANSI code page, for tools that show it line by line.
  std::string Text() const;

 private:
  std::string_view m_bytes;
  std::u16string m_units;  // a Unicode file's text
  bool m_unicode;
};

// The reader's rules on a text read byte for byte, without the buffer's cut.
// Lines end at CR, at LF and at any run of the two. Blanks (ASCII white space
// and Ctrl-Z) around a line are dropped, and blank lines skipped. A line that
// begins with '[' and holds a ']' is a header: its name runs to the last ']',
// trimmed, up to a NUL if it holds one. Any other line is a key line: the key
// runs to the first '=' (blanks before the '=' and after it dropped), the value
// from there to the end. Delivered are the lines of the first section of the
// name, as "key=value" or, without an '=', as the line, each up to a NUL in its
// key and in its value; not delivered are comments (a key beginning with ';';
// '#' is no comment), lines without '=' that begin with a NUL, and a line with
// an empty key right after one whose key is empty or begins with a NUL.
IniEntries ParseIniSection(std::string_view fileText, std::string_view section);

// ProfileFile(fileBytes).Text().
std::string ProfileReaderText(std::string_view fileBytes);

// The byte the ANSI code page gives a UTF-16 unit: Windows' conversion with
// its best-fit mappings ('?' where it has none; a surrogate is '?' on its own).
char AnsiByteOfUnit(char16_t unit) noexcept;

// The plug-in's buffer for one section, in bytes.
constexpr std::size_t kProfileSectionBufferSize = 32768;
// The entries as they reach the plug-in through that buffer: the platform
// fills its first 32,766 bytes with the texts and their NULs and ends it with
// two NULs, so a longer section loses its later entries, and the last entry
// that starts inside is cut short.
void CutToProfileBuffer(IniEntries& entries);

// The text without the blanks the profile reader trims around lines, keys and
// values (ASCII white space and Ctrl-Z).
std::string_view TrimProfileBlanks(std::string_view text) noexcept;

// Reads the four key/value sections, each sorted, and the two templates of the
// file at `path`; logs nothing. The start's read: the sections come through
// the platform's profile reader (ReadIniSection). With `fileBytes`, the file's
// bytes already read, the templates come from them, and the sections through
// the profile reader alone (ReadProfileSection).
SettingsFileText ReadSettingsFile(const std::string& path, const std::string* fileBytes = nullptr);
// The same from the file's bytes, read once: the sections through the model of
// the profile reader (ProfileFile), the templates from the same bytes. A
// reload's read: a template that would hold more than `templateLimit` bytes
// (TemplateLineBytes, HealthTemplateLineBytes) is left out before it is
// split or cleaned, and flagged.
SettingsFileText SettingsFileTextOf(std::string_view fileBytes, std::uint64_t templateLimit = UINT64_MAX);

// Whether the file at `path` opens for reading (the C runtime's open, as the
// template reader's).
bool FileOpensForReading(const std::string& path);
