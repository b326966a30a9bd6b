// The log file through the real Windows API (under Wine): where it lands, how
// it is written, and what happens when it cannot be opened.
#include "support/log.h"

#include <gtest/gtest.h>
#include <shlobj.h>
#include <windows.h>

#include <fcntl.h>
#include <io.h>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// Drives the log functions against real files and compares the exact bytes they leave. The fixture
// closes the log and deletes its six possible files before a test, so a test opens the log, sends
// messages and reads the file back, sometimes while the log is still open. Other tests first take
// file names away by holding them open, to force the fallback names or no file at all. Where
// printed text matters, descriptor 1 is pointed at a file before the log opens and put back by
// Finish() before the text is compared.
std::string Documents() {
  char path[MAX_PATH];
  EXPECT_EQ(SHGetFolderPathA(nullptr, 0x8005, nullptr, 0, path), S_OK);
  return path;
}

std::string LogFolder() { return Documents() + "\\My Games\\Skyrim Special Edition\\SKSE"; }
// The suffix follows the extension, so LogPath("0") ends in "Orrivane.log0".
std::string LogPath(const std::string& suffix = "") { return LogFolder() + "\\Orrivane.log" + suffix; }

// Binary mode keeps "\r\n" visible to the comparisons. A file that cannot be opened reads as empty
// text.
std::string ReadBinary(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

bool Exists(const std::string& path) { return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES; }

void RemoveLogs() {
  DeleteFileA(LogPath().c_str());
  for (int i = 0; i < 5; ++i) DeleteFileA(LogPath(std::to_string(i)).c_str());
}

// Holds a file open for writing and denies others the right to write it, as a
// second game instance or an editor would.
HANDLE HoldDenyingWrite(const std::string& path) {
  // CREATE_ALWAYS empties a file that already exists, so a held name has no old text in it. The
  // caller owns the handle, and the name stays blocked for writers until it is closed.
  return CreateFileA(path.c_str(), GENERIC_WRITE, FILE_SHARE_READ, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL,
                     nullptr);
}

// Sends standard output to a file while alive, to read what the log printed.
class CapturedStdout {
 public:
  CapturedStdout() : path_(Documents() + "\\orrivane-stdout.txt") {
    // Text still buffered from before the capture must go to the real output, or it would turn up
    // in the captured text.
    std::fflush(stdout);
    saved_ = _dup(1);
    // Binary mode, so that a "\n" reaches the file without a carriage return, as the expected
    // texts have it.
    int fd = _open(path_.c_str(), _O_WRONLY | _O_CREAT | _O_TRUNC | _O_BINARY, 0644);
    _dup2(fd, 1);
    _close(fd);
  }
  // Call it once: this is where descriptor 1 goes back to the real output. The flush must come
  // before the switch, so that buffered text still lands in the file; the switch also closes the
  // last descriptor on that file, which lets it be deleted.
  std::string Finish() {
    std::fflush(stdout);
    _dup2(saved_, 1);
    _close(saved_);
    std::string text = ReadBinary(path_);
    DeleteFileA(path_.c_str());
    return text;
  }

 private:
  std::string path_;
  int saved_;
};

class LogFile : public ::testing::Test {
 protected:
  void SetUp() override {
    // Closing comes first because Windows will not delete a file that is held open without delete
    // sharing. It also runs when no log is open, so CloseLog() has to accept that.
    CloseLog();
    RemoveLogs();
  }
  void TearDown() override { CloseLog(); }
};

TEST_F(LogFile, LandsInDocumentsCreatingMissingFoldersWithCrLfLines) {
  // RemoveDirectoryA removes only empty folders, hence the order from the innermost outwards. If
  // anything else lives in them, the assertion below stops the test.
  RemoveDirectoryA(LogFolder().c_str());
  RemoveDirectoryA((Documents() + "\\My Games\\Skyrim Special Edition").c_str());
  RemoveDirectoryA((Documents() + "\\My Games").c_str());
  ASSERT_FALSE(Exists(Documents() + "\\My Games"));

  OpenLog();
  LogMessage("Orrivane");
  LogMessage("%s\t%s\n%s", "tab", "and", "line feed");
  LogFatalError("fatal %d", 0);
  LogError("error %d", 1);
  LogWarning("warning %d", 2);
  // The line is in the file as soon as the front-end returns.
  EXPECT_EQ(ReadBinary(LogPath()), "Orrivane\r\ntab\tand\r\nline feed\r\nfatal 0\r\nerror 1\r\nwarning 2\r\n");
}

// While the game runs, others may read the log but not write it.
TEST_F(LogFile, OthersMayReadTheOpenLogButNotWriteIt) {
  OpenLog();
  LogMessage("open");
  // The log's own handle has write access, so even a reader must agree to share writing, or its
  // open would fail for a reason of its own making.
  const DWORD shareAll = FILE_SHARE_READ | FILE_SHARE_WRITE;
  HANDLE reader = CreateFileA(LogPath().c_str(), GENERIC_READ, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  if (reader != INVALID_HANDLE_VALUE) CloseHandle(reader);
  HANDLE writer = CreateFileA(LogPath().c_str(), GENERIC_WRITE, shareAll, nullptr, OPEN_EXISTING, 0, nullptr);
  EXPECT_EQ(writer, INVALID_HANDLE_VALUE);
  EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_SHARING_VIOLATION));
  if (writer != INVALID_HANDLE_VALUE) CloseHandle(writer);
}

