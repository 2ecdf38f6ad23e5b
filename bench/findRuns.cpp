// A find that stores a hit for every file of a generated, loaded catalog of
// 1,000,000 and of 5,000,000 files (the unselective extreme; the larger one
// skipped when the memory is short): the whole run (walk, copies of
// each item's data, paced notices), beside a plain loop that copies every
// item's name and record out of the same catalog in the same run, reported
// per 100,000 hits with the bytes the found items take per hit. After the run:
// a found item's column value beside dbTokenText of its loaded catalog item
// (and, during a run, the same value asked while the hits are being stored),
// the removal of the catalog's hits and 10,000 refreshes. Each checks what it
// made (the hit count, the texts' length).
#include <benchmark/benchmark.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <map>
#include <mutex>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "benchFolder.h"
#include "catalogGenerator.h"
#include "core/memoryEngine.h"
#include "database/dbTokenValues.h"
#include "quietLog.h"
#include "rounds.h"
#include "search/findEngine.h"
#include "search/findHits.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

namespace {

// 1,000,000 files, 10,000 values asked; 2,000 and 200 in a smoke run.
const uint64_t kFiles = benchSize<uint64_t>(1000000, 2000);
const int kValues = benchSize(10000, 200);

struct benchCatalog {
  uint32_t catId = 0, folder = 0;
  uint64_t items = 0;
};

// The catalog of that many files, made on first use and kept loaded.
const benchCatalog& catalogOf(uint64_t files) {
  static std::map<uint64_t, benchCatalog> made;
  static std::mutex lock;
  std::lock_guard<std::mutex> g(lock);
  auto it = made.find(files);
  if (it != made.end()) return it->second;
  static const bool ready = [] {
    quietLog();
    dbInitCatList();
    dbInitCatFldList();
    ftInitTypeTable();
    return true;
  }();
  (void)ready;
  benchCatalog out;
  genCatalogSpec spec;
  spec.files = files;
  spec.depth = 3;
  spec.fanOut = 10;
  out.catId = genMakeCatalog(spec).catalogId;
  dbCatParentFolder(out.catId, &out.folder);
  out.items = dbGetCatPtr(out.catId)->itemTable.count;
  dbCatSetUse(out.catId, true, catUseKeepLoaded);  // stays loaded between the runs
  return made.emplace(files, out).first->second;
}

const benchCatalog& catalog() { return catalogOf(kFiles); }

// A registered find over the catalog with one name row that every file meets.
uint32_t newFind(const benchCatalog& cat = catalog()) {
  findQuery* q = queryNew(scopeCurrentSelection, 0, 0, 0, 1);
  strBlock text = strFromView(u"_");
  queryAddString(q, faName, 0, text);
  memFreeDA(&text);
  findContext r{};
  r.mode = scopeCurrentSelection;
  r.isAND = 1;
  r.criteria = q->rows;
  q->rows = DA{};
  queryFree(q, 1);
  memInitDA(&r.selectedCatalogs, 4, 2, false);
  memAppendDA(&r.selectedCatalogs, &cat.catId);
  return fndeRegisterFindCtx(&r);
}

// The run of one find, and the store it leaves (for the benchmarks after).
uint32_t runFind(const benchCatalog& cat = catalog()) {
  const uint32_t id = newFind(cat);
  fndeFindThread(id);
  return id;
}

uint64_t storeBytes(uint32_t findId) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != 0) return 0;
  const uint64_t n = c->hits ? c->hits->bytes() : 0;
  fndeReleaseFindCtx(c);
  return n;
}

void dropFind(uint32_t findId) {
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != 0) return;
  fndeFreeHits(c);
  fndeReleaseFindCtx(c);
}

// Whether there is room for a catalog and a found list of that many files
// (about 1 KiB per file for both, with room to spare).
bool roomFor(uint64_t files) {
  memStatus m{};
  return memGetStatus(&m) == 0 && m.availPhysical > files * 1024;
}

void BM_findStoringEveryFile(benchmark::State& state) {
  const uint64_t files = uint64_t(state.range(0));
  if (files != kFiles && !roomFor(files)) return bench::skipQuietly(state, "not enough free memory for this catalog");
  const benchCatalog& cat = catalogOf(files);
  uint64_t bytes = 0;
  double wallMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const uint32_t id = runFind(cat);
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    if (fndeHitCount(id) != files) state.SkipWithError("not every file was stored");
    bytes = storeBytes(id);
    state.PauseTiming();
    dropFind(id);
    state.ResumeTiming();
  }
  state.counters["wall_ms_per_100k_hits"] = wallMs / double(state.iterations()) / (double(files) / 1e5);
  state.counters["bytes_per_hit"] = double(bytes) / double(files);
}
BENCHMARK(BM_findStoringEveryFile)->Arg(kFiles)->Arg(5 * kFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

// The reference: a plain loop that copies every item's record and name
// (as UTF-8) out of the catalog into vectors.
void BM_findStoringEveryFileReference(benchmark::State& state) {
  const uint64_t files = uint64_t(state.range(0));
  if (files != kFiles && !roomFor(files)) return bench::skipQuietly(state, "not enough free memory for this catalog");
  const benchCatalog& cat = catalogOf(files);
  double wallMs = 0;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    std::vector<itemInfo> records;
    std::vector<std::string> names;
    CatHeader* h = dbGetCatPtr(cat.catId);
    records.reserve(h->itemTable.count);
    names.reserve(h->itemTable.count);
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      records.push_back(*it);
      uint8_t* d = nullptr;
      uint32_t n = 0;
      memGetFDA(&h->itemData, it->itemId, ieName, &n, &d);
      names.emplace_back(reinterpret_cast<const char*>(d), n);
    }
    if (names.size() != cat.items) state.SkipWithError("a name is missing");
    benchmark::DoNotOptimize(names.data());
    wallMs += std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["wall_ms_per_100k_hits"] = wallMs / double(state.iterations()) / (double(files) / 1e5);
}
BENCHMARK(BM_findStoringEveryFileReference)->Arg(kFiles)->Arg(5 * kFiles)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

