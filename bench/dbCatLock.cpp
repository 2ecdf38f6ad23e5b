// The catalog's reader-writer lock and reader marks: a walk over the items of
// a 1,000,000-item catalog by dbWalkItems (the item-store mark for the walk,
// the lock shared per chunk of 4,096 items) beside the same loop over the
// table with neither; and one reader mark taken and given back (dbCatUseMark)
// beside a bare atomic add and subtract. Both pairs run in interleaved rounds.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>

#include "benchFolder.h"
#include "database/database.h"
#include "database/dbItems.h"
#include "rounds.h"

namespace {

// 1,000,000 items; 1,000 in a smoke run.
const uint32_t kItems = benchSize(1000000u, 1000u);

uint64_t expectedSum() { return uint64_t(kItems) * (kItems + 1) / 2; }

// A loaded catalog whose item i has the size i.
uint32_t catalog() {
  static const uint32_t id = [] {
    dbInitCatList();
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = catFormat64;
    h.itemCount = kItems;
    FDA texts{};
    memInitFDA(&texts, 16, false);
    dbAddCatalog(h, &texts);
    DA items{};
    memInitDA(&items, sizeof(itemInfo), kItems, false);
    for (uint32_t i = 1; i <= kItems; ++i) {
      const itemInfo r{i, 0, i, 0, 0, 0, 0, 0};
      memAppendDA(&items, &r);
    }
    FDA data{};
    memInitFDA(&data, 64, false);
    dbInstallCatData(dbGetCatPtr(h.catalogId), items, data, blobIndex{});
    return h.catalogId;
  }();
  return id;
}

bool addSize(const itemInfo& r, void* ctx) {
  *static_cast<uint64_t*>(ctx) += r.size;
  return true;
}

// The walk as the readers of items make it.
void BM_walkItemsSharedPerChunk(benchmark::State& state) {
  const uint32_t id = catalog();
  for (auto _ : state) {
    uint64_t sum = 0;
    if (dbWalkItems(id, addSize, &sum) != stOk || sum != expectedSum()) {
      state.SkipWithError("the walk missed items");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

// The reference: the same callback over the same table, no mark, no lock.
void BM_walkItemsPlainLoop(benchmark::State& state) {
  const CatHeader* h = dbGetCatPtr(catalog());
  // Called through a pointer the compiler cannot see through, as the walk does.
  bool (*fn)(const itemInfo&, void*) = addSize;
  benchmark::DoNotOptimize(fn);
  for (auto _ : state) {
    uint64_t sum = 0;
    const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
    for (uint64_t i = 0; i < h->itemTable.count; ++i)
      if (!fn(items[i], &sum)) break;
    if (sum != expectedSum()) {
      state.SkipWithError("the loop missed items");
      return;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kItems);
}

void BM_readerMarkTakenAndGivenBack(benchmark::State& state) {
  const uint32_t id = catalog();
  for (auto _ : state) {
    dbCatUseMark mark(id, catUsePreview);
    benchmark::DoNotOptimize(&mark);
  }
  if (dbCatUseFlags(id) & catUsePreview) state.SkipWithError("the mark stayed");
  state.SetItemsProcessed(state.iterations());
}

// The reference: a count taken and given back by itself.
void BM_bareAtomicAddAndSubtract(benchmark::State& state) {
  static std::atomic<uint32_t> count{0};
  for (auto _ : state) {
    count.fetch_add(1);
    benchmark::DoNotOptimize(count.load(std::memory_order_relaxed));
    count.fetch_sub(1);
  }
  if (count.load() != 0) state.SkipWithError("the count is off");
  state.SetItemsProcessed(state.iterations());
}

}  // namespace

BENCHMARK(BM_walkItemsSharedPerChunk)->Apply([](auto* b) { bench::rounds(b); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_walkItemsPlainLoop)->Apply([](auto* b) { bench::rounds(b); })->Unit(benchmark::kMillisecond);
BENCHMARK(BM_readerMarkTakenAndGivenBack)->Apply([](auto* b) { bench::rounds(b); });
BENCHMARK(BM_bareAtomicAddAndSubtract)->Apply([](auto* b) { bench::rounds(b); });

BENCH_MAIN_INTERLEAVED()
