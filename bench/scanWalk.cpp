// The folder walk over 100,000 small files (100 folders of 1,000) on a
// tmpfs (/dev/shm, else the temp folder), metadata off: one scan alone and
// four scans of the same tree at once, each thread with its own record.
// Beside them find -printf '%P %s %T@' over the same tree, the reference
// for listing and reading every entry's facts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "benchFolder.h"
#include "platform/folders.h"
#include "platform/sysError.h"
#include "platform/process.h"
#include "quietLog.h"
#include "scan/scanWalk.h"
#include "system/fileTypeEngine.h"

namespace {

const int folders = benchSize(100, 3), filesEach = benchSize(1000, 40);

// The tree, made once below a folder that goes with everything in it when
// the program ends; empty when it could not be made whole.
const std::string& tree() {
  static const std::string root = [] {
    quietLog();
    ftInitTypeTable();
    // A tmpfs when there is one; the smoke run stays in its own temp folder.
    const std::string base = !benchSmoke() && ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "";
    const std::string r = benchTempFolder("orv-walk-", base);
    if (r.empty()) return r;
    for (int d = 0; d < folders; ++d) {
      const std::string dir = r + "/d" + std::to_string(d);
      if (pf::makeFolder(dir.c_str()) != pf::errSuccess) return std::string();
      for (int f = 0; f < filesEach; ++f) {
        const std::string p = dir + "/file" + std::to_string(f) + ".txt";
        FILE* fp = std::fopen(p.c_str(), "w");
        if (!fp) return std::string();
        std::fputs("x", fp);
        std::fclose(fp);
      }
    }
    return r;
  }();
  return root;
}

// The items of the tree: every folder and file below the root.
uint32_t expectedItems() { return uint32_t(folders) * (filesEach + 1); }

// One walk of the tree: true when it catalogued every entry.
bool oneScan() {
  scanOwned own;
  ScanRecord r{};
  r.own = &own;
  own.currentFolder = strFromFileName(tree());
  uint32_t n = 0;
  uint64_t sizes[2];
  const statusCode st = scnWalkFolder(0, 0, &n, &r, sizes);
  benchmark::DoNotOptimize(r.itemCount);
  const bool whole = st == stOk && r.itemCount == expectedItems() &&
                     sizes[0] == uint64_t(folders) * filesEach;
  scanOwnedFree(&own);
  return whole;
}

bool ready(benchmark::State& st) {
  if (!tree().empty()) return true;
  st.SkipWithError("the tree could not be made");
  return false;
}

void walkAlone(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st)
    if (!oneScan()) {
      st.SkipWithError("the walk missed entries");
      return;
    }
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void walkFourAtOnce(benchmark::State& st) {
  if (!ready(st)) return;
  for (auto _ : st) {
    std::vector<std::thread> t;
    std::atomic<int> whole{0};
    for (int i = 0; i < 4; ++i) t.emplace_back([&] { whole += oneScan() ? 1 : 0; });
    for (auto& x : t) x.join();
    if (whole != 4) {
      st.SkipWithError("a walk missed entries");
      return;
    }
  }
  st.counters["files/s"] =
      benchmark::Counter(4.0 * folders * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkFourAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void findPrintf(benchmark::State& st) {
  if (!ready(st)) return;
  static const std::string find = pf::findProgram("find");
  for (auto _ : st) {
    pf::runResult r = pf::run({.program = find, .args = {tree(), "-printf", "%P %s %T@\\n"}});
    // One line for the root and each entry.
    if (uint64_t(std::count(r.out.begin(), r.out.end(), '\n')) != expectedItems() + 1) {
      st.SkipWithError("find listed another number of entries");
      return;
    }
  }
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(findPrintf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