TEST_F(LogFile, EachStartTruncatesTheFile) {
  OpenLog();
  LogMessage("first run, a long line that the second run must not leave behind");
  CloseLog();
  OpenLog();
  LogMessage("second run");
  CloseLog();
  EXPECT_EQ(ReadBinary(LogPath()), "second run\r\n");
}

TEST_F(LogFile, EveryMessageAlsoGoesToStandardOutputVerbatim) {
  CapturedStdout out;
  OpenLog();
  // The argument itself holds percent signs: if the finished text were used as a format again,
  // they would be replaced.
  LogMessage("%s", "100% verbatim %d %s");
  LogWarning("warning %08X", 0xBEEFu);
  EXPECT_EQ(out.Finish(), "100% verbatim %d %s\nwarning 0000BEEF\n");
}

// The hooks' thread (a reload of the settings) and the menu event thread (the
// widget loader) may log at the same moment: every line arrives whole, in the
// file and on standard output.
TEST_F(LogFile, LinesFromTwoThreadsAtOnceStayWhole) {
  constexpr int kLines = 2000;
  const std::string a(300, 'a'), b(300, 'b');
  CapturedStdout out;
  OpenLog();
  const auto writer = [](const std::string* text) {
    for (int i = 0; i < kLines; ++i) LogMessage("%s %d", text->c_str(), i);
  };
  std::thread first(writer, &a), second(writer, &b);
  first.join();
  second.join();
  CloseLog();
  const std::string printed = out.Finish();

  // Returns the number of whole lines, or 0 at the first bad one. A line must be its thread's 300
  // letters, a space and that thread's next number: after "a… 0" and "a… 1" only "a… 2" will do,
  // so a lost, repeated or swapped line fails too. An unterminated tail ends the loop early and is
  // caught by the comparison of the position with the text's size.
  const auto countWholeLines = [&](const std::string& text, const std::string& end) {
    int whole[2] = {0, 0};
    int next[2] = {0, 0};  // each thread's lines come in its own order
    std::size_t at = 0;
    while (at < text.size()) {
      const std::size_t stop = text.find(end, at);
      if (stop == std::string::npos) break;
      const std::string line = text.substr(at, stop - at);
      at = stop + end.size();
      const int which = line.rfind(a, 0) == 0 ? 0 : line.rfind(b, 0) == 0 ? 1 : -1;
      if (which < 0 || line != (which == 0 ? a : b) + " " + std::to_string(next[which])) {
        ADD_FAILURE() << "torn line: " << line.substr(0, 40) << "...";
        return 0;
      }
      ++next[which];
      ++whole[which];
    }
    EXPECT_EQ(at, text.size());
    return whole[0] + whole[1];
  };
  EXPECT_EQ(countWholeLines(ReadBinary(LogPath()), "\r\n"), 2 * kLines);
  EXPECT_EQ(countWholeLines(printed, "\n"), 2 * kLines);
}

