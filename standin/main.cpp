// Entry point: one scenario per process, `standin.exe <scenario>`.
#include <windows.h>

#include <algorithm>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "internal.h"
#include "standin.h"

namespace standin {
namespace {
// Runs one scenario chosen by name and turns its failures into transcript lines and an exit code.
// The registration constructors fill two lists; main searches the first, and the demo scenario
// plays the second in order. Failed checks and game faults raise the same counter, which Finish
// and main read at the end: 0 means passed, 1 failed, and 2 that no scenario was run. The name is
// set before InitGame, so a crash while the game is laid out is already reported under it.
struct Scenario {
  const char* name;
  ScenarioFn fn;
};
struct DemoStep {
  int order;
  const char* title;
  ScenarioFn fn;
};
// The list is a function-local static, built on first use, so registrations from other source
// files can append to it whatever order their globals are initialised in.
std::vector<Scenario>& Scenarios() {
  static std::vector<Scenario> list;
  return list;
}
std::vector<DemoStep>& DemoSteps() {
  static std::vector<DemoStep> list;
  return list;
}
int failures = 0;
const char* currentScenario = "";

// Only prints the verdict; ending the process is left to the caller.
void Finish() {
  if (failures == 0) {
    std::printf("[standin] scenario %s: passed\n", currentScenario);
  } else {
    std::printf("[standin] scenario %s: FAILED (%d checks)\n", currentScenario, failures);
  }
  std::fflush(stdout);
}

// A crash ends the transcript with what crashed and where (module and offset),
// after every step the scenario had printed: the stand-in's output is unbuffered.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info) {
  const EXCEPTION_RECORD& record = *info->ExceptionRecord;
  const auto address = reinterpret_cast<std::uintptr_t>(record.ExceptionAddress);
  char module[MAX_PATH] = "";
  std::uintptr_t moduleBase = 0;
  HMODULE handle = nullptr;
  // The first flag makes the call take an address inside a module instead of a name, hence the
  // cast. The second leaves the module's reference count alone, so nothing has to be freed.
  if (GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS | GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         static_cast<LPCSTR>(record.ExceptionAddress), &handle) &&
      GetModuleFileNameA(handle, module, sizeof module) != 0) {
    moduleBase = reinterpret_cast<std::uintptr_t>(handle);
  }
  const char* file = std::strrchr(module, '\\');
  std::printf("[standin] scenario %s: CRASHED: exception %08lX at %p", currentScenario, record.ExceptionCode,
              record.ExceptionAddress);
  if (moduleBase != 0) {
    // The offset stays comparable between runs even if the DLL loads elsewhere: a crash at
    // 0x180001234 in a module based at 0x180000000 prints +0x1234.
    std::printf(" (%s+0x%llX)", file ? file + 1 : module, static_cast<unsigned long long>(address - moduleBase));
  } else {
    std::printf(" (in no module)");
  }
  if (record.ExceptionCode == EXCEPTION_ACCESS_VIOLATION && record.NumberParameters >= 2) {
    std::printf(", %s of %p", record.ExceptionInformation[0] == 0 ? "read" : "write",
                reinterpret_cast<void*>(record.ExceptionInformation[1]));
  }
  std::printf("\n");
  std::fflush(stdout);
  return EXCEPTION_EXECUTE_HANDLER;
}
}  // namespace

ScenarioRegistration::ScenarioRegistration(const char* name, ScenarioFn fn) { Scenarios().push_back({name, fn}); }
DemoStepRegistration::DemoStepRegistration(int order, const char* title, ScenarioFn fn) {
  DemoSteps().push_back({order, title, fn});
}

void NoteFailure(const char* file, int line, const std::string& what) {
  // Counts and returns, so the scenario carries on and can report further failures.
  ++failures;
  const char* base = std::strrchr(file, '/');
  std::printf("[check] FAILED %s:%d %s\n", base ? base + 1 : file, line, what.c_str());
}

