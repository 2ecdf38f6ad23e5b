// The generated catalog the find benchmarks run over: the log quieted, the
// catalog lists and the type table set up, and the files (with their
// records in the generator's shares) in three levels of ten folders.
#pragma once
#include <atomic>
#include <cstdint>

#include "catalogGenerator.h"
#include "quietLog.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/fileTypeEngine.h"

inline uint32_t benchFindCatalog(uint64_t files) {
  quietLog();
  dbInitCatList();
  dbInitCatFldList();
  ftInitTypeTable();
  genCatalogSpec spec;
  spec.files = files;
  spec.depth = 3;
  spec.fanOut = 10;
  return genMakeCatalog(spec).catalogId;
}

// A find of the query's rows (the query freed), compiled once and walked
// over one catalog at a time as the find thread walks it (the rows bound to
// the catalog for the walk).
struct benchFindRun {
  std::atomic<uint8_t> cancel{0};
  findContext run{};
  statusCode compiled = stOk;
  explicit benchFindRun(findQuery* q) {
    findContext request{};
    request.windowId = 77;
    request.cancel = &cancel;
    run.findId = fndeRegisterFindCtx(&request);
    run.mode = scopeAll;
    run.isAND = 1;
    run.windowId = 77;
    run.cancel = &cancel;
    run.criteria = q->rows;
    q->rows = DA{};
    queryFree(q, 1);
    compiled = fndeCompileCriteria(&run);
  }
  ~benchFindRun() {
    fndeReleaseCompiled(&run);
    findQuery rows{};
    rows.rows = run.criteria;
    queryFree(&rows, 0);
    fndeEmptyFindCtx(run.findId);
  }
  benchFindRun(const benchFindRun&) = delete;
  benchFindRun& operator=(const benchFindRun&) = delete;
  // The hits of a walk of the catalog (0 when the walk failed).
  uint64_t walk(uint32_t catId) {
    fndeClearHits(run.findId);
    run.catalogId = catId;
    run.lastHitCatalog = run.lastHitItem = tokenNoId;
    run.utf8 = (dbGetCatPtr(catId)->flags & catFlagUtf8Texts) != 0;
    fndeBeginCatalogPaths(catId);
    fndeBuildFolderSets(&run, catId);
    const statusCode st = fndeWalkCatalog(&run, catId);
    fndeFreeFolderSets(&run);
    fndeEndCatalogPaths();
    return st == stOk ? fndeHitCount(run.findId) : 0;
  }
};
