// Token values by field id over a catalog of 100,000 items: dbTokenValue
// and dbTokenInt for the item fields 105 (size), 116 (created), 3105 (the
// EXIF record's first date) and 4058 (the recording date), 1,000,000 calls
// each in random item order, beside a plain loop that reads the same field
// from an array of records; and dbTokenValue 105 of a catalog folder, a
// summary per call.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "benchFolder.h"
#include "quietLog.h"

namespace {

// 100,000 items, 1,000,000 calls, 1,000 catalogs; fewer in a smoke run.
const uint32_t kItems = benchSize(100000u, 200u), kCalls = benchSize(1000000u, 2000u);
const uint32_t kCatalogs = benchSize(1000u, 50u);

std::string exifRecord(uint32_t date) {
  std::string r(56, '\0');
  for (uint32_t at : {20u, 24u, 28u})
    for (int i = 0; i < 4; ++i) r[at + i] = static_cast<char>(date >> (24 - 8 * i));
  return r;
}

struct fixture {
  fixture() {
    quietLog();
    dbInitCatList();
    dbInitCatFldList();
    catFld root{};
    root.parentId = 0xFFFFFFFFu;
    dbAddCatFld(root);
    dbSetCatFldText(0, cfName, u"/srv/Catalog Library");
    for (uint32_t i = 1; i <= 100; ++i) {
      catFld f{};
      f.folderId = dbNextCatFldId();
      f.parentId = (i - 1) / 10;
      dbAddCatFld(f);
    }
    for (uint32_t c = 0; c < kCatalogs; ++c) {
      CatHeader h{};
      h.catalogId = dbNextCatalogId();
      h.parentFolderId = c % 101;
      h.capacity = 1000 + c;
      h.itemInfoSize = sizeof(itemInfo);
      FDA texts{};
      memInitFDA(&texts, 64, false);
      dbAddCatalog(h, &texts);
      if (!catId) catId = h.catalogId;
    }
    CatHeader* c = dbGetCatPtr(catId);
    memInitDA(&c->itemTable, sizeof(itemInfo), kItems, true);
    memInitFDA(&c->itemData, 64, false);
    for (uint32_t i = 1; i <= kItems; ++i) {
      itemInfo r{i, 0, 100ull * i, 0, 0, 0, 29000000 + i, 29000001 + i};
      memAppendDA(&c->itemTable, &r);
      records.push_back(r);
      const std::string name = "IMG_" + std::to_string(i) + ".JPG";
      memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
      const std::string exif = exifRecord(29000000 + i);
      memAFDae(&c->itemData, i, ieExif, static_cast<uint32_t>(exif.size()), exif.data());
    }
    c->itemCount = kItems;
    memIndexFDA(&c->itemData, 0);  // as the loader leaves it
    std::mt19937 g(7);
    for (uint32_t n = 0; n < kCalls; ++n) order.push_back(1 + g() % kItems);
    // The sizes read back as stored, the root folder's capacity the sum of all.
    ok = dbTokenValue(tokenCatFolder(0), 105) == uint64_t(kCatalogs) * 1000 + uint64_t(kCatalogs) * (kCatalogs - 1) / 2;
    for (uint32_t i = 1; ok && i <= kItems; i += 7) ok = dbTokenValue(tokenItem(catId, i), 105) == 100ull * i;
  }
  bool ok = false;
  uint32_t catId = 0;
  std::vector<itemInfo> records;
  std::vector<uint32_t> order;
};

fixture& db() {
  static fixture f;
  return f;
}

void itemField(benchmark::State& state, bool wide) {
  fixture& f = db();
  if (!f.ok) return state.SkipWithError("a value read back is wrong");
  const uint32_t field = static_cast<uint32_t>(state.range(0));
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t id : f.order)
      sum += wide ? dbTokenValue(tokenItem(f.catId, id), field) : dbTokenInt(tokenItem(f.catId, id), field);
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
void BM_tokenValue(benchmark::State& state) { itemField(state, true); }
void BM_tokenInt(benchmark::State& state) { itemField(state, false); }
BENCHMARK(BM_tokenValue)->Arg(105)->Arg(116)->Arg(3105)->Arg(4058)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_tokenInt)->Arg(105)->Arg(116)->Arg(3105)->Arg(4058)->Unit(benchmark::kMillisecond);

// The reference: the same items' sizes read from a plain array.
void BM_plainLoop(benchmark::State& state) {
  fixture& f = db();
  for (auto _ : state) {
    uint64_t sum = 0;
    for (uint32_t id : f.order) sum += f.records[id - 1].size;
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kCalls);
}
BENCHMARK(BM_plainLoop)->Unit(benchmark::kMillisecond);

void BM_folderCapacity(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("a value read back is wrong");
  for (auto _ : state) benchmark::DoNotOptimize(dbTokenValue(tokenCatFolder(0), 105));
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_folderCapacity);

}  // namespace

BENCHMARK_MAIN();
