// The ratios of our routines to their references in one run, printed after
// the usual table: for each pair of benchmarks named at the start and each
// argument ours ran with (the reference with the same one, or without any),
// the ratio of their medians (of the one round when there is one) in wall
// time and in processor time, beside the load average of the machine when
// the run ended (the machine is shared: a ratio is read with its load).
// A benchmark that times other processes gives their processor time in
// seconds as its counter processor_s, which stands in for its own.
//
//   int main(int argc, char** argv) {
//     return bench::runWithRatios(argc, argv, {{"listFill", "BM_listFill", "BM_bareFill"}});
//   }
#pragma once
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "rounds.h"

namespace bench {

// The processor seconds of this process's ended children (RUSAGE_CHILDREN)
// or of the process itself (RUSAGE_SELF): a benchmark that times other
// processes takes the difference as its counter processor_s.
inline double processSeconds(int who = RUSAGE_CHILDREN) {
  rusage u{};
  getrusage(who, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

struct ratioPair {
  std::string name;       // the ratio's name in the report
  std::string ours;       // the benchmark functions compared
  std::string reference;
};

class ratioReporter : public benchmark::ConsoleReporter {
 public:
  explicit ratioReporter(std::vector<ratioPair> pairs) : ConsoleReporter(OO_Tabular), pairs_(std::move(pairs)) {}

  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& r : runs) {
      if (r.error_occurred) continue;
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      if (r.run_type == Run::RT_Aggregate && !median) continue;
      times& t = seen_[r.run_name.function_name][r.run_name.args];
      if (median || !t.median) t = times{r.GetAdjustedRealTime(), processorTime(r), median};
    }
  }

  void Finalize() override {
    ConsoleReporter::Finalize();
    double load[3] = {0, 0, 0};
    getloadavg(load, 3);
    for (const ratioPair& p : pairs_) {
      const auto ours = seen_.find(p.ours), ref = seen_.find(p.reference);
      if (ours == seen_.end() || ref == seen_.end()) continue;
      for (const auto& [args, o] : ours->second) {
        // The same argument, or a reference that takes none.
        auto r = ref->second.find(args);
        if (r == ref->second.end()) r = ref->second.find("");
        if (r == ref->second.end() || r->second.wall <= 0 || r->second.cpu <= 0) continue;
        std::printf("ratio %s%s%s: wall %.3g, processor %.3g (%s %.3g/%.3g, %s %.3g/%.3g), load average %.1f %.1f %.1f\n",
                    p.name.c_str(), args.empty() ? "" : "/", args.c_str(), o.wall / r->second.wall,
                    o.cpu / r->second.cpu, p.ours.c_str(), o.wall, o.cpu, p.reference.c_str(), r->second.wall,
                    r->second.cpu, load[0], load[1], load[2]);
      }
    }
    std::fflush(stdout);
  }

 private:
  // The run's processor time in its time unit: its counter processor_s
  // where it has one (the time of processes it started), else its own.
  static double processorTime(const Run& r) {
    const auto c = r.counters.find("processor_s");
    if (c == r.counters.end()) return r.GetAdjustedCPUTime();
    return c->second.value * benchmark::GetTimeUnitMultiplier(r.time_unit);
  }
  struct times {
    double wall = 0, cpu = 0;
    bool median = false;
  };
  std::vector<ratioPair> pairs_;
  std::map<std::string, std::map<std::string, times>> seen_;
};

// runInterleaved with the ratios of the pairs printed at the end.
inline int runWithRatios(int argc, char** argv, std::vector<ratioPair> pairs) {
  ratioReporter reporter(std::move(pairs));
  return runInterleaved(argc, argv, &reporter);
}

}  // namespace bench
