// dbItemFiles: item files on disk and item previews.
#include "database/dbItemFiles.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "core/lockLoop.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbDiskPaths.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t jpegType = 0x4A504547;  // 'JPEG'
// Descendants removed between two progress lines of a folder deletion.
constexpr uint32_t progressEvery = 1000;

// An entry begins with its item id. The bytes are copied out because an entry need not be aligned
// for a 32-bit read. i must be below the entry count.
uint32_t entryItemId(const DA& entries, uint64_t i) {
  uint32_t id = 0;
  std::memcpy(&id, static_cast<const uint8_t*>(entries.data) + i * entries.elementSize, sizeof id);
  return id;
}

std::string fileName(const strBlock& s) { return dbPathBytes(s, true); }

// The places a deletion must never reach: "/", a volume root, the volume the
// catalog stands for and its catalogued folder.
bool isProtectedPath(uint32_t catId, const strBlock& path) {
  const std::string p = dbBarePath(fileName(path));
  // An empty path and "/" both have at most one byte, so they are refused before the drive engine
  // is asked for the catalog's places.
  if (p.size() <= 1 || dbDrive().isVolumeRoot(path)) return true;
  strBlock root{};
  if (dbDrive().catalogPath(catId, &root) && dbBarePath(fileName(root)) == p) {
    memFreeDA(&root);
    return true;
  }
  memFreeDA(&root);
  const Token top = tokenItem(catId, 0);
  // Item 0 stands for the catalogued folder. An empty answer means that no path is known and must
  // not count as a match.
  strBlock start = dbDrive().itemPath(&top, false);
  const bool same = strLength(start) && dbBarePath(fileName(start)) == p;
  memFreeDA(&start);
  return same;
}

// Subtracts the bytes from the sizes of the item's ancestors (never below 0);
// the direct parent loses one child when childGone. The walk is bounded by
// the table, so a damaged parent chain ends.
void carryUp(uint32_t catId, uint32_t parentId, uint64_t bytes, bool childGone, bool add = false) {
  // A sound chain visits a record at most once, so one step per record plus one is enough: 6
  // records allow 7 steps, and a chain that loops stops there.
  const uint64_t limit = dbCatCount() ? memCountDA(&dbGetCatPtr(catId)->itemTable) + 1 : 0;
  bool direct = true;
  for (uint64_t steps = 0; parentId != 0 && parentId != dbNoItem && steps < limit; ++steps) {
    itemInfo* p = nullptr;
    if (dbItemIndex(catId, parentId, &p, -1) != stOk) break;
    if (add)
      p->size += bytes;
    else
      p->size = p->size > bytes ? p->size - bytes : 0;
    // In a folder's record typeCode holds the number of direct children. Only the first record of
    // the walk loses one, and a count of 0 stays 0 instead of wrapping.
    if (direct && childGone && p->typeCode) --p->typeCode;
    direct = false;
    parentId = p->parentId;
  }
}

}  // namespace

statusCode dbLoadBlobIndex(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  // A catalog without a BLOB section is a success with nothing loaded, so a caller that needs
  // entries has to test for them itself, as dbReadBlob does with blobZoneSize.
  if (!h->blobZoneSize) return stOk;
  blobIndex now{};
  dbCopyBlobIndex(h, &now);
  // A dataStart other than 0 marks an index that is already loaded.
  if (now.dataStart) return stOk;
  // Read beside the catalog, installed under its list's lock: a catalog load
  // or another thread's look-up may install the same index meanwhile.
  // 64-bit arithmetic: a section beyond 4 GiB is found too.
  const uint64_t offset = uint64_t{h->headerSize} + h->itemCount * h->itemInfoSize + h->inSize;
  blobIndex fresh{};
  statusCode st = dbBlobs().loadIndex(catId, &fresh, offset, h->blobZoneSize);
  if (st != stOk) {
    // Gives up whatever the failed read left in fresh. The catalog's own index has not been
    // touched.
    dbBlobs().init(&fresh);
    logErr(st, LOGSRC, __LINE__, catId);
    return st;
  }
  // fresh is handed over here and must not be used or freed afterwards.
  dbAdoptBlobIndex(h, &fresh);
  return stOk;
}

