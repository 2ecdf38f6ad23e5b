// catalogFile: loading a catalog's data on demand, reading its catalog texts, replacing a changed catalog.
#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "catalogfiles/catalogFileStorage.h"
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

constexpr uint32_t kNotLoadableBits = 0x0F000000;
constexpr uint32_t kItemInfoMin = sizeof(itemInfo);
// What a failed allocation asks the quota to free beyond the bytes it wanted.
constexpr uint64_t kFreeMargin = 100000;

uint32_t typeCodeOf(const strBlock& path) {
  uint32_t code = 0;
  ftTypeCodeOfPath(path, &code);
  return code;
}

// The start of the item data block and of the BLOB zone; false on overflow.
bool blockOffsets(const CatHeader& h, uint64_t* itemData, uint64_t* blobZone) {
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
  for (uint64_t i = 0; i < table->count; ++i) {
    auto* p = static_cast<uint8_t*>(memAtDA(table, i));
    for (int at : {0, 4, 16, 28, 32}) putLE32(p + at, getBE32(p + at));
    putLE64(p + 8, getBE64(p + 8));
  }
}

// The first place at which an item id is below the one before it, or -1.
int64_t idsGoDown(const DA* table, uint32_t* id, uint32_t* before) {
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

statusCode loadTable(pf::fileHandle fd, const CatHeader& h, uint32_t catId, DA* table) {
  statusCode st = memLoadDA(fd, h.headerSize, h.itemCount, h.itemInfoSize, table);
  if (st == stNoMemory) {
    lsFreeMemory(h.itemCount * h.itemInfoSize + kFreeMargin, catId);
    st = memLoadDA(fd, h.headerSize, h.itemCount, h.itemInfoSize, table);
  }
  return st;
}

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

const itemInfo* itemsOf(const DA& table) { return reinterpret_cast<const itemInfo*>(table.data); }

// The row of the item in a table of ascending ids, or -1.
int64_t rowOf(const DA& table, uint32_t id) {
  const itemInfo* first = itemsOf(table);
  const itemInfo* last = first + table.count;
  const itemInfo* at = std::lower_bound(first, last, id, [](const itemInfo& i, uint32_t v) { return i.itemId < v; });
  return at != last && at->itemId == id ? at - first : -1;
}

bool hasItem(const DA& table, uint32_t id) { return rowOf(table, id) >= 0; }

// The first item whose walk up through its parents comes back to an item of
// the walk (a folder its own parent, folders each other's), so that it never
// reaches the top level; 0 when every walk ends there. Parents are known to
// be in the table. Each row is walked once: a walk stops at a row that an
// earlier walk found reaching the top.
uint32_t parentCycle(const DA& table) {
  const itemInfo* items = itemsOf(table);
  enum : uint8_t { unknown, onWalk, reachesTop };
  std::vector<uint8_t> state(table.count, unknown);
  std::vector<uint64_t> walk;
  for (uint64_t i = 0; i < table.count; ++i) {
    walk.clear();
    for (int64_t row = int64_t(i); row >= 0 && state[uint64_t(row)] != reachesTop;) {
      if (state[uint64_t(row)] == onWalk) return items[row].itemId;
      state[uint64_t(row)] = onWalk;
      walk.push_back(uint64_t(row));
      const uint32_t parent = items[row].parentId;
      row = parent == 0 ? -1 : rowOf(table, parent);
    }
    for (uint64_t row : walk) state[row] = reachesTop;
  }
  return 0;
}

struct dataWithoutItem {
  const DA* table;
  uint32_t id = 0;
  bool found = false;
};

}  // namespace

