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
#include "catalogfiles/LoadSave.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "benchCatalogFolder.h"
#include "dbCatalogs.h"
#include "quietLog.h"

namespace fs = std::filesystem;

namespace {

constexpr int kFolders = 50, kPerFolder = 100;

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
  library();
  for (auto _ : state) {
    benchmark::DoNotOptimize(lsLoadCatalogs(false, false));
    if (dbCatCount() != kFolders * kPerFolder) state.SkipWithError("catalogs missing");
  }
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_startByHeaderScan)->Iterations(10)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_startByCache(benchmark::State& state) {
  library();
  for (auto _ : state) {
    if (lsLoadQlc() != stOk || dbCatCount() != kFolders * kPerFolder) state.SkipWithError("cache not loaded");
  }
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
}
BENCHMARK(BM_startByCache)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the cache file read whole.
void BM_plainReadOfTheCache(benchmark::State& state) {
  library();
  std::vector<char> buf(fs::file_size(g_cache));
  for (auto _ : state) {
    int fd = ::open(g_cache.c_str(), O_RDONLY | O_CLOEXEC);
    benchmark::DoNotOptimize(::pread(fd, buf.data(), buf.size(), 0));
    ::close(fd);
  }
  state.counters["bytes"] = double(buf.size());
}
BENCHMARK(BM_plainReadOfTheCache)->Iterations(20)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
