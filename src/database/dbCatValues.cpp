// dbCatValues: catalog values, totals, UUIDs and the summary record.
#include "database/dbCatValues.h"

#include <string>

#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbTokenParents.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "database/database.h"
#include "system/debug.h"

namespace {

// The UUID text as compared: UTF-8 with ASCII letters in upper case (GUIDs
// are made in upper case; one written in lower case is the same UUID).
std::string uuidKey(std::string_view utf8) {
  std::string k(utf8);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

// Leaves the string to its owner: assignUuid and dbFindCatByUUID free theirs after this call.
std::string uuidKey(const strBlock& s) { return uuidKey(strViewToUtf8(strView(s))); }

// strChecksum of the compared form.
uint32_t uuidSum(const std::string& key) {
  // Each byte is weighted by its position from 1, so order counts: "AB" gives 65 + 2 * 66 = 197,
  // "BA" gives 66 + 2 * 65 = 196. The sum wraps at 32 bits, and an empty key gives 0, the value
  // that also stands for a sum not known yet.
  uint32_t sum = 0;
  for (size_t i = 0; i < key.size(); ++i) sum += static_cast<uint32_t>(i + 1) * static_cast<uint8_t>(key[i]);
  return sum;
}

bool readOnly(uint32_t catId) { return dbTokenIsReadOnly(dbCatToken(catId)); }

// Makes, stores and sums a new UUID; the stored text.
std::string assignUuid(CatHeader* h) {
  // Every caller holds dbCatNamesLock, so that no other thread can store a UUID between their
  // check and this one. A UUID the catalog already has is replaced.
  strBlock guid = strNewGuid();
  std::string key = uuidKey(guid);
  statusCode st = dbSetCatText(h->catalogId, ceUuid, guid);  // frees nothing: guid is not marked
  memFreeDA(&guid);
  logMsg(logDetail, "assigned new catUUID!", h->catalogId, st, LOGSRC, __LINE__);
  dbHdrStore(h->uuidChecksum, uuidSum(key));
  dbCatMarkChanged(h->catalogId, catChangedTexts);
  return key;
}

// The catalog's UUID in its compared form, made when missing (unless the
// catalog is read-only); empty when it has none.
std::string uuidOf(CatHeader* h) {
  dbCatNamesLock lock;  // reading and making one are one step
  bool found = false;
  std::string text = dbCatEntry(h->catalogId, ceUuid, &found);
  // An entry that exists but is empty counts as missing and is replaced below.
  if (found && !text.empty()) return uuidKey(text);
  if (readOnly(h->catalogId)) return std::string();
  return assignUuid(h);
}

}  // namespace

// The casts keep the low 32 bits, so 5,000,000,000 would come out as 705,032,704. A result of 0
// may be a true value, an unknown field or a missing catalog.
uint32_t dbCatValue(uint32_t catId, uint16_t fieldId) {
  if (catId == dbNoCatalog) return 0;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return 0;
  switch (fieldId) {
    case fieldFileCount: return static_cast<uint32_t>(h->fileCount);
    case fieldFolderCount: return static_cast<uint32_t>(h->folderCount);
    case fieldCatFileSize: return static_cast<uint32_t>(h->catFileSize);
    case fieldItemCount: return static_cast<uint32_t>(h->itemCount);
    case fieldCdTracks: return dbCatTrackCount(catId, h);
    case fieldCdDuration: return dbCatAudioCdDuration(catId, h);
    default: return 0;
  }
}

uint64_t dbTopLevelSize(const DA& table, uint64_t itemCount) {
  uint64_t sum = 0;
  // The smaller of the two counts, so that neither a table loaded in part nor a header that claims
  // fewer items is read beyond its end.
  const uint64_t n = table.count < itemCount ? table.count : itemCount;
  for (uint64_t i = 0; i < n; ++i) {
    const auto* it = static_cast<const itemInfo*>(memAtDA(&table, i));
    // Relies on the top-level items (parent 0) standing at the front of the table. Sizes 10 and 20
    // at the top followed by a child of 5 give 30, and nothing after the child is looked at.
    if (!it || it->parentId != 0) break;
    sum += it->size;
  }
  return sum;
}

uint64_t dbCatSize(uint32_t catId) {
  const CatHeader* h = dbGetCatPtr(catId);
  if (!h) return 0;
  return (h->flags & catFlagFolderCatalog) ? dbCatUsedSize(catId) : h->capacity;
}

// A volume's used size is worked out anew on each call. A folder catalog tries the cached value,
// then its stored entry, then the sum over its top-level items, for which the item table may have
// to be loaded.
uint64_t dbCatUsedSize(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return 0;
  if (!(h->flags & catFlagFolderCatalog)) {
    // Unsigned numbers would wrap if more were free than the capacity, so that case gives 0. With
    // 1,500 GB and 250 GB free the result is 1,250 GB.
    const uint64_t used = h->capacity >= h->freeBytes ? h->capacity - h->freeBytes : 0;
    // Not read back here for volumes, but dbCatTotals and dbCatSummary take the used size from
    // this cache alone.
    dbHdrStore(h->usedSizeCache, used);
    return used;
  }
  // 0 means not known yet, so a folder catalog whose size really is 0 goes through the steps below
  // each time.
  if (uint64_t cached = dbHdrLoad(h->usedSizeCache)) return cached;
  uint64_t stored = 0;
  if (dbUsedSizeOf(dbCatEntry(catId, ceUsedSize), &stored)) {
    dbHdrStore(h->usedSizeCache, stored);
    return stored;
  }
  if (h->fileCount == 0 || h->itemCount == 0) return 0;
  // Remembers whether the items were in memory before, as only a table loaded by this call may be
  // unloaded again. A failed load returns 0 and leaves the cache alone, so a later call tries
  // again.
  const bool wasLoaded = h->itemTable.capacity != 0;
  if (!wasLoaded && dbCatFiles().loadCatData(catId, 0, 1) != stOk) return 0;
  const uint64_t sum = dbTopLevelSize(h->itemTable, h->itemCount);
  dbHdrStore(h->usedSizeCache, sum);
  // Must come after the sum, which reads the table that this releases.
  if (!wasLoaded) dbUnloadCatalog(catId, false, false, nullptr);
  return sum;
}

uint64_t dbCatTotals(catTotals* out) {
  catTotals t{};
  for (CatHeader* h : dbCatSnapshot()) {
    ++t.catalogs;
    const bool tableIn = h->itemTable.capacity && h->itemTable.count;
    const bool dataIn = h->itemData.capacity && h->itemData.used;
    // Either part in memory makes the catalog count as loaded; a table with capacity but no items
    // does not.
    if (tableIn || dataIn) {
      ++t.loaded;
      t.allocatedItems += h->itemTable.capacity;
      t.allocatedData += h->itemData.capacity;
      t.usedBytes += h->itemTable.count * h->itemTable.elementSize + h->itemData.used;
    }
    t.fileBytes += h->catFileSize;
    // Adds only what is cached already. Sizes not worked out yet count as 0, which spares the
    // totals from loading any catalog.
    t.usedSizes += dbHdrLoad(h->usedSizeCache);
  }
  t.listBytes = t.catalogs * sizeof(CatHeader);
  // Without a names store namesBytes stays 0. The lock covers reading its size while other threads
  // may add texts.
  if (FDA* names = dbCatNames()) {
    dbCatNamesLock lock;
    t.namesBytes = names->used;
  }
  if (out) *out = t;
  return t.usedBytes;
}

// ---- UUIDs ----------------------------------------------------------------------------

uint32_t dbUUIDChecksum(std::string_view utf8) { return uuidSum(uuidKey(utf8)); }

void dbSetCatUUIDSum(uint32_t catId, uint32_t sum) {
  if (CatHeader* h = dbGetCatPtr(catId)) dbHdrStore(h->uuidChecksum, sum);
}

uint32_t dbCatUUIDSum(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  // A missing catalog gives 0xFFFFFFFF, because 0 already means that the sum is not known.
  return h ? dbHdrLoad(h->uuidChecksum) : 0xFFFFFFFFu;
}

statusCode dbAssignCatUUID(uint32_t catId, bool save) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h || readOnly(catId)) return stOk;
  {
    // Held in a block of its own, so the lock is released before the catalog is saved.
    dbCatNamesLock lock;
    assignUuid(h);
  }
  if (save) dbSaveCatalog(catId, nullptr);
  return stOk;
}

