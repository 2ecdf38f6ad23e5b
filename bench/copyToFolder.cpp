// "Copy Item(s) to..." of 2,000 files of 128 KiB (250 MiB, in the page
// cache) that the real scan catalogued:
// - CopyWorker: the copy run's worker (dspCopyWorker) over the 2,000 item
//   tokens into a fresh folder, each path found through the catalog;
// - the reference beside it, Cp: cp of the same 2,000 files into a fresh
//   folder in one process (its processor time is the counter processor_s).
// Each round checks that every copy arrived with its size. A smoke run
// (BENCH_SMOKE) takes 20 files of 16 KiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "app/copyToFolder.h"
#include "benchCatalogFolder.h"
#include "benchFolder.h"
#include "benchScan.h"
#include "database/dbItemTree.h"
#include "imagingBench.h"
#include "randomFiles.h"
#include "ratios.h"
#include "rounds.h"
#include "system/fileTypeEngine.h"

namespace fs = std::filesystem;

namespace {

const int kFiles = benchSize(2000, 20);
const size_t kBytes = benchSize(size_t{128} << 10, size_t{16} << 10);

struct world {
  std::string base;
  std::vector<std::string> files;
  std::vector<Token> tokens;
  std::string error;
};

const world& setUp() {
  static const world w = [] {
    world v;
    v.base = benchTempFolder("orvisto-bench-copyToFolder-");
    const std::string volume = v.base + "/volume";
    v.files = benchRandomFiles(volume, kFiles, kBytes, 11);
    if (v.files.empty()) {
      v.error = "the files could not be written";
      return v;
    }
    benchCatalogLibrary("orvisto-bench-copyToFolder-catalogs-");
    ftInitTypeTable();
    const uint32_t cat = benchScanFolder(volume, ORV_FENNICK_PATH, &v.error);
    if (!cat) return v;
    DA items{};
    if (dbListItemChildren(cat, 0, &items, childrenAll) == stOk)
      for (uint64_t i = 0; i < memCountDA(&items); ++i) v.tokens.push_back(*static_cast<const Token*>(memAtDA(&items, i)));
    memFreeDA(&items);
    if (v.tokens.size() != size_t(kFiles)) v.error = "the catalog does not hold every file";
    return v;
  }();
  return w;
}


bool ready(benchmark::State& state) {
  if (!setUp().error.empty()) {
    state.SkipWithError(setUp().error.c_str());
    return false;
  }
  return true;
}

std::string freshTarget(const char* name) { return benchEmptyFolder(setUp().base, name); }

// Whether every file arrived in the folder with its size.
bool allCopied(const std::string& dir) {
  size_t n = 0;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() && e.file_size() == kBytes;
  return n == size_t(kFiles);
}

void CopyWorker(benchmark::State& state) {
  if (!ready(state)) return;
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = freshTarget("worker");
    auto* task = new dspCopyTask;
    task->tokens = setUp().tokens;
    task->destination = strFromFileName(target);
    state.ResumeTiming();
    dspCopyWorker(0, task);
    state.PauseTiming();
    if (!allCopied(target)) state.SkipWithError("not every file was copied");
    state.ResumeTiming();
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * int64_t(kBytes));
}

void Cp(benchmark::State& state) {
  if (!ready(state)) return;
  const double before = bench::processSeconds();
  for (auto _ : state) {
    state.PauseTiming();
    const std::string target = freshTarget("cp");
    std::vector<std::string> argv{"/bin/cp"};
    for (const std::string& f : setUp().files) argv.push_back(f);
    argv.push_back(target);
    state.ResumeTiming();
    if (!benchSpawn(argv)) state.SkipWithError("cp failed");
    state.PauseTiming();
    if (!allCopied(target)) state.SkipWithError("cp did not copy every file");
    state.ResumeTiming();
  }
  state.counters["processor_s"] = benchmark::Counter(bench::processSeconds() - before, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * int64_t(kBytes));
}

}  // namespace

BENCHMARK(CopyWorker)->Apply([](auto* b) { bench::rounds(b, 5)->UseRealTime()->Unit(benchmark::kMillisecond); });
BENCHMARK(Cp)->Apply([](auto* b) { bench::rounds(b, 5)->UseRealTime()->Unit(benchmark::kMillisecond); });

int main(int argc, char** argv) { return bench::runWithRatios(argc, argv, {{"copyToFolder", "CopyWorker", "Cp"}}); }
