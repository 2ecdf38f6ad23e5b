// LoadSave: loading a catalog's data on demand, reading its catalog texts, replacing a changed catalog.
#include <algorithm>
#include <cstring>
#include <string>

#include "catalogfiles/BLOBEngine.h"
#include "catalogfiles/LoadSave.h"
#include "catalogfiles/LoadSaveStorage.h"
#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/stringEdit.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/memoryFiles.h"

namespace {

// Any one of these bits in the header's flags is enough for lsLoadCatData to refuse the catalog
// before it opens the file.
constexpr uint32_t kNotLoadableBits = 0x0F000000;
// Smallest record size that a file may state. With less, reading a record as an itemInfo would run
// past the record's end.
constexpr uint32_t kItemInfoMin = sizeof(itemInfo);
// What a failed allocation asks the quota to free beyond the bytes it wanted.
constexpr uint64_t kFreeMargin = 100000;

// Serves log lines only, so the call's result is ignored and the code starts at 0 to be defined in
// every case.
uint32_t typeCodeOf(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return code;
}

// The string block is owned here and freed once its text has been copied into the std::string.
std::string dateText(uint32_t t, uint32_t code) {
  strBlock s = strFromRwTime(t, code, false);
  std::string r = strViewToUtf8(strView(s));
  memFreeDA(&s);
  return r;
}

// The start of the item data block and of the BLOB zone; false on overflow.
bool blockOffsets(const CatHeader& h, uint64_t* itemData, uint64_t* blobZone) {
  // Offsets add up in file order: a 144-byte header and 10 records of 36 bytes put the item data
  // at 504, and 500 bytes of item data put the BLOB zone at 1004. When false is returned the
  // outputs may be unset or wrapped, so callers must not seek by them.
  uint64_t table;
  if (__builtin_mul_overflow(h.itemCount, uint64_t(h.itemInfoSize), &table) ||
      __builtin_add_overflow(table, uint64_t(h.headerSize), itemData) ||
      __builtin_add_overflow(*itemData, h.inSize, blobZone))
    return false;
  return true;
}

// Converts a big-endian item table in place: every number but the type and
// creator codes, which records keep in reading order.
void swapItems(DA* table) {
  // Works on bytes at fixed offsets, so each record must have at least 36 of them; lsLoadCatData
  // refuses smaller record sizes before it loads the table. Offset 8 holds the one 64-bit number,
  // and bytes 20 to 27 are the codes left as they are.
  for (uint64_t i = 0; i < table->count; ++i) {
    auto* p = static_cast<uint8_t*>(memAtDA(table, i));
    for (int at : {0, 4, 16, 28, 32}) putLE32(p + at, getBE32(p + at));
    putLE64(p + 8, getBE64(p + 8));
  }
}

// The first place at which an item id is below the one before it, or -1.
int64_t idsGoDown(const DA* table, uint32_t* id, uint32_t* before) {
  // Equal neighbours pass, only a step down is reported: for the ids 5, 7, 7, 6 the result is 3,
  // with *id 6 and *before 7. Starting at 0 lets the first record pass whatever its id. hasItem
  // depends on this order.
  uint32_t last = 0;
  for (uint64_t i = 0; i < table->count; ++i) {
    uint32_t cur = getLE32(static_cast<const uint8_t*>(memAtDA(table, i)));
    if (cur < last) {
      *id = cur;
      *before = last;
      return static_cast<int64_t>(i);
    }
    last = cur;
  }
  return -1;
}

// Tries a second time only when memory ran out, after asking for the table's bytes plus the margin
// to be freed. The product cannot overflow here, because lsLoadCatData has already put the same
// sizes through blockOffsets.
statusCode loadTable(pf::fileHandle fd, const CatHeader& h, uint32_t catId, DA* table) {
  statusCode st = memLoadDA(fd, h.headerSize, h.itemCount, h.itemInfoSize, table);
  if (st == stNoMemory) {
    lsFreeMemory(h.itemCount * h.itemInfoSize + kFreeMargin, catId);
    st = memLoadDA(fd, h.headerSize, h.itemCount, h.itemInfoSize, table);
  }
  return st;
}

// Same single retry as loadTable. Adding the margin cannot wrap, since the caller has refused an
// inSize above half of the memory.
statusCode loadItemData(pf::fileHandle fd, uint64_t at, const CatHeader& h, uint32_t catId, FDA* data) {
  statusCode st = memLoadFDA(fd, at, h.inSize, data);
  if (st == stNoMemory) {
    lsFreeMemory(h.inSize + kFreeMargin, catId);
    st = memLoadFDA(fd, at, h.inSize, data);
  }
  return st;
}

// The failing steps of lsLoadCatData, named in its last line.
enum : int { stepOpen = 9, stepHeader = 11, stepReplace = 12, stepTooBig = 14, stepTable = 16, stepItems = 17,
             stepItemData = 19, stepStructure = 20 };

// Views the records in place without converting them, so a big-endian table must have gone through
// swapItems first.
const itemInfo* itemsOf(const DA& table) { return reinterpret_cast<const itemInfo*>(table.data); }

// Binary search, so the ids must not go down anywhere; in an unsorted table it could miss an id
// that is there. Repeated ids do no harm, and an empty table gives false.
bool hasItem(const DA& table, uint32_t id) {
  const itemInfo* first = itemsOf(table);
  const itemInfo* last = first + table.count;
  const itemInfo* at = std::lower_bound(first, last, id, [](const itemInfo& i, uint32_t v) { return i.itemId < v; });
  return at != last && at->itemId == id;
}

// Context for the walk in lsStructureDamage: the table goes in, and the first id without a record
// comes out.
struct dataWithoutItem {
  const DA* table;
  uint32_t id = 0;
  bool found = false;
};

}  // namespace

