// Narrowing the found items of a find, and a find in folder, over a
// generated catalog of 1,000,000 files (and their folders):
// - every item a hit, narrowed by a name row that keeps about 10,000 of
//   them ("contains _99") and one that keeps about 990,000 ("doesn't
//   contain _99"), beside a plain loop over the same names with the same
//   prepared row (ratio "narrow");
// - the pictures in each top-level folder, walked through the index
//   by parent, beside a plain walk of the item table that tests the same
//   files (ratio "folderFind").
// Each pair checks that both keep the same number of items.
#include <benchmark/benchmark.h>

#include <atomic>
#include <cstdint>
#include <vector>

#include "benchCatalog.h"
#include "benchFolder.h"
#include "catalogGenerator.h"
#include "database/dbItemData.h"
#include "quietLog.h"
#include "ratios.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

namespace {

const uint64_t kFiles = benchSize<uint64_t>(1000000, 2000);

struct benchCatalog {
  uint32_t catId = 0, rootFolder = 0;
};

const benchCatalog& catalog() {
  static benchCatalog c = [] {
    benchCatalog out;
    out.catId = benchFindCatalog(kFiles);
    dbCatParentFolder(out.catId, &out.rootFolder);
    return out;
  }();
  return c;
}

// The row of the narrowing: op 0 "contains", op 5 "doesn't contain".
findQuery* nameQuery(int16_t op) {
  findQuery* q = queryNew(scopeFoundItems, 0, 0, 0, 1);
  queryAddString(q, faName, op, strFromView(u"_99", true));
  return q;
}

// A find whose hits are every item of the catalog, in table order.
void fillWithEveryItem(uint32_t findId) {
  const benchCatalog& c = catalog();
  fndeClearHits(findId);
  const CatHeader* h = dbGetCatPtr(c.catId);
  const auto* items = static_cast<const itemInfo*>(static_cast<void*>(h->itemTable.data));
  for (uint64_t i = 0; i < h->itemTable.count; ++i)
    fndeAddHit(findId, Token{tokenKindItem, c.rootFolder, c.catId, items[i].itemId, 0});
}

uint64_t g_kept[2][2];  // [ours/plain][op is 5]

void BM_narrow(benchmark::State& state) {
  const auto op = int16_t(state.range(0));
  const benchCatalog& c = catalog();
  std::atomic<uint8_t> cancel{0};
  findContext request{};
  request.windowId = 77;
  request.cancel = &cancel;
  const uint32_t findId = fndeRegisterFindCtx(&request);
  findQuery* q = nameQuery(op);
  findContext run{};
  run.mode = scopeFoundItems;
  run.isAND = 1;
  run.findId = findId;
  run.windowId = 77;
  run.cancel = &cancel;
  run.criteria = q->rows;
  run.lastHitCatalog = run.lastHitItem = tokenNoId;
  q->rows = DA{};
  queryFree(q, 1);
  if (fndeCompileCriteria(&run) != stOk) return state.SkipWithError("the row does not compile");
  uint64_t kept = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fillWithEveryItem(findId);
    state.ResumeTiming();
    if (fndeFindInFoundItems(&run) != stOk) state.SkipWithError("the narrowing failed");
    kept = fndeHitCount(findId);
  }
  fndeReleaseCompiled(&run);
  findQuery rows{};
  rows.rows = run.criteria;
  queryFree(&rows, 0);
  fndeEmptyFindCtx(findId);
  g_kept[0][op == 5] = kept;
  if (kept == 0 || kept == dbGetCatPtr(c.catId)->itemTable.count) state.SkipWithError("the narrowing kept all or none");
  state.counters["kept"] = double(kept);
}

