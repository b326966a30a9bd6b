// Runs the benchmarks (median of nine repetitions unless told otherwise) and
// sums up the figures against the goals: a name site handing back its kept
// text at most 15 ns, compose+strip of the plain name hook (a miss) under
// 200 ns and at least 300 times faster than the literal regex reading,
// the target-lookup update path at most 1 us, the live settings' check at most
// 5 ns per hook call, and a reload's cost to the game's thread (the bar update
// after a publish) at most 20 us for the shipped file and a 16 MB one. The
// goals are reported, not enforced: timing depends on the machine.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "bench_common.h"
#include "support/log_capture.h"

namespace {

class SummaryReporter : public benchmark::ConsoleReporter {
 public:
  // Colours only on a terminal, so that saved figures stay plain text.
  SummaryReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Defaults : OO_Tabular) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      const std::string& name = run.run_name.function_name;
      const double ns = run.GetAdjustedRealTime() * Multiplier(run.time_unit);
      if (run.run_type == Run::RT_Aggregate) {
        if (run.aggregate_name == "median") medians_[name] = ns;
      } else if (!medians_.count(name)) {
        medians_[name] = ns;  // without repetitions, the single run
      }
    }
  }

  void Summarise() const {
    const double plainHit = Median("BM_NameHookPlain");
    const double markupHit = Median("BM_NameHookMarkup");
    const double gameCalls = Median("BM_NameSiteGameCalls");
    const double plain = Median("BM_NameHookPlainMiss");
    const double regex = Median("BM_ReferenceRegexStrip");
    const double update = Median("BM_TargetLookupUpdate");
    const double preview = Median("BM_PreviewTenMegabytes");
    const double check = Median("BM_LiveSettingsCheck");
    const double applyShipped = Median("BM_ApplyReloadShipped");
    const double applyHuge = Median("BM_ApplyReloadSixteenMegabytes");
    std::printf("\nSummary (medians):\n");
#if defined(__SANITIZE_ADDRESS__)
    std::printf("  (a sanitized build: the figures say nothing about the goals)\n");
#endif
    for (const auto& [site, hit] : {std::pair{"A", plainHit}, std::pair{"B", markupHit}}) {
      if (hit > 0)
        std::printf("  site %s, kept text              %10.1f ns   goal <= 15 ns: %s (the game's calls: %.1f ns)\n",
                    site, hit, hit <= 15 ? "met" : "NOT MET", gameCalls);
    }
    if (plain > 0)
      std::printf("  compose+strip (NameHookPlain)  %10.1f ns   goal < 200 ns: %s\n", plain,
                  plain < 200 ? "met" : "NOT MET");
    if (plain > 0 && regex > 0)
      std::printf("  regex reference                %10.1f ns   %.0fx slower, goal >= 300x: %s\n", regex, regex / plain,
                  regex / plain >= 300 ? "met" : "NOT MET");
    if (update > 0)
      std::printf("  target-lookup update path      %10.1f ns   goal <= 1000 ns: %s\n", update,
                  update <= 1000 ? "met" : "NOT MET");
    if (check > 0)
      std::printf("  settings check per hook call   %10.1f ns   goal <= 5 ns: %s\n", check,
                  check <= 5 ? "met" : "NOT MET");
    if (applyShipped > 0)
      std::printf("  reload applied, shipped file   %10.1f us   goal <= 20 us: %s\n", applyShipped / 1e3,
                  applyShipped <= 2e4 ? "met" : "NOT MET");
    if (applyHuge > 0)
      std::printf("  reload applied, 16 MB file     %10.1f us   goal <= 20 us: %s\n", applyHuge / 1e3,
                  applyHuge <= 2e4 ? "met" : "NOT MET");
    if (preview > 0)
      std::printf("  preview, 10 MB settings file   %10.1f ms   goal <= 1000 ms: %s\n", preview / 1e6,
                  preview <= 1e9 ? "met" : "NOT MET");
  }

 private:
  static double Multiplier(benchmark::TimeUnit unit) {
    switch (unit) {
      case benchmark::kSecond: return 1e9;
      case benchmark::kMillisecond: return 1e6;
      case benchmark::kMicrosecond: return 1e3;
      default: return 1.0;
    }
  }
  double Median(const char* name) const {
    const auto found = medians_.find(name);
    return found == medians_.end() ? 0.0 : found->second;
  }
  std::map<std::string, double> medians_;
};

bool HasFlag(int argc, char** argv, const char* flag) {
  for (int i = 1; i < argc; ++i)
    if (std::strncmp(argv[i], flag, std::strlen(flag)) == 0) return true;
  return false;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<char*> args(argv, argv + argc);
  char repetitions[] = "--benchmark_repetitions=9";
  char aggregatesOnly[] = "--benchmark_report_aggregates_only=true";
  if (!HasFlag(argc, argv, "--benchmark_repetitions")) args.push_back(repetitions);
  if (!HasFlag(argc, argv, "--benchmark_report_aggregates_only")) args.push_back(aggregatesOnly);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
  if (benchmark::ReportUnrecognizedArguments(count, args.data())) return 1;

  SetLogEcho(false);
  bench::SetUpTypicalGame();
  SummaryReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.Summarise();
  benchmark::Shutdown();
  return 0;
}
