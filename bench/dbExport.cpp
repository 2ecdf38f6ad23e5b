// Exporting a folder of 100,100 items (100 folders, 100,000 files, every
// tenth with a 16 KiB preview) as a new catalog with its previews, through
// the programs' start-up registrations: the items gathered and copied, the
// previews read from the source catalog's file and written into the new
// one, both saves. Beside it, in the same run, cp of the exported file and
// its flush. The peak resident memory of the process is reported with the
// export, and what the built source catalog had taken before.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "benchCatalogFolder.h"
#include "catalogfiles/blobSection.h"
#include "database/dbCatNames.h"
#include "database/dbExport.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "dbCatalogs.h"
#include "startup/programStart.h"
#include "platform/files.h"
#include "platform/process.h"
#include "rounds.h"
#include "system/utilityPrc.h"

namespace {

// 100 folders of 100,000 files; 5 of 100 in a smoke run.
const uint32_t kFolders = benchSize(100u, 5u), kFiles = benchSize(100000u, 100u);
constexpr uint32_t kPreviewEvery = 10, kPreviewSize = 16 << 10;
// The previews' bytes every exported file holds at least.
const uint64_t kPreviewBytes = uint64_t(kFiles / kPreviewEvery) * kPreviewSize;
constexpr uint32_t kTop = 1;  // the exported folder

std::string g_folder;
std::string g_copyOfExport;  // an exported file kept for the reference
std::string g_error;         // what went wrong in the set-up
double g_sourceRssMb = 0;

double peakRssMb() {
  rusage u{};
  ::getrusage(RUSAGE_SELF, &u);
  return double(u.ru_maxrss) / 1024.0;
}

std::string filePath(uint32_t id) {
  strBlock p = dbCatFilePath(id);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// The catalog the last export added (the last of the list).
uint32_t lastCatalog() {
  const std::vector<CatHeader*> all = dbCatSnapshot();
  return all.empty() ? 0 : all.back()->catalogId;
}

// The source: folder 1 at the top, its 100 folders (2-101), the files
// (102 on) spread over them, each with its name and a media-info record;
// saved with its previews, so that the export reads them from the file.
uint32_t source() {
  static uint32_t id = [] {
    g_folder = benchCatalogLibrary("benchDbExport");  // in TMPDIR, as every benchmark's files
    optSetBool(prfWriteExtendedCatalogs, 1);

    CatHeader h = dbTestFreshHeader();
    h.fileAccess = catAccessWritable;
    const uint32_t items = 1 + kFolders + kFiles;
    memInitDA(&h.itemTable, sizeof(itemInfo), items, true);
    memInitFDA(&h.itemData, uint64_t(items) * 48, false);
    blobWriter w{};
    bool ok = blobOpenWriter(&w, true) == stOk;
    const std::string preview(kPreviewSize, '\x5A');
    const std::string media = std::string("\x03\xE9\0\0\x01\x40\0\xF0", 8) + std::string(8, '\0');
    for (uint32_t i = 1; i <= items; ++i) {
      const bool isFolder = i <= 1 + kFolders;
      const uint32_t parent = i == kTop ? 0 : isFolder ? kTop : 2 + (i - 2 - kFolders) % kFolders;
      const bool withPreview = !isFolder && (i - 2 - kFolders) % kPreviewEvery == 0;
      const uint32_t flags = (isFolder ? uint32_t(itemFlagFolder) : 0u) | (withPreview ? uint32_t(itemFlagPreview) : 0u);
      const itemInfo r{i, parent, isFolder ? 0 : 250000u + i, flags, isFolder ? 0 : 0x2E4A5047u, 0, 29000000 + i,
                       29000001 + i};
      memAppendDA(&h.itemTable, &r);
      const std::string name = (isFolder ? "Folder " : "IMG_") + std::to_string(i) + (isFolder ? "" : ".JPG");
      memAFDae(&h.itemData, i, ieName, static_cast<uint32_t>(name.size()), name.data());
      if (isFolder) continue;
      memAFDae(&h.itemData, i, ieMediaInfo, static_cast<uint32_t>(media.size()), media.data());
      if (withPreview) ok = ok && blobAppend(&w, i, blobKindPreview, kPreviewSize, preview.data()) == stOk;
    }
    memIndexFDA(&h.itemData, 0);  // as a catalog read from its file has it
    h.itemCount = items;
    h.fileCount = kFiles;
    h.folderCount = 1 + kFolders;
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, ceName, 6, "Source");
    dbAddCatalog(h, &texts);
    ok = ok && dbSaveCatalog(h.catalogId, &w) == stOk;
    blobCloseWriter(&w);
    if (!ok) g_error = "the source catalog was not saved";
    g_sourceRssMb = peakRssMb();
    // One export made here: its file is the reference's.
    if (ok && dbExportFolder(h.catalogId, kTop, true, dbExportOnUiThread, 0) == stOk && lastCatalog() != h.catalogId) {
      const uint32_t copy = lastCatalog();
      g_copyOfExport = g_folder + "/reference.orvisto7";
      std::error_code e;
      std::filesystem::copy_file(filePath(copy), g_copyOfExport, e);
      if (e || std::filesystem::file_size(g_copyOfExport, e) < kPreviewBytes) g_error = "the export lacks its previews";
      dbDeleteCatalog(copy, true, true);
    } else if (ok) {
      g_error = "the first export failed";
    }
    return h.catalogId;
  }();
  return id;
}

// One export a round, five rounds interleaved with the reference's.
void fiveRounds(benchmark::internal::Benchmark* b) {
  bench::rounds(b->Unit(benchmark::kMillisecond)->Iterations(1)->UseRealTime(), 5);
}

void BM_exportFolderWithPreviews(benchmark::State& state) {
  const uint32_t id = source();
  if (!g_error.empty()) return state.SkipWithError(g_error.c_str());
  uint64_t bytes = 0;
  for (auto _ : state) {
    if (dbExportFolder(id, kTop, true, dbExportOnUiThread, 0) != stOk || lastCatalog() == id) {
      state.SkipWithError("export failed");
      break;
    }
    state.PauseTiming();
    const uint32_t copy = lastCatalog();
    std::error_code e;
    bytes = std::filesystem::file_size(filePath(copy), e);
    dbDeleteCatalog(copy, true, true);
    if (e || bytes < kPreviewBytes) {
      state.SkipWithError("the exported file lacks its previews");
      break;
    }
    state.ResumeTiming();
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes));
  state.counters["exportedMB"] = double(bytes) / 1e6;
  state.counters["sourceRssMB"] = g_sourceRssMb;
  state.counters["peakRssMB"] = peakRssMb();
}
BENCHMARK(BM_exportFolderWithPreviews)->Apply(fiveRounds);

