// The process runner with a runaway child: `yes` writes without end and is
// terminated after the three waits of a time-out of 0; its output passes the
// cap of 256 MiB per stream. Measured is the peak resident size of this
// process during the run (VmHWM of /proc/self/status, reset before each run),
// for uPrc (the text in a strBlock) beside the platform's own capture
// (pf::run, the bytes alone: the floor any text made of them stands on).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>

#include "benchFolder.h"
#include "quietLog.h"
#include "platform/process.h"
#include "system/utilityPrc.h"

namespace {

// The peak resident size in MiB since the last reset, and the reset.
double peakMiB() {
  std::ifstream f("/proc/self/status");
  std::string line;
  while (std::getline(f, line))
    if (line.rfind("VmHWM:", 0) == 0) return std::stod(line.substr(6)) / 1024.0;
  return 0;
}
void resetPeak() {
  std::ofstream f("/proc/self/clear_refs");
  f << "5";
}

const std::string& yes() {
  static const std::string p = pf::findProgram("yes");
  return p;
}

void BM_uPrcRunawayChild(benchmark::State& state) {
  quietLog();
  if (yes().empty()) return state.SkipWithError("yes not found");
  strBlock program = strFromFileName(yes());
  double peak = 0, chars = 0;
  for (auto _ : state) {
    resetPeak();
    strBlock out{};
    const statusCode st = uPrc(program, {}, strBlock{}, &out, 0);
    peak = std::max(peak, peakMiB());
    chars = static_cast<double>(strLength(out));
    memFreeDA(&out);
    // The child is ended; the output is cut at the cap or kept to the end.
    if ((st != stOk && st != stTimedOut && st != stNoMemory) || chars == 0) {
      state.SkipWithError("the runaway child's output was lost");
      break;
    }
  }
  memFreeDA(&program);
  state.counters["peakMiB"] = peak;
  state.counters["keptMiB"] = chars / (1 << 20);
}
BENCHMARK(BM_uPrcRunawayChild)->Iterations(benchSize<int64_t>(3, 1))->Unit(benchmark::kMillisecond);

void BM_platformRunRunawayChild(benchmark::State& state) {
  if (yes().empty()) return state.SkipWithError("yes not found");
  double peak = 0, bytes = 0;
  for (auto _ : state) {
    resetPeak();
    pf::runResult r = pf::run({.program = yes(), .timeoutMs = 0});
    peak = std::max(peak, peakMiB());
    bytes = static_cast<double>(r.out.size());
    if (r.out.empty()) {
      state.SkipWithError("the runaway child's output was lost");
      break;
    }
  }
  state.counters["peakMiB"] = peak;
  state.counters["keptMiB"] = bytes / (1 << 20);
}
BENCHMARK(BM_platformRunRunawayChild)->Iterations(benchSize<int64_t>(3, 1))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
