// dbUnload: unloading and deleting catalogs, the count of loaded bytes, the
// shuffled catalog positions.
#include "database/dbUnload.h"

#include <atomic>
#include <cstring>
#include <random>
#include <vector>

#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenPath.h"
#include "platform/randomBytes.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

std::atomic<uint64_t> g_loadedBytes{0};

}  // namespace

uint64_t dbCatDataBytes() { return g_loadedBytes.load(); }
void dbSetCatDataBytes(uint64_t v) { g_loadedBytes.store(v); }
void dbAddCatDataBytes(uint64_t n) { g_loadedBytes.fetch_add(n); }
void dbSubCatDataBytes(uint64_t n) {
  uint64_t held = g_loadedBytes.load();
  while (!g_loadedBytes.compare_exchange_weak(held, held >= n ? held - n : 0)) {
  }
}

statusCode dbUnloadCatalog(uint32_t catId, bool onlyIdle, bool saveFirst, uint64_t* freed) {
  if (freed) *freed = 0;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stFail;
  }
  if (!dbCatDataCounts(h)) {
    // Only the preview index is there: a reader of previews holds a copy.
    blobIndex blobs{};
    if (!dbTakeCatData(h, nullptr, nullptr, &blobs, catUsePreview)) return stFail;
    if (memDAHasData(&blobs.entries)) dbBlobs().init(&blobs);
    return stOk;
  }
  const uint16_t use = dbHdrLoad(h->useFlags);
  const bool inUse = use > catUseKeepLoaded;
  // Only "kept loaded" and "shown" give way; any other mark is a reader.
  const uint16_t yielding = catUseKeepLoaded | catUseShown;
  const uint16_t refuse = onlyIdle ? uint16_t(~catUseKeepLoaded) : uint16_t(~yielding);
  if (use & refuse) return stFail;
  // A thread that holds a catalog's lock never waits for another's (the
  // memory quota may come here from a load under a walk): a changed
  // catalog is then passed by rather than saved, and the lock only tried.
  const bool holding = dbCatHoldsAnyLock();
  if (saveFirst && dbHdrLoad(h->changedFlags)) {
    if (holding) return stFail;
    dbSaveCatalog(catId, nullptr);
  }
  // Held for the unload itself: no load, save or reader of the catalog
  // meanwhile, also one that came up since the test above.
  if (!dbCatClaimUse(catId, catUseLoading, refuse)) return stFail;

  DA items{};
  FDA data{};
  blobIndex blobs{};
  {
    // An idle unload (the memory quota's) never waits for a reader of the
    // items: it leaves the catalog and goes on with the next.
    const bool tryOnly = onlyIdle || holding;
    dbCatWriteLock alone(catId, tryOnly);
    if (tryOnly && !alone.owned()) {
      dbCatSetUse(catId, false, catUseLoading);
      return stFail;
    }
    // A reader of previews whose mark came since the claim holds a copy of
    // the index: it keeps the catalog. Readers of the items wait for the
    // lock held here and find the items gone.
    if (!dbTakeCatData(h, &items, &data, &blobs, catUsePreview)) {
      alone.release();
      dbCatSetUse(catId, false, catUseLoading);
      return stFail;
    }
  }
  uint64_t tableBytes = 0, dataBytes = 0;
  if (memFreeDA(&items, &tableBytes) != stOk) logErr(stFail, LOGSRC, __LINE__, catId);
  if (data.data && memFreeFDA(&data, &dataBytes) != stOk) logErr(stFail, LOGSRC, __LINE__, catId);
  dbBlobs().init(&blobs);
  const uint64_t bytes = tableBytes + dataBytes;
  std::atomic_ref<uint16_t>(h->useFlags).fetch_and(uint16_t(~(yielding | catUseLoading)));
  logMsg(logDetail, "catalog unloaded", catId, static_cast<int64_t>(bytes), LOGSRC, __LINE__);

  Token t{tokenKindCatalog, 0, catId, 0, 0};
  shellUp().postMessage(appEventCatalogUnloaded, &t, inUse ? 1 : 0);
  logMsg(logDetail, "catalog released", static_cast<int64_t>(g_loadedBytes.load()), static_cast<int64_t>(bytes),
         LOGSRC, __LINE__);
  uint64_t held = g_loadedBytes.load();
  while (held >= bytes && !g_loadedBytes.compare_exchange_weak(held, held - bytes)) {
  }
  if (freed) *freed = bytes;
  return stOk;
}