const char* lsStructureDamage(const DA& table, const FDA& data, uint32_t* itemId) {
  *itemId = 0;
  const itemInfo* items = itemsOf(table);
  for (uint64_t i = 0; items && i < table.count; ++i) {
    const itemInfo& it = items[i];
    *itemId = it.itemId;
    if (it.itemId == 0) return "item id 0";
    if (it.size >> 63) return "item size beyond 2^63";
    if (it.parentId == 0) continue;
    const int64_t parent = rowOf(table, it.parentId);
    if (parent < 0) return "parent not in the item table";
    // Files hold nothing but an archive's members.
    if (!(items[parent].flags & (uint32_t(itemFlagFolder) | itemFlagArchive))) return "parent is not a folder";
  }
  if (items) {
    if (const uint32_t id = parentCycle(table)) {
      *itemId = id;
      return "parents in a cycle";
    }
  }
  if (data.data) {
    dataWithoutItem seen{&table};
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

// ---- loading on demand -------------------------------------------------------------------

namespace {

// "loading catalog ID:..." at level 2, with the option words when the debug
// menu or the scan statistics are on.
void logLoadStart(uint32_t catId, const CatHeader& hdr) {
  const CatHeader* h = &hdr;
  if (logLevelWritten(logDetail)) {
    std::string line = "loading catalog ID:" + std::to_string(catId) + ", last modified " +
                       strRwTimeUtf8(h->modified, cnvDateShortTime) + " by ";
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
}

// One load of a catalog's data from its file, in the stages below; every
// failure goes through fail(), which releases what was read.
class catalogLoad {
 public:
  catalogLoad(uint32_t catId, CatHeader* h, uint32_t started) : catId_(catId), h_(h), started_(started) {}
  statusCode run(bool rebuild, statusCode* reported);

 private:
  statusCode fail(int atStep, statusCode code);
  statusCode open();
  statusCode rereadChanged(const CatHeader& scratch);
  statusCode checkSizes();
  statusCode readItems(bool rebuild, statusCode* reported);
  void readPreviewIndex(statusCode* reported);
  void install();

  const uint32_t catId_;
  CatHeader* h_;
  const uint32_t started_;
  Token token_{};
  strBlock path_{};
  bool writable_ = false;
  pf::fileHandle fd_ = pf::noFile;
  int64_t fileSize_ = 0;
  uint64_t itemDataAt_ = 0, blobZoneAt_ = 0;
  bool sizesKnown_ = false;
  DA table_{};
  FDA data_{};
  blobIndex blobs_{};
};

statusCode catalogLoad::fail(int atStep, statusCode code) {
  feClose(fd_);
  logMsgStr(logNormal, path_, "lsLoadCatData failed: ", typeCodeOf(path_), code, atStep, LOGSRC, __LINE__);
  memFreeDA(&table_);
  memFreeFDA(&data_);
  blobInit(&blobs_);
  memFreeDA(&path_);
  if (code == stNoMemory) lsCheckMemQuota(catId_);
  dbCatSetUse(catId_, false, catUseLoading);
  return code;
}

// The file opened, and its header read into a scratch record: a file that
// changed since its header was read replaces the header and texts in memory.
statusCode catalogLoad::open() {
  token_ = dbCatToken(catId_);
  path_ = dbCatFilePath(catId_);
  writable_ = strLength(path_) && !feIsReadOnly(path_);
  statusCode st = feOpen(path_, &fd_, false, 0, false);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId_);
    logMsgStr(logNormal, path_, "", 0, catId_, st, LOGSRC, __LINE__);
    return fail(stepOpen, st);
  }
  feHandleSize(fd_, &fileSize_);
  logMsgStr(logDetail, path_, writable_ ? "(rw) " : "(r) ", 0, fileSize_, static_cast<int64_t>(h_->inSize), LOGSRC,
            __LINE__);

  CatHeader scratch{};
  st = loadCatHeader(fd_, writable_, &scratch, false, &path_);
  if (st != stOk || scratch.fileShort) {
    if (st != stOk) logErr(st, LOGSRC, __LINE__, catId_);
    logMsgStr(logNormal, path_, "", 0, 22, 0, LOGSRC, __LINE__);
    if (st != stOk) return fail(stepHeader, st);
  }
  // The file changed since its header was read: a later save, or (without
  // changes here) other sizes.
  const uint16_t changed = dbHdrLoad(h_->changedFlags);
  if (scratch.modified > h_->modified ||
      (changed == 0 && (scratch.itemCount != h_->itemCount || scratch.ceSize != h_->ceSize || scratch.inSize != h_->inSize)))
    return rereadChanged(scratch);
  return stOk;
}

// Its header and texts replace the ones in memory.
statusCode catalogLoad::rereadChanged(const CatHeader& fromFile) {
  CatHeader scratch = fromFile;
  logMsgStr(logDetail, path_, "lsLC: catalog file was changed - reloading & replacing: ", lsTypeHlv, scratch.modified,
            h_->modified, LOGSRC, __LINE__);
  strBlock name = strFileNameOf(path_, false, false);
  FDA entries{};
  statusCode st = loadCatalog(fd_, name, writable_, &scratch, &entries, nullptr, false);
  if (st == stOk) {
    scratch.parentFolderId = h_->parentFolderId;
    scratch.viaShortcut = h_->viaShortcut;
    // The entries carry the id that loadCatalog gave them (the file's header's).
    memDeleteFDA(&entries, scratch.catalogId, ceFileName);
    strBlock none = strFromView(u"");
    st = lsReplaceCatalog(catId_, scratch, &entries, h_->parentFolderId, h_->viaShortcut ? none : name);
    memFreeDA(&none);
  }
  memFreeFDA(&entries);
  memFreeDA(&name);
  if (st != stOk) return fail(stepReplace, st);
  h_ = dbGetCatPtr(catId_);
  if (!h_) {
    logErr(stNotFound, LOGSRC, __LINE__, catId_);
    return fail(stepReplace, stNotFound);
  }
  return stOk;
}

// The header in memory against the open file, before anything is allocated
// from its numbers.
statusCode catalogLoad::checkSizes() {
  uint64_t expected = 0;
  sizesKnown_ = blockOffsets(*h_, &itemDataAt_, &blobZoneAt_) &&
                !__builtin_add_overflow(blobZoneAt_, h_->blobZoneSize, &expected) &&
                !__builtin_add_overflow(expected, uint64_t(h_->ceSize), &expected);
  if (sizesKnown_ && expected == static_cast<uint64_t>(fileSize_)) {
    h_->fileShort = 0;
  } else {
    logMsgStr(logNormal, path_, "loadCatData: catFileSizeMismatch detected (expected/actual) :", 0,
              static_cast<int64_t>(expected), fileSize_, LOGSRC, __LINE__);
    h_->fileShort = 1;
  }
  const uint64_t usable = memTotalMemory();
  if (h_->inSize > usable / 2) {
    logMsgStr(logNormal, path_, "loadCatData: catalog not loaded, IN too big!", 0, static_cast<int64_t>(h_->inSize),
              static_cast<int64_t>(usable), LOGSRC, __LINE__);
    return fail(stepTooBig, stNoMemory);
  }
  if (h_->fileShort) {
    // The room the file leaves for the item table, in unsigned steps that
    // stop where the blocks outgrow the file (0 then); -1 for a table size
    // beyond 64 bits.
    uint64_t room = static_cast<uint64_t>(fileSize_);
    for (uint64_t block : {uint64_t(h_->headerSize), uint64_t(h_->ceSize), h_->blobZoneSize, h_->inSize})
      room = block <= room ? room - block : 0;
    uint64_t table = 0;
    const bool tableKnown = !__builtin_mul_overflow(h_->itemCount, uint64_t(h_->itemInfoSize), &table);
    logMsgStr(logNormal, path_, "loadCatData: itemInfoSizeMismatch", 0, static_cast<int64_t>(std::min<uint64_t>(room, INT64_MAX)),
              tableKnown ? static_cast<int64_t>(std::min<uint64_t>(table, INT64_MAX)) : -1, LOGSRC, __LINE__);
  }
  if (h_->itemInfoSize < kItemInfoMin || h_->itemInfoSize > static_cast<uint64_t>(fileSize_) || !sizesKnown_ ||
      itemDataAt_ > static_cast<uint64_t>(fileSize_)) {
    logMsgStr(logNormal, path_, "loadCatData: item table does not fit the file", 0, h_->itemInfoSize,
              static_cast<int64_t>(h_->itemCount), LOGSRC, __LINE__);
    return fail(stepTable, stCatDamaged);
  }
  return stOk;
}

// The item table and the item data block, each checked as it comes, then the
// structure the tree and the saves rely on: a catalog that breaks it is not
// loaded (and so never written back).
statusCode catalogLoad::readItems(bool rebuild, statusCode* reported) {
  statusCode st = loadTable(fd_, *h_, catId_, &table_);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId_);
    logMsgStr(logNormal, path_, "", 0, catId_, st, LOGSRC, __LINE__);
    return fail(stepTable, st);
  }
  if (table_.count != h_->itemCount) {
    logMsg(logNormal, "item count mismatch !!!", static_cast<int64_t>(table_.count), static_cast<int64_t>(h_->itemCount),
           LOGSRC, __LINE__);
    logMsgStr(logNormal, path_, "", 0, catId_, dbTick() - started_, LOGSRC, __LINE__);
    return fail(stepItems, stCatDamaged);
  }
  if (h_->flags & catFlagLegacyItems) swapItems(&table_);
  uint32_t id = 0, before = 0;
  if (idsGoDown(&table_, &id, &before) >= 0) {
    logMsg(logNormal, "ID mismatch in itemInfo", id, before, LOGSRC, __LINE__);
    logMsgStr(logNormal, path_, "", 0, catId_, dbTick() - started_, LOGSRC, __LINE__);
    return fail(stepItems, stCatDamaged);
  }

  // The item data block, whose entries must tile it.
  st = loadItemData(fd_, itemDataAt_, *h_, catId_, &data_);
  if (st != stOk) {
    logMsgStr(logNormal, path_, "catalog could not be loaded (IN failed)", 0, catId_, st, LOGSRC, __LINE__);
    // The block reaching beyond the file is damage; a read error is the read's.
    return fail(stepItemData, st == stInvalid ? statusCode{stCatDamaged} : st);
  }
  if (h_->flags & catFlagLegacyData) {
    statusCode swapped = data_.data ? memSwapFDA(&data_, !(h_->flags & catFlagUtf8Texts)) : statusCode{stOk};
    if (swapped != stOk) *reported = swapped;
  }
  uint32_t low = 0, high = 0;
  if (data_.data && (st = memCheckFDA(&data_, &low, &high, false)) != stOk) {
    logErr(st, LOGSRC, __LINE__, catId_);
    logMsgStr(logNormal, path_, "catalog could not be loaded (IN damaged)", 0, catId_, low, LOGSRC, __LINE__);
    return fail(stepItemData, stCatDamaged);
  }
  if (rebuild && data_.data) memIndexFDA(&data_, 0);

  uint32_t damagedAt = 0;
  if (const char* damage = lsStructureDamage(table_, data_, &damagedAt)) {
    logMsgStr(logNormal, strDuplicateTemp(path_),
              (std::string("loadCatData: catalog damaged, not loaded (") + damage + "): ").c_str(), 0, catId_, damagedAt,
              LOGSRC, __LINE__);
    return fail(stepStructure, stCatDamaged);
  }
  return stOk;
}

