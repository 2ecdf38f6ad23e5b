// The catalog-folder tree: the summary of the root over 1,000 folders and
// 10,000 catalogs, computed afresh (the lists change between calls) and from
// the summary kept for the same minute, beside plain loops that mark the
// folders below the root from an array of parents and sum the same header
// fields over an array of headers; and the paths of 100,000 items eight
// folder levels deep, beside the same walk up a plain array of the items
// with one allocation, the join of the names alone with one allocation, and
// the join of the names as it was first measured (appending, which grows the
// string four times). Every summary is checked against the sums of the
// headers, every path against the names it is made of; ours and the
// references run in interleaved rounds.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbItemData.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "rounds.h"

namespace {

// 1,000 folders, 10,000 catalogs and 100,000 items; fewer in a smoke run.
const uint32_t kFolders = benchSize(1000u, 20u), kCatalogs = benchSize(10000u, 100u);
constexpr uint32_t kDepth = 8;
const uint32_t kFiles = benchSize(100000u, 100u);
constexpr uint32_t kPaths = 1024;  // the items whose paths are asked for, in turn

// What the root's summary adds up over the headers, as a plain loop over
// an array of them makes it.
struct sums {
  uint64_t catalogs = 0, capacity = 0, free = 0, used = 0, files = 0, folders = 0, fileSizes = 0, inMemory = 0,
           audioCDs = 0;
  bool operator==(const sums&) const = default;
  void add(const CatHeader& h) {
    catalogs += 1;
    audioCDs += h.mediumKind == mkAudioCd || h.mediumKind == mkExtendedAudioCd;
    capacity += h.capacity;
    free += h.freeBytes;
    used += h.usedSizeCache;
    files += h.fileCount;
    folders += h.folderCount;
    fileSizes += h.catFileSize;
    inMemory += h.itemTable.capacity != 0 || h.useFlags;
  }
};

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
    folderParents.push_back(0xFFFFFFFFu);
    for (uint32_t i = 1; i <= kFolders; ++i) {
      addFolder(i, (i - 1) / 10, u"folder");
      folderParents.push_back((i - 1) / 10);
    }
    for (uint32_t i = 0; i < kCatalogs; ++i) {
      CatHeader h{};
      h.catalogId = dbNextCatalogId();
      h.parentFolderId = i % (kFolders + 1);
      h.capacity = 1000 + i;
      h.freeBytes = i;
      h.fileCount = i;
      h.folderCount = i / 2;
      h.catFileSize = 5000 + i;
      h.usedSizeCache = 3 * i;
      h.useFlags = i % 7 == 0 ? catUseShown : 0;  // shown in a window: counted in memory
      FDA texts{};
      memInitFDA(&texts, 64, false);
      memAFDae(&texts, h.catalogId, 5, 10, "c.orvisto7");
      dbAddCatalog(h, &texts);
      headers.push_back(h);
    }
    for (const CatHeader& h : headers) expected.add(h);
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
      const std::u16string wide(name.begin(), name.end());
      plain.push_back({r.parentId, wide});
      if (folder) levels.push_back(wide);
      // The items asked for spread over the whole table.
      else if ((i - kDepth - 1) % (kFiles / kPaths > 0 ? kFiles / kPaths : 1) == 0 && items.size() < kPaths)
        items.push_back({i, wide, {}, {}});
    }
    c->itemCount = kDepth + kFiles;
    memIndexFDA(&c->itemData, 0);  // as the loader leaves it
    for (item& it : items) {
      for (const std::u16string& l : levels) it.path += l + u"/";
      it.path += it.name;
      it.token = tokenItem(23, it.id);
    }
    catFldSummary s{};
    ok = dbCatFldSummary(0, &s) == stOk && summed(s) && !items.empty();
    for (const item& it : items) {
      strBlock p = dbTokenPath(it.token, false);
      ok = ok && strView(p) == it.path;
      memFreeDA(&p);
    }
  }
  bool summed(const catFldSummary& s) const {
    return s.catalogs == kCatalogs && sums{s.catalogs, s.capacity, s.free, s.used, s.files, s.folders, s.fileSizes,
                                           s.inMemory, s.audioCDs} == expected;
  }
  std::vector<CatHeader> headers;
  std::vector<uint32_t> folderParents;  // folder i's parent at i (the root's: none)
  sums expected;
  struct item {
    uint32_t id;
    std::u16string name, path;  // its name, and the path it must have
    Token token;                // as the views hold it
  };
  std::vector<std::u16string> levels;  // the folders' names, top first
  // The same items as a plain array: item i's parent and name at i - 1.
  struct plainItem {
    uint32_t parentId;
    std::u16string name;
  };
  std::vector<plainItem> plain;
  std::vector<item> items;
  bool ok = false;  // the summary counts every catalog and every path is whole
};