TEST_F(LogFile, Formats64BitValuesWithTheMicrosoftPrefix) {
  OpenLog();
  LogWarning("trampoline alloc %016I64Xx%016I64X failed (%08X)", 0x13FFF0000ull, 0x10000ull, 0x1E7u);
  // Widened to 64 bits, -2147467259 is FFFFFFFF80004005, already 16 digits, so the width of 16
  // adds no padding.
  LogFatalError("Assertion failed in %s (%d): %s (code = %16I64X (%I64d))", "log.cpp", 7, "SUCCEEDED(err)",
                static_cast<long long>(-2147467259), static_cast<long long>(-2147467259));
  EXPECT_EQ(ReadBinary(LogPath()),
            "trampoline alloc 000000013FFF0000x0000000000010000 failed (000001E7)\r\n"
            "Assertion failed in log.cpp (7): SUCCEEDED(err) (code = FFFFFFFF80004005 (-2147467259))\r\n");
}

TEST_F(LogFile, FallsBackToNumberedNamesWhileTheOthersAreHeld) {
  std::vector<HANDLE> held;
  OpenLog();  // creates the folders
  CloseLog();
  // Round 0 holds "Orrivane.log" and expects the text in "Orrivane.log0"; round 4 also holds
  // "log0" to "log3" and expects "log4". Round 5 takes that last name and stops, as no name is
  // left to fall back to.
  for (int taken = 0; taken <= 5; ++taken) {
    held.push_back(HoldDenyingWrite(taken == 0 ? LogPath() : LogPath(std::to_string(taken - 1))));
    ASSERT_NE(held.back(), INVALID_HANDLE_VALUE);
    if (taken == 5) break;
    OpenLog();
    LogMessage("run %d", taken);
    CloseLog();
    EXPECT_EQ(ReadBinary(LogPath(std::to_string(taken))), "run " + std::to_string(taken) + "\r\n")
        << "with " << taken + 1 << " names held";
  }
  for (HANDLE h : held) CloseHandle(h);
}

TEST_F(LogFile, WithEveryNameHeldThePluginRunsOnWithStandardOutputOnly) {
  // This first opening creates the folders, without which the holding handles could not be
  // created.
  OpenLog();
  CloseLog();
  std::vector<HANDLE> held{HoldDenyingWrite(LogPath())};
  for (int i = 0; i < 5; ++i) held.push_back(HoldDenyingWrite(LogPath(std::to_string(i))));
  CapturedStdout out;
  OpenLog();
  LogMessage("still running");
  EXPECT_EQ(out.Finish(), "still running\n");
  for (HANDLE h : held) CloseHandle(h);
  // Empty because holding the name truncated the file and the log wrote nothing to it afterwards.
  EXPECT_EQ(ReadBinary(LogPath()), "");
}

TEST_F(LogFile, ALongMessageIsCutAt8191Characters) {
  const std::string longText(20000, 'x');
  OpenLog();
  LogMessage("%s", longText.c_str());
  LogMessage("after");
  // The cut applies to the message alone: the line end is still added, and the next message starts
  // on its own line.
  EXPECT_EQ(ReadBinary(LogPath()), std::string(8191, 'x') + "\r\nafter\r\n");
}

TEST_F(LogFile, ADocumentsPathTooLongForTheLogNameOpensNoFile) {
  // With LogPath()'s subfolders and file name, 251 characters would follow the Documents path, too
  // many for MAX_PATH (260) unless that path is tiny. The missing folder at the end shows that
  // nothing was created on the way.
  const std::string folder = Documents() + "\\" + std::string(200, 'd');
  CapturedStdout out;
  OpenLogBelow(folder.c_str());
  LogMessage("no file");
  EXPECT_EQ(out.Finish(), "no file\n");
  EXPECT_FALSE(Exists(folder));
}

}  // namespace