statusCode dbShuffledCatIndexes(DA* out) {
  if (!out) return stFail;
  const uint32_t n = dbCatCount();
  statusCode st = memInitDA(out, sizeof(uint32_t), n, true);
  if (st != stOk) return st;
  auto* p = reinterpret_cast<uint32_t*>(out->data);
  for (uint32_t i = 0; i < n; ++i) p[i] = i;
  out->count = n;
  memStatsCount(memStatsAdd, 0, 0, 0, uint64_t(n) * sizeof(uint32_t));
  thread_local std::minstd_rand random{static_cast<uint32_t>(pf::randomNumber())};
  for (uint32_t i = n ? n - 1 : 0; i >= 1; --i) std::swap(p[i], p[random() % i]);
  return stOk;
}

statusCode dbUnloadTokenCatalogs(const Token& t) {
  if (t.kind != tokenKindCatFolder && t.kind != tokenKindCatalog) return stFail;
  DA list{};
  statusCode st = t.kind == tokenKindCatFolder && t.id1 == 0 ? dbListCatalogTokens(&list, false)
                                                              : dbCollectTokens(t, &list, true, collectCatalogs);
  for (uint64_t i = 0; st == stOk && i < list.count; ++i) {
    Token c;
    std::memcpy(&c, memAtDA(&list, i), sizeof c);
    if (c.kind == tokenKindCatalog) st = dbUnloadCatalog(c.id2, false, true, nullptr);
  }
  memFreeDA(&list);
  return st;
}

statusCode dbDeleteCatalog(uint32_t catId, bool deleteFile, bool silent) {
  if (catId == dbNoCatalog || !dbGetCatPtr(catId)) {
    uiMessagesUp().couldNotSave(0, stOk, nullptr);
    return stOk;
  }
  if (!silent && optGetBool(prfConfirmDeletion)) {
    uiDeletionRequest r{0, 0, 0, 0, dbCatToken(catId)};
    if (uiConfirmDeletion(r) != uiAnswerOk) return stCancelled;
  }
  statusCode st = dbUnloadCatalog(catId, false, false, nullptr);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return st;
  }
  const Token t = dbCatToken(catId);
  if (deleteFile) {
    // The catalog's own file in its folder: for a catalog reached through a
    // shortcut, the shortcut, never its target.
    strBlock path = dbTokenPath(t, true);
    if (!strLength(path)) {
      logErr(12, LOGSRC, __LINE__, catId);
    } else {
      st = feDelete(strDuplicateTemp(path), true);
      // A file that is gone already leaves only the record to remove.
      if (st == stFileNotFound) st = stOk;
      if (st == stOk) logMsgStr(logDetail, strDuplicateTemp(path), "catalog deleted. ", 0, catId, -1, LOGSRC, __LINE__);
    }
    memFreeDA(&path);
    if (st != stOk) return st;
  }
  if (dbRemoveCatHeader(catId) != stOk) {
    logErr(stFail, LOGSRC, __LINE__, catId);
    return stFail;
  }
  statusCode texts = stNotFound;
  if (FDA* names = dbCatNames()) {
    dbCatNamesLock hold;
    texts = memDeleteFDAId(names, catId);
  }
  if (texts != stOk) logErr(texts, LOGSRC, __LINE__, catId);
  Token gone = t;
  shellUp().postMessage(appEventObjectRemoved, &gone, 0);
  return texts;
}

statusCode dbReleaseAllCatalogs() {
  std::vector<CatHeader*> all = dbCatSnapshot();
  for (CatHeader* h : all) dbUnloadCatalog(h->catalogId, false, false, nullptr);
  // From the end, so that each removal is the list's last record.
  for (auto it = all.rbegin(); it != all.rend(); ++it) dbRemoveCatHeader((*it)->catalogId);
  FDA* names = dbCatNames();
  if (!names) return stFail;
  dbCatNamesLock hold;
  return memClearFDA(names);
}