// Returns a fixed text naming the first damage, with *itemId telling where, or null with *itemId 0
// when there is none. The table must already be sorted by id and in native byte order, because
// parents and data entries are looked up with hasItem.
const char* lsStructureDamage(const DA& table, const FDA& data, uint32_t* itemId) {
  *itemId = 0;
  const itemInfo* items = itemsOf(table);
  for (uint64_t i = 0; items && i < table.count; ++i) {
    const itemInfo& it = items[i];
    *itemId = it.itemId;
    // A parentId of 0 is accepted below as having no parent, so 0 cannot also name an item.
    if (it.itemId == 0) return "item id 0";
    // A size with its top bit set would turn negative in signed 64-bit arithmetic.
    if (it.size >> 63) return "item size beyond 2^63";
    // The whole table is searched, so a parent may stand before or after its child.
    if (it.parentId != 0 && !hasItem(table, it.parentId)) return "parent not in the item table";
  }
  // An empty store has nothing to check, whatever the table holds.
  if (data.data) {
    dataWithoutItem seen{&table};
    // The walk takes a non-const store, but the callback only reads, so the const_cast changes
    // nothing. Returning false ends the walk at the first entry without a record. With an empty
    // table the very first entry already counts as such.
    memWalkFDA(const_cast<FDA*>(&data), &seen, [](uint32_t id, uint32_t, uint32_t, const uint8_t*, void* ctx) {
      auto* s = static_cast<dataWithoutItem*>(ctx);
      if (s->table->data && hasItem(*s->table, id)) return true;
      s->id = id;
      s->found = true;
      return false;
    });
    if (seen.found) {
      *itemId = seen.id;
      return "item data without its item";
    }
  }
  *itemId = 0;
  return nullptr;
}

// Returns true only when it changed the header. With 10 records of which 3 are folders, a header
// saying 7 files and 4 folders (sum 11) becomes 7 and 3, while one saying 5 and 5 (sum 10) is left
// alone. Headers of the two audio CD kinds are not touched.
bool lsMendItemCounts(CatHeader* h, const DA& table) {
  if (h->mediumKind == mkAudioCd || h->mediumKind == mkExtendedAudioCd) return false;
  uint64_t folders = 0;
  const itemInfo* items = itemsOf(table);
  for (uint64_t i = 0; items && i < table.count; ++i)
    if (items[i].flags & itemFlagFolder) ++folders;
  const uint64_t files = table.count - folders;
  if (h->fileCount == files && h->folderCount == folders) return false;
  // Only counts that cannot be the records' are mended: a scan stores files
  // and folders that add up to the item records.
  if (h->fileCount + h->folderCount == table.count) return false;
  h->fileCount = files;
  h->folderCount = folders;
  return true;
}

