// Module scan: the old catalog of an update made ready for QuickUpdate.
#include <algorithm>
#include <chrono>
#include <cstring>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "database/dbCatChecks.h"
#include "database/dbCatStats.h"
#include "database/dbItemFiles.h"
#include "database/dbSave.h"
#include "scan/scanQuickUpdate.h"
#include "system/debug.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t msgLoadingOriginal = 8778;  // "loading original catalog..."
constexpr statusCode stCatalogUnavailable = stInvalid;  // the old catalog cannot be loaded or found
// Content kinds that a relieved catalog may lack: read afresh.
constexpr uint32_t relievedKinds[] = {7, 8, 15, 17, 20, 22, 24};
// How long the take-out waits for readers of the catalog to end.
constexpr uint32_t readerWaitMs = 5000;

const itemInfo* findItem(const DA& table, uint32_t id) {
  const auto* first = reinterpret_cast<const itemInfo*>(table.data);
  const auto* last = first + table.count;
  const auto* at = std::lower_bound(first, last, id, [](const itemInfo& a, uint32_t v) { return a.itemId < v; });
  return at != last && at->itemId == id ? at : nullptr;
}

// Copies of the listed items' records, in the list's order.
statusCode copyItems(const DA& table, const DA& ids, DA* out) {
  const uint64_t n = ids.count;
  statusCode st = memInitDA(out, sizeof(itemInfo), n ? n : 1, false);
  for (uint64_t i = 0; st == stOk && i < n; ++i) {
    uint32_t id = 0;
    std::memcpy(&id, static_cast<const uint8_t*>(ids.data) + i * ids.elementSize, sizeof id);
    if (const itemInfo* it = findItem(table, id)) st = memAppendDA(out, it);
  }
  return st;
}

void sortBySize(DA* items) {
  auto* first = reinterpret_cast<itemInfo*>(items->data);
  if (!first || items->count < 2) return;
  std::vector<itemInfo> v(first, first + items->count);
  std::stable_sort(v.begin(), v.end(), [](const itemInfo& a, const itemInfo& b) { return a.size < b.size; });
  std::memcpy(first, v.data(), v.size() * sizeof(itemInfo));
}

// The catalog's item table, item data and preview index out of its header,
// as one step under the list's lock, once no reader walks the catalog and no
// load or save of it runs (the loading claim keeps them out meanwhile).
bool takeOut(uint32_t catId, CatHeader* h, scanOwned* own) {
  const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(readerWaitMs);
  for (;;) {
    if (dbCatClaimUse(catId, catUseLoading, dbReaderMarks | catUseSaving)) {
      // A reader of previews that took its mark since the claim holds a copy
      // of the index and is waited for too.
      if (dbTakeCatData(h, &own->oldTable, &own->oldData, &own->oldBlobs, catUsePreview)) break;
      dbCatSetUse(catId, false, catUseLoading);
    }
    if (std::chrono::steady_clock::now() >= until) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  own->oldTaken = true;
  dbCatSetUse(catId, false, catUseLoading);
  return true;
}

}  // namespace

