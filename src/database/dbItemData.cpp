// dbItemData: the item data store, its entries and tagged values.
#include "database/dbItemData.h"

#include <cstdlib>
#include <type_traits>
#include <cstring>

#include "core/stringStores.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "system/debug.h"
#include "system/fileTypeEngine.h"

namespace {

// The entry's bytes in the store: 0, or 22002 (an empty store, a missing entry).
statusCode entryOf(FDA* store, uint32_t itemId, uint32_t type, uint32_t* length, uint8_t** data) {
  *length = 0;
  *data = nullptr;
  // The outputs are cleared before this test, so a failed lookup leaves length 0 and a null
  // pointer. An unallocated or empty store gives the same status as a missing entry, and memGetFDA
  // is not reached.
  if (!store->data || store->used == 0) return stNotFound;
  return memGetFDA(store, itemId, type, length, data);
}

// The catalog's item data store with its lock held by lock (taken here
// after the load): 0, or as dbItemStore.
template <class Lock>
statusCode storeLocked(uint32_t catId, Lock& lock, FDA** store) {
  *store = nullptr;
  CatHeader* h = nullptr;
  statusCode st;
  // The lock type chooses the access at compile time: dbCatReadLock loads the catalog for shared
  // reading, any other lock type for exclusive use. The caller owns the lock object, so the store
  // pointer stays usable after this helper returns, until that lock is released or goes out of
  // scope.
  if constexpr (std::is_same_v<Lock, dbCatReadLock>)
    st = dbCatItemsShared(catId, lock, &h);
  else
    st = dbCatItemsAlone(catId, lock, &h);
  if (st != stOk) return st;
  // The lock may still be held on this return; the caller's lock object gives it up when it leaves
  // scope.
  if (h->format == catFormatOldest) return stFail;
  *store = &h->itemData;
  return stOk;
}

// The entry of a catalog's item, in place, valid while lock is held.
statusCode itemEntry(uint32_t catId, dbCatReadLock& lock, uint32_t itemId, uint32_t type, uint32_t* length,
                     uint8_t** data) {
  *length = 0;
  *data = nullptr;
  FDA* store = nullptr;
  statusCode st = storeLocked(catId, lock, &store);
  return st == stOk ? entryOf(store, itemId, type, length, data) : st;
}

// Copies a found value into the caller's destination as dbFindTaggedValue says.
statusCode copyValue(const uint8_t* value, uint16_t valueLength, uint8_t** dest, uint16_t* length) {
  // Without a destination the call is a length query: nothing is copied and the value's full
  // length is reported.
  if (!dest) {
    if (length) *length = valueLength;
    return stOk;
  }
  if (!*dest) {
    // At least one byte is requested, because calloc may answer null for size 0 and an empty value
    // would then look like a failed allocation.
    auto* buf = static_cast<uint8_t*>(std::calloc(valueLength ? valueLength : 1, 1));
    if (!buf) {
      logErr(stNoMemory, LOGSRC, __LINE__, valueLength);
      if (length) *length = 0;
      return stNoMemory;
    }
    std::memcpy(buf, value, valueLength);
    *dest = buf;
    if (length) *length = valueLength;
    return stOk;
  }
  // The incoming *length is the capacity of the caller's buffer. With capacity 4 and a 10-byte
  // value, 4 bytes are copied and *length stays 4; with capacity 0 nothing is copied and *length
  // becomes 10. A null length counts as capacity 0, so the buffer is left untouched.
  const uint16_t capacity = length ? *length : 0;
  if (capacity == 0) {
    if (length) *length = valueLength;
    return stOk;
  }
  const uint16_t n = capacity < valueLength ? capacity : valueLength;
  std::memcpy(*dest, value, n);
  *length = n;
  return stOk;
}

// The tagged-value list of a token's item: the catalog's entry in place
// (item tokens) or a copy of the find engine's (found items, in *owned).
bool tokenList(const Token* t, dbCatReadLock& lock, const uint8_t** list, uint32_t* length, uint8_t** owned) {
  *list = nullptr;
  *length = 0;
  *owned = nullptr;
  if (!t) return false;
  if (t->kind == tokenKindItem) {
    uint8_t* data = nullptr;
    // The list points into the store, so the lock passed in must outlive every use of it.
    if (itemEntry(t->id2, lock, t->id3, ieTagged, length, &data) != stOk) return false;
    *list = data;
    return true;
  }
  if (t->kind == tokenKindFoundItem) {
    // Here the list is a buffer of its own that the caller must free through *owned. Success with
    // a null buffer counts as no list.
    if (dbFind().hitData(t->id2, t->id3, ieTagged, owned, length) != stOk || !*owned) return false;
    *list = *owned;
    return true;
  }
  return false;
}

}  // namespace

