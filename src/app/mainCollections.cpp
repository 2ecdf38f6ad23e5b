#include "app/mainCollections.h"

#include "app/mainHooks.h"
#include "catalogfiles/catalogFileSync.h"
#include "collections/smartFolders.h"
#include "core/log.h"
#include "database/dbReload.h"
#include "search/queryEngine.h"
#include "uiservices/appSignals.h"

namespace {

findQuery* readQuery(const strBlock& path) { return queryReadXML(path, 0); }
statusCode writeQuery(const findQuery* q, const strBlock& path) { return queryWriteXML(q, path); }
void freeQuery(findQuery* q) { queryFree(q, 1); }

// Shutdown step 6: the changed albums and smart folders, then the store.
void saveAlbums() {
  const uint32_t failed = sfSaveChanged();
  if (failed) logMsg(logNormal, "shutdown: albums or smart folders not written", failed, 0, LOGSRC, __LINE__);
  sfFree();
}

}  // namespace

void mainRegisterCollections() {
  sfInstallTokenHooks();
  sfQueryHooks q{};
  q.readFile = readQuery;
  q.writeFile = writeQuery;
  q.freeQuery = freeQuery;
  q.copyQuery = findQueryNew;
  q.fromConditions = queryFromConditions;
  sfSetQueryHooks(&q);
  sfSetDefaultSmartFoldersEntry(sfMakeDefaultSmartFolders);
  // The sync thread's start-up pass reads every smart folder's query.
  lsSyncHooks sync{};
  sync.loadAllQueries = sfLoadAllQueries;
  lsSetSyncHooks(&sync);
  // A reload of the database (a switch of the catalog folder): the store
  // written and freed while the old catalogs are there, then read from the
  // new folder's storage, whose shared folder is chosen anew.
  dbCollectionsReloadHooks reload{};
  reload.beforeReload = [] {
    const uint32_t failed = sfSaveChanged();
    if (failed) logMsg(logNormal, "reload: albums or smart folders not written", failed, 0, LOGSRC, __LINE__);
    sfFree();
  };
  reload.afterReload = [] {
    sfSetStorageMode(sfStorageAuto);
    sfInit();
  };
  dbSetCollectionsReloadHooks(&reload);
  static bool connected = false;  // once, however often it registers
  if (!connected) {
    connected = true;
    appSignals* s = &appSignals::hub();
    QObject::connect(s, &appSignals::catalogReplaced, s, sfCatalogReplaced);
    QObject::connect(s, &appSignals::catalogUpdateStarted, s, sfCatalogUpdateStarted);
  }
  mainHooks m{};
  m.saveAlbums = saveAlbums;
  mergeMainHooks(m);
}
