// Deleting a folder item of 100,000 descendants from a catalog of 1,000,000
// items (the item table and the item data in one compacting pass each),
// beside a plain std::remove_if over a vector of the same records with the
// same sorted-set test. The catalog is built anew for every deletion
// (outside the timing).
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "benchFolder.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItemFiles.h"
#include "quietLog.h"

namespace {

// 1,000,000 items, 100,000 below the folder; 2,000 and 200 in a smoke run.
const uint32_t kItems = benchSize(1000000u, 2000u), kBelow = benchSize(100000u, 200u);
// The items left: the folder and all below it go.
const uint64_t kLeft = kItems - kBelow - 1;

// Item 1 is a folder; items 2 to kBelow + 1 lie below it in folders of 100;
// the rest lie beside it at the top level.
std::vector<itemInfo> records() {
  std::vector<itemInfo> v;
  v.reserve(kItems);
  v.push_back(itemInfo{1, 0, 0, 0x80000000u, 0, 0, 0, 0});
  uint32_t folder = 1;
  for (uint32_t id = 2; id <= kItems; ++id) {
    if (id > kBelow + 1) {
      v.push_back(itemInfo{id, 0, 10, 0, 0, 0, 0, 0});
    } else if ((id - 2) % 101 == 0) {
      v.push_back(itemInfo{id, 1, 0, 0x80000000u, 0, 0, 0, 0});
      folder = id;
    } else {
      v.push_back(itemInfo{id, folder, 10, 0, 0, 0, 0, 0});
    }
  }
  return v;
}

void BM_deleteFolder(benchmark::State& state) {
  quietLog();
  dbInitCatList();
  const std::vector<itemInfo> all = records();
  CatHeader h{};
  h.catalogId = dbNextCatalogId();
  h.itemInfoSize = sizeof(itemInfo);
  FDA texts{};
  memInitFDA(&texts, 64, false);
  dbAddCatalog(h, &texts);
  CatHeader* c = dbGetCatPtr(h.catalogId);
  for (auto _ : state) {
    state.PauseTiming();
    memFreeDA(&c->itemTable);
    memFreeFDA(&c->itemData);
    memInitDA(&c->itemTable, sizeof(itemInfo), kItems, true);
    memInitFDA(&c->itemData, uint64_t{kItems} * 20, false);
    for (const itemInfo& r : all) {
      memAppendDA(&c->itemTable, &r);
      memAFDae(&c->itemData, r.itemId, ieName, 6, "IMG_01");
    }
    c->itemCount = kItems;
    state.ResumeTiming();
    if (dbDeleteItemFile(h.catalogId, 1, false, false) != stOk || memCountDA(&c->itemTable) != kLeft) {
      state.SkipWithError("the folder was not deleted whole");
      break;
    }
  }
  state.counters["left"] = static_cast<double>(memCountDA(&c->itemTable));
  dbFreeCatList();
}
BENCHMARK(BM_deleteFolder)->Unit(benchmark::kMillisecond);

// The reference: the same removal over a plain vector of records.
void BM_plainRemoveIf(benchmark::State& state) {
  const std::vector<itemInfo> all = records();
  for (auto _ : state) {
    state.PauseTiming();
    std::vector<itemInfo> v = all;
    state.ResumeTiming();
    std::vector<uint32_t> folders{1};
    auto end = std::remove_if(v.begin() + 1, v.end(), [&](const itemInfo& r) {
      if (!std::binary_search(folders.begin(), folders.end(), r.parentId)) return false;
      if (r.flags & 0x80000000u) folders.push_back(r.itemId);
      return true;
    });
    v.erase(end, v.end());
    if (v.size() != kLeft + 1) {  // the loop keeps the folder itself
      state.SkipWithError("the loop removed the wrong records");
      break;
    }
    benchmark::DoNotOptimize(v.data());
  }
}
BENCHMARK(BM_plainRemoveIf)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