statusCode dbItemStore(uint32_t catId, FDA** store) {
  *store = nullptr;
  CatHeader* h = nullptr;
  // No lock is taken here, unlike in storeLocked, so the pointer is only as stable as the lock the
  // caller already holds.
  statusCode st = dbCatWithItems(catId, &h);
  if (st != stOk) return st;
  if (h->format == catFormatOldest) return stFail;
  *store = &h->itemData;
  return stOk;
}

statusCode dbItemDataLen(uint32_t catId, uint32_t itemId, uint32_t type, uint32_t* length) {
  uint8_t* data = nullptr;
  uint32_t n = 0;
  dbCatReadLock lock;
  statusCode st = itemEntry(catId, lock, itemId, type, &n, &data);
  // itemEntry zeroes n before any lookup, so on every failure the caller reads length 0.
  if (length) *length = n;
  return st;
}

statusCode dbItemData(uint32_t catId, uint32_t itemId, uint32_t type, uint8_t** copy, uint32_t* length) {
  if (copy) *copy = nullptr;
  if (length) *length = 0;
  uint8_t* data = nullptr;
  uint32_t n = 0;
  dbCatReadLock lock;
  statusCode st = itemEntry(catId, lock, itemId, type, &n, &data);
  if (st != stOk) return st;
  if (copy) {
    *copy = static_cast<uint8_t*>(std::malloc(n ? n : 1));
    // One byte is requested for an empty entry, so null means that memory ran out. *length is
    // still 0 on that return and is set only once the copy is complete.
    if (!*copy) {
      logErr(stNoMemory, LOGSRC, __LINE__, n);
      return stNoMemory;
    }
    std::memcpy(*copy, data, n);
  }
  if (length) *length = n;
  return stOk;
}

statusCode dbItemMediaInfoRef(uint32_t catId, uint32_t itemId, uint32_t* length, const uint8_t** data) {
  uint8_t* p = nullptr;
  uint32_t n = 0;
  // In place: the caller holds the catalog's lock while it reads the record.
  dbCatReadLock lock;
  statusCode st = itemEntry(catId, lock, itemId, ieMediaInfo, &n, &p);
  if (length) *length = n;
  if (data) *data = p;
  return st;
}

statusCode dbItemName(uint32_t catId, uint32_t itemId, char buf[256]) {
  buf[0] = 0;
  dbCatReadLock lock(catId);
  CatHeader* h = dbGetCatPtr(catId);
  if (!h || !h->itemData.data) return stNotFound;
  uint8_t* data = nullptr;
  uint32_t n = 0;
  // Any lookup failure is reported as stNotFound, with buf already an empty string.
  if (entryOf(&h->itemData, itemId, ieName, &n, &data) != stOk) return stNotFound;
  if (n > 255) {
    n = 255;
    // data[n] is the first byte left out, readable because the entry is longer than 255 bytes.
    // While it is a UTF-8 continuation byte the cut moves back. A three-byte character at offsets
    // 254 to 256 makes data[255] a continuation byte, so n drops to 254 and the whole character is
    // left out.
    if (h->flags & catFlagUtf8Texts)
      while (n > 0 && (data[n] & 0xC0) == 0x80) --n;  // not inside a character
  }
  std::memcpy(buf, data, n);
  buf[n] = 0;
  return stOk;
}

uint32_t dbItemTypeCode(uint32_t catId, uint32_t itemId) {
  dbCatReadLock lock(catId);
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId, itemId);
    return 0;
  }
  if (!h->itemData.data) return 0;
  uint8_t* data = nullptr;
  uint32_t n = 0;
  // The original name is tried first and the current name only when that lookup fails. An original
  // name without a usable extension therefore does not fall back to the current name.
  if (entryOf(&h->itemData, itemId, ieOriginalName, &n, &data) != stOk &&
      entryOf(&h->itemData, itemId, ieName, &n, &data) != stOk)
    return 0;
  uint32_t code = 0;
  ftTypeCodeOfName(reinterpret_cast<const char*>(data), &code, n);
  return code;
}

strBlock dbItemText(uint32_t catId, uint32_t itemId, uint32_t type) {
  FDA* store = nullptr;
  dbCatReadLock lock;
  if (storeLocked(catId, lock, &store) != stOk || !store->data || !store->used) return strBlock{};
  // The lock is still held while the text is built from the store. The catalog's text form decides
  // which reader applies, and dbSetItemText makes the same choice when writing.
  return dbCatIsExtended(catId) ? fdaGetString(store, itemId, type) : fdaGetAnsiString(store, itemId, type);
}