namespace {

}  // namespace

// ---- loading on demand -------------------------------------------------------------------

statusCode lsLoadCatData(uint32_t catId, bool rebuild, bool verify) {
  // The tests up to the claim return without cleanup. A catalog whose data is already in memory is
  // a success, so callers may call this whenever they need the data.
  if (catId == dbNoCatalog) return stNotFound;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  if (dbCatDataCounts(h)) return stOk;
  // The claim keeps a second thread from loading the same catalog. From here on each way out must
  // clear catUseLoading, or the catalog could not be claimed again.
  if (!dbCatClaimUse(catId, catUseLoading, 0)) {
    logMsg(logDetail, "loadCatData: catStillUsed for Load", dbHdrLoad(h->useFlags), catUseLoading, LOGSRC, __LINE__);
    return stFail;
  }
  // Another thread may have finished a load between the test and the claim.
  if (dbCatDataCounts(h)) {
    dbCatSetUse(catId, false, catUseLoading);
    return stOk;
  }
  const uint32_t started = dbTick();
  // The date and version texts are built only when the detail level is written, which spares that
  // work on other loads.
  if (logLevelWritten(logDetail)) {
    std::string line = "loading catalog ID:" + std::to_string(catId) + ", last modified " +
                       dateText(h->modified, cnvDateShortTime) + " by ";
    strBlock by = strFromVersionStamp(h->modifiedBy, true);
    line += strViewToUtf8(strView(by));
    memFreeDA(&by);
    if (optGetBool(prfShowDebugMenu) || optGetBool(prfScnShowPerformanceStats)) {
      char words[48];
      std::snprintf(words, sizeof words, ", (%#08x/%#08x)", h->catOptions, h->fileWord2);
      line += words;
    }
    logMsg(logDetail, line.c_str(), h->catOptions, h->fileWord2, LOGSRC, __LINE__);
  }

  // Collects problems that do not stop the load: a failed byte swap, an unreadable BLOB index, or
  // anything from a legacy catalog. They end up in the closing log line while the function still
  // returns stOk, so that status alone does not prove that data was installed.
  statusCode reported = stOk;
  if (h->format == catFormatOldest || h->format < catFormatOldest || h->format > catFormat64) {
    // A legacy catalog's problems show in the log only; other kinds have nothing to load.
    if (h->format == catFormatOldest) reported = lsLoadLegacyItems(catId, h);
  } else {
    // Nothing is open or allocated yet, so releasing the claim is all the cleanup this exit needs.
    if (h->flags & kNotLoadableBits) {
      dbCatSetUse(catId, false, catUseLoading);
      return stCatNotLoadable;
    }
    Token token = dbCatToken(catId);
    strBlock path = dbCatFilePath(catId);
    // Passed on to the header reader, and decides below whether a copy of a damaged original is
    // kept.
    const bool writable = strLength(path) && !feIsReadOnly(path);
    pf::fileHandle fd = pf::noFile;
    // These start empty so that fail can release them at whichever step it is called. Once
    // dbInstallCatData has taken them over, this function no longer frees them.
    DA table{};
    FDA data{};
    blobIndex blobs{};
    statusCode st = feOpen(path, &fd, false, 0, false);
    // The common way out after the open. The path is logged before it is freed, and the claim is
    // dropped last, after the quota check that follows a lack of memory. The file and the path are
    // gone afterwards, so it is used only in a return statement.
    auto fail = [&](int atStep, statusCode code) {
      feClose(fd);
      logMsgStr(logNormal, path, "lsLoadCatData failed: ", typeCodeOf(path), code, atStep, LOGSRC, __LINE__);
      memFreeDA(&table);
      memFreeFDA(&data);
      blobInit(&blobs);
      memFreeDA(&path);
      if (code == stNoMemory) lsCheckMemQuota(catId);
      dbCatSetUse(catId, false, catUseLoading);
      return code;
    };
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
      logMsgStr(logNormal, path, "", 0, catId, st, LOGSRC, __LINE__);
      return fail(stepOpen, st);
    }
    int64_t fileSize = 0;
    feHandleSize(fd, &fileSize);
    logMsgStr(logDetail, path, writable ? "(rw) " : "(r) ", 0, fileSize, static_cast<int64_t>(h->inSize), LOGSRC,
              __LINE__);

    // The header is read again into a scratch copy, so the one in memory stays untouched until the
    // two have been compared.
    CatHeader scratch{};
    st = loadCatHeader(fd, writable, &scratch, false, &path);
    // A short file is only logged at this point. Whether its blocks can be loaded is decided by
    // the checks further down.
    if (st != stOk || scratch.fileShort) {
      if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
      logMsgStr(logNormal, path, "", 0, 22, 0, LOGSRC, __LINE__);
      if (st != stOk) return fail(stepHeader, st);
    }

    // The file changed since its header was read: a later save, or (without
    // changes here) other sizes. Its header and texts replace the ones in memory.
    const uint16_t changed = dbHdrLoad(h->changedFlags);
    // A newer file wins even over unsaved changes here. Different sizes count only when nothing is
    // unsaved, because changes made in memory may explain the difference themselves. With a time
    // of 2000 in the file and 1000 in memory the header is replaced in either case.
    if (scratch.modified > h->modified ||
        (changed == 0 && (scratch.itemCount != h->itemCount || scratch.ceSize != h->ceSize || scratch.inSize != h->inSize))) {
      logMsgStr(logDetail, path, "lsLC: catalog file was changed - reloading & replacing: ", lsTypeHlv, scratch.modified,
                h->modified, LOGSRC, __LINE__);
      strBlock name = strFileNameOf(path, false, false);
      FDA entries{};
      // The scratch header is already filled, so loadCatalog does not read it again unless one of
      // its creation fields is 0.
      st = loadCatalog(fd, name, writable, &scratch, &entries, nullptr, false);
      if (st == stOk) {
        // These two come from the header in memory, so the catalog keeps its place in the folder
        // tree and its shortcut mark.
        scratch.parentFolderId = h->parentFolderId;
        scratch.viaShortcut = h->viaShortcut;
        // The entries carry the id that loadCatalog gave them (the file's header's).
        memDeleteFDA(&entries, scratch.catalogId, ceFileName);
        // lsReplaceCatalog stores a file name only when it gets one, so a catalog reached through
        // a shortcut gets none.
        strBlock none = strFromView(u"");
        st = lsReplaceCatalog(catId, scratch, &entries, h->parentFolderId, h->viaShortcut ? none : name);
        memFreeDA(&none);
      }
      memFreeFDA(&entries);
      memFreeDA(&name);
      if (st != stOk) return fail(stepReplace, st);
      // The replacement may have put another header in place, so the old pointer must not be used
      // any more.
      h = dbGetCatPtr(catId);
      if (!h) {
        logErr(stNotFound, LOGSRC, __LINE__, catId);
        return fail(stepReplace, stNotFound);
      }
    }

    // The header in memory against the open file.
    uint64_t itemDataAt = 0, blobZoneAt = 0, expected = 0;
    // From here on the header in memory is used, not the scratch copy. A 200-byte header, 360
    // bytes of items, 500 of item data, no BLOB zone and 80 of catalog extras must make a file of
    // exactly 1,140 bytes. One byte more or less sets fileShort, as does an overflow.
    const bool sizesKnown = blockOffsets(*h, &itemDataAt, &blobZoneAt) &&
                            !__builtin_add_overflow(blobZoneAt, h->blobZoneSize, &expected) &&
                            !__builtin_add_overflow(expected, uint64_t(h->ceSize), &expected);
    if (sizesKnown && expected == static_cast<uint64_t>(fileSize)) {
      h->fileShort = 0;
    } else {
      logMsgStr(logNormal, path, "loadCatData: catFileSizeMismatch detected (expected/actual) :", 0,
                static_cast<int64_t>(expected), fileSize, LOGSRC, __LINE__);
      h->fileShort = 1;
    }
    const uint64_t usable = memTotalMemory();
    // Item data may take up to half of the memory reported. With 16 GiB, a block above 8 GiB is
    // refused before any allocation is tried.
    if (h->inSize > usable / 2) {
      logMsgStr(logNormal, path, "loadCatData: catalog not loaded, IN too big!", 0, static_cast<int64_t>(h->inSize),
                static_cast<int64_t>(usable), LOGSRC, __LINE__);
      return fail(stepTooBig, stNoMemory);
    }
    if (h->fileShort) {
      // The bytes left for the item table once the other blocks are taken off. It goes to the log
      // only and can be negative, hence the signed arithmetic.
      const int64_t room = fileSize - int64_t(h->headerSize) - int64_t(h->ceSize) - static_cast<int64_t>(h->blobZoneSize) -
                           static_cast<int64_t>(h->inSize);
      logMsgStr(logNormal, path, "loadCatData: itemInfoSizeMismatch", 0, room,
                static_cast<int64_t>(h->itemCount * h->itemInfoSize), LOGSRC, __LINE__);
    }

    // The item table: checked on every load, before anything is allocated.
    if (h->itemInfoSize < kItemInfoMin || h->itemInfoSize > static_cast<uint64_t>(fileSize) || !sizesKnown ||
        itemDataAt > static_cast<uint64_t>(fileSize)) {
      logMsgStr(logNormal, path, "loadCatData: item table does not fit the file", 0, h->itemInfoSize,
                static_cast<int64_t>(h->itemCount), LOGSRC, __LINE__);
      return fail(stepTable, stCatDamaged);
    }
    st = loadTable(fd, *h, catId, &table);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
      logMsgStr(logNormal, path, "", 0, catId, st, LOGSRC, __LINE__);
      return fail(stepTable, st);
    }
    // The checks that follow go by the count really loaded, so it has to be the one the header
    // promises.
    if (table.count != h->itemCount) {
      logMsg(logNormal, "item count mismatch !!!", static_cast<int64_t>(table.count), static_cast<int64_t>(h->itemCount),
             LOGSRC, __LINE__);
      logMsgStr(logNormal, path, "", 0, catId, dbTick() - started, LOGSRC, __LINE__);
      return fail(stepItems, stCatDamaged);
    }
    // Must come before the order check, which reads the ids as little-endian numbers.
    if (h->flags & catFlagLegacyItems) swapItems(&table);
    uint32_t id = 0, before = 0;
    if (idsGoDown(&table, &id, &before) >= 0) {
      logMsg(logNormal, "ID mismatch in itemInfo", id, before, LOGSRC, __LINE__);
      logMsgStr(logNormal, path, "", 0, catId, dbTick() - started, LOGSRC, __LINE__);
      return fail(stepItems, stCatDamaged);
    }

    // The item data block, whose entries must tile it.
    st = loadItemData(fd, itemDataAt, *h, catId, &data);
    if (st != stOk) {
      logMsgStr(logNormal, path, "catalog could not be loaded (IN failed)", 0, catId, st, LOGSRC, __LINE__);
      // The block reaching beyond the file is damage; a read error is the read's.
      return fail(stepItemData, st == stInvalid ? statusCode{stCatDamaged} : st);
    }
    // The swap has to come before memCheckFDA, which walks the entries in native order. A swap
    // that fails is only noted here; whether the block can be used is for that check to decide.
    if (h->flags & catFlagLegacyData) {
      statusCode swapped = data.data ? memSwapFDA(&data, !(h->flags & catFlagUtf8Texts)) : statusCode{stOk};
      if (swapped != stOk) reported = swapped;
    }
    uint32_t low = 0, high = 0;
    if (data.data && (st = memCheckFDA(&data, &low, &high, false)) != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
      logMsgStr(logNormal, path, "catalog could not be loaded (IN damaged)", 0, catId, low, LOGSRC, __LINE__);
      return fail(stepItemData, stCatDamaged);
    }
    // Built on request only, and not before the entries have passed the check.
    if (rebuild && data.data) memIndexFDA(&data, 0);

    // What the tree and the saves rely on: a catalog that breaks it is not
    // loaded (and so never written back).
    uint32_t damagedAt = 0;
    // Can run only now: it needs the ids in order and the entries checked.
    if (const char* damage = lsStructureDamage(table, data, &damagedAt)) {
      logMsgStr(logNormal, strDuplicateTemp(path),
                (std::string("loadCatData: catalog damaged, not loaded (") + damage + "): ").c_str(), 0, catId,
                damagedAt, LOGSRC, __LINE__);
      return fail(stepStructure, stCatDamaged);
    }

    // A BLOB index that cannot be read does not stop the load. The items stay usable, and the
    // status goes into the closing log line.
    if (h->blobZoneSize) {
      st = blobReadIndex(&blobs, blobZoneAt, fd, h->blobZoneSize);
      if (st != stOk) {
        logErr(st, LOGSRC, __LINE__, catId);
        logMsgStr(logNormal, path, "catalog BLOBs could not be loaded correctly...", 0,
                  static_cast<int64_t>(blobZoneAt), static_cast<int64_t>(h->blobZoneSize), LOGSRC, __LINE__);
        reported = st;
      }
    }
    // Kept for the log line, since mending overwrites both counts.
    const uint64_t oldFiles = h->fileCount, oldFolders = h->folderCount;
    if (lsMendItemCounts(h, table)) {
      logMsgStr(logNormal, strDuplicateTemp(path), "loadCatData: file and folder counts mended from the item records: ",
                0, static_cast<int64_t>(oldFiles), static_cast<int64_t>(oldFolders), LOGSRC, __LINE__);
      // The copy of the original is made before the catalog is marked as changed, because the mark
      // may lead to a save over that file.
      if (writable) dbKeepDamagedOriginal(path, "counts");
      dbCatMarkChanged(catId, catChangedHeader);
    }
    // The data is installed and the use tick set before the claim is dropped, so another thread
    // finds either the claim or the finished data. The quota check comes after that and sees this
    // catalog as just used, not as idle.
    dbInstallCatData(h, table, data, blobs);
    dbHdrStore(h->lastUseTick, dbTick());
    dbCatSetUse(catId, false, catUseLoading);
    lsCheckMemQuota(catId);
    shellUp().postMessage(appEventCatalogLoaded, &token, 0);
    feClose(fd);
    memFreeDA(&path);
  }

  // Legacy catalogs and kinds with nothing to load arrive here with the claim still held.
  dbCatSetUse(catId, false, catUseLoading);
  // Runs after the claim has been released, and also when problems were reported.
  if (verify) dbModules().verifyCatalog(catId);
  const uint32_t ms = dbTick() - started;
  if (reported != stOk)
    logFmt(logNormal, LOGSRC, __LINE__, "loaded catalog, but with problems... (ID:%lu/%lums/err:%lu)", catId, ms,
           static_cast<uint32_t>(static_cast<int32_t>(reported)));
  else if (ms > 100)
    logFmt(logDetail, LOGSRC, __LINE__, "catalog loaded... (ID:%lu/%lums)", catId, ms);
  return stOk;
}

