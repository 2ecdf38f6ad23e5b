// dbReload: the reload of the database.
#include "database/dbReload.h"

#include <vector>

#include "core/log.h"
#include "core/serviceTable.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {
void nothing() {}
constinit serviceTable<dbCollectionsReloadHooks> g_collections{{nothing, nothing}};
}  // namespace

const dbCollectionsReloadHooks& dbCollectionsReload() { return g_collections.get(); }
void dbSetCollectionsReloadHooks(const dbCollectionsReloadHooks* t) { g_collections.set(t); }

statusCode dbDispose(bool reloadOnly, const strBlock* newFolder) {
  std::vector<uint32_t> ids;
  for (CatHeader* h : dbCatSnapshot()) {
    // This pass only reads, so a refusal at any catalog needs no undo: nothing has been stopped,
    // saved or freed yet.
    if (dbHdrLoad(h->useFlags) & dbWorkerMarks) {
      logMsg(logDetail, "dbDispose: catalog in use", h->catalogId, dbHdrLoad(h->useFlags), LOGSRC, __LINE__);
      return stCatalogBusyEdited;
    }
    ids.push_back(h->catalogId);
  }
  const dbReloadHooks& ls = dbReloadServices();
  ls.abortSyncThread();
  // The albums point into the catalogs: written while those are still here.
  dbCollectionsReload().beforeReload();

  for (uint32_t id : ids) {
    // Each catalog is looked up again by id, and one that has left the database since the first
    // pass is skipped.
    if (!dbFindCatPtr(id)) continue;
    if (dbCatChangedFlags(id)) dbSaveCatalog(id, nullptr);  // a failure reports itself
    dbUnloadCatalog(id, false, false, nullptr);
  }

  // The option changes only after the loop above, so the changed catalogs are saved while the
  // previous folder is still the one set.
  if (!reloadOnly && newFolder && strLength(*newFolder)) optSetString(RootCatFolder, *newFolder, 1);

  statusCode st = ls.initRootFolder(false);
  // Only the first answer picks the branch. After a failure no list is freed or loaded, while the
  // steps below run on both paths, so the sync thread stopped above is started again.
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    ls.initRootFolder(true);
  } else {
    dbFreeCatList();
    dbFreeCatFldList();
    ls.loadCatalogs(true);
  }
  dbCollectionsReload().afterReload();
  dbAutoUpdate().init();
  ls.startSyncThread();
  return stOk;
}
