// Looking catalogs up by id in a list of 10,000 catalogs (dbGetCatPtr, which
// shares the list's reader-writer lock), from one thread and from eight,
// beside a plain binary search over a sorted array of ids without a lock;
// and asking for one catalog again and again.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "benchFolder.h"
#include "database/database.h"

namespace {

// 10,000 catalogs; 100 in a smoke run.
const uint32_t kCatalogs = benchSize(10000u, 100u);

const std::vector<uint32_t>& ids() {
  static std::vector<uint32_t> v = [] {
    dbInitCatList();
    std::vector<uint32_t> out;
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      CatHeader h{};
      h.catalogId = dbNextCatalogId();
      FDA texts{};
      memInitFDA(&texts, 16, false);
      dbAddCatalog(h, &texts);
      out.push_back(h.catalogId);
    }
    return out;
  }();
  return v;
}

// Every catalog added is found by its id.
bool allFound() {
  static const bool ok = [] {
    for (uint32_t id : ids())
      if (!dbGetCatPtr(id) || dbGetCatPtr(id)->catalogId != id) return false;
    return ids().size() == kCatalogs;
  }();
  return ok;
}

// A different id for each call, spread over the list, per thread.
struct idWalk {
  explicit idWalk(int thread) : i(static_cast<uint32_t>(thread) * 7919) {}
  uint32_t next() {
    i = (i + 4111) % kCatalogs;
    return ids()[i];
  }
  uint32_t i;
};

void BM_dbGetCatPtr(benchmark::State& state) {
  if (!allFound()) return state.SkipWithError("a catalog is not found by its id");
  idWalk walk(state.thread_index());
  for (auto _ : state) benchmark::DoNotOptimize(dbGetCatPtr(walk.next()));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dbGetCatPtr)->Threads(1)->Threads(8)->UseRealTime();

// Accessors called in a row ask for the same catalog.
void BM_dbGetCatPtrSameCatalog(benchmark::State& state) {
  if (!allFound()) return state.SkipWithError("a catalog is not found by its id");
  const uint32_t id = ids()[static_cast<size_t>(state.thread_index()) * 101 % kCatalogs];
  for (auto _ : state) benchmark::DoNotOptimize(dbGetCatPtr(id));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_dbGetCatPtrSameCatalog)->Threads(1)->Threads(8)->UseRealTime();

// The reference: the same search on a plain sorted array, no lock.
void BM_plainBinarySearch(benchmark::State& state) {
  const std::vector<uint32_t>& sorted = ids();
  idWalk walk(state.thread_index());
  for (auto _ : state) {
    uint32_t id = walk.next();
    benchmark::DoNotOptimize(std::lower_bound(sorted.begin(), sorted.end(), id));
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainBinarySearch)->Threads(1)->Threads(8)->UseRealTime();

}  // namespace

BENCHMARK_MAIN();