// ---- the catalog texts ---------------------------------------------------------------------

statusCode loadCatalog(pf::fileHandle fd, const strBlock& path, bool writable, CatHeader* header, FDA* entries,
                       uint32_t* timing, bool quiet) {
  // The store in *entries is overwritten without being freed, so callers must not pass one that
  // still owns memory.
  if (!header || !entries || fd <= 0) return stFail;
  *entries = FDA{};
  uint32_t t0 = dbTick();
  // A caller that has read the header already passes it filled and saves a second read. Either
  // creation field being 0 is taken as not read yet.
  if (header->created == 0 || header->createdBy == 0) {
    statusCode st = loadCatHeader(fd, writable, header, quiet, &path);
    if (st != stOk && quiet) return st;
    if (st != stOk) {
      logMsgStr(logNormal, path, "loadCatalog: loadCatHeader failed. ", typeCodeOf(path), header->catalogId,
                header->modifiedBy, LOGSRC, __LINE__);
      return st;
    }
    if (header->fileShort && !quiet) {
      logMsgStr(logDetail, path, "loadCatalog: catalog suspicious. ", typeCodeOf(path), header->catalogId,
                header->modifiedBy, LOGSRC, __LINE__);
      logErr(0, LOGSRC, __LINE__);
    }
  }
  uint32_t t1 = dbTick();
  // Times are added, not set, so a caller can sum them over many catalogs and must start both
  // slots at 0. Slot 0 is the header, slot 1 the texts; the latter grows only when the end of the
  // function is reached.
  if (timing) timing[0] += t1 - t0;

  statusCode st = stOk;
  // Empties the store, so after these failures the caller holds no half-read entries.
  auto failed = [&](const char* msg, statusCode code) {
    memFreeFDA(entries);
    if (!quiet) logMsgStr(logNormal, path, msg, lsTypeHlv, 22, code, LOGSRC, __LINE__);
    return code;
  };
  if (header->format == catFormatOldest) {
    st = lsLoadLegacyCatNames(fd, *header, entries);
    if (st != stOk) {
      logErr(st, LOGSRC, __LINE__);
      memFreeFDA(entries);
      if (!quiet) logMsgStr(logNormal, path, "", 0, 22, 0, LOGSRC, __LINE__);
      return st;
    }
  } else {
    // The catalog extras follow the BLOB zone: with the zone at 1004 and 96 bytes long they start
    // at 1100.
    uint64_t itemDataAt = 0, blobZoneAt = 0, at = 0;
    if (!blockOffsets(*header, &itemDataAt, &blobZoneAt) || __builtin_add_overflow(blobZoneAt, header->blobZoneSize, &at))
      return failed("ls: lsaoc CE failed. ", stInvalid);
    st = memLoadFDA(fd, at, header->ceSize, entries);
    if (st != stOk) return failed("ls: lsaoc CE failed. ", st);
    // The order matters: entries must be in native byte order before they are checked, and checked
    // before their ids are rewritten. The lookups below rely on the rewrite, as they search under
    // the header's catalog id. A 64-bit catalog is never swapped, whatever its flags say.
    if (entries->data) {
      if (header->format != catFormat64 && (header->flags & catFlagLegacyTexts) &&
          (st = memSwapFDA(entries, false)) != stOk)
        return failed("ls: lsaoc mecfda failed. ", st);
      uint32_t low = 0, high = 0;
      if ((st = memCheckFDA(entries, &low, &high, false)) != stOk) return failed("ls: lsaoc mcfda failed. ", st);
      if ((st = memSetFDAId(entries, header->catalogId)) != stOk) return failed("ls: lsaoc madjid failed. ", st);
    }
  }

  const uint32_t id = header->catalogId;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  // Both entries are optional. Without them, or with a size text that cannot be parsed, the header
  // keeps the values it had.
  if (memGetFDA(entries, id, ceUsedSize, &length, &data) == stOk) {
    uint64_t used = 0;
    if (dbUsedSizeOf(std::string_view(reinterpret_cast<const char*>(data), length), &used)) header->usedSizeCache = used;
  }
  if (memGetFDA(entries, id, ceUuid, &length, &data) == stOk)
    header->uuidChecksum = dbUUIDChecksum(std::string_view(reinterpret_cast<const char*>(data), length));
  strBlock name = strFileNameOf(path, false, false);
  DA utf8 = strToUtf8(name);
  memFreeDA(&name);
  // A file without catalog extras leaves no store, so one is made with room for the file name. The
  // name is taken from the path and not from the file's contents, so it follows a file that was
  // renamed.
  if (!entries->data) st = memInitFDA(entries, 64 + utf8.count, false);
  if (st == stOk) st = memChFDA(entries, id, ceFileName, static_cast<uint32_t>(utf8.count), utf8.data);
  memFreeDA(&utf8);
  if (st != stOk) return failed("ls: lsaoc cfdaFN failed. ", st);

  // Texts written on a Mac are Mac Roman.
  if ((header->flags & catFlagLegacyTexts) && !(header->flags & catFlagUtf8Texts)) {
    // The bytes are converted in place within the store. A missing comment is normal, but a
    // missing name makes the result stNotFound; the store stays filled then, so the caller has to
    // free it after that status too.
    for (uint32_t type : {ceComment, ceName}) {
      if (memGetFDA(entries, id, type, &length, &data) == stOk) {
        cnvMacRomanTo1252(data, length);
      } else if (type == ceName) {
        st = stNotFound;
      }
    }
  }
  if (timing) timing[1] += dbTick() - t1;
  return st;
}