// The preview index: a damaged one leaves the items shown, the load reports it.
void catalogLoad::readPreviewIndex(statusCode* reported) {
  if (!h_->blobZoneSize) return;
  const statusCode st = blobReadIndex(&blobs_, blobZoneAt_, fd_, h_->blobZoneSize);
  if (st == stOk) return;
  logErr(st, LOGSRC, __LINE__, catId_);
  logMsgStr(logNormal, path_, "catalog BLOBs could not be loaded correctly...", 0, static_cast<int64_t>(blobZoneAt_),
            static_cast<int64_t>(h_->blobZoneSize), LOGSRC, __LINE__);
  *reported = st;
}

// Counts mended, the data installed in the header, the catalog announced.
void catalogLoad::install() {
  const uint64_t oldFiles = h_->fileCount, oldFolders = h_->folderCount;
  if (lsMendItemCounts(h_, table_)) {
    if (writable_ && dbKeepDamagedOriginal(path_, "counts") != stOk) {
      // An original that cannot be kept is not mended over.
      h_->fileCount = oldFiles;
      h_->folderCount = oldFolders;
    } else {
      logMsgStr(logNormal, strDuplicateTemp(path_), "loadCatData: file and folder counts mended from the item records: ",
                0, static_cast<int64_t>(oldFiles), static_cast<int64_t>(oldFolders), LOGSRC, __LINE__);
      dbCatMarkChanged(catId_, catChangedHeader);
    }
  }
  dbInstallCatData(h_, table_, data_, blobs_);
  dbHdrStore(h_->lastUseTick, dbTick());
  dbCatSetUse(catId_, false, catUseLoading);
  lsCheckMemQuota(catId_);
  shellUp().postMessage(appEventCatalogLoaded, &token_, 0);
  feClose(fd_);
  memFreeDA(&path_);
}

