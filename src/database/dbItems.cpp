// dbItems: the item table, its lookups and the item record accessors.
#include "database/dbItems.h"

#include <algorithm>
#include <chrono>
#include <thread>
#include <type_traits>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "system/debug.h"

namespace {

void logItemMissing(uint32_t catId, uint32_t itemId) {
  logMsg(logNormal, "dbGetCatItemPtr fehlgeschlagen", catId, itemId, LOGSRC, __LINE__);
}

// The catalog loaded and locked, then the lock's header.
template <class Lock, class Take>
statusCode itemsLocked(uint32_t catId, Lock& lock, CatHeader** out, Take take) {
  CatHeader* none = nullptr;
  if (!out) out = &none;
  *out = nullptr;
  // Loaded already (the common case): one hold of the lock, the items
  // found under it.
  take(lock);
  if (CatHeader* h = dbFindCatPtr(catId); h && h->itemTable.capacity) {
    *out = h;
    return stOk;
  }
  lock.release();
  const auto giveUp = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  for (int attempt = 0; attempt < 3; ++attempt) {
    CatHeader* h = nullptr;
    statusCode st = dbCatWithItems(catId, &h);
    // Another thread loads the catalog (a second load is refused at once):
    // its load is waited for, unless this thread holds the lock the load
    // needs to install what it read.
    if (st == stFail && dbCatTestUse(catId, catUseLoading) && dbFindCatPtr(catId) && !dbCatLockHeld(catId) &&
        std::chrono::steady_clock::now() < giveUp) {
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
      --attempt;
      continue;
    }
    if (st != stOk) return st;
    take(lock);
    // The header listed now (an update may have put a new one in place).
    h = dbFindCatPtr(catId);
    if (h && h->itemTable.capacity) {
      *out = h;
      return stOk;
    }
    lock.release();  // unloaded meanwhile: loaded again
  }
  return stNotFound;
}

// The record of a real item (not 0 or -1), in place, with the catalog's
// lock held for as long as the reader (or writer) lives.
template <class Lock>
struct itemAt {
  Lock lock;
  itemInfo* rec = nullptr;
  statusCode st = stNotFound;
  itemAt(uint32_t catId, uint32_t itemId) {
    if (itemId == 0 || itemId == dbNoItem) return;
    CatHeader* h = nullptr;
    if constexpr (std::is_same_v<Lock, dbCatReadLock>)
      st = dbCatItemsShared(catId, lock, &h);
    else
      st = dbCatItemsAlone(catId, lock, &h);
    if (st == stOk) st = dbItemIndex(catId, itemId, &rec, -1);
    if (st != stOk) rec = nullptr;
  }
};
using itemRead = itemAt<dbCatReadLock>;
using itemWrite = itemAt<dbCatWriteLock>;

}  // namespace

statusCode dbCatItemsShared(uint32_t catId, dbCatReadLock& lock, CatHeader** out) {
  return itemsLocked(catId, lock, out, [catId](dbCatReadLock& l) { l.take(catId); });
}

statusCode dbCatItemsAlone(uint32_t catId, dbCatWriteLock& lock, CatHeader** out) {
  return itemsLocked(catId, lock, out, [catId](dbCatWriteLock& l) { l.take(catId); });
}

namespace {

// Whether the items are in memory, read under the lock a load installs
// them under.
bool itemsLoaded(uint32_t catId, const CatHeader* h) {
  dbCatReadLock look(catId);
  return h->itemTable.capacity != 0;
}

}  // namespace

statusCode dbCatWithItems(uint32_t catId, CatHeader** out) {
  if (out) *out = nullptr;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  if (!itemsLoaded(catId, h)) {
    statusCode st = dbCatFiles().loadCatData(catId, 1, 1);
    if (st != stOk) return st;
    if (!itemsLoaded(catId, h)) return stNotFound;
  }
  if (out) *out = h;
  return stOk;
}

statusCode ciifID(uint32_t catId, uint32_t itemId, uint32_t* index) {
  if (itemId == 0) return stNotFound;
  CatHeader* h = dbFindCatPtr(catId);
  if (!h) {
    logMsg(logDetail, "ciifID: CatIndex nicht gefunden!", catId, -1, LOGSRC, __LINE__);
    return stNotFound;
  }
  dbCatReadLock lock;
  statusCode st = dbCatItemsShared(catId, lock, &h);
  if (st != stOk) return st;
  int64_t i = -1;
  st = memFindDA(&h->itemTable, itemId, &i);
  if (st != stOk || i < 0 || static_cast<uint64_t>(i) >= h->itemTable.count) {
    logErr(stNotFound, LOGSRC, __LINE__, itemId, catId);
    return stNotFound;
  }
  if (index) *index = static_cast<uint32_t>(i);
  return stOk;
}