strBlock dbCatUUID(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return strFromView(std::u16string_view());
  dbCatNamesLock lock;
  bool found = false;
  std::string text = dbCatEntry(catId, ceUuid, &found);
  // A stored UUID is returned in the case it was written in; only one made here comes in upper
  // case. A read-only catalog without one gets none and gives an empty string.
  if (!(found && !text.empty()) && !readOnly(catId)) text = assignUuid(h);
  return text.empty() ? strFromView(std::u16string_view()) : strFromUtf8(text);
}

uint32_t dbFindCatByUUID(strBlock uuid) {
  // The key is taken before the next line may free the string.
  const std::string key = uuidKey(uuid);
  strFreeIfTemp(&uuid);
  if (key.empty()) return dbNoCatalog;
  const uint32_t sum = uuidSum(key);
  for (CatHeader* h : dbCatSnapshot()) {
    const uint32_t s = dbHdrLoad(h->uuidChecksum);
    // The sum spares most look-ups, but different texts can share a sum, so the text decides. A
    // sum of 0 is unknown and can't rule a catalog out. For such a catalog uuidOf may make and
    // store a UUID, so a search can change catalogs.
    if ((s == 0 || s == sum) && uuidOf(h) == key) return h->catalogId;
  }
  return dbNoCatalog;
}