statusCode dbBlobIndex(uint32_t catId, blobIndex* out) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  blobIndex now{};
  dbCopyBlobIndex(h, &now);
  // The load fills the catalog's descriptor and not this copy, hence the second copy below.
  // Without a BLOB section the caller gets stOk and an index with no entries. As the entries are
  // shared with the catalog, callers must not free them.
  if (!memDAHasData(&now.entries)) {
    statusCode st = dbLoadBlobIndex(catId);
    if (st != stOk) return st;
    dbCopyBlobIndex(h, &now);
  }
  *out = now;
  return stOk;
}

uint32_t dbCatLastBlobItem(uint32_t catId) {
  blobIndex index{};
  // The empty index is ruled out first, as count - 1 below would wrap.
  if (dbBlobIndex(catId, &index) != stOk || !memCountDA(&index.entries)) return dbNoItem;
  return entryItemId(index.entries, memCountDA(&index.entries) - 1);
}

int64_t dbCatLastPreviewItem(uint32_t catId, uint32_t* jpegsAfter) {
  CatHeader* h = nullptr;
  if (dbCatWithItems(catId, &h) != stOk) return stFail;
  const uint64_t n = memCountDA(&h->itemTable);
  const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
  uint32_t jpegs = 0;
  // Walks from the end, with the decrement inside the test so that the unsigned index stops after
  // 0 and an empty table is never entered. For a preview item followed by a JPEG, an archived JPEG
  // and another JPEG, the count is 2.
  for (uint64_t i = n; i-- > 0;) {
    if (items[i].flags & itemFlagPreview) {
      if (jpegsAfter) *jpegsAfter = jpegs;
      return items[i].itemId;
    }
    if (items[i].typeCode == jpegType && !(items[i].flags & itemFlagInArchive)) ++jpegs;
  }
  return stNotFound;
}

// Answers from the index alone, without fetching the BLOB's bytes. *size is written only when true
// is returned.
bool dbReadBlob(uint32_t catId, uint32_t itemId, uint32_t kind, uint32_t* size) {
  if (catId == dbNoCatalog) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return false;
  }
  CatHeader* h = dbGetCatPtr(catId);
  // blobZoneSize is tested separately because dbLoadBlobIndex also reports success when there is
  // no section.
  if (!h || !h->blobZoneSize || dbLoadBlobIndex(catId) != stOk) return false;
  blobIndex index{};
  dbCopyBlobIndex(h, &index);
  uint32_t stored = 0;
  if (dbBlobs().find(&index, itemId, kind, &stored) != stOk) return false;
  if (size) *size = stored;
  return true;
}

bool dbItemHasBlob(uint32_t catId, uint32_t itemId, uint32_t kind, uint32_t* size, bool exact) {
  // If item 1 names item 3 as its preview item, a question about item 1 is answered with the BLOBs
  // of item 3.
  if (!exact) {
    const Token t = tokenItem(catId, itemId);
    itemId = dbTokenSubInt20(&t);
  }
  return dbReadBlob(catId, itemId, kind, size);
}

statusCode dbWriteItemBlob(uint32_t catId, uint32_t itemId, uint32_t length, const void* bytes, int64_t target) {
  blobIndex index{};
  statusCode st = dbBlobIndex(catId, &index);
  if (st == stNotFound) return st;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  // The two negative targets are replaced below. Other values are taken as the item id itself.
  uint32_t targetId = static_cast<uint32_t>(target);
  if (target == blobTargetPreviewItem) {
    const Token t = tokenItem(catId, itemId);
    targetId = dbTokenSubInt20(&t);
  } else if (target == blobTargetItem) {
    targetId = itemId;
  }
  if (!h->blobZoneSize) return -2;
  if (st != stOk) return st;
  // A save rewrites the file through a temporary one: never both at once.
  if (!dbCatClaimUse(catId, catUseSaving, catUseSaving)) return stFail;
  st = dbBlobs().overwritePreview(&h->blobs, catId, targetId, bytes, length);
  // Given back before the status is looked at, so that a failed overwrite does not leave the
  // catalog marked as saving and block later calls.
  dbCatSetUse(catId, false, catUseSaving);
  if (st != stOk) return st;
  dbHdrStore(h->modifiedBy, cnvOwnVersionStamp);
  // The event names the item whose preview was written, which need not be the itemId passed in.
  Token t = tokenItem(catId, targetId);
  shellUp().postMessage(appEventObjectChanged, &t, 0);
  return stOk;
}

