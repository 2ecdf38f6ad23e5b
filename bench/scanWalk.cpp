// The folder walk over 100,000 small files (100 folders of 1,000) on a
// tmpfs (/dev/shm, else the temp folder), metadata off: one scan alone and
// four scans of the same tree at once, each thread with its own record.
// Beside them find -printf '%P %s %T@' over the same tree, the reference
// for listing and reading every entry's facts.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "platform/folders.h"
#include "platform/process.h"
#include "quietLog.h"
#include "scan/scanWalk.h"
#include "system/fileTypeEngine.h"

namespace {

constexpr int folders = 100, filesEach = 1000;

const std::string& tree() {
  static const std::string root = [] {
    quietLog();
    ftInitTypeTable();
    const char* tmp = std::getenv("TMPDIR");
    std::string base = ::access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp ? tmp : "/tmp";
    char tmpl[256];
    std::snprintf(tmpl, sizeof tmpl, "%s/orv-walk-XXXXXX", base.c_str());
    std::string r = ::mkdtemp(tmpl) ? tmpl : base;
    for (int d = 0; d < folders; ++d) {
      const std::string dir = r + "/d" + std::to_string(d);
      pf::makeFolder(dir.c_str());
      for (int f = 0; f < filesEach; ++f) {
        const std::string p = dir + "/file" + std::to_string(f) + ".txt";
        if (FILE* fp = std::fopen(p.c_str(), "w")) {
          std::fputs("x", fp);
          std::fclose(fp);
        }
      }
    }
    std::atexit([] { pf::removeTree(tree().c_str()); });
    return r;
  }();
  return root;
}

void oneScan() {
  scanOwned own;
  ScanRecord r{};
  r.own = &own;
  own.currentFolder = strFromFileName(tree());
  uint32_t n = 0;
  uint64_t sizes[2];
  scnWalkFolder(0, 0, &n, &r, sizes);
  benchmark::DoNotOptimize(r.itemCount);
  scanOwnedFree(&own);
}

void walkAlone(benchmark::State& st) {
  tree();
  for (auto _ : st) oneScan();
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkAlone)->Unit(benchmark::kMillisecond)->UseRealTime();

void walkFourAtOnce(benchmark::State& st) {
  tree();
  for (auto _ : st) {
    std::vector<std::thread> t;
    for (int i = 0; i < 4; ++i) t.emplace_back(oneScan);
    for (auto& x : t) x.join();
  }
  st.counters["files/s"] =
      benchmark::Counter(4.0 * folders * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(walkFourAtOnce)->Unit(benchmark::kMillisecond)->UseRealTime();

void findPrintf(benchmark::State& st) {
  tree();
  for (auto _ : st) {
    static const std::string find = pf::findProgram("find");
    pf::runResult r = pf::run({.program = find, .args = {tree(), "-printf", "%P %s %T@\\n"}});
    benchmark::DoNotOptimize(r.out.size());
  }
  st.counters["files/s"] = benchmark::Counter(double(folders) * filesEach, benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(findPrintf)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
