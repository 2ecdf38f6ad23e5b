// Loading a catalog of 1,000,000 items with 300 MB of item data on demand
// (lsLoadCatData: header, item table, item data, with every check), beside a
// plain read of the same file's bytes into memory in the same rounds, from
// the page cache both: loadOverPlainRead is their ratio. Also the checks
// alone over the loaded catalog beside a plain pass over its records, and
// the peak resident memory of one load (VmHWM after a reset of the peak).
// The set-up checks that the catalog was written and loads back whole.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbCatNames.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "dbCatalogs.h"
#include "quietLog.h"

namespace {

const uint32_t kItems = benchSize(1000000u, 2000u);
constexpr uint32_t kNameBytes = 288;  // 12 + 288: 300 bytes of item data per item

struct world {
  uint32_t catId = 0;
  std::string path;
  std::string failure;  // why the set-up failed; empty when it did not
};

const world& catalog() {
  static const world w = [] {
    quietLog();
    world out;
    const std::string dir = benchTempFolder("benchLoad");
    if (dir.empty()) {
      out.failure = "no folder for the catalog";
      return out;
    }
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    lsRegisterHooks();
    lsSetMemBase(uint64_t(64) << 30);
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(dir);
    optSetBool(prfWriteExtendedCatalogs, 1);
    CatHeader h = dbTestFreshHeader();
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, ceName, 5, "Bench");
    dbAddCatalog(h, &texts);
    CatHeader* c = dbGetCatPtr(h.catalogId);
    memInitDA(&c->itemTable, sizeof(itemInfo), kItems, false);
    memInitFDA(&c->itemData, uint64_t(kItems) * (12 + kNameBytes), false);
    std::string name(kNameBytes, 'n');
    for (uint32_t i = 1; i <= kItems; ++i) {
      // The first thousand are the folders the others lie in; a folder's type
      // code is the number of its direct children.
      const bool folder = i <= 1000;
      const uint32_t children = kItems / 1000 - 1 + (i <= kItems % 1000 ? 1 : 0);
      itemInfo it{i, folder ? 0 : (i % 1000) + 1, 1000ull * i, folder ? uint32_t(itemFlagFolder) : 0,
                  folder ? children : 0x2E4A5047, 0, 29000000, 29000001};
      memAppendDA(&c->itemTable, &it);
      std::memcpy(name.data(), &i, 4);
      memAFDae(&c->itemData, i, 1, kNameBytes, name.data());
    }
    c->fileCount = kItems - 1000;
    c->folderCount = 1000;
    c->itemCount = kItems;
    dbCatMarkChanged(h.catalogId, catChangedAll);
    if (statusCode st = dbSaveCatalog(h.catalogId, nullptr); st != stOk) {
      out.failure = "the catalog was not saved: " + std::to_string(st);
      return out;
    }
    out.catId = h.catalogId;
    strBlock p = dbCatFilePath(h.catalogId);
    out.path = strToFileName(p);
    memFreeDA(&p);
    dbUnloadCatalog(h.catalogId, false, false, nullptr);
    struct stat st{};
    if (::stat(out.path.c_str(), &st) != 0 || uint64_t(st.st_size) < uint64_t(kItems) * (36 + 12 + kNameBytes))
      out.failure = "the catalog file is missing or short: " + out.path;
    else if (lsLoadCatData(out.catId, true, false) != stOk || dbGetCatPtr(out.catId)->itemTable.count != kItems)
      out.failure = "the catalog does not load back whole";
    return out;
  }();
  return w;
}

