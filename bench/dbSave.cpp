// Saving a catalog of 1,000,000 items with 1 GB of previews: a header-only
// save (in place) and a full save (the whole file written anew beside the
// old one, the previews copied over, then renamed over it), beside `cp` of
// the same file and its sync in the same run (ratio saveWhole). The save
// frees the replaced file's pages after it reports, on a thread of its own;
// the reference's last copy is deleted outside its time, and the file a
// save replaced is freed outside the time of the next.
#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "benchFolder.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "ratios.h"
#include "platform/files.h"
#include "platform/sysError.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/utilityPrc.h"

namespace {

const uint32_t kItems = benchSize(1000000u, 2000u);
const uint32_t kPreviews = benchSize(1024u, 4u), kPreviewSize = 1 << 20;  // 1 GiB

struct world {
  uint32_t id = 0;
  std::string folder;
  std::string failure;  // why the set-up failed; empty when it did not
};

std::string filePath(uint32_t id);

uint64_t fileSize(const std::string& path) {
  pf::fileInfo fi;
  return pf::infoOfPath(path.c_str(), &fi) == pf::errSuccess ? fi.size : 0;
}

// The catalog as a first save writes it into the root catalog folder; the
// set-up checks that the file holds every item and every preview.
const world& catalog() {
  static const world w = [] {
    world out;
    out.folder = benchTempFolder("benchDbSave");  // in TMPDIR: a full run needs room for 1 GiB there
    if (out.folder.empty()) {
      out.failure = "no folder for the catalog";
      return out;
    }
    ::setenv("XDG_CONFIG_HOME", out.folder.c_str(), 1);  // never the user's settings
    optSetBool(prfWriteExtendedCatalogs, 1);
    dbtestblobs::install();
    dbInitCatList();
    dbInitCatFldList();
    dbTestRootFolder(out.folder);
    CatHeader h = dbTestFreshHeader();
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
    h.fileCount = kItems > 1000 ? kItems - 1000 : 0;
    h.folderCount = kItems > 1000 ? 1000 : kItems;
    FDA texts{};
    memInitFDA(&texts, 64, false);
    memAFDae(&texts, h.catalogId, ceName, 5, "Bench");
    dbAddCatalog(h, &texts);
    blobWriter previews;
    previews.madeCount = kPreviews;
    previews.madeSize = kPreviewSize;
    if (const statusCode st = dbSaveCatalog(h.catalogId, &previews); st != stOk) {
      out.failure = "the catalog was not saved: " + std::to_string(st);
      return out;
    }
    out.id = h.catalogId;
    const uint64_t least = uint64_t(kItems) * sizeof(itemInfo) + uint64_t(kPreviews) * kPreviewSize;
    const std::string file = filePath(out.id);
    if (file.empty() || fileSize(file) < least)
      out.failure = "the catalog file is missing or short: " + file;
    return out;
  }();
  return w;
}

std::string filePath(uint32_t id) {
  strBlock p = dbCatFilePath(id);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// The processor seconds of the programs this one started and waited for.
double childSeconds() {
  rusage u{};
  getrusage(RUSAGE_CHILDREN, &u);
  return double(u.ru_utime.tv_sec + u.ru_stime.tv_sec) + double(u.ru_utime.tv_usec + u.ru_stime.tv_usec) / 1e6;
}

// False (with the error given to the state) when the set-up failed.
bool ready(benchmark::State& state) {
  const world& w = catalog();
  if (w.failure.empty()) return true;
  state.SkipWithError(w.failure.c_str());
  return false;
}

void BM_saveHeaderOnly(benchmark::State& state) {
  if (!ready(state)) return;
  const uint32_t id = catalog().id;
  const uint64_t size = dbGetCatPtr(id)->catFileSize;
  for (auto _ : state) {
    dbCatMarkChanged(id, catChangedHeader);
    if (dbSaveCatalog(id, nullptr) != stOk) {
      state.SkipWithError("save failed");
      return;
    }
  }
  if (fileSize(filePath(id)) != size) state.SkipWithError("the header save changed the file's size");
}
BENCHMARK(BM_saveHeaderOnly)->Unit(benchmark::kMillisecond);

void BM_saveWhole(benchmark::State& state) {
  if (!ready(state)) return;
  const uint32_t id = catalog().id;
  const uint64_t size = dbGetCatPtr(id)->catFileSize;
  for (auto _ : state) {
    // The file the last save replaced is freed outside the time, as the
    // reference's last copy is deleted outside its own.
    state.PauseTiming();
    pf::waitBackgroundCloses();
    state.ResumeTiming();
    dbCatMarkChanged(id, catChangedItems);
    if (dbSaveCatalog(id, nullptr) != stOk) {
      state.SkipWithError("save failed");
      return;
    }
  }
  pf::waitBackgroundCloses();
  if (fileSize(filePath(id)) != size) {
    state.SkipWithError("the whole save wrote another size");
    return;
  }
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dbGetCatPtr(id)->catFileSize));
}
BENCHMARK(BM_saveWhole)->Unit(benchmark::kMillisecond)->Iterations(3);

// The reference: cp of the same file (a copy and its flush, as the save
// flushes its new file).
void BM_cpOfTheFile(benchmark::State& state) {
  if (!ready(state)) return;
  const uint32_t id = catalog().id;
  const std::string file = filePath(id), copy = catalog().folder + "/copy.orvisto7";
  strBlock cp = strFromFileName(pf::findProgram("cp"));
  strBlock sync = strFromFileName(pf::findProgram("sync"));
  const double children0 = childSeconds();
  for (auto _ : state) {
    // The last copy goes outside the time, as the save frees the file it
    // replaced after it reports.
    state.PauseTiming();
    pf::deleteFile(copy.c_str());
    state.ResumeTiming();
    uPrc(cp, {strFromFileName(file), strFromFileName(copy)}, strBlock{}, nullptr, 600000);
    uPrc(sync, {strFromFileName(copy)}, strBlock{}, nullptr, 600000);
    if (fileSize(copy) != fileSize(file)) {
      state.SkipWithError("the copy came short");
      break;
    }
  }
  pf::deleteFile(copy.c_str());
  memFreeDA(&cp);
  memFreeDA(&sync);
  // Their processor time is that of cp and sync.
  state.counters["processor_s"] = benchmark::Counter(childSeconds() - children0, benchmark::Counter::kAvgIterations);
  state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(dbGetCatPtr(id)->catFileSize));
}
BENCHMARK(BM_cpOfTheFile)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  return bench::runWithRatios(argc, argv, {{"saveWhole", "BM_saveWhole", "BM_cpOfTheFile"}});
}