uint32_t storedFind() {
  static uint32_t id = runFind();
  return id;
}

// 10,000 column values (the name) of random found items after the run.
void BM_columnValue(benchmark::State& state) {
  const uint32_t id = storedFind();
  std::mt19937 g(3);
  uint64_t chars = 0;
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      const Token t{tokenKindFoundItem, tokenNoId, id, uint32_t(g() % kFiles), 0};
      strBlock s = fndeColumnValue(&t, 1, 0, -1);
      chars += s.count;
      memFreeDA(&s);
    }
  }
  if (chars == 0) state.SkipWithError("no names");
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_columnValue)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });

// Column values (the name) of random found items asked while a run stores
// every file: only the calls are timed, reported per 10,000 values as the
// two benchmarks beside it.
void BM_columnValueDuringRun(benchmark::State& state) {
  std::mt19937 g(4);
  uint64_t chars = 0, values = 0;
  for (auto _ : state) {
    std::chrono::nanoseconds spent{0};
    uint64_t asked = 0;
    // On a loaded machine a run can end before this thread gets to ask:
    // that run is done again, a few times at most.
    for (int attempt = 0; attempt < 10 && asked == 0; ++attempt) {
      const uint32_t id = newFind();
      std::atomic<bool> done{false};
      std::thread run([&] {
        fndeFindThread(id);
        done.store(true);
      });
      while (!done.load()) {
        const uint32_t n = fndeHitCount(id);
        if (n == 0) continue;
        const Token t{tokenKindFoundItem, tokenNoId, id, uint32_t(g() % n), 0};
        const auto start = std::chrono::steady_clock::now();
        strBlock v = fndeColumnValue(&t, 1, 0, -1);
        spent += std::chrono::steady_clock::now() - start;
        chars += v.count;
        memFreeDA(&v);
        ++asked;
      }
      run.join();
      if (fndeHitCount(id) != kFiles) state.SkipWithError("not every file was stored");
      dropFind(id);
    }
    // As the benchmarks beside it: the time of 10,000 values.
    state.SetIterationTime(asked ? std::chrono::duration<double>(spent).count() * double(kValues) / double(asked) : 0);
    values += asked;
  }
  if (chars == 0 || values == 0) state.SkipWithError("no value was asked during the run");
  state.counters["values_asked"] = double(values) / double(state.iterations());
}
BENCHMARK(BM_columnValueDuringRun)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(1)->Apply([](auto* b) {
  bench::rounds(b, 3);
});

// The reference: dbTokenText of the loaded catalog items behind them.
void BM_columnValueReference(benchmark::State& state) {
  const uint32_t id = storedFind();
  std::mt19937 g(3);
  uint64_t chars = 0;
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      const foundItem h = fndeGetHit(id, uint32_t(g() % kFiles));
      strBlock s = dbTokenText(Token{tokenKindItem, catalog().folder, catalog().catId, h.item.itemId, 0}, 1, 0, -1);
      chars += s.count;
      memFreeDA(&s);
    }
  }
  if (chars == 0) state.SkipWithError("no names");
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_columnValueReference)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 5); });

// 10,000 refreshes of random found items from their catalog items.
void BM_refreshHits(benchmark::State& state) {
  const uint32_t id = storedFind();
  std::mt19937 g(5);
  for (auto _ : state) {
    for (int i = 0; i < kValues; ++i) {
      const Token t{tokenKindFoundItem, tokenNoId, id, uint32_t(g() % kFiles), 0};
      if (fndeRefreshHit(id, t) != 0) state.SkipWithError("a refresh failed");
    }
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}
BENCHMARK(BM_refreshHits)->Unit(benchmark::kMillisecond)->Apply([](auto* b) { bench::rounds(b, 3); });

// Removing the catalog's 1,000,000 hits (a fresh run each time, untimed).
void BM_removeCatalogHits(benchmark::State& state) {
  for (auto _ : state) {
    state.PauseTiming();
    const uint32_t id = runFind();
    state.ResumeTiming();
    fndeRemoveCatalogHits(id, catalog().catId);
    if (fndeHitCount(id) != 0) state.SkipWithError("hits are left");
    state.PauseTiming();
    dropFind(id);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_removeCatalogHits)->Unit(benchmark::kMillisecond)->Iterations(1)->Apply([](auto* b) { bench::rounds(b, 2); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