tree& db() {
  static tree t;
  return t;
}

void BM_summaryAfresh(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  catFldSummary s{};
  static uint32_t next = 1000000;
  for (auto _ : state) {
    // A folder added and removed: the kept summary no longer holds.
    addFolder(next, 5, u"x");
    dbRemoveCatFld(next++);
    if (dbCatFldSummary(0, &s) != stOk || !db().summed(s)) return state.SkipWithError("the summary's sums are wrong");
  }
  state.counters["catalogs"] = s.catalogs;
}
BENCHMARK(BM_summaryAfresh)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

void BM_summaryKept(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  catFldSummary s{};
  for (auto _ : state)
    if (dbCatFldSummary(0, &s) != stOk || s.catalogs != kCatalogs) return state.SkipWithError("the kept summary is wrong");
}
BENCHMARK(BM_summaryKept)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 3); });

// The reference: the work of the summary over plain arrays. The folders
// below the root are marked from an array of their parents (parents come
// before their children here, so one pass marks them), then every header
// of a marked folder is summed, its medium kind tested as ours tests it.
void BM_plainSums(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  const std::vector<CatHeader>& headers = db().headers;
  const std::vector<uint32_t>& parents = db().folderParents;
  std::vector<char> inside(parents.size());
  for (auto _ : state) {
    uint64_t subFolders = 0;
    inside[0] = 1;
    for (size_t f = 1; f < parents.size(); ++f) {
      inside[f] = parents[f] < f && inside[parents[f]];
      subFolders += parents[f] == 0;
    }
    benchmark::DoNotOptimize(subFolders);
    sums t;
    for (const CatHeader& h : headers)
      if (h.parentFolderId < inside.size() && inside[h.parentFolderId]) t.add(h);
    benchmark::DoNotOptimize(t);
    if (!(t == db().expected)) return state.SkipWithError("the plain sums are wrong");
  }
}
BENCHMARK(BM_plainSums)->Unit(benchmark::kMicrosecond)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

void BM_itemPath(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  const auto& items = db().items;
  uint32_t i = 0;
  for (auto _ : state) {
    const tree::item& it = items[i++ % items.size()];
    strBlock p = dbTokenPath(it.token, false);
    const bool same = strView(p) == it.path;
    memFreeDA(&p);
    if (!same) return state.SkipWithError("a path is wrong");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_itemPath)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The reference first measured: the same nine names appended to a string.
void BM_plainJoin(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  const auto& levels = db().levels;
  const auto& items = db().items;
  uint32_t i = 0;
  for (auto _ : state) {
    const tree::item& it = items[i++ % items.size()];
    std::u16string p;
    for (const auto& n : levels) p += n + u"/";
    p += it.name;
    benchmark::DoNotOptimize(p.data());
    if (p != it.path) return state.SkipWithError("a joined path is wrong");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainJoin)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The same join as ours makes it: the length summed first, one allocation,
// the names written once.
void BM_plainJoinOnce(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  const auto& levels = db().levels;
  const auto& items = db().items;
  uint32_t i = 0;
  for (auto _ : state) {
    const tree::item& it = items[i++ % items.size()];
    size_t length = it.name.size();
    for (const auto& n : levels) length += n.size() + 1;
    std::u16string p;
    p.reserve(length);
    for (const auto& n : levels) {
      p += n;
      p += u'/';
    }
    p += it.name;
    benchmark::DoNotOptimize(p.data());
    if (p != it.path) return state.SkipWithError("a joined path is wrong");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainJoinOnce)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

// The path as ours makes it, from a plain array of the items: the parents
// walked up from the item, the names' lengths summed, one allocation, the
// names written once from the top.
void BM_plainWalkJoin(benchmark::State& state) {
  if (!db().ok) return state.SkipWithError("the tree's summary or a path is wrong");
  const auto& plain = db().plain;
  const auto& items = db().items;
  uint32_t i = 0;
  for (auto _ : state) {
    const tree::item& it = items[i++ % items.size()];
    const std::u16string* chain[32];
    uint32_t levels = 0;
    size_t length = 0;
    for (uint32_t id = it.id; id != 0 && levels < 32; id = plain[id - 1].parentId) {
      chain[levels++] = &plain[id - 1].name;
      length += plain[id - 1].name.size() + 1;
    }
    std::u16string p;
    p.reserve(length);
    for (uint32_t k = levels; k-- > 0;) {
      p += *chain[k];
      if (k) p += u'/';
    }
    benchmark::DoNotOptimize(p.data());
    if (p != it.path) return state.SkipWithError("a walked path is wrong");
  }
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_plainWalkJoin)->Apply([](benchmark::internal::Benchmark* b) { bench::rounds(b, 7); });

}  // namespace

BENCH_MAIN_INTERLEAVED()