bool dbCatUUIDIsUnique(uint32_t catId) {
  CatHeader* self = dbGetCatPtr(catId);
  if (!self) return false;
  const std::string key = uuidOf(self);
  if (key.empty()) return false;
  const uint32_t sum = uuidSum(key);
  // Refreshed before the loop: with an outdated sum the catalog would be passed over there and not
  // count itself.
  dbHdrStore(self->uuidChecksum, sum);
  uint32_t matches = 0;
  for (CatHeader* h : dbCatSnapshot()) {
    const uint32_t s = dbHdrLoad(h->uuidChecksum);
    if ((s != 0 && s != sum) || uuidOf(h) != key) continue;
    // The catalog itself is one of the matches, so 1 means unique. The loop runs on after a second
    // match so that every double is logged.
    ++matches;
    if (h != self) {
      Token t = dbCatToken(h->catalogId);
      logToken("found double UUID!!", &t, LOGSRC, __LINE__);
    }
  }
  return matches == 1;
}

// ---- the summary record ----------------------------------------------------------------

statusCode dbCatSummary(uint32_t catId, catSummary* out) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logMsg(logNormal, "CatID nicht gefunden !", catId, 0, LOGSRC, __LINE__);
    return stNotFound;
  }
  // A null record turns the call into a test whether the catalog exists.
  if (!out) return stOk;
  catSummary s{};
  s.catalogId = h->catalogId;
  s.parentFolderId = h->parentFolderId;
  s.capacity = h->capacity;
  s.freeBytes = h->freeBytes;
  // The cached value as it is, 0 when dbCatUsedSize has not worked it out yet.
  s.usedSize = dbHdrLoad(h->usedSizeCache);
  s.format = h->format;
  s.mediumKind = h->mediumKind;
  s.fileSystem = h->fileSystem;
  s.created = h->created;
  s.modified = h->modified;
  s.volumeCreated = h->volumeCreated;
  s.volumeModified = h->volumeModified;
  s.fileCount = h->fileCount;
  s.folderCount = h->folderCount;
  s.label = static_cast<int16_t>((h->flags & catFlagLabelMask) >> catFlagLabelShift);
  s.flags = h->flags;
  s.createdBy = h->createdBy;
  s.modifiedBy = h->modifiedBy;
  s.fileAccess = h->fileAccess;
  s.fileSize = h->catFileSize;
  *out = s;
  return stOk;
}

// The counterpart of dbCatSummary: the id in the record picks the catalog, and header fields that
// the record lacks, such as itemCount, stay as they are.
statusCode dbSetCatSummary(const catSummary& s) {
  CatHeader* h = dbGetCatPtr(s.catalogId);
  if (!h) {
    logMsg(logNormal, "CatID nicht gefunden !", s.catalogId, 0, LOGSRC, __LINE__);
    return stNotFound;
  }
  // Refused while the catalog is being saved, before any field is changed, so the header is not
  // altered under the save.
  if (dbHdrLoad(h->useFlags) & catUseSaving) return stFail;
  h->parentFolderId = s.parentFolderId;
  h->capacity = s.capacity;
  h->freeBytes = s.freeBytes;
  dbHdrStore(h->usedSizeCache, s.usedSize);
  h->format = s.format;
  h->mediumKind = s.mediumKind;
  h->fileSystem = s.fileSystem;
  h->created = s.created;
  h->modified = s.modified;
  h->volumeCreated = s.volumeCreated;
  h->volumeModified = s.volumeModified;
  h->fileCount = s.fileCount;
  h->folderCount = s.folderCount;
  // The label field wins over label bits inside s.flags: those are cleared first, then the label
  // is shifted in. The second mask keeps a negative or too large label from spilling into other
  // flags.
  h->flags = (s.flags & ~catFlagLabelMask) | ((static_cast<uint32_t>(s.label) << catFlagLabelShift) & catFlagLabelMask);
  h->createdBy = s.createdBy;
  h->modifiedBy = s.modifiedBy;
  h->fileAccess = s.fileAccess;
  h->catFileSize = s.fileSize;
  return stOk;
}
