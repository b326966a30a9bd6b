#pragma once
// The settings file: the plug-in's one settings record, filled from
// Orrivane.ini at data ready and never changed after (the switches and the
// start's values), the file's location, the profile reader and its model, the
// rules applied to the sections' entries and the template readers. What the
// hooks read, and what a reload changes, is the live snapshot
// (config/live_settings.h).

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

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

// What the last Load found, for the lines after the dump at data ready.
struct LoadReport {
  bool FileOpened = false;     // the file could be opened
  bool TemplateFound = false;  // it held a usable name template
  friend bool operator==(const LoadReport&, const LoadReport&) = default;
};

// The plug-in's one settings record, made of its parts: each field is
// declared once, in its part, with its initial value.
struct SettingsRecord : Switches, LiveSettings, LoadReport {
  std::string IniPath;

  // Reads Orrivane.ini into the record; logs only values it cannot convert.
  // Never throws: it runs inside the host's data-ready message. With
  // `fileBytes`, the whole file as it was just read (at data ready, the
  // watcher's first read), only the profile reader opens the file again.
  void Load(const std::string* fileBytes = nullptr) noexcept;
  // The rules of Load on what was read: the sections in file order, then the
  // template. Logs the values it cannot convert.
  void Apply(const SettingsFileText& file);
  // Writes every setting to the log.
  void Dump() const noexcept;
  // The lines after the dump at data ready: a file that could not be opened,
  // or, with the name text on, a file without a usable template (both leave
  // the enemy bar's name empty). Nothing when Load found both.
  void LogLoadProblems() const noexcept;
  // The settings file's full path, built on the first call and kept in
  // IniPath; a path already in IniPath (set by a tool) is used as it is.
  std::string GetIniPath();
};

extern SettingsRecord Settings;

// --- The settings file's location (platform glue) ---------------------------

// The game executable's folder followed by a backslash ("" if Windows cannot
// name it, so the path below is taken relative to the current folder).
std::string GameFolder();
// GameFolder() followed by "data\SKSE\Plugins\".
std::string PluginsFolder();

// --- Reading the key/value sections -----------------------------------------

using IniEntries = std::vector<std::string>;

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

// --- The rules applied to the entries ---------------------------------------

// Ascending byte-wise order: unsigned bytes over the common length, then the
// shorter text first.
bool BytewiseLess(const std::string& a, const std::string& b) noexcept;
void SortEntriesBytewise(IniEntries& entries);

// The pieces between the '=' characters; a final '=' adds no empty piece.
std::vector<std::string> SplitAtEquals(const std::string& entry);

// Converts like std::stoi(text, nullptr, 0) on the game's platform, without
// exceptions: leading white space, a sign, "0x"/"0X" hexadecimal, a leading '0'
// octal, else decimal; digits up to the first non-digit of that base.
// `end`, if given, gets the offset of the first byte not read (0 when no digit
// was read).
enum class IntegerParse { Ok, InvalidArgument, OutOfRange };
IntegerParse ParseInteger(std::string_view text, std::int32_t& value, std::size_t* end = nullptr) noexcept;

// A level-difference key: leading white space, a sign, decimal digits up to the
// first non-digit; no digits gives 0, beyond 32 bits saturates. Never fails.
std::int32_t ParseLevelDifference(std::string_view key) noexcept;

// What the rules did with one entry, for a tool that tells a player why a line
// of the file counts or not. The plug-in asks for none: the rules act the same
// with a report or without.
enum class EntryFate {
  kUsed,                // the setting takes the value as written
  kReadInPart,          // a number read up to `column` of the value, the rest ignored
  kNotANumber,          // a number with no digit: the field becomes 0 (the log says so)
  kOutOfRange,          // a number beyond 32 bits: the field becomes 0 (the log says so)
  kNotTrue,             // a switch's value that is not the word true
  kEmpty,               // dropped: an empty entry
  kNoEquals,            // dropped: no '='
  kNothingAfterEquals,  // dropped: nothing after its one '='
  kEqualsTwice,         // dropped: '=' more than once
  kEmptyKey,            // dropped: nothing before the '='
  kUnknownKey,          // dropped: no setting of the section has this key
};

