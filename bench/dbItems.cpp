// A catalog of 1,001,000 items (1,000 folders at the top, 1,000 files in
// each) as a scan lays it out: listing the top level, and rendering 100,000
// items x 10 fields through the item accessors as a list view's cells ask
// for them; beside plain loops over the same values in flat arrays.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/dbItemData.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"

namespace {

// 1,000 folders of 1,000 files, 100,000 rendered; 10 of 20, 200 in a smoke run.
const uint32_t kFolders = benchSize(1000u, 10u), kFilesEach = benchSize(1000u, 20u);
// Must stay within kFolders * kFilesEach, since the render loops walk that many consecutive file
// ids without wrapping. The smoke run uses all of them: 10 * 20 = 200.
const uint32_t kRendered = benchSize(100000u, 200u);

struct flatCatalog {  // the reference: the same values in plain arrays
  // Each array is indexed by item id - 1, and a parent of 0 means the top level.
  std::vector<uint32_t> parents, flags;
  std::vector<uint64_t> sizes;
  std::vector<std::string> names, lenses;
};

// The first call builds the catalog and fills the flat arrays in the same pass; later calls only
// hand out the id and the pointer, which stays valid because the arrays are static.
uint32_t catalog(flatCatalog** flatOut = nullptr) {
  static flatCatalog flat;
  static uint32_t id = [] {
    dbInitCatList();
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.format = catFormat64;
    h.flags = catFlagUtf8Texts;
    const uint64_t n = kFolders + uint64_t(kFolders) * kFilesEach;
    memInitDA(&h.itemTable, sizeof(itemInfo), n, true);
    memInitFDA(&h.itemData, n * 40, false);
    // Appends one item to the catalog and to every flat array. Ids have to arrive as 1, 2, 3 and
    // so on without gaps, or id - 1 no longer finds the item's values in the arrays.
    auto add = [&](const itemInfo& r, const std::string& name, const std::string& lens) {
      memAppendDA(&h.itemTable, &r);
      memAFDae(&h.itemData, r.itemId, ieName, static_cast<uint32_t>(name.size()), name.data());
      if (!lens.empty()) {
        // Four bytes precede the text: its length in byte 0 and the tag in byte 2. The
        // 17-character lens gives 17, 0, 2, 0 and an entry of 21 bytes. With a single byte set for
        // the length, a lens has to stay below 256 bytes.
        std::string tv(4, '\0');
        tv[0] = static_cast<char>(lens.size()), tv[2] = 2;  // tag 2: the lens
        tv += lens;
        memAFDae(&h.itemData, r.itemId, ieTagged, static_cast<uint32_t>(tv.size()), tv.data());
      }
      flat.parents.push_back(r.parentId);
      flat.flags.push_back(r.flags);
      flat.sizes.push_back(r.size);
      flat.names.push_back(name);
      flat.lenses.push_back(lens);
    };
    uint32_t next = 1;
    for (uint32_t f = 0; f < kFolders; ++f)
      add({next++, 0, 0, itemFlagFolder, kFilesEach, 0, 0, 0}, "Folder " + std::to_string(f), "");
    // Here f is the parent's id, hence the start at 1. In a full run the files take ids 1,001 to
    // 1,001,000, and those with an odd i get the preview flag and a lens.
    for (uint32_t f = 1; f <= kFolders; ++f)
      for (uint32_t i = 0; i < kFilesEach; ++i, ++next)
        add({next, f, 1000 + i, (i & 1) ? uint32_t{itemFlagPreview} : 0, 0x2E4A5047, 0, 3000000, 3000001},
            "IMG_" + std::to_string(next) + ".JPG", (i & 1) ? "EF 24-70mm f/2.8L" : "");
    h.itemCount = h.itemTable.count;
    memIndexFDA(&h.itemData, 0);
    FDA texts{};
    memInitFDA(&texts, 16, false);
    dbAddCatalog(h, &texts);
    return h.catalogId;
  }();
  if (flatOut) *flatOut = &flat;
  return id;
}

void BM_listTopLevel(benchmark::State& state) {
  const uint32_t cat = catalog();
  for (auto _ : state) {
    DA list{};
    dbListItemChildren(cat, 0, &list, childrenAll);
    // Counted before the list is freed; the free belongs to the measured time.
    const uint64_t n = memCountDA(&list);
    memFreeDA(&list);
    if (n != kFolders) {
      state.SkipWithError("the top level lacks folders");
      break;
    }
  }
}
BENCHMARK(BM_listTopLevel)->Unit(benchmark::kMillisecond);

void BM_listTopLevelPlainLoop(benchmark::State& state) {
  flatCatalog* flat = nullptr;
  // Called for the arrays; the id is not needed here.
  catalog(&flat);
  for (auto _ : state) {
    std::vector<uint32_t> children;
    // Room for 30 only, so with 1,000 folders the vector's regrowth is part of the measured time.
    children.reserve(30);
    for (size_t i = 0; i < flat->parents.size(); ++i)
      if (flat->parents[i] == 0) children.push_back(static_cast<uint32_t>(i + 1));
    benchmark::DoNotOptimize(children.data());
  }
}
BENCHMARK(BM_listTopLevelPlainLoop)->Unit(benchmark::kMillisecond);

// Ten cells of each of 100,000 files: name, size, both dates, flags, type
// code, comment length, lens, preview test and depth.
void BM_render100kTimes10(benchmark::State& state) {
  const uint32_t cat = catalog();
  for (auto _ : state) {
    uint64_t sum = 0, named = 0;
    // Ids 1,001 to 101,000 in a full run, which are the files of folders 1 to 100.
    for (uint32_t item = kFolders + 1; item <= kFolders + kRendered; ++item) {
      strBlock name = dbItemText(cat, item, ieName);
      sum += strLength(name);
      named += strLength(name) > 0;
      memFreeDA(&name);
      sum += dbItemSize(cat, item) + dbItemDate1(cat, item) + dbItemDate2(cat, item) + dbItemFlags(cat, item);
      // No item was given a comment, so this length look-up is for an absent entry and the plain
      // loop has no term for it.
      uint32_t type = 0, len = 0;
      dbItemFolderInfo(cat, item, &type);
      dbItemDataLen(cat, item, ieComment, &len);
      strBlock lens = dbItemSubText(cat, item, 2);
      sum += type + len + strLength(lens) + dbItemIsType(cat, item, attrPreview) + dbItemDepth(cat, item);
      memFreeDA(&lens);
    }
    if (named != kRendered) {
      state.SkipWithError("an item has no name");
      break;
    }
    benchmark::DoNotOptimize(sum);
  }
  // Counts cells, not items: 100,000 * 10 = 1,000,000 a round.
  state.SetItemsProcessed(state.iterations() * kRendered * 10);
}
BENCHMARK(BM_render100kTimes10)->Unit(benchmark::kMillisecond);

void BM_render100kTimes10PlainLoop(benchmark::State& state) {
  flatCatalog* flat = nullptr;
  catalog(&flat);
  for (auto _ : state) {
    uint64_t sum = 0;
    // Index i stands for item i + 1, so these are the same files as in the accessor loop.
    for (uint32_t i = kFolders; i < kFolders + kRendered; ++i) {
      // Widens byte by byte, which gives the right text only because the names and lenses are
      // plain ASCII.
      std::u16string name(flat->names[i].begin(), flat->names[i].end());
      std::u16string lens(flat->lenses[i].begin(), flat->lenses[i].end());
      uint32_t depth = 0;
      // Climbs to the top level, counting the item itself: file 1,001, then folder 1, then parent
      // 0 ends it with a depth of 2.
      for (uint32_t at = i + 1; at; at = flat->parents[at - 1]) ++depth;
      // The dates and the type code repeat the literals given to the files in catalog(); a change
      // there has to be made here too.
      sum += name.size() + flat->sizes[i] + 3000000 + 3000001 + flat->flags[i] + 0x2E4A5047 + lens.size() +
             ((flat->flags[i] & itemFlagPreview) != 0) + depth;
    }
    benchmark::DoNotOptimize(sum);
  }
  state.SetItemsProcessed(state.iterations() * kRendered * 10);
}
BENCHMARK(BM_render100kTimes10PlainLoop)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
