// A start over a catalog folder of 5,000 catalogs in 50 folders: the
// registries filled from the quick launch cache (lsLoadQlc: the file read,
// checked and installed, the folder dates refreshed from the disk) beside
// the header scan that the cache saves (lsLoadCatalogs), and beside a plain
// read of the cache file, from the page cache all.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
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

std::string g_cache;

const std::string& library() {
  static const std::string dir = [] {
    quietLog();
    const std::string base = benchTempFolder("benchQlc");
    if (base.empty()) return std::string();
    setenv("XDG_CONFIG_HOME", (base + "/config").c_str(), 1);
    setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    lsRegisterHooks();
    const std::string lib = base + "/Library";
    fs::create_directories(lib);
    strBlock p = strFromFileName(lib);
    optSetString(RootCatFolder, p, 0);
    memFreeDA(&p);
    lsInitRCF(false);
    initCatalogStorage();
    benchFillCatalogFolder(lib, kFolders, kPerFolder);
    // The first scan writes the folder-info files; the second stores the cache.
    lsLoadCatalogs(false, false);
    optSetBool(prfUseQlc, 1);
    lsLoadCatalogs(false, false);
    optSetBool(prfUseQlc, 0);
    g_cache = base + "/data/Orvisto/" + lsQlcFileName;
    return lib;
  }();
  return dir;
}

void BM_startByHeaderScan(benchmark::State& state) {
  if (library().empty()) return state.SkipWithError("no catalog folder");
  for (auto _ : state) {
    benchmark::DoNotOptimize(lsLoadCatalogs(false, false));
    if (dbCatCount() != uint32_t(kFolders * kPerFolder)) state.SkipWithError("catalogs missing");
  }
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_startByHeaderScan)->Iterations(benchSize<int64_t>(10, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_startByCache(benchmark::State& state) {
  if (library().empty()) return state.SkipWithError("no catalog folder");
  for (auto _ : state) {
    if (lsLoadQlc() != stOk || dbCatCount() != uint32_t(kFolders * kPerFolder)) state.SkipWithError("cache not loaded");
  }
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_startByCache)->Iterations(benchSize<int64_t>(20, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the cache file read whole.
void BM_plainReadOfTheCache(benchmark::State& state) {
  if (library().empty()) return state.SkipWithError("no catalog folder");
  std::error_code e;
  std::vector<char> buf(fs::file_size(g_cache, e));
  if (e || buf.empty()) return state.SkipWithError("no quick launch cache was stored");
  for (auto _ : state) {
    int fd = ::open(g_cache.c_str(), O_RDONLY | O_CLOEXEC);
    const ssize_t n = ::pread(fd, buf.data(), buf.size(), 0);
    ::close(fd);
    if (n != ssize_t(buf.size())) {
      state.SkipWithError("the cache was not read whole");
      break;
    }
  }
  state.counters["bytes"] = double(buf.size());
}
BENCHMARK(BM_plainReadOfTheCache)->Iterations(benchSize<int64_t>(20, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