// The same row over the same names in a plain loop.
void BM_narrowPlainLoop(benchmark::State& state) {
  const auto op = int16_t(state.range(0));
  const benchCatalog& c = catalog();
  findQuery* q = nameQuery(op);
  auto* row = static_cast<findCriterion*>(static_cast<void*>(q->rows.data));
  fndePrepareCriterion(row);
  const bool utf8 = dbGetCatPtr(c.catId)->flags & catFlagUtf8Texts;
  FDA* store = &dbGetCatPtr(c.catId)->itemData;
  struct ctx {
    findCriterion* row;
    bool utf8;
    uint64_t kept;
  } x{row, utf8, 0};
  for (auto _ : state) {
    x.kept = 0;
    memWalkFDA(store, &x, [](uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* p) {
      auto* k = static_cast<ctx*>(p);
      if (type == ieName) k->kept += fndeTextTest(ieName, length, data, k->row, k->utf8);
      return true;
    });
    benchmark::DoNotOptimize(x.kept);
  }
  fndeReleaseCriterion(row);
  queryFree(q, 1);
  g_kept[1][op == 5] = x.kept;
  if (g_kept[0][op == 5] && g_kept[0][op == 5] != x.kept) state.SkipWithError("the two keep different counts");
  state.counters["kept"] = double(x.kept);
}

// The folders at the catalog's top level (parent 0).
std::vector<uint32_t> topFolders() {
  const benchCatalog& c = catalog();
  std::vector<uint32_t> out;
  const CatHeader* h = dbGetCatPtr(c.catId);
  const auto* items = static_cast<const itemInfo*>(static_cast<void*>(h->itemTable.data));
  for (uint64_t i = 0; i < h->itemTable.count; ++i)
    if (items[i].parentId == 0 && (items[i].flags & itemFlagFolder)) out.push_back(items[i].itemId);
  return out;
}

uint64_t g_pictures[2];

void BM_folderFind(benchmark::State& state) {
  const benchCatalog& c = catalog();
  const std::vector<uint32_t> folders = topFolders();
  if (folders.empty()) return state.SkipWithError("no folders below the root");
  std::atomic<uint8_t> cancel{0};
  findContext request{};
  request.windowId = 77;
  request.cancel = &cancel;
  request.folderKind = folderFindPictures;
  const uint32_t findId = fndeRegisterFindCtx(&request);
  uint64_t found = 0;
  for (auto _ : state) {
    state.PauseTiming();
    fndeClearHits(findId);
    state.ResumeTiming();
    for (uint32_t f : folders) {
      Token t{tokenKindItem, c.rootFolder, c.catId, f, 0};
      if (fndeFolderWalk(&t, folderFindPictures, findId, 77, nullptr) != stOk) state.SkipWithError("a walk failed");
    }
    found = fndeHitCount(findId);
  }
  fndeEmptyFindCtx(findId);
  g_pictures[0] = found;
  if (!found) state.SkipWithError("no pictures found");
  state.counters["found"] = double(found);
}

// The plain walk: every file of the table below a top-level folder,
// tested for the same kind.
void BM_folderFindPlainWalk(benchmark::State& state) {
  const benchCatalog& c = catalog();
  const CatHeader* h = dbGetCatPtr(c.catId);
  const auto* items = static_cast<const itemInfo*>(static_cast<void*>(h->itemTable.data));
  const fndeFolderSwitches none{};
  uint64_t found = 0;
  for (auto _ : state) {
    found = 0;
    for (uint64_t i = 0; i < h->itemTable.count; ++i) {
      const itemInfo& it = items[i];
      if ((it.flags & itemFlagFolder) || it.parentId == 0) continue;
      found += fndeFolderKindMatches(folderFindPictures, it, dbItemTypeCode(c.catId, it.itemId), none);
    }
    benchmark::DoNotOptimize(found);
  }
  g_pictures[1] = found;
  if (g_pictures[0] && g_pictures[0] != found) state.SkipWithError("the walks find different counts");
  state.counters["found"] = double(found);
}

auto ms = [](benchmark::internal::Benchmark* b) {
  bench::rounds(b, 3)->Unit(benchmark::kMillisecond)->Iterations(benchSize<int64_t>(2, 1));
};

}  // namespace

BENCHMARK(BM_narrow)->Arg(0)->Arg(5)->Apply(ms);
BENCHMARK(BM_narrowPlainLoop)->Arg(0)->Arg(5)->Apply(ms);
BENCHMARK(BM_folderFind)->Apply(ms);
BENCHMARK(BM_folderFindPlainWalk)->Apply(ms);

int main(int argc, char** argv) {
  const int rc = bench::runWithRatios(argc, argv,
                                      {{"narrow", "BM_narrow", "BM_narrowPlainLoop"},
                                       {"folderFind", "BM_folderFind", "BM_folderFindPlainWalk"}});
  fndeFreeFindContexts();
  return rc;
}
