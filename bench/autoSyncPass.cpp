// A later AutoSync pass over a catalog folder of 5,000 catalogs in 50
// folders that the header scan and the start-up pass read (every catalog
// checked against its file, then every directory entry walked; files unchanged
// since the last pass are not read again), beside the header scan of the same
// tree (loadCatFolders), from the page cache both.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <condition_variable>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>

#include "benchCatalogFolder.h"
#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "quietLog.h"

namespace fs = std::filesystem;

namespace {

// 5,000 catalogs; 10 in a smoke run.
const int kFolders = benchSize(50, 2), kPerFolder = benchSize(100, 5);
const int64_t kIterations = benchSize<int64_t>(5, 1);

void useRoot(const std::string& dir) {
  dbInitCatList();
  dbInitCatFldList();
  dbTestRootFolder(dir);
}

void scan(const std::string& lib) {
  dbFreeCatFldList();
  dbFreeCatList();
  useRoot(lib);
  strBlock r = strFromFileName(lib);
  catScanStats stats;
  loadCatFolders(r, 0, 0, false, &stats);
  memFreeDA(&r);
}

std::mutex g_lock;
std::condition_variable g_cv;
std::string g_base;  // the benchmark's files, removed at its end

// A sync thread whose own pass holds, so that the benchmark runs AutoSync under its id.
uint32_t heldSyncThread() {
  static const uint32_t id = [] {
    lsSyncHooks h{};
    h.autoSync = [](const Token&, bool, bool, bool, uint32_t) {
      std::unique_lock l(g_lock);
      g_cv.wait(l, [] { return false; });
      return stOk;
    };
    lsSetSyncHooks(&h);
    optSetBool(prfUseAutoSync, 1);
    lsStartSyncThread(false);
    return lsCurrentSyncId();
  }();
  return id;
}

const std::string& library() {
  static const std::string dir = [] {
    quietLog();
    const std::string base = benchTempFolder("benchAutoSync");
    if (base.empty()) return std::string();
    g_base = base;
    setenv("XDG_CONFIG_HOME", base.c_str(), 1);
    lsRegisterHooks();
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      if (ev == appEventUiRequest) lsRunCatRequest(static_cast<lsCatRequest*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
    const std::string lib = base + "/Library";
    fs::create_directories(lib);
    useRoot(lib);
    benchFillCatalogFolder(lib, kFolders, kPerFolder);
    return lib;
  }();
  return dir;
}

// One pass over every catalog folder.
void syncAll(uint32_t id, bool startup) {
  DA list{};
  dbListCatFldTokens(&list, false);
  const Token* folders = reinterpret_cast<const Token*>(list.data);
  for (uint64_t i = 0; i < list.count; ++i) lsAs(tokenCatFolder(folders[i].id1), true, startup, true, id);
  memFreeDA(&list);
}

void BM_autoSyncLaterPass(benchmark::State& state) {
  const std::string& lib = library();
  if (lib.empty()) return state.SkipWithError("no catalog folder");
  scan(lib);
  const uint32_t id = heldSyncThread();
  // The start-up pass that follows the header scan in the program; the passes timed come after it.
  syncAll(id, true);
  if (dbCatCount() != uint32_t(kFolders * kPerFolder)) state.SkipWithError("the start-up pass lost catalogs");
  const uint64_t opened = lsAutoSyncFilesOpened();
  for (auto _ : state) {
    syncAll(id, false);
    if (dbCatCount() != uint32_t(kFolders * kPerFolder)) state.SkipWithError("catalogs lost or doubled");
  }
  state.counters["catalogs/s"] =
      benchmark::Counter(double(kFolders * kPerFolder) * double(state.iterations()), benchmark::Counter::kIsRate);
  // Each catalog's header check; an unchanged file is not read again as a new entry.
  state.counters["files opened/pass"] =
      double(lsAutoSyncFilesOpened() - opened) / double(std::max<int64_t>(1, state.iterations()));
}
BENCHMARK(BM_autoSyncLaterPass)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the header scan of the same tree.
void BM_headerScanOfTheSameTree(benchmark::State& state) {
  const std::string& lib = library();
  if (lib.empty()) return state.SkipWithError("no catalog folder");
  for (auto _ : state) {
    scan(lib);
    if (dbCatCount() != uint32_t(kFolders * kPerFolder)) state.SkipWithError("headers missing");
  }
}
BENCHMARK(BM_headerScanOfTheSameTree)->Iterations(kIterations)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  // The held sync thread is never released, so the program ends without its
  // exit handlers: the files go first.
  std::error_code ec;
  if (!g_base.empty()) fs::remove_all(g_base, ec);
  std::_Exit(0);
}