// The reference: cp of an exported file and the flush of the copy.
void BM_cpOfTheExportedFile(benchmark::State& state) {
  source();
  if (!g_error.empty()) return state.SkipWithError(g_error.c_str());
  if (g_copyOfExport.empty()) {
    state.SkipWithError("no export made yet");
    return;
  }
  const std::string copy = g_folder + "/copy.orvisto7";
  strBlock cp = strFromFileName(pf::findProgram("cp"));
  strBlock sync = strFromFileName(pf::findProgram("sync"));
  const uint64_t size = std::filesystem::file_size(g_copyOfExport);
  for (auto _ : state) {
    pf::deleteFile(copy.c_str());
    if (uPrc(cp, {strFromFileName(g_copyOfExport), strFromFileName(copy)}, strBlock{}, nullptr, 600000) != stOk ||
        uPrc(sync, {strFromFileName(copy)}, strBlock{}, nullptr, 600000) != stOk) {
      state.SkipWithError("cp or sync failed");
      break;
    }
  }
  pf::deleteFile(copy.c_str());
  memFreeDA(&cp);
  memFreeDA(&sync);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(size));
}
BENCHMARK(BM_cpOfTheExportedFile)->Apply(fiveRounds);

}  // namespace

BENCH_MAIN_INTERLEAVED()