statusCode dbItemIndex(uint32_t catId, uint32_t itemId, itemInfo** record, int64_t index) {
  if (record) *record = nullptr;
  if (catId == dbNoCatalog) return stNotFound;
  if (index < 0 && (itemId == 0 || itemId == dbNoItem)) return stNotFound;
  CatHeader* h = nullptr;
  statusCode st = dbCatWithItems(catId, &h);
  if (st != stOk) return st;
  if (index < 0) {
    st = memFindDA(&h->itemTable, itemId, &index);
    if (st != stOk) return stNotFound;
  }
  if (index < 0 || static_cast<uint64_t>(index) >= h->itemTable.count) return stNotFound;
  if (record) *record = static_cast<itemInfo*>(memAtDA(&h->itemTable, static_cast<uint64_t>(index)));
  return stOk;
}

bool dbInvalidCatItem(uint32_t catId, uint32_t itemId, statusCode* status) {
  statusCode st = ciifID(catId, itemId, nullptr);
  if (status) *status = st;
  if (st == stOk) return true;
  logFmt(logDetail, LOGSRC, __LINE__, "dbInvalidCatItem! %lu/%lu, err %lu", catId, itemId, static_cast<uint32_t>(st));
  return false;
}

statusCode dbItemIdAt(uint32_t catId, uint64_t index, uint32_t* itemId) {
  if (!dbFindCatPtr(catId)) {
    logMsg(logNormal, "CatID nicht gefunden!", catId, -1, LOGSRC, __LINE__);
    return stNotFound;
  }
  CatHeader* h = nullptr;
  dbCatReadLock lock;
  if (dbCatItemsShared(catId, lock, &h) != stOk) return stFail;
  if (index >= h->itemTable.count) {
    logErr(stNotFound, LOGSRC, __LINE__, catId, static_cast<int64_t>(index));
    return stNotFound;
  }
  if (itemId) *itemId = static_cast<const itemInfo*>(memAtDA(&h->itemTable, index))->itemId;
  return stOk;
}

uint32_t dbItemParent(uint32_t catId, uint32_t itemId) {
  if (itemId == 0) return 0;
  if (itemId == dbNoItem) return dbNoItem;
  itemRead item(catId, itemId);
  if (!item.rec) {
    item.lock.release();
    logItemMissing(catId, itemId);
    return dbNoItem;
  }
  return item.rec->parentId;
}

uint32_t dbItemFlags(uint32_t catId, uint32_t itemId) {
  itemRead item(catId, itemId);
  return item.rec ? item.rec->flags : 0;
}

statusCode dbSetItemFlags(uint32_t catId, uint32_t itemId, uint32_t flags) {
  itemWrite item(catId, itemId);
  if (!item.rec) return stFail;
  item.rec->flags = flags;
  return stOk;
}

uint64_t dbItemSize(uint32_t catId, uint32_t itemId) {
  itemRead item(catId, itemId);
  return item.rec ? item.rec->size : 0;
}

void dbItemSizes(uint32_t catId, const uint32_t* itemIds, uint64_t n, uint64_t* sizes) {
  for (uint64_t from = 0; from < n; from += dbLockChunk) {
    const uint64_t to = std::min(n, from + dbLockChunk);
    std::fill(sizes + from, sizes + to, 0);
    // Ids 0 and -1 stand for no item: a chunk of only those reads nothing.
    if (std::all_of(itemIds + from, itemIds + to, [](uint32_t id) { return id == 0 || id == dbNoItem; })) continue;
    dbCatReadLock lock;
    CatHeader* h = nullptr;
    if (dbCatItemsShared(catId, lock, &h) != stOk) continue;
    const auto* table = reinterpret_cast<const itemInfo*>(h->itemTable.data);
    const uint64_t count = h->itemTable.count;
    uint64_t next = 0;  // the record after the last one found: lists often go in table order
    for (uint64_t i = from; i < to; ++i) {
      if (itemIds[i] == 0 || itemIds[i] == dbNoItem) continue;
      int64_t at = -1;
      if (next < count && table[next].itemId == itemIds[i])
        at = int64_t(next);
      else if (memFindDA(&h->itemTable, itemIds[i], &at) != stOk || at < 0 || uint64_t(at) >= count)
        continue;
      sizes[i] = table[at].size;
      next = uint64_t(at) + 1;
    }
  }
}

uint32_t dbItemDate1(uint32_t catId, uint32_t itemId) {
  if (itemId == 0 || itemId == dbNoItem) return 0;
  itemRead item(catId, itemId);
  if (!item.rec) {
    item.lock.release();
    logItemMissing(catId, itemId);
    return dbNoItem;
  }
  return item.rec->created;
}

