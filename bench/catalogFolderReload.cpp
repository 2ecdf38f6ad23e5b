// F5 over a catalog folder of 5,000 catalogs in 50 folders: the whole
// reload (amRefreshDatabase: the database unloaded and loaded again, the
// shared lists and the panes refreshed), with the quick launch cache on
// (argument 1) and off (0), beside the start's load of the same folder
// (lsStartupLoad) in the same run and with the same switch. Each round
// checks that every catalog is back.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>

#include "app/catalogFolderReload.h"
#include "benchCatalogFolder.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "database/dbCatNames.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "quietLog.h"
#include "ratios.h"

namespace fs = std::filesystem;

namespace {

// 5,000 catalogs in 50 folders; 10 in 2 in a smoke run.
const int kFolders = benchSize(50, 2), kPerFolder = benchSize(100, 5);
const uint32_t kCatalogs = uint32_t(kFolders * kPerFolder);

std::string g_error;

bool library() {
  static const bool made = [] {
    quietLog();
    const std::string base = benchCatalogLibrary("benchReload");
    ::setenv("XDG_DATA_HOME", (base + "/data").c_str(), 1);
    const std::string lib = base + "/Library";
    fs::create_directories(lib);
    strBlock p = strFromFileName(lib);
    optSetString(RootCatFolder, p, 0);
    memFreeDA(&p);
    if (lsInitRCF(false) != stOk) return g_error = "no catalog folder", false;
    initCatalogStorage();
    benchFillCatalogFolder(lib, kFolders, kPerFolder);
    // The first load writes the folder-info files; the second stores the cache.
    lsLoadCatalogs(false, false);
    optSetBool(prfUseQlc, 1);
    lsLoadCatalogs(false, false);
    if (dbCatCount() != kCatalogs) return g_error = "the folder was not loaded whole", false;
    if (!fs::exists(base + "/data/Orvisto/" + lsQlcFileName)) return g_error = "no quick launch cache was stored", false;
    return true;
  }();
  return made;
}

void BM_amRefreshDatabase(benchmark::State& state) {
  if (!library()) return state.SkipWithError(g_error.c_str());
  optSetBool(prfUseQlc, uint32_t(state.range(0)));
  for (auto _ : state) {
    if (amRefreshDatabase(false, nullptr) != stOk) return state.SkipWithError("the reload failed");
    if (dbCatCount() != kCatalogs) return state.SkipWithError("catalogs missing after the reload");
  }
  state.counters["catalogs/s"] = benchmark::Counter(double(kCatalogs) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_amRefreshDatabase)->Arg(0)->Arg(1)->Apply([](auto* b) { bench::rounds(b, 5); })
    ->Iterations(benchSize<int64_t>(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the start's load of the same folder, which the program
// runs before the sync thread starts (a reload starts it again).
void BM_lsStartupLoad(benchmark::State& state) {
  if (!library()) return state.SkipWithError(g_error.c_str());
  if (!lsAbortSyncThread(true)) return state.SkipWithError("the sync thread did not end");
  optSetBool(prfUseQlc, uint32_t(state.range(0)));
  for (auto _ : state) {
    lsStartupLoad();
    if (dbCatCount() != kCatalogs) return state.SkipWithError("catalogs missing after the load");
  }
  state.counters["catalogs/s"] = benchmark::Counter(double(kCatalogs) * double(state.iterations()),
                                                    benchmark::Counter::kIsRate);
}
BENCHMARK(BM_lsStartupLoad)->Arg(0)->Arg(1)->Apply([](auto* b) { bench::rounds(b, 5); })
    ->Iterations(benchSize<int64_t>(3, 1))->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  const int rc =
      bench::runWithRatios(argc, argv, {{"catalogFolderReload", "BM_amRefreshDatabase", "BM_lsStartupLoad"}});
  // The sync thread a reload started ends before the lists go with the program.
  lsAbortSyncThread(true);
  return rc;
}
