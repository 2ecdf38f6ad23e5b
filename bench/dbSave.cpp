// Saving a catalog of 1,000,000 items with 1 GB of previews: a header-only
// save (in place) and a full save (the whole file written anew beside the
// old one, the previews copied over, then renamed over it), beside `cp` of
// the same file in the same run.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "dbBlobs.h"
#include "platform/files.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/utilityPrc.h"

namespace {

constexpr uint32_t kItems = 1000000;
constexpr uint32_t kPreviews = 1024, kPreviewSize = 1 << 20;  // 1 GiB

std::string g_folder;

uint32_t catalog() {
  static uint32_t id = [] {
    g_folder = benchTempFolder("benchDbSave", "/var/tmp");
    if (g_folder.empty()) g_folder = "/var/tmp";
    ::setenv("XDG_CONFIG_HOME", g_folder.c_str(), 1);  // never the user's settings
    strBlock root = strFromFileName(g_folder);
    optSetString(RootCatFolder, root, 0);
    memFreeDA(&root);
    optSetBool(prfWriteExtendedCatalogs, 1);
    dbtestblobs::install();
    dbInitCatList();
    CatHeader h{};
    h.catalogId = dbNextCatalogId();
    h.flags = catFlagUtf8Texts;
    h.changedFlags = catChangedNew;
    h.fileAccess = catAccessWritable;
    memInitDA(&h.itemTable, sizeof(itemInfo), kItems, true);
    memInitFDA(&h.itemData, uint64_t(kItems) * 32, false);
    for (uint32_t i = 1; i <= kItems; ++i) {
      const itemInfo r{i, i <= 1000 ? 0 : (i - 1) / 1000, 1000, i <= 1000 ? uint32_t{itemFlagFolder} : 0, 0, 0, 0, 0};
      memAppendDA(&h.itemTable, &r);
      const std::string name = "IMG_" + std::to_string(i) + ".JPG";
      memAFDae(&h.itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
    }
    h.itemCount = kItems;
    h.fileCount = kItems - 1000;
    h.folderCount = 1000;
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, 1, 5, "Bench");
    dbAddCatalog(h, &texts);
    blobWriter previews;
    previews.madeCount = kPreviews;
    previews.madeSize = kPreviewSize;
    dbSaveCatalog(h.catalogId, &previews);
    return h.catalogId;
  }();
  return id;
}

std::string filePath(uint32_t id) {
  strBlock p = dbCatFilePath(id);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

void BM_saveHeaderOnly(benchmark::State& state) {
  const uint32_t id = catalog();
  for (auto _ : state) {
    dbCatMarkChanged(id, catChangedHeader);
    if (dbSaveCatalog(id, nullptr) != stOk) state.SkipWithError("save failed");
  }
}
BENCHMARK(BM_saveHeaderOnly)->Unit(benchmark::kMillisecond);

void BM_saveWhole(benchmark::State& state) {
  const uint32_t id = catalog();
  for (auto _ : state) {
    dbCatMarkChanged(id, catChangedItems);
    if (dbSaveCatalog(id, nullptr) != stOk) state.SkipWithError("save failed");
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dbGetCatPtr(id)->catFileSize));
}
BENCHMARK(BM_saveWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: cp of the same file (a copy and its flush, as the save
// flushes its new file).
void BM_cpOfTheFile(benchmark::State& state) {
  const uint32_t id = catalog();
  const std::string file = filePath(id), copy = g_folder + "/copy.orvisto7";
  strBlock cp = strFromFileName(pf::findProgram("cp"));
  strBlock sync = strFromFileName(pf::findProgram("sync"));
  for (auto _ : state) {
    pf::deleteFile(copy.c_str());
    uPrc(cp, {strFromFileName(file), strFromFileName(copy)}, strBlock{}, nullptr, 600000);
    uPrc(sync, {strFromFileName(copy)}, strBlock{}, nullptr, 600000);
  }
  pf::deleteFile(copy.c_str());
  memFreeDA(&cp);
  memFreeDA(&sync);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dbGetCatPtr(id)->catFileSize));
}
BENCHMARK(BM_cpOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

BENCHMARK_MAIN();