uint32_t dbItemDate2(uint32_t catId, uint32_t itemId) {
  if (itemId == 0 || itemId == dbNoItem) return 0;
  itemRead item(catId, itemId);
  if (!item.rec) {
    item.lock.release();
    logItemMissing(catId, itemId);
    return dbNoItem;
  }
  return item.rec->modified;
}

statusCode dbItemFolderInfo(uint32_t catId, uint32_t itemId, uint32_t* typeCode) {
  if (itemId == dbNoItem) return stOk;
  itemRead item(catId, itemId);
  if (!item.rec) return stNotFound;
  if (!(item.rec->flags & itemFlagFolder) && typeCode) *typeCode = item.rec->typeCode;
  return stOk;
}

bool dbItemIsArchive(uint32_t catId, uint32_t itemId) {
  itemRead item(catId, itemId);
  return item.rec && (item.rec->flags & itemFlagArchive);
}

bool dbItemIsAudioCdTrack(uint32_t catId, uint32_t itemId) {
  {
    itemRead item(catId, itemId);
    if (!item.rec || item.rec->typeCode != itemTypeCdTrack) return false;
  }
  CatHeader* h = dbGetCatPtr(catId);
  return h && (h->mediumKind == mkAudioCd || h->mediumKind == mkExtendedAudioCd);
}

uint32_t dbArchiveKindCode(uint32_t kind) {
  static constexpr uint32_t codes[] = {0,          0x00544953, 0x00545043, 0x00474B50, 0x0050495A,
                                       0x004A5241, 0x0041484C, 0x00424143, 0x46524154, 0x004F5349,
                                       0x00524152, 0x44544953, 0x00007A37};
  return kind < sizeof codes / sizeof codes[0] ? codes[kind] : 0;
}

uint32_t dbArchiveFormatCode(uint32_t flags) {
  const uint32_t kind = flags & itemFlagArchiveKindMask;
  return kind >= 1 && kind <= 12 ? dbArchiveKindCode(kind) : 0;
}

statusCode dbItemRecord(uint32_t catId, uint32_t itemId, itemSummary* out) {
  itemRead item(catId, itemId);
  const itemInfo* r = item.rec;
  if (!r) {
    item.lock.release();
    logErr(stNotFound, LOGSRC, __LINE__, catId, itemId);
    return stNotFound;
  }
  if (out) {
    out->catalogId = catId;
    out->itemId = r->itemId;
    out->parentId = r->parentId;
    out->flags = r->flags;
    out->size = r->size;
    out->label = (r->flags & itemFlagLabelMask) >> itemFlagLabelShift;
    out->created = r->created;
    out->modified = r->modified;
    out->creator = r->creator;
    out->typeCode = r->typeCode;
  }
  return stOk;
}

statusCode dbSetItemRecord(const itemSummary& s) {
  itemWrite item(s.catalogId, s.itemId);
  itemInfo* r = item.rec;
  if (!r) {
    item.lock.release();
    logErr(stNotFound, LOGSRC, __LINE__, s.catalogId, s.itemId);
    return stNotFound;
  }
  r->parentId = s.parentId;
  r->size = s.size;
  r->flags = s.flags;
  r->created = s.created;
  r->modified = s.modified;
  r->creator = s.creator;
  r->typeCode = s.typeCode;
  item.lock.release();
  dbCatMarkChanged(s.catalogId, catChangedItems);
  return stOk;
}

statusCode dbWalkItems(uint32_t catId, dbItemWalkFn fn, void* ctx) {
  if (!fn) return stFail;
  dbCatUseMark mark(catId, catUseItemStore);
  dbCatReadLock lock;
  CatHeader* h = nullptr;
  statusCode st = dbCatItemsShared(catId, lock, &h);
  if (st != stOk) return st;
  uint64_t i = 0;
  uint32_t lastId = 0;
  for (;;) {
    const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
    const uint64_t count = h->itemTable.count;
    const uint64_t end = std::min<uint64_t>(count, i + dbLockChunk);
    for (; i < end; ++i) {
      lastId = items[i].itemId;
      if (!fn(items[i], ctx)) return stCancelled;
    }
    if (i >= count) return stOk;
    if (lock.yield()) {
      // An edit came in: the table may have moved or changed its length.
      h = dbFindCatPtr(catId);
      if (!h || !h->itemTable.capacity) return stNotFound;
      const auto* first = reinterpret_cast<const itemInfo*>(h->itemTable.data);
      const itemInfo* next = std::partition_point(first, first + h->itemTable.count,
                                                  [lastId](const itemInfo& r) { return r.itemId <= lastId; });
      i = static_cast<uint64_t>(next - first);
    }
  }
}