statusCode scnQu(ScanRecord* r) {
  if (!r || !r->own) return stFail;
  scanOwned& own = *r->own;
  const uint32_t catId = r->catalogId;
  if (r->progressId) uiUp().progressTextId(r->progressId, msgLoadingOriginal, uiPrgTextLine);
  CatHeader* h = dbFindCatPtr(catId);
  if (!h) {
    logMsg(logDetail, "Catalog (ID/index) NOT found!", catId, -1, LOGSRC, __LINE__);
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stCatalogUnavailable;
  }
  if (!dbCatDataCounts(h)) {
    if (const statusCode st = lsLoadCatData(catId, false, false); st != stOk) {
      logErr(st, LOGSRC, __LINE__, catId);
      return stCatalogUnavailable;
    }
  } else if (h->changedFlags) {
    if (const statusCode st = dbSaveCatalog(catId, nullptr); st != stOk) logErr(st, LOGSRC, __LINE__, catId);
  }

  // The old catalog's content marks.
  std::memset(r->oldContentMarks, 0, scnContentMarks);
  if (r->form.thoroughQuickUpdate) {
    logMsg(logDetail,
           "executing a thoroughQuickUpdate, ignoring existing catContentInfo; will only settle for existing data if "
           "complete.",
           r->form.qupdReuse, r->form.thoroughQuickUpdate, LOGSRC, __LINE__);
  } else {
    catStats info{};
    if (dbCatInfo(catId, &info, false) == stOk) {
      auto* bytes = reinterpret_cast<uint8_t*>(&info);
      const bool incomplete = (h->catOptions & catOptionIncomplete) != 0;
      if (incomplete && bytes[scnMarkRelieved]) {
        logMsg(logNormal, "catalog is incomplete, was relieved when last updated. adapting quickUpdate!", incomplete,
               bytes[scnMarkRelieved], LOGSRC, __LINE__);
        for (uint32_t k : relievedKinds) bytes[k] = 0;
      }
      std::memcpy(r->oldContentMarks, bytes, scnContentMarks);
    }
  }

  // The items that carry data, and those that carry user data.
  const scanForm& f = r->form;
  const bool mediaTyped = f.imgInfos || f.movieInfos || f.imgPreviews || f.moviePreviews || f.scnXpdfReadContent ||
                          f.scnXpdfReadThumbnail;
  dbGatheredItems gathered{};
  dbCmdi(&gathered, catId, mediaTyped, true);
  statusCode st = copyItems(h->itemTable, gathered.items, &own.oldItems);
  memFreeDA(&gathered.items);
  logMsg(logNormal, "scnQu: built origData itemsArray with only metaDataItems...", int64_t(h->itemCount),
         int64_t(own.oldItems.count), LOGSRC, __LINE__);
  sortBySize(&own.oldItems);
  const uint8_t* m = r->oldContentMarks;
  if (st == stOk && (m[scnMarkComments] || m[scnMarkLabels] || m[scnMarkTags] || r->form.thoroughQuickUpdate)) {
    dbGatheredItems user{};
    dbCmdi(&user, catId, false, false);
    st = copyItems(h->itemTable, user.items, &own.oldUserItems);
    memFreeDA(&user.items);
    logMsg(logNormal, "scnQu: built origData itemsArray with only variableDataItems...", int64_t(h->itemCount),
           int64_t(own.oldUserItems.count), LOGSRC, __LINE__);
  }
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return st;
  }

  // The file and its preview index first: a catalog whose file cannot be
  // opened keeps its items.
  if (const statusCode b = dbLoadBlobIndex(catId); b != stOk) logErr(b, LOGSRC, __LINE__, catId);
  if (const statusCode o = lsOpenCatalogRead(catId, &own.oldFile); o != stOk) {
    own.oldFile = pf::noFile;
    logMsg(logNormal, "scnQu: the existing catalog can not be opened.", catId, o, LOGSRC, __LINE__);
    return o;
  }
  if (!takeOut(catId, h, &own)) {
    logMsg(logNormal, "scnQu: the existing catalog is busy.", catId, stCatalogBusyEdited, LOGSRC, __LINE__);
    pf::closeFile(own.oldFile);
    own.oldFile = pf::noFile;
    return stCatalogBusyEdited;
  }
  if (own.oldData.data && !own.oldData.index.data) {
    if (const statusCode x = memIndexFDA(&own.oldData, 0); x != stOk) logErr(x, LOGSRC, __LINE__, catId);
  }

  const uint64_t items = own.oldTable.count;
  const uint64_t dataUsed = own.oldData.data ? own.oldData.used : 0;
  if (!items || !dataUsed || !own.oldItems.count) {
    r->form.useQuickUpdate = 0;
    r->form.thoroughQuickUpdate = 0;
    logMsg(logNormal,
           (!items || own.oldItems.count)
               ? "scnQu: original catalog is/was empty! QuickUpdate switched off!"
               : "scnQu: original catalog has no discernable metadata! QuickUpdate thus unnecessary and switched off!",
           int64_t(items), int64_t(dataUsed), LOGSRC, __LINE__);
  }
  r->oldFileCount = uint32_t(h->fileCount);
  r->oldFolderCount = uint32_t(h->folderCount);
  r->oldCatalogBytes = dbHdrLoad(h->catFileSize);
  r->oldModified = h->modified;
  r->oldCreatedBy = h->createdBy;
  r->oldPreviewCount = uint32_t(own.oldBlobs.entries.count);
  return stOk;
}