statusCode catalogLoad::run(bool rebuild, statusCode* reported) {
  statusCode st;
  if ((st = open()) != stOk) return st;
  if ((st = checkSizes()) != stOk) return st;
  if ((st = readItems(rebuild, reported)) != stOk) return st;
  readPreviewIndex(reported);
  install();
  return stOk;
}

}  // namespace

statusCode lsLoadCatData(uint32_t catId, bool rebuild, bool verify) {
  if (catId == dbNoCatalog) return stNotFound;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  if (dbCatDataCounts(h)) return stOk;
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
  logLoadStart(catId, *h);

  statusCode reported = stOk;
  if (h->format == catFormatOldest || h->format < catFormatOldest || h->format > catFormat64) {
    // A legacy catalog's problems show in the log only; other kinds have nothing to load.
    if (h->format == catFormatOldest) reported = lsLoadLegacyItems(catId, h);
  } else {
    if (h->flags & kNotLoadableBits) {
      dbCatSetUse(catId, false, catUseLoading);
      return stCatNotLoadable;
    }
    catalogLoad load(catId, h, started);
    if (const statusCode st = load.run(rebuild, &reported); st != stOk) return st;
  }

  dbCatSetUse(catId, false, catUseLoading);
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
  if (!header || !entries || fd <= 0) return stFail;
  *entries = FDA{};
  uint32_t t0 = dbTick();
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
  if (timing) timing[0] += t1 - t0;

  statusCode st = stOk;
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
    uint64_t itemDataAt = 0, blobZoneAt = 0, at = 0;
    if (!blockOffsets(*header, &itemDataAt, &blobZoneAt) || __builtin_add_overflow(blobZoneAt, header->blobZoneSize, &at))
      return failed("ls: lsaoc CE failed. ", stInvalid);
    st = memLoadFDA(fd, at, header->ceSize, entries);
    if (st != stOk) return failed("ls: lsaoc CE failed. ", st);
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
  if (memGetFDA(entries, id, ceUsedSize, &length, &data) == stOk) {
    uint64_t used = 0;
    if (dbUsedSizeOf(std::string_view(reinterpret_cast<const char*>(data), length), &used)) header->usedSizeCache = used;
  }
  if (memGetFDA(entries, id, ceUuid, &length, &data) == stOk)
    header->uuidChecksum = dbUUIDChecksum(std::string_view(reinterpret_cast<const char*>(data), length));
  strBlock name = strFileNameOf(path, false, false);
  DA utf8 = strToUtf8(name);
  memFreeDA(&name);
  if (!entries->data) st = memInitFDA(entries, 64 + utf8.count, false);
  if (st == stOk) st = memChFDA(entries, id, ceFileName, static_cast<uint32_t>(utf8.count), utf8.data);
  memFreeDA(&utf8);
  if (st != stOk) return failed("ls: lsaoc cfdaFN failed. ", st);

  // Texts written on a Mac are Mac Roman.
  if ((header->flags & catFlagLegacyTexts) && !(header->flags & catFlagUtf8Texts)) {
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
  if (!saveFirst && dbCatChangedFlags(catId))
    logMsgStr(logNormal, fileName, "ls: replace catalog - unsaved changes dropped for the newer file: ", 0, catId,
              dbCatChangedFlags(catId), LOGSRC, __LINE__);
  statusCode st = dbUnloadCatalog(catId, false, saveFirst, nullptr);
  if (st != stOk) return st;
  auto failed = [&](statusCode code) {
    logErr(code, LOGSRC, __LINE__, catId);
    logMsgStr(logNormal, fileName, "", 0, 22, 0, LOGSRC, __LINE__);
    return statusCode{stFail};
  };
  CatHeader fresh = header;
  fresh.catalogId = catId;
  fresh.parentFolderId = parentFolderId;
  if ((st = dbReplaceCatHeader(catId, fresh)) != stOk) return failed(st);
  if (CatHeader* h = dbGetCatPtr(catId)) h->parentFolderId = parentFolderId;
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
    dbCatNamesLock lock;
    if ((st = memCopyFDAToId(entries, store, catId)) != stOk) return failed(st);
  }
  Token t = dbCatToken(catId);
  shellUp().postMessage(appEventObjectChanged, &t, 0);
  return stOk;
}

// ---- registration ----------------------------------------------------------------------------

void lsRegisterHooks() {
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
    // A reload of the database stops the sync thread (answering what it
    // sends meanwhile) and starts a new one over the folder read anew.
    t.abortSyncThread = [] { lsAbortSyncThread(true); };
    t.startSyncThread = [] { lsStartSyncThread(false); };
    t.autoSync = lsQueueAutoSync;
    return t;
  }();
  dbSetReloadHooks(&reload);
  blobRegisterHooks();
}
