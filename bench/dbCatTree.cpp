// The catalog-folder tree: the summary of the root over 1,000 folders and
// 10,000 catalogs, computed afresh (the lists change between calls) and from
// the summary kept for the same minute, beside a plain loop that sums the
// same header fields over an array; and the paths of 100,000 items eight
// folder levels deep, beside joining the same names into a string.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "benchFolder.h"
#include "quietLog.h"

namespace {

// 1,000 folders, 10,000 catalogs and 100,000 items; fewer in a smoke run.
const uint32_t kFolders = benchSize(1000u, 20u), kCatalogs = benchSize(10000u, 100u);
constexpr uint32_t kDepth = 8;
const uint32_t kFiles = benchSize(100000u, 100u);

void addFolder(uint32_t id, uint32_t parent, std::u16string_view name) {
  catFld f{};
  f.folderId = id;
  f.parentId = parent;
  dbAddCatFld(f);
  dbSetCatFldText(id, cfName, name);
}

// Folders in a tree of fan-out 10 below the root, catalogs spread over them;
// catalog 23 holds a chain of eight folders with the files in the deepest.
struct tree {
  tree() {
    quietLog();
    dbInitCatList();
    dbInitCatFldList();
    addFolder(0, 0xFFFFFFFFu, u"/srv/Catalog Library");
    for (uint32_t i = 1; i <= kFolders; ++i) addFolder(i, (i - 1) / 10, u"folder");
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      CatHeader h{};
      h.catalogId = dbNextCatalogId();
      h.parentFolderId = i % (kFolders + 1);
      h.capacity = 1000 + i;
      h.freeBytes = i;
      h.fileCount = i;
      FDA texts{};
      memInitFDA(&texts, 64, false);
      memAFDae(&texts, h.catalogId, 5, 10, "c.orvisto7");
      dbAddCatalog(h, &texts);
      headers.push_back(h);
    }
    CatHeader* c = dbGetCatPtr(23);
    if (!c) return;
    memInitDA(&c->itemTable, sizeof(itemInfo), kDepth + kFiles, true);
    memInitFDA(&c->itemData, 64, false);
    for (uint32_t i = 1; i <= kDepth + kFiles; ++i) {
      const bool folder = i <= kDepth;
      itemInfo r{i, folder ? i - 1 : kDepth, 0, folder ? 0x80000000u : 0u, 0, 0, 0, 0};
      memAppendDA(&c->itemTable, &r);
      const std::string name = folder ? "level" + std::to_string(i) : "IMG_" + std::to_string(i) + ".JPG";
      memAFDae(&c->itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
    }
    c->itemCount = kDepth + kFiles;
    memIndexFDA(&c->itemData, 0);  // as the loader leaves it
    catFldSummary s{};
    strBlock p = dbTokenPath(tokenItem(23, kDepth + 1), false);
    const std::string path = strToFileName(p);
    memFreeDA(&p);
    ok = dbCatFldSummary(0, &s) == stOk && s.catalogs == kCatalogs &&
         path.find("level1/level2/level3/level4/level5/level6/level7/level8/IMG_9.JPG") != std::string::npos;
  }
  std::vector<CatHeader> headers;
  bool ok = false;  // the summary counts every catalog and the path is whole
};

tree& db() {
  static tree t;
  return t;
}

void BM_summaryAfresh(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or path is wrong");
  catFldSummary s{};
  uint32_t next = 1000000;
  for (auto _ : state) {
    // A folder added and removed: the kept summary no longer holds.
    addFolder(next, 5, u"x");
    dbRemoveCatFld(next++);
    benchmark::DoNotOptimize(dbCatFldSummary(0, &s));
  }
  if (s.catalogs != kCatalogs) state.SkipWithError("the summary lost catalogs");
  state.counters["catalogs"] = s.catalogs;
}
BENCHMARK(BM_summaryAfresh)->Unit(benchmark::kMicrosecond);

void BM_summaryKept(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or path is wrong");
  catFldSummary s{};
  for (auto _ : state) benchmark::DoNotOptimize(dbCatFldSummary(0, &s));
}
BENCHMARK(BM_summaryKept);

// The reference: the sums of the summary over a plain array of headers.
void BM_plainSums(benchmark::State& state) {
  const std::vector<CatHeader>& headers = db().headers;
  for (auto _ : state) {
    uint64_t capacity = 0, free = 0, files = 0;
    for (const CatHeader& h : headers) {
      capacity += h.capacity;
      free += h.freeBytes;
      files += h.fileCount;
    }
    benchmark::DoNotOptimize(capacity + free + files);
  }
}
BENCHMARK(BM_plainSums)->Unit(benchmark::kMicrosecond);

void BM_itemPath(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or path is wrong");
  uint32_t i = 0;
  for (auto _ : state) {
    strBlock p = dbTokenPath(tokenItem(23, kDepth + 1 + i++ % kFiles), false);
    benchmark::DoNotOptimize(strLength(p));
    memFreeDA(&p);
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_itemPath);

// The reference: the same nine names joined into a string.
void BM_plainJoin(benchmark::State& state) {
  std::vector<std::u16string> names;
  for (uint32_t i = 1; i <= kDepth; ++i) names.push_back(u"level" + std::u16string(1, u'0' + i));
  uint32_t i = 0;
  for (auto _ : state) {
    std::u16string p;
    for (const auto& n : names) p += n + u"/";
    p += u"IMG_" + std::u16string(1, u'0' + i++ % 10) + u".JPG";
    benchmark::DoNotOptimize(p.data());
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainJoin);

}  // namespace

BENCHMARK_MAIN();
