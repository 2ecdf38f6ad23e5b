// Benchmarks that compare our routine with a reference run both in rounds:
// every benchmark of the program is repeated, the repetitions of all of them
// shuffled into one sequence (so that a burst of load from other programs
// hits ours and the reference alike), and each is reported by the minimum
// and the median of its rounds.
#pragma once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace bench {

inline double minimumOf(const std::vector<double>& v) {
  return v.empty() ? 0 : *std::min_element(v.begin(), v.end());
}

// Repeats the benchmark `n` times (interleaved with the others by the main
// below) and reports only the aggregates of the rounds: the minimum beside
// the library's mean, median and spread.
// BENCH_ROUNDS in the environment overrides n (1 for a quick look).
inline benchmark::internal::Benchmark* rounds(benchmark::internal::Benchmark* b, int n = 7) {
  if (const char* e = std::getenv("BENCH_ROUNDS"); e && std::atoi(e) > 0) n = std::atoi(e);
  return b->Repetitions(n)
      ->ReportAggregatesOnly(true)
      ->ComputeStatistics("min", minimumOf);
}

// main() with the rounds of all benchmarks interleaved unless the command
// line says otherwise; reports through the reporter when one is given.
inline int runInterleaved(int argc, char** argv, benchmark::BenchmarkReporter* reporter = nullptr) {
  std::vector<char*> args(argv, argv + argc);
  std::string flag = "--benchmark_enable_random_interleaving=true";
  bool given = false;
  for (int i = 1; i < argc; ++i) given = given || std::string(argv[i]).rfind("--benchmark_enable_random", 0) == 0;
  if (!given) args.insert(args.begin() + 1, flag.data());
  int n = static_cast<int>(args.size());
  benchmark::Initialize(&n, args.data());
  if (benchmark::ReportUnrecognizedArguments(n, args.data())) return 1;
  benchmark::RunSpecifiedBenchmarks(reporter);
  benchmark::Shutdown();
  return 0;
}

// Ends a benchmark that cannot run here without reporting an error: an
// outside program or the shared sample files are absent. The loop runs
// empty and the label says why, so a smoke run passes and a measuring run
// shows the gap.
inline void skipQuietly(benchmark::State& state, const std::string& why) {
  state.SetLabel("skipped: " + why);
  for (auto _ : state) benchmark::DoNotOptimize(why.size());
}

}  // namespace bench

#define BENCH_MAIN_INTERLEAVED() \
  int main(int argc, char** argv) { return bench::runInterleaved(argc, argv); }
