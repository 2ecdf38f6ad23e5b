// The walks over one catalog's item data store of about 1,000,000 entries
// (250,000 items: 1,000 folders of 249 JPEG files, each file with a name, a
// media-info record, tagged values, and a comment (every fourth) or an MD5
// digest): the
// detailed content statistics, the gathering of the quick update, the
// folder sizes of the top level and of one folder, the label test; beside a
// plain walk of the same store that only counts entries by type, and a plain
// loop over the item records that sums what the folder sizes sum.
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>

#include "database/dbCatChecks.h"
#include "database/dbCatStats.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "benchFolder.h"
#include "quietLog.h"
#include "catalogmedia/imageDbHooks.h"

namespace {

// 1,000 folders of 249 files; 10 of 9 in a smoke run.
const uint32_t kFolders = benchSize(1000u, 10u), kFilesEach = benchSize(249u, 9u);

uint32_t catalog() {
  static const uint32_t id = [] {
    quietLog();
    imageInstallDbHooks();
    dbInitCatList();
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = catFormat64;
    h.flags = catFlagUtf8Texts;
    h.itemInfoSize = sizeof(itemInfo);
    const uint64_t n = kFolders + uint64_t(kFolders) * kFilesEach;
    memInitDA(&h.itemTable, sizeof(itemInfo), n, true);
    memInitFDA(&h.itemData, n * 80, false);
    uint32_t next = 1;
    for (uint32_t f = 0; f < kFolders; ++f, ++next) {
      const itemInfo r{next, 0, 0, itemFlagFolder, kFilesEach, 0, 0, 0};
      memAppendDA(&h.itemTable, &r);
      const std::string name = "Folder " + std::to_string(f);
      memAFDae(&h.itemData, next, ieName, static_cast<uint32_t>(name.size()), name.data());
    }
    // An image's media-info record: media type 1001, 4000 x 3000 pixels.
    const std::array<uint8_t, 16> media{0x03, 0xE9, 0, 0, 0x0F, 0xA0, 0x0B, 0xB8};
    const std::string tagged = std::string("\x04\0\x14\0", 4) + std::string("\x01\x02\x03\x04", 4);
    for (uint32_t f = 1; f <= kFolders; ++f)
      for (uint32_t i = 0; i < kFilesEach; ++i, ++next) {
        const bool fourth = i % 4 == 0;
        const itemInfo r{next, f, 1000 + i, itemFlagMetadata | itemFlagTagged, 0x2E4A5047, 0, 3000000, 3000001};
        memAppendDA(&h.itemTable, &r);
        const std::string name = "IMG_" + std::to_string(next) + ".JPG";
        memAFDae(&h.itemData, next, ieName, static_cast<uint32_t>(name.size()), name.data());
        memAFDae(&h.itemData, next, ieMediaInfo, media.size(), media.data());
        memAFDae(&h.itemData, next, ieTagged, static_cast<uint32_t>(tagged.size()), tagged.data());
        if (fourth) memAFDae(&h.itemData, next, ieComment, 7, "comment");
        else memAFDae(&h.itemData, next, ieMd5, 16, "0123456789abcdef");
      }
    h.itemCount = h.itemTable.count;
    h.fileCount = uint64_t(kFolders) * kFilesEach;
    h.folderCount = kFolders;
    memIndexFDA(&h.itemData, 0);
    FDA texts{};
    memInitFDA(&texts, 16, false);
    dbAddCatalog(h, &texts);
    return h.catalogId;
  }();
  return id;
}

uint64_t entries() {
  static const uint64_t n = [] {
    uint64_t count = 0;
    memWalkFDA(&dbGetCatPtr(catalog())->itemData, &count, [](uint32_t, uint32_t, uint32_t, const uint8_t*, void* ctx) {
      ++*static_cast<uint64_t*>(ctx);
      return true;
    });
    return count;
  }();
  return n;
}

// The catalog as made: every entry in the store, every file below the top
// level with its size, the statistics and the gathering answering.
bool checked() {
  static const bool ok = [] {
    const uint32_t cat = catalog();
    catStats s{};
    if (entries() != kFolders + uint64_t(kFolders) * kFilesEach * 4 || dbCatInfo(cat, &s, true) != stOk) return false;
    const Token top = tokenItem(cat, 0);
    dbFolderSizes sizes{};
    const uint64_t bytes = uint64_t(kFolders) * (uint64_t(kFilesEach) * 1000 + uint64_t(kFilesEach) * (kFilesEach - 1) / 2);
    if (dbCheckFolderSizes(&top, &sizes) != stOk || sizes.files != kFolders * kFilesEach || sizes.bytes != bytes)
      return false;
    dbGatheredItems g{};
    const bool gathered = dbCmdi(&g, cat, true, true) == &g && memCountDA(&g.items) > 0;
    memFreeDA(&g.items);
    return gathered;
  }();
  return ok;
}

void BM_catInfoDetailed(benchmark::State& state) {
  if (!checked()) return state.SkipWithError("the catalog's counts are wrong");
  const uint32_t cat = catalog();
  for (auto _ : state) {
    catStats s{};
    benchmark::DoNotOptimize(dbCatInfo(cat, &s, true));
  }
  state.SetItemsProcessed(state.iterations() * entries());
}
BENCHMARK(BM_catInfoDetailed)->Unit(benchmark::kMillisecond);

void BM_cmdi(benchmark::State& state) {
  if (!checked()) return state.SkipWithError("the catalog's counts are wrong");
  const uint32_t cat = catalog();
  for (auto _ : state) {
    dbGatheredItems g{};
    dbCmdi(&g, cat, true, true);
    benchmark::DoNotOptimize(memCountDA(&g.items));
    memFreeDA(&g.items);
  }
  state.SetItemsProcessed(state.iterations() * entries());
}
BENCHMARK(BM_cmdi)->Unit(benchmark::kMillisecond);

void BM_catHasLabels(benchmark::State& state) {
  if (!checked()) return state.SkipWithError("the catalog's counts are wrong");
  const uint32_t cat = catalog();
  for (auto _ : state) benchmark::DoNotOptimize(dbCatHasLabels(cat));
  state.SetItemsProcessed(state.iterations() * entries());
}
BENCHMARK(BM_catHasLabels)->Unit(benchmark::kMillisecond);

// The reference of the walks: the same store walked, counting entries by type.
void BM_plainWalk(benchmark::State& state) {
  CatHeader* h = dbGetCatPtr(catalog());
  for (auto _ : state) {
    std::array<uint64_t, 4> counts{};
    memWalkFDA(&h->itemData, &counts, [](uint32_t, uint32_t type, uint32_t length, const uint8_t*, void* ctx) {
      (*static_cast<std::array<uint64_t, 4>*>(ctx))[type & 3] += length;
      return true;
    });
    benchmark::DoNotOptimize(counts);
  }
  state.SetItemsProcessed(state.iterations() * entries());
}
BENCHMARK(BM_plainWalk)->Unit(benchmark::kMillisecond);

// The top level (item 0) and one folder in the middle.
void BM_folderSizes(benchmark::State& state) {
  if (!checked()) return state.SkipWithError("the catalog's counts are wrong");
  const Token t = tokenItem(catalog(), static_cast<uint32_t>(state.range(0)));
  for (auto _ : state) {
    dbFolderSizes out{};
    benchmark::DoNotOptimize(dbCheckFolderSizes(&t, &out));
  }
  state.SetItemsProcessed(state.iterations() * (kFolders + uint64_t(kFolders) * kFilesEach));
}
BENCHMARK(BM_folderSizes)->Arg(0)->Arg(kFolders / 2)->Unit(benchmark::kMillisecond);

// The reference of the folder sizes: the item records summed in one loop.
void BM_plainItemLoop(benchmark::State& state) {
  CatHeader* h = dbGetCatPtr(catalog());
  const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
  const uint64_t n = h->itemTable.count;
  for (auto _ : state) {
    uint64_t files = 0, folders = 0, bytes = 0;
    for (uint64_t i = 0; i < n; ++i) {
      if (items[i].flags & itemFlagFolder) ++folders;
      else ++files, bytes += items[i].size;
    }
    benchmark::DoNotOptimize(files + folders + bytes);
  }
  state.SetItemsProcessed(state.iterations() * n);
}
BENCHMARK(BM_plainItemLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