// ---- replacing a catalog -------------------------------------------------------------------

statusCode lsReplaceCatalog(uint32_t catId, const CatHeader& header, FDA* entries, uint32_t parentFolderId,
                            const strBlock& fileName, bool saveFirst) {
  if (!entries) return stFail;
  // Without saveFirst the unsaved changes are lost, and this line is the trace they leave.
  if (!saveFirst && dbCatChangedFlags(catId))
    logMsgStr(logNormal, fileName, "ls: replace catalog - unsaved changes dropped for the newer file: ", 0, catId,
              dbCatChangedFlags(catId), LOGSRC, __LINE__);
  // The old data has to go before its header is replaced. If unloading fails, its status is
  // returned as it is and nothing has been replaced.
  statusCode st = dbUnloadCatalog(catId, false, saveFirst, nullptr);
  if (st != stOk) return st;
  // From here on callers see stFail for every failure; the real status appears only in the log.
  auto failed = [&](statusCode code) {
    logErr(code, LOGSRC, __LINE__, catId);
    logMsgStr(logNormal, fileName, "", 0, 22, 0, LOGSRC, __LINE__);
    return statusCode{stFail};
  };
  // The header passed in may carry a provisional id, so a copy is given the id and parent folder
  // under which the catalog is known.
  CatHeader fresh = header;
  fresh.catalogId = catId;
  fresh.parentFolderId = parentFolderId;
  if ((st = dbReplaceCatHeader(catId, fresh)) != stOk) return failed(st);
  if (CatHeader* h = dbGetCatPtr(catId)) h->parentFolderId = parentFolderId;
  // The entries may still carry the id of the file's header, and are moved to catId before the
  // file name is added under it.
  if (entries->data && (st = memSetFDAId(entries, catId)) != stOk) return failed(st);
  if (strLength(fileName)) {
    DA utf8 = strToUtf8(fileName);
    if (!entries->data) memInitFDA(entries, 64 + utf8.count, false);
    st = memChFDA(entries, catId, ceFileName, static_cast<uint32_t>(utf8.count), utf8.data);
    memFreeDA(&utf8);
    if (st != stOk) return failed(st);
  }
  if (entries->data && entries->used) {
    FDA* store = dbCatNames();
    if (!store) return failed(stInvalid);
    // Held only while the entries are copied into the shared store; the block ends before the
    // message is posted.
    dbCatNamesLock lock;
    if ((st = memCopyFDAToId(entries, store, catId)) != stOk) return failed(st);
  }
  Token t = dbCatToken(catId);
  shellUp().postMessage(appEventObjectChanged, &t, 0);
  return stOk;
}