uint64_t peakResidentKiB() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.rfind("VmHWM:", 0) == 0) return std::stoull(line.substr(6));
  return 0;
}
void resetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// The file's bytes read into one buffer: the reference.
uint64_t plainRead(const std::string& path, uint64_t size) {
  std::vector<char> buf(size);
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  uint64_t done = 0;
  while (fd >= 0 && done < size) {
    ssize_t n = ::pread(fd, buf.data() + done, size - done, static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<uint64_t>(n);
  }
  if (fd >= 0) ::close(fd);
  benchmark::DoNotOptimize(buf.data());
  return done;
}

double secondsOf(std::chrono::steady_clock::duration d) { return std::chrono::duration<double>(d).count(); }

// One round: the catalog loaded on demand, then the same file read plainly;
// the ratio of the two times is the load's cost over reading its bytes.
void BM_loadVsPlainRead(benchmark::State& state) {
  const world& w = catalog();
  if (!w.failure.empty()) {
    state.SkipWithError(w.failure.c_str());
    return;
  }
  const uint64_t size = dbGetCatPtr(w.catId)->catFileSize;
  double load = 0, read = 0;
  uint64_t peak = 0, before = 0;
  for (auto _ : state) {
    dbUnloadCatalog(w.catId, false, false, nullptr);
    resetPeak();
    before = peakResidentKiB();
    auto t0 = std::chrono::steady_clock::now();
    const statusCode st = lsLoadCatData(w.catId, true, false);
    auto t1 = std::chrono::steady_clock::now();
    peak = peakResidentKiB();
    if (st != stOk || dbGetCatPtr(w.catId)->itemTable.count != kItems) {
      state.SkipWithError("a load failed");
      return;
    }
    dbUnloadCatalog(w.catId, false, false, nullptr);
    auto t2 = std::chrono::steady_clock::now();
    const uint64_t got = plainRead(w.path, size);
    auto t3 = std::chrono::steady_clock::now();
    if (got != size) {
      state.SkipWithError("the plain read came short");
      return;
    }
    load += secondsOf(t1 - t0);
    read += secondsOf(t3 - t2);
    state.SetIterationTime(secondsOf(t1 - t0));
  }
  const double n = static_cast<double>(state.iterations());
  state.counters["loadMs"] = load * 1000 / n;
  state.counters["plainReadMs"] = read * 1000 / n;
  state.counters["loadOverPlainRead"] = read > 0 ? load / read : 0;
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024;
  state.counters["rssGrowthMiB"] = static_cast<double>(peak - before) / 1024;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_loadVsPlainRead)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

// The checks a load makes over its records once they are in memory: the
// item ids' order, the item data store's check and the structure (ids,
// sizes, parents, item data of no item), beside one plain pass over the
// same records.
void BM_loadChecks(benchmark::State& state) {
  const world& w = catalog();
  if (!w.failure.empty()) {
    state.SkipWithError(w.failure.c_str());
    return;
  }
  lsLoadCatData(w.catId, true, false);
  CatHeader* h = dbGetCatPtr(w.catId);
  double checks = 0, pass = 0;
  for (auto _ : state) {
    auto t0 = std::chrono::steady_clock::now();
    uint32_t last = 0;
    bool ordered = true;
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      uint32_t id;
      std::memcpy(&id, memAtDA(&h->itemTable, i), 4);
      ordered &= id >= last;
      last = id;
    }
    uint32_t low = 0, high = 0, at = 0;
    const statusCode fda = memCheckFDA(&h->itemData, &low, &high, false);
    const char* damage = lsStructureDamage(h->itemTable, h->itemData, &at);
    auto t1 = std::chrono::steady_clock::now();
    if (!ordered || fda != stOk || damage) {
      state.SkipWithError("the bench catalog fails its checks");
      return;
    }
    uint64_t sum = 0;
    const uint8_t* p = h->itemTable.data;
    for (uint64_t i = 0; i < h->itemTable.count * sizeof(itemInfo); i += 4) sum += p[i];
    benchmark::DoNotOptimize(sum);
    auto t2 = std::chrono::steady_clock::now();
    checks += secondsOf(t1 - t0);
    pass += secondsOf(t2 - t1);
    state.SetIterationTime(secondsOf(t1 - t0));
  }
  state.counters["checksOverPlainPass"] = pass > 0 ? checks / pass : 0;
}
BENCHMARK(BM_loadChecks)->Iterations(5)->Unit(benchmark::kMillisecond)->UseManualTime();

}  // namespace

BENCHMARK_MAIN();
