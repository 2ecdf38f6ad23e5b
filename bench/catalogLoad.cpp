// Loading a catalog of 1,000,000 items with 300 MB of item data on demand
// (lsLoadCatData: header, item table, item data, with every check), beside a
// plain read of the same file's bytes into memory in the same run, from the
// page cache both. Also the always-on checks alone (the item ids' order and
// the item data store's check) over the loaded catalog, and the peak
// resident memory of one load (VmHWM after a reset of the peak).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "catalogfiles/LoadSave.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "dbCatalogs.h"
#include "quietLog.h"

namespace {

constexpr uint32_t kItems = 1000000;
constexpr uint32_t kNameBytes = 288;  // 12 + 288: 300 bytes of item data per item

struct world {
  uint32_t catId = 0;
  std::string path;
};

const world& catalog() {
  static const world w = [] {
    quietLog();
    world out;
    const char* t = std::getenv("TMPDIR");
    std::string dir = std::string(t && *t ? t : "/tmp") + "/benchLoadXXXXXX";
    if (!mkdtemp(dir.data())) return out;
    setenv("XDG_CONFIG_HOME", dir.c_str(), 1);
    lsRegisterHooks();
    lsSetMemBase(uint64_t(64) << 30);
    dbInitCatList();
    strBlock root = strFromFileName(dir);
    optSetString(RootCatFolder, root, 0);
    memFreeDA(&root);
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
      itemInfo it{i, i > 1000 ? (i % 1000) + 1 : 0, 1000ull * i, 0, 0x2E4A5047, 0, 29000000, 29000001};
      memAppendDA(&c->itemTable, &it);
      std::memcpy(name.data(), &i, 4);
      memAFDae(&c->itemData, i, 1, kNameBytes, name.data());
    }
    c->fileCount = kItems;
    c->itemCount = kItems;
    dbSaveCatalog(h.catalogId, nullptr);
    out.catId = h.catalogId;
    strBlock p = dbCatFilePath(h.catalogId);
    out.path = strToFileName(p);
    memFreeDA(&p);
    dbUnloadCatalog(h.catalogId, false, false, nullptr);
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

void BM_lsLoadCatData(benchmark::State& state) {
  const world& w = catalog();
  uint64_t peak = 0, before = 0;
  for (auto _ : state) {
    state.PauseTiming();
    dbUnloadCatalog(w.catId, false, false, nullptr);
    resetPeak();
    before = peakResidentKiB();
    state.ResumeTiming();
    benchmark::DoNotOptimize(lsLoadCatData(w.catId, true, false));
    state.PauseTiming();
    peak = peakResidentKiB();
    state.ResumeTiming();
  }
  state.counters["peakRssMiB"] = static_cast<double>(peak) / 1024;
  state.counters["rssGrowthMiB"] = static_cast<double>(peak - before) / 1024;
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dbGetCatPtr(w.catId)->catFileSize));
}
BENCHMARK(BM_lsLoadCatData)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The reference: the file's bytes read into one buffer.
void BM_plainRead(benchmark::State& state) {
  const world& w = catalog();
  const uint64_t size = dbGetCatPtr(w.catId)->catFileSize;
  for (auto _ : state) {
    std::vector<char>* buf = new std::vector<char>(size);
    int fd = ::open(w.path.c_str(), O_RDONLY | O_CLOEXEC);
    for (uint64_t done = 0; done < size;) {
      ssize_t n = ::pread(fd, buf->data() + done, size - done, static_cast<off_t>(done));
      if (n <= 0) break;
      done += static_cast<uint64_t>(n);
    }
    ::close(fd);
    benchmark::DoNotOptimize(buf->data());
    delete buf;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_plainRead)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

// The checks a load always makes, over the loaded catalog.
void BM_alwaysOnChecks(benchmark::State& state) {
  const world& w = catalog();
  lsLoadCatData(w.catId, true, false);
  CatHeader* h = dbGetCatPtr(w.catId);
  for (auto _ : state) {
    uint32_t last = 0;
    bool ordered = true;
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      uint32_t id;
      std::memcpy(&id, memAtDA(&h->itemTable, i), 4);
      ordered &= id >= last;
      last = id;
    }
    uint32_t low = 0, high = 0;
    benchmark::DoNotOptimize(memCheckFDA(&h->itemData, &low, &high, false));
    benchmark::DoNotOptimize(ordered);
  }
}
BENCHMARK(BM_alwaysOnChecks)->Iterations(5)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