statusCode dbSetItemText(uint32_t catId, uint32_t itemId, uint32_t type, strBlock text) {
  FDA* store = nullptr;
  dbCatWriteLock lock;
  statusCode st = storeLocked(catId, lock, &store);
  if (st != stOk) {
    strFreeIfTemp(&text);
    return st;
  }
  if (dbCatIsExtended(catId)) {
    // The temp mark is passed along with the text, so this branch makes no strFreeIfTemp call of
    // its own; the other branch converts first and then frees the text itself.
    st = fdaSetString(text, store, itemId, type, -1, 0, strHasTempMark(text));
  } else {
    DA bytes = strToAnsi(text);
    strFreeIfTemp(&text);
    st = memChFDA(store, itemId, type, static_cast<uint32_t>(bytes.count), bytes.data);
    memFreeDA(&bytes);
  }
  lock.release();
  if (st == stOk) dbCatMarkChanged(catId, catChangedItemData);
  return st;
}

// ---- tagged values -------------------------------------------------------------------

statusCode dbFindTaggedValue(const uint8_t* list, uint64_t listLength, uint16_t tag, uint8_t** dest,
                             uint16_t* length) {
  if (!list) {
    if (length) *length = 0;
    return -3;
  }
  const uint8_t* value = nullptr;
  uint16_t n = 0;
  // value points into the list, so copyValue must run while the list is still valid.
  if (memFindTLV(list, listLength, tag, &value, &n) != stOk) {
    if (length) *length = 0;
    return stNotFound;
  }
  return copyValue(value, n, dest, length);
}

statusCode dbItemSubValue(uint32_t catId, uint32_t itemId, uint16_t tag, uint8_t** dest, uint16_t* length) {
  uint8_t* list = nullptr;
  uint32_t n = 0;
  dbCatReadLock lock;
  statusCode st = itemEntry(catId, lock, itemId, ieTagged, &n, &list);
  // The copy is made while the read lock is held, so the caller's bytes do not depend on the store
  // afterwards.
  if (st == stOk) return dbFindTaggedValue(list, n, tag, dest, length);
  if (length) *length = 0;
  return st;
}

statusCode dbItemSubArray(uint32_t catId, uint32_t itemId, uint16_t tag, DA* out, uint32_t elementSize) {
  if (elementSize == 0) return -2;
  uint8_t* value = nullptr;
  uint16_t n = 0;
  // The null value asks for a new buffer of the full length. An empty value still yields an
  // allocated buffer, so it is freed on this path too; freeing null is harmless when nothing was
  // found.
  if (dbItemSubValue(catId, itemId, tag, &value, &n) != stOk || n == 0) {
    std::free(value);
    return stFail;
  }
  // Only whole elements are kept: 10 bytes with element size 4 give count 2 and copy 8 bytes. A
  // value shorter than one element succeeds with count 0, with room for one element reserved.
  const uint64_t count = n / elementSize;
  statusCode st = memInitDA(out, elementSize, count ? count : 1, false);
  if (st == stOk) {
    std::memcpy(out->data, value, count * elementSize);
    out->count = count;
  }
  std::free(value);
  return st;
}

strBlock dbItemSubText(uint32_t catId, uint32_t itemId, uint16_t tag) {
  uint8_t* value = nullptr;
  uint16_t n = 0;
  strBlock s = dbItemSubValue(catId, itemId, tag, &value, &n) == stOk && n ? strFromUtf8(value, n) : strBlock{};
  std::free(value);
  return s.data ? s : strFromView(std::u16string_view());
}

bool dbItemHasSubValue(uint32_t catId, uint32_t itemId, uint16_t lowest, uint16_t highest) {
  uint8_t* list = nullptr;
  uint32_t n = 0;
  dbCatReadLock lock;
  return itemEntry(catId, lock, itemId, ieTagged, &n, &list) == stOk && memHasTLVInRange(list, n, lowest, highest);
}

statusCode dbSetItemSubText(uint32_t catId, uint32_t itemId, uint16_t tag, strBlock text) {
  // This early success still frees a marked text, as each other return does, so the caller never
  // has to clean up after a failure.
  if (!dbFindCatPtr(catId)) {
    strFreeIfTemp(&text);
    return stOk;
  }
  FDA* store = nullptr;
  dbCatWriteLock lock;
  statusCode st = storeLocked(catId, lock, &store);
  if (st != stOk) {
    strFreeIfTemp(&text);
    return st;
  }
  TLVBuffer list{};
  // The list is edited in a separate buffer, freed below, and the store sees the change only when
  // memChFDA writes the entry back.
  st = memGetTLVListOrEmpty(&list, store, itemId, ieTagged);
  if (st == stOk) {
    // The old value is removed before the new one is appended, so setting a tag replaces it, and
    // an empty text leaves it deleted.
    memDeleteTLV(&list, tag);
    if (strLength(text)) strAppendTLV(text, &list, tag);  // the text stays ours: freed below when marked
    st = memChFDA(store, itemId, ieTagged, static_cast<uint32_t>(list.used), list.data);
  }
  lock.release();
  strFreeIfTemp(&text);
  std::free(list.data);
  if (st == stOk) dbCatMarkChanged(catId, catChangedItemData);
  return st;
}