// ---- registration ----------------------------------------------------------------------------

void lsRegisterHooks() {
  // The address of the table is handed over, so the table is static and outlives this call. The
  // lambdas capture nothing, which lets them convert to plain function pointers, and they turn the
  // integer flags into bool.
  static const dbCatFileHooks hooks = [] {
    dbCatFileHooks t{};
    t.loadCatData = [](uint32_t catId, int32_t rebuild, int32_t verify) {
      return lsLoadCatData(catId, rebuild != 0, verify != 0);
    };
    t.checkCatalog = lsCheckCatalog;
    // A save that found the file newer reloads on its own thread, and the
    // file wins: saving the catalog first would only meet the newer file again.
    t.reloadCatalog = [](uint32_t catId) { return lsReloadCatalog(catId, nullptr, false, true); };
    t.logStorage = lsLogStorage;
    t.openCatalogWrite = lsOpenCatalogWrite;
    t.folderFreeSpace = [](uint32_t folderId) { return lsFolderFreeSpace(folderId, true); };
    return t;
  }();
  dbSetCatFileHooks(&hooks);
  static const dbReloadHooks reload = [] {
    dbReloadHooks t{};
    t.initRootFolder = lsInitRCF;
    t.loadCatalogs = [](bool withSettings) { return lsLoadCatalogs(false, withSettings); };
    t.writeFolderInfo = lsWriteFolderInfo;
    return t;
  }();
  dbSetReloadHooks(&reload);
  blobRegisterHooks();
}
