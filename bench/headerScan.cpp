// The header scan of a catalog folder of 5,000 catalogs in 50 folders
// (loadCatFolders: the walk by descriptors, the folder-info files, every
// header and its texts read and added to the catalog list), beside a plain
// loop that opens every file of the same tree and reads its first 4 KiB, from
// the page cache both.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "benchCatalogFolder.h"
#include "dbCatalogs.h"
#include "quietLog.h"

namespace fs = std::filesystem;

namespace {

// 5,000 catalogs in 50 folders; 10 in 2 in a smoke run.
const int kFolders = benchSize(50, 2), kPerFolder = benchSize(100, 5);
const int64_t kIterations = benchSize<int64_t>(10, 1);

void useRoot(const std::string& dir) {
  dbInitCatList();
  dbInitCatFldList();
  dbTestRootFolder(dir);
}

const std::string& library() {
  static const std::string dir = [] {
    quietLog();
    const std::string base = benchTempFolder("benchScan");
    if (base.empty()) return std::string();
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    lsRegisterHooks();
    const std::string lib = base + "/Library";
    fs::create_directories(lib);
    useRoot(lib);
    benchFillCatalogFolder(lib, kFolders, kPerFolder);
    return lib;
  }();
  return dir;
}

void BM_headerScan(benchmark::State& state) {
  const std::string& lib = library();
  if (lib.empty()) return state.SkipWithError("no catalog folder");
  strBlock r = strFromFileName(lib);
  for (auto _ : state) {
    state.PauseTiming();
    dbFreeCatFldList();
    dbFreeCatList();
    useRoot(lib);
    state.ResumeTiming();
    catScanStats stats;
    benchmark::DoNotOptimize(loadCatFolders(r, 0, 0, false, &stats));
    if (stats.v[scanHeaders] != uint32_t(kFolders * kPerFolder)) state.SkipWithError("headers missing");
  }
  memFreeDA(&r);
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_headerScan)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: every file of the tree opened and its first 4 KiB read.
void BM_plainOpenAndRead(benchmark::State& state) {
  const std::string& lib = library();
  if (lib.empty()) return state.SkipWithError("no catalog folder");
  std::vector<char> buf(4096);
  for (auto _ : state) {
    int read = 0;
    for (const auto& e : fs::recursive_directory_iterator(lib)) {
      if (!e.is_regular_file()) continue;
      int fd = ::open(e.path().c_str(), O_RDONLY | O_CLOEXEC);
      read += ::pread(fd, buf.data(), buf.size(), 0) > 0;
      ::close(fd);
    }
    if (read < kFolders * kPerFolder) state.SkipWithError("catalog files missing");
  }
}
BENCHMARK(BM_plainOpenAndRead)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