// Whether the entry reaches no setting at all.
inline bool IsDropped(EntryFate fate) noexcept { return fate >= EntryFate::kEmpty; }

inline constexpr std::size_t kNoEntry = static_cast<std::size_t>(-1);

struct EntryReport {
  EntryFate fate = EntryFate::kUsed;
  std::size_t column = 0;               // kReadInPart: the value's first byte not read
  std::size_t overriddenBy = kNoEntry;  // the entry of the same setting that decides it instead
};
// One report per entry of the sorted list, in its order.
using EntryReports = std::vector<EntryReport>;

// The section rules; each fills `reports`, when given, for every entry.
void ApplyMainSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports = nullptr);
void ApplyWidgetSection(const IniEntries& sorted, WidgetStyle& style, EntryReports* reports = nullptr);
void ApplyLevelColorSection(const IniEntries& sorted, SettingsRecord& record, EntryReports* reports = nullptr);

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

// --- The name template -------------------------------------------------------

// Finds the first usable line after "[EnemyNameText]" and appends its tokens:
// in the file at `path`, or in the file's bytes.
void ReadNameTemplate(const std::string& path, NameTemplate& tokens);
// The whole file at `path` as bytes; false if it cannot be opened.
bool ReadTemplateFileBytes(const std::string& path, std::string& bytes);
// A template that would hold more than `limit` bytes is not read: false.
bool ReadNameTemplateOf(std::string_view fileBytes, NameTemplate& tokens, std::uint64_t limit = UINT64_MAX);
// Appends the tokens of one template line.
void TokenizeTemplateLine(std::string_view line, NameTemplate& tokens);
// What the tokens of a template line would hold, a string for each and its
// text (as TemplateBytes counts them), counted without making them.
std::uint64_t TemplateLineBytes(std::string_view line) noexcept;

// What the template reader did with each line after a template header, for a
// tool that tells a player why a line counts or not.
enum class TemplateLineFate {
  kBlank,     // blanks and tabs only: skipped
  kComment,   // its first non-blank byte is ';': skipped
  kTemplate,  // the template line
  kNotRead,   // after the template line: the reader has stopped
};
struct TemplateLineReport {
  std::size_t start;      // the line's first byte in the file
  std::string_view text;  // the line without its line end, into the file's bytes
  TemplateLineFate fate;
  // The template line: it seems to go on with the comment line right before
  // it (a comment an editor wrapped, or a commented-out template). A line not read: it seems to be the rest
  // of the template line right before it (a template wrapped onto two lines).
  bool looksWrapped = false;
};
struct TemplateReport {
  bool headerFound = false;
  std::size_t headerStart = 0;
  // The lines after the header, up to the end, or, once the template line is
  // found, up to the next line that begins with '[' (none when the template
  // line is itself a section header).
  std::vector<TemplateLineReport> lines;
};
// The report on the first line that is exactly `header` ("[EnemyNameText]" or
// "[EnemyHealthText]") in the file's bytes, by the readers' own walk.
TemplateReport ReportTemplateLines(std::string_view fileBytes, std::string_view header);

// --- The health figures' template -------------------------------------------

// The first usable line after "[EnemyHealthText]", by the name template's
// rules, in the file's bytes; stays absent without one.
// A template that would hold more than `limit` bytes is not read: false.
bool ReadHealthTemplateOf(std::string_view fileBytes, HealthTemplate& healthText, std::uint64_t limit = UINT64_MAX);
// One template line as the widget gets it: the name template's rules for '$',
// with ${health}, ${max} and ${percent} the placeholders kept.
std::string CleanHealthTemplateLine(std::string_view line);
// What the health template of a line would hold, its string and its text,
// counted without making it.
std::uint64_t HealthTemplateLineBytes(std::string_view line) noexcept;