void Abort(const char* file, int line, const std::string& what) {
  NoteFailure(file, line, what);
  // The verdict has to be printed first, because _Exit ends the process without running
  // destructors or exit handlers.
  Finish();
  std::_Exit(1);
}

int FailureCount() { return failures; }

void GameFault(const char* format, ...) {
  char text[1024];
  va_list args;
  va_start(args, format);
  // Longer text is cut to 1023 characters and still terminated.
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  // A fault does not stop the scenario, but it makes the run fail just as a failed check does.
  ++failures;
  std::printf("[game] FAULT %s\n", text);
}

void Say(const char* tag, const char* format, ...) {
  char text[2048];
  va_list args;
  va_start(args, format);
  std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  std::printf("[%s] %s\n", tag, text);
}

std::string ShowText(const char* text) {
  if (text == nullptr) return "(null)";
  std::string s = "\"";
  for (const char* p = text; *p; ++p) {
    char buf[8];
    // Without the unsigned cast, bytes from 0x80 up could be negative and be taken for control
    // characters. As it is they pass unchanged, so UTF-8 text stays readable, while byte 0x01
    // becomes \x01.
    unsigned char c = static_cast<unsigned char>(*p);
    if (c == '\n')
      s += "\\n";
    else if (c == '\t')
      s += "\\t";
    else if (c < 0x20 || c == 0x7F) {
      std::snprintf(buf, sizeof buf, "\\x%02X", c);
      s += buf;
    } else
      s += static_cast<char>(c);
  }
  return s + "\"";
}
std::string ShowNumber(long long v) {
  char buf[64];
  // The hexadecimal part shows the two's complement bits: -1 gives -1 (0xFFFFFFFFFFFFFFFF).
  std::snprintf(buf, sizeof buf, "%lld (0x%llX)", v, static_cast<unsigned long long>(v));
  return buf;
}
std::string ShowNumber(unsigned long long v) {
  char buf[64];
  std::snprintf(buf, sizeof buf, "%llu (0x%llX)", v, v);
  return buf;
}
std::string ShowNumber(double v) {
  char buf[64];
  // Seventeen significant digits tell any two different doubles apart; 0.1 prints as
  // 0.10000000000000001.
  std::snprintf(buf, sizeof buf, "%.17g", v);
  return buf;
}
}  // namespace standin

// The demo of ./build.sh: every feature's steps, in order, in one process.
STANDIN_SCENARIO(demo) {
  auto steps = standin::DemoSteps();
  // The sort is stable, so steps with equal order numbers keep the order in which they were
  // registered. It works on a copy and leaves the list itself alone.
  std::stable_sort(steps.begin(), steps.end(), [](const auto& a, const auto& b) { return a.order < b.order; });
  for (const auto& step : steps) {
    std::printf("\n== %s\n", step.title);
    // State carries over from step to step, including the failure count; a step that calls Abort
    // ends the whole demo.
    step.fn();
  }
}

int main(int argc, char** argv) {
  // Unbuffered: every line is in the transcript as soon as it is printed.
  std::setvbuf(stdout, nullptr, _IONBF, 0);
  SetUnhandledExceptionFilter(standin::ReportCrash);
  using namespace standin;
  if (argc != 2) {
    std::printf("usage: standin.exe <scenario>\nscenarios:\n");
    for (const auto& s : Scenarios()) std::printf("  %s\n", s.name);
    return 2;
  }
  const Scenario* chosen = nullptr;
  for (const auto& s : Scenarios()) {
    // The search does not stop at a match, so of two scenarios with the same name the one
    // registered last runs.
    if (std::strcmp(s.name, argv[1]) == 0) chosen = &s;
  }
  if (chosen == nullptr) {
    std::printf("[standin] no scenario named %s\n", argv[1]);
    return 2;
  }
  currentScenario = chosen->name;
  InitGame();
  chosen->fn();
  Finish();
  return failures == 0 ? 0 : 1;
}
