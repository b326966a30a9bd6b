#pragma once
// The plug-in's debug log: one text file in the user's documents folder,
// "My Games\Skyrim Special Edition\SKSE\Orrivane.log", plus a copy of every
// message on standard output. Four printf-style front-ends, one per severity.
//
// Formats follow the Microsoft printf rules, "I64" included. User text (keys,
// values, tokens, names) is always an argument of "%s", never a format.
//
// The plug-in's log lines are fixed text: players, their tools and the tests
// read them. Each place that writes some is marked "Fixed text"; reword none.

#if defined(_WIN32) && defined(__clang__)
// clang checks printf formats by the target's C runtime: the Microsoft rules.
#define ORRIVANE_LOG_FORMAT(f, a) __attribute__((format(printf, f, a)))
#elif defined(_WIN32)
#define ORRIVANE_LOG_FORMAT(f, a) __attribute__((format(ms_printf, f, a)))
#else
#define ORRIVANE_LOG_FORMAT(f, a)
#endif

// Severity threshold: a front-end writes to the file when logLevel >= its own
// threshold (fatal 0, error 1, warning 2, message 3). 5 from the start, so
// every message reaches the file; nothing lowers it.
extern int logLevel;

// The buffer every front-end formats into: at most 8191 characters and the
// terminating zero. Longer messages are cut at 8191 characters. Threads take
// turns at it: a message is formatted, written and printed whole before the
// next one starts (the hooks log only once, when the HUD has no widget; the
// settings watcher logs its reloads in blocks, below).
inline constexpr unsigned kLogBufferSize = 8192;

void OpenLog() noexcept;
void CloseLog() noexcept;
#if defined(_WIN32)
// The part of OpenLog after the documents folder is known: creates the missing
// folders and opens the file (or a numbered fall-back name) below it.
void OpenLogBelow(const char* documentsFolder) noexcept;
#endif

// A block of lines: from BeginLogBlock to EndLogBlock, what the calling thread
// logs is formatted as usual but gathered, then written to the log at once (one
// write, one flush), with no other thread's line between its lines. Other
// threads log as usual meanwhile and never wait for the block. One block at a
// time: while one is open, another thread's BeginLogBlock returns false and its
// lines go out one by one. Should memory run out, the lines go out one by one.
bool BeginLogBlock() noexcept;
void EndLogBlock() noexcept;
// Ends the calling thread's block without writing what it gathered (lines that
// went out one by one are out).
void DiscardLogBlock() noexcept;

void LogFatalError(const char* format, ...) noexcept ORRIVANE_LOG_FORMAT(1, 2);
void LogError(const char* format, ...) noexcept ORRIVANE_LOG_FORMAT(1, 2);
void LogWarning(const char* format, ...) noexcept ORRIVANE_LOG_FORMAT(1, 2);
void LogMessage(const char* format, ...) noexcept ORRIVANE_LOG_FORMAT(1, 2);

// An internal condition that must hold: its failure is logged as
// "Assertion failed in <file> (<line>): <expression>" and ends the process at
// once; no further plug-in code runs.
[[noreturn]] void AssertionFailed(const char* file, int line, const char* expression) noexcept;

// The expression's text, as written in the source, is part of the line: a
// test finds each assertion by that text, so keep each one on one line.
#define ORRIVANE_ASSERT(expression) ((expression) ? (void)0 : AssertionFailed(__FILE__, __LINE__, #expression))
// The same, quoting `text` in place of the expression: for a fixed line that
// names the condition otherwise than the code spells it.
#define ORRIVANE_ASSERT_QUOTING(expression, text) ((expression) ? (void)0 : AssertionFailed(__FILE__, __LINE__, text))