statusCode dbTokenSubValue(const Token* t, uint16_t tag, uint8_t** value, uint16_t* length) {
  *value = nullptr;
  *length = 0;
  const uint8_t* list = nullptr;
  uint32_t n = 0;
  uint8_t* owned = nullptr;
  dbCatReadLock lock;
  // *value was set to null above, so the result is a fresh copy. That is what allows owned to be
  // freed and the lock to end here; for item tokens owned is null and the free does nothing.
  statusCode st = tokenList(t, lock, &list, &n, &owned) ? dbFindTaggedValue(list, n, tag, value, length) : statusCode{stNotFound};
  std::free(owned);
  return st;
}

uint64_t dbItemSub20(const Token* t) {
  uint8_t* value = nullptr;
  uint16_t n = 0;
  uint64_t date = 0;
  // A value shorter than 8 bytes leaves the date 0; of a longer one the first 8 bytes are used.
  if (dbTokenSubValue(t, tvRecordingDate, &value, &n) == stOk && n >= sizeof date) std::memcpy(&date, value, sizeof date);
  std::free(value);
  return date;
}

uint32_t dbTokenSubInt20(const Token* t) {
  if (!t) return dbNoItem;
  // A found item answers with the catalog item it stands for; its tagged
  // values are read from the find engine's copy.
  Token item = *t;
  if (t->kind == tokenKindFoundItem) item = tokenNormalize(item, false);
  if (item.kind != tokenKindItem) return dbNoItem;
  // An id of 0 or dbNoItem names no item to look up, so it is returned unchanged.
  if (item.id3 == 0 || item.id3 == dbNoItem) return item.id3;
  uint8_t* value = nullptr;
  uint16_t n = 0;
  uint32_t id = item.id3;
  // The lookup uses the original token t, not the normalized one, so a found item is read from the
  // find engine's copy. id already holds the item's own id and keeps it when the tag is missing or
  // shorter than 4 bytes.
  if (dbTokenSubValue(t, tvPreviewItem, &value, &n) == stOk && n >= sizeof id) std::memcpy(&id, value, sizeof id);
  std::free(value);
  return id;
}

statusCode dbRemoveItemMd5(uint32_t catId, uint32_t itemId) {
  FDA copy{};
  dbCatWriteLock lock(catId);
  // The delete works on a copy of the store's descriptor, which has to be written back under the
  // same write lock for the catalog to see the result.
  if (dbCatGetItemStore(catId, &copy, true) != stOk) {
    lock.release();
    logErr(stNotFound, LOGSRC, __LINE__, catId, itemId);
    return stNotFound;
  }
  statusCode st = memDeleteFDA(&copy, itemId, ieMd5);
  dbCatSetItemStore(catId, &copy, true);
  lock.release();
  dbCatMarkChanged(catId, catChangedHeader | catChangedItems | catChangedItemData);
  return st;
}

statusCode dbReplaceItemData(uint32_t catId, uint32_t itemId, FDA* source) {
  if (!source) return stInvalid;
  FDA* store = nullptr;
  dbCatWriteLock lock;
  // This call loads the catalog, takes the write lock and rejects the oldest format. The store
  // pointer itself is not used further; the work goes through the descriptor copy.
  statusCode st = storeLocked(catId, lock, &store);
  if (st != stOk) return st;
  FDA copy{};
  dbCatGetItemStore(catId, &copy, true);
  const uint64_t before = copy.used;
  // The source's own entries are given the target id first, so the caller's source is changed by
  // this call.
  st = memSetFDAId(source, itemId);
  if (st == stOk) st = memCopyFDAToId(source, &copy, itemId);
  // The descriptor goes back also after a failure: the entries stored
  // before it stay.
  dbCatSetItemStore(catId, &copy, true);
  lock.release();
  if (st == stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "replaced catItemData %lu.%lu %llu=>%llu", catId, itemId, before, copy.used);
    dbCatMarkChanged(catId, catChangedHeader | catChangedItems | catChangedItemData);
  }
  return st;
}