statusCode dbItemLocalPath(const Token& t, const strBlock* path, bool ask) {
  if (t.kind == tokenKindFoundItem) {
    Token copy = t;
    const Token item = tokenNormalize(copy, false);
    // A hit that no longer leads to an item is no error: nothing is changed and stOk is returned.
    if (item.kind != tokenKindItem) return stOk;
    // The recursion goes one level deep, since the token passed on is of the item kind. The hit's
    // record is refreshed after the item's, so it picks up the new size.
    statusCode st = dbItemLocalPath(item, path, ask);
    itemSummary s{};
    if (st == stOk && dbItemRecord(item.id2, item.id3, &s) == stOk) dbFind().setHitInfo(t.id2, t.id3, s);
    return st;
  }
  if (t.kind != tokenKindItem) return 13;
  // Stays empty when the caller brings a path, so freeing own never releases the caller's string.
  strBlock own{};
  if (!path) {
    own = dbDrive().itemPath(&t, ask);
    if (!strLength(own)) {
      memFreeDA(&own);
      return stFileNotFound;
    }
    path = &own;
  }
  itemInfo* r = nullptr;
  // Confirms that the item exists before the disk is asked. This pointer is not used for writing,
  // as the record is looked up again under the lock.
  statusCode st = dbItemIndex(t.id2, t.id3, &r, -1);
  fileFacts facts{};
  if (st == stOk) st = feFileFacts(*path, &facts);
  // path may point at own, so it must not be used below this line.
  memFreeDA(&own);
  if (st != stOk) return st;
  // The file was asked without the lock; the record changes under it.
  dbCatWriteLock lock;
  CatHeader* h = nullptr;
  if ((st = dbCatItemsAlone(t.id2, lock, &h)) != stOk || (st = dbItemIndex(t.id2, t.id3, &r, -1)) != stOk) return st;

  // Kept before the record is overwritten: the difference for the folders above and the digest
  // decision both need the old values.
  const uint64_t oldSize = r->size;
  const uint32_t oldModified = r->modified;
  const uint32_t modified = facts.modified ? cnvWinFileTime2RwTime(facts.modified, true) : 0;
  if (modified) r->modified = modified;
  if (facts.created) r->created = cnvWinFileTime2RwTime(facts.created, true);
  // A reported size of 0 leaves the stored size alone.
  const bool sized = facts.size != 0 && facts.size != oldSize;
  if (sized) {
    r->size = facts.size;
    // carryUp takes an unsigned amount, so the direction is chosen here: 100 to 150 adds 50 to
    // each folder above, 100 to 40 takes 60 away.
    if (facts.size > oldSize)
      carryUp(t.id2, r->parentId, facts.size - oldSize, false, true);
    else
      carryUp(t.id2, r->parentId, oldSize - facts.size, false);
  }
  // Either sign of change is enough: a different date drops the digest even when the size is the
  // same.
  if ((sized || (modified && modified != oldModified)) && dbCatOptionBit(t.id2, catOptFileCheck))
    dbRemoveItemMd5(t.id2, t.id3);
  lock.release();
  dbCatMarkChanged(t.id2, catChangedItems);
  return stOk;
}

