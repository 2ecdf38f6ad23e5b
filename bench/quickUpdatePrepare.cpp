// The preparation of an old catalog of 1,000,000 items for an update
// (scnQu: content marks, the gathering of the items that carry data and
// their copies sorted by size, the file opened and its preview index, the
// item table and item data taken out of the catalog), each round followed
// by the hand-back to the catalog; beside it a plain copy of the same item
// table (memcpy of its records), the least any preparation must do.
// The catalog (1,000 folders of 999 JPEG files, each with a name and a
// media-info record, every fourth with a comment) is saved once into a
// fresh catalog folder.
#include <benchmark/benchmark.h>

#include <stdlib.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <string>

#include "benchFolder.h"
#include "catalogfiles/catalogFile.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "dbCatalogs.h"
#include "quietLog.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRun.h"

namespace {

// 1,000 folders of 999 files; 10 of 9 in a smoke run.
const uint32_t kFolders = benchSize(1000u, 10u), kFilesEach = benchSize(999u, 9u);

std::string g_error;  // what failed in the set-up

uint32_t catalog() {
  static const uint32_t id = [] {
    quietLog();
    static const std::string home = benchTempFolder("orv-quPrepare-");
    if (home.empty()) {
      g_error = "no temp folder";
      return uint32_t(0);
    }
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "XDG_DATA_HOME", "XDG_STATE_HOME", "XDG_CACHE_HOME", "TMPDIR"})
      ::setenv(v, home.c_str(), 1);
    static dbTestStorage storage;  // kept for the whole run
    lsRegisterHooks();
    dbTestRootFolder(home + "/catalogs");
    std::filesystem::create_directories(home + "/catalogs");
    CatHeader h = dbTestFreshHeader();
    h.format = catFormatNew;
    const uint64_t n = kFolders + uint64_t(kFolders) * kFilesEach;
    memInitDA(&h.itemTable, sizeof(itemInfo), n, false);
    memInitFDA(&h.itemData, n * 60, false);
    uint32_t next = 1;
    for (uint32_t f = 0; f < kFolders; ++f, ++next) {
      const itemInfo r{next, 0, 0, itemFlagFolder, kFilesEach, 0, 0, 0};
      memAppendDA(&h.itemTable, &r);
      const std::string name = "Folder " + std::to_string(f);
      memAFDae(&h.itemData, next, ieName, static_cast<uint32_t>(name.size()), name.data());
    }
    const std::array<uint8_t, 16> media{0x03, 0xE9, 0, 0, 0x0F, 0xA0, 0x0B, 0xB8};
    for (uint32_t f = 1; f <= kFolders; ++f)
      for (uint32_t i = 0; i < kFilesEach; ++i, ++next) {
        const itemInfo r{next, f, 1000 + (next * 7919u) % 100000u, itemFlagMetadata, 0x2E4A5047, 0, 3000000, 3000001};
        memAppendDA(&h.itemTable, &r);
        const std::string name = "IMG_" + std::to_string(next) + ".JPG";
        memAFDae(&h.itemData, next, ieName, static_cast<uint32_t>(name.size()), name.data());
        memAFDae(&h.itemData, next, ieMediaInfo, media.size(), media.data());
        if (i % 4 == 0) memAFDae(&h.itemData, next, ieComment, 7, "comment");
      }
    h.itemCount = h.itemTable.count;
    h.fileCount = uint64_t(kFolders) * kFilesEach;
    h.folderCount = kFolders;
    memIndexFDA(&h.itemData, 0);
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, 1, 5, "Bench");
    dbAddCatalog(h, &texts);
    if (dbSaveCatalog(h.catalogId, nullptr) != stOk) g_error = "the catalog was not saved";
    return h.catalogId;
  }();
  return id;
}

void BM_scnQu(benchmark::State& state) {
  const uint32_t cat = catalog();
  if (!g_error.empty()) return state.SkipWithError(g_error.c_str());
  uint64_t prepared = 0;
  for (auto _ : state) {
    scanOwned own;
    ScanRecord r{};
    r.own = &own;
    r.isUpdate = 1;
    r.catalogId = cat;
    r.form.useQuickUpdate = 1;
    r.form.imgInfos = r.form.imgPreviews = 1;
    if (scnQu(&r) != stOk) {
      state.SkipWithError("scnQu failed");
      break;
    }
    prepared = own.oldItems.count;
    if (!own.oldTaken || own.oldTable.count != kFolders + uint64_t(kFolders) * kFilesEach) {
      state.SkipWithError("the catalog's table was not taken out whole");
      break;
    }
    state.PauseTiming();
    scnRunUp().returnQuickUpdate(cat, &own);
    scanOwnedFree(&own);
    state.ResumeTiming();
  }
  state.counters["copies"] = double(prepared);
  state.SetItemsProcessed(state.iterations() * (kFolders + uint64_t(kFolders) * kFilesEach));
}
BENCHMARK(BM_scnQu)->Unit(benchmark::kMillisecond);

// The reference: the item table copied record for record.
void BM_plainTableCopy(benchmark::State& state) {
  const CatHeader* h = dbGetCatPtr(catalog());
  if (!g_error.empty() || !h) return state.SkipWithError("the catalog was not made");
  const uint64_t bytes = h->itemTable.count * sizeof(itemInfo);
  for (auto _ : state) {
    DA copy{};
    memInitDA(&copy, sizeof(itemInfo), h->itemTable.count, false);
    std::memcpy(copy.data, h->itemTable.data, bytes);
    copy.count = h->itemTable.count;
    uint8_t* data = copy.data;
    benchmark::DoNotOptimize(data);
    memFreeDA(&copy);
  }
  state.SetItemsProcessed(state.iterations() * h->itemTable.count);
}
BENCHMARK(BM_plainTableCopy)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
