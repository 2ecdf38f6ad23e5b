// FileCheck over a catalog of 2,000 files of 512 KiB (1 GiB, in the page
// cache), scanned once with the FileCheck setting by the real scan:
// - VerifyCatalog: dspFileCheckToken over the catalog, each file's MD5
//   computed and compared with the stored one (every file must match);
// - the reference beside it, Md5sum: md5sum of the same 2,000 files in one
//   process (its processor time is the counter processor_s).
// A smoke run (BENCH_SMOKE) takes 20 files of 64 KiB.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <cstring>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "benchFolder.h"
#include "benchScan.h"
#include "database/database.h"
#include "database/dbCatValues.h"
#include "imagingBench.h"
#include "randomFiles.h"
#include "prefs/options.h"
#include "ratios.h"
#include "rounds.h"
#include "system/fileTypeEngine.h"
#include "uiservices/fileCheck.h"

namespace fs = std::filesystem;

namespace {

const int kFiles = benchSize(2000, 20);
const size_t kBytes = benchSize(size_t{512} << 10, size_t{64} << 10);

struct world {
  std::string folder;
  std::vector<std::string> files;
  uint32_t catalog = 0;
  std::string error;
};

const world& setUp() {
  static const world w = [] {
    world v;
    v.folder = benchTempFolder("orvisto-bench-fileCheck-") + "/volume";
    v.files = benchRandomFiles(v.folder, kFiles, kBytes, 7);
    if (v.files.empty()) {
      v.error = "the files could not be written";
      return v;
    }
    benchCatalogLibrary("orvisto-bench-fileCheck-catalogs-");
    ftInitTypeTable();
    optRecord()->scan.prfScnMD5 = 1;
    v.catalog = benchScanFolder(v.folder, ORV_FENNICK_PATH, &v.error);
    // Read once, so that both sides read from the page cache.
    benchSpawn({benchTool("md5sum"), v.files.front()});
    for (const std::string& f : v.files) benchSpawn({"/bin/cat", f});
    return v;
  }();
  return w;
}


bool ready(benchmark::State& state) {
  const world& w = setUp();
  if (!w.error.empty() || !w.catalog) {
    state.SkipWithError(w.error.empty() ? "no catalog" : w.error.c_str());
    return false;
  }
  if (dbCatValue(w.catalog, 1101) != uint64_t(kFiles)) {
    state.SkipWithError("the catalog does not hold every file");
    return false;
  }
  return true;
}

void VerifyCatalog(benchmark::State& state) {
  if (!ready(state)) return;
  uint32_t parent = 0;
  dbCatParentFolder(setUp().catalog, &parent);
  const Token cat{tokenKindCatalog, parent, setUp().catalog, tokenNoId, 0};
  for (auto _ : state) {
    bool lacked = false, ask = false;
    const statusCode st = dspFileCheckToken(cat, fcMode::list, 0, &lacked, &ask, true);
    if (st != fcMatched || lacked) state.SkipWithError("not every file matched its stored digest");
  }
  state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * int64_t(kBytes));
}

void Md5sum(benchmark::State& state) {
  if (!ready(state)) return;
  const std::string md5sum = benchTool("md5sum");
  if (md5sum.empty()) return bench::skipQuietly(state, "no md5sum");
  std::vector<std::string> argv{md5sum};
  for (const std::string& f : setUp().files) argv.push_back(f);
  const double before = bench::processSeconds();
  for (auto _ : state)
    if (!benchSpawn(argv)) state.SkipWithError("md5sum failed");
  state.counters["processor_s"] = benchmark::Counter(bench::processSeconds() - before, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(state.iterations() * int64_t(kFiles) * int64_t(kBytes));
}

}  // namespace

BENCHMARK(VerifyCatalog)->Apply([](auto* b) { bench::rounds(b, 5)->UseRealTime()->Unit(benchmark::kMillisecond); });
BENCHMARK(Md5sum)->Apply([](auto* b) { bench::rounds(b, 5)->UseRealTime()->Unit(benchmark::kMillisecond); });

int main(int argc, char** argv) { return bench::runWithRatios(argc, argv, {{"fileCheck", "VerifyCatalog", "Md5sum"}}); }