// Works in stages: find the item, ask the user, move the file to the trash, then remove the
// records under the write lock. The catalog is not altered before the last stage, so a refusal, a
// cancelled dialog or a failed deletion leaves its records as they were.
statusCode dbDeleteItemFile(uint32_t catId, uint32_t itemId, bool deleteFile, bool confirm) {
  CatHeader* h = nullptr;
  statusCode st = dbCatWithItems(catId, &h);
  if (st != stOk) return st;
  // The top level is the whole catalogued volume or folder.
  if (itemId == 0) return stFileNotFound;
  uint32_t index = 0;
  if ((st = ciifID(catId, itemId, &index)) != stOk) return st;
  itemInfo* self = static_cast<itemInfo*>(memAtDA(&h->itemTable, index));
  const bool folder = self->flags & itemFlagFolder;
  Token t{tokenKindItem, h->parentFolderId, catId, itemId, 0};

  if (confirm && optGetBool(prfConfirmDeletion)) {
    uiDeletionRequest r{1, deleteFile, 0, 0, t};
    if (uiConfirmDeletion(r) != uiAnswerOk) return stCancelled;
  }

  if (deleteFile) {
    strBlock path = dbDrive().itemPath(&t, true);
    if (!strLength(path)) {
      memFreeDA(&path);
      logMsg(logDetail, "delete catItemFile: could not find file. ", stFileNotFound, 0, LOGSRC, __LINE__);
      return stFileNotFound;
    }
    // Reads as (folder == feIsFolder(path)) or a raw extension: the kinds must agree unless the
    // path has a raw extension.
    const bool agrees = folder == feIsFolder(path) || ftIsRawExt(path);
    if (!agrees || isProtectedPath(catId, path)) {
      logFmt(logDetail, LOGSRC, __LINE__, "delete catItemFile: filePath mismatch: %s", path);
      memFreeDA(&path);
      return stFileNotFound;
    }
    st = feDelete(path, true);
    if (st == stOk)
      logFmt(logDetail, LOGSRC, __LINE__, "deleted catItemFile: %s", path);
    else
      logFmt(logDetail, LOGSRC, __LINE__, "delete catItemFile: could not delete file. %s (%d)", path, st);
    memFreeDA(&path);
    // A file that could not be moved keeps its item.
    if (st != stOk) return st;
  }

  // The file is gone (the user asked, the disk answered) without the lock;
  // the items go under it, found again.
  dbCatWriteLock alone;
  if ((st = dbCatItemsAlone(catId, alone, &h)) != stOk || (st = ciifID(catId, itemId, &index)) != stOk) return st;
  self = static_cast<itemInfo*>(memAtDA(&h->itemTable, index));
  // Items stand parent before child in ascending id, so everything below
  // the item follows it, and the ids removed form an ascending list.
  std::vector<uint32_t> gone{itemId};
  uint64_t filesBelow = 0, foldersBelow = 0, bytesBelow = 0;
  // Read out now, because the compaction below can overwrite this record.
  const uint64_t selfSize = self->size;
  const uint32_t parentId = self->parentId;
  {
    uMutexGuard lock(h->itemTable.mutex);
    auto* items = reinterpret_cast<itemInfo*>(h->itemTable.data);
    const uint64_t n = memCountDA(&h->itemTable);
    std::vector<uint32_t> folders{itemId};  // ascending: items come in id order
    // Kept records slide down over the removed ones, starting at the item's own slot. Deleting 2
    // from items 1 to 6, where 3 and 4 lie in 2, moves 5 and 6 to slots 1 and 2 and leaves three
    // records.
    uint64_t write = index;
    for (uint64_t read = index + 1; read < n; ++read) {
      const itemInfo& it = items[read];
      // A removed folder joins the list, so its children are recognised later in the same pass:
      // deleting 1 adds 2, and then 3 and 4 go because their parent is 2. For a file the test is
      // skipped and later records are kept.
      if (folder && std::binary_search(folders.begin(), folders.end(), it.parentId)) {
        gone.push_back(it.itemId);
        if (it.flags & itemFlagFolder) {
          folders.push_back(it.itemId);
          ++foldersBelow;
        } else {
          ++filesBelow;
          bytesBelow += it.size;
        }
        // gone also holds the item itself, so a size of 1,001 means 1,000 descendants.
        if (gone.size() % progressEvery == 1 && gone.size() > 1)
          logMsg(logDetail, "deleteCatIten progress....", static_cast<int64_t>(gone.size() - 1),
                 static_cast<int64_t>(bytesBelow), LOGSRC, __LINE__);
        continue;
      }
      if (write != read) items[write] = it;
      ++write;
    }
    memTruncateDA(&h->itemTable, write);
    // The records have moved, so what the table cached about them is dropped under the same lock.
    memResetDACache(&h->itemTable);
  }
  memDeleteFDAIds(&h->itemData, gone.data(), gone.size());

  // For a folder the sizes of the files below are used, not those of subfolders, which would count
  // the same bytes twice. Removing a folder with files of 100 and 200 bytes takes 300 from its
  // parent.
  carryUp(catId, parentId, folder ? bytesBelow : selfSize, true);
  auto less = [](uint64_t& v, uint64_t by) { v = v > by ? v - by : 0; };
  // The item itself is counted apart from what lay below it: a folder holding two files takes 1
  // folder, 2 files and 3 items off the header.
  less(h->folderCount, foldersBelow + (folder ? 1 : 0));
  less(h->fileCount, filesBelow + (folder ? 0 : 1));
  less(h->itemCount, gone.size());
  alone.release();
  dbCatMarkChanged(catId, catChangedHeader | catChangedItems | catChangedItemData);
  shellUp().postMessage(appEventObjectRemoved, &t, 0);
  return stOk;
}
