// dbUnload: unloading a catalog's data, the count of loaded bytes, the shuffled catalog positions.
#include "database/dbUnload.h"

#include <atomic>
#include <random>

#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/database.h"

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
    blobIndex blobs{};
    dbTakeCatData(h, nullptr, nullptr, &blobs);
    if (memDAHasData(&blobs.entries)) dbBlobs().init(&blobs);
    return stOk;
  }
  const uint16_t use = dbHdrLoad(h->useFlags);
  const bool inUse = use > catUseKeepLoaded;
  if ((onlyIdle && inUse) || (use & catUseSaving)) return stFail;
  if (saveFirst && dbHdrLoad(h->changedFlags)) dbSaveCatalog(catId, nullptr);
  // Held for the unload itself: no load and no save of the catalog meanwhile,
  // and with onlyIdle no busy mark that came up since the test above.
  const uint16_t refuse = onlyIdle ? uint16_t(~catUseKeepLoaded) : uint16_t(catUseSaving);
  if (!dbCatClaimUse(catId, catUseLoading, refuse)) return stFail;

  DA items{};
  FDA data{};
  blobIndex blobs{};
  dbTakeCatData(h, &items, &data, &blobs);
  uint64_t tableBytes = 0, dataBytes = 0;
  if (memFreeDA(&items, &tableBytes) != stOk) logErr(stFail, LOGSRC, __LINE__, catId);
  if (data.data && memFreeFDA(&data, &dataBytes) != stOk) logErr(stFail, LOGSRC, __LINE__, catId);
  dbBlobs().init(&blobs);
  const uint64_t bytes = tableBytes + dataBytes;
  // Every mark goes, except a save that claimed the catalog after the unload.
  std::atomic_ref<uint16_t>(h->useFlags).fetch_and(catUseSaving);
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
  thread_local std::minstd_rand random{std::random_device{}()};
  for (uint32_t i = n ? n - 1 : 0; i >= 1; --i) std::swap(p[i], p[random() % i]);
  return stOk;
}
