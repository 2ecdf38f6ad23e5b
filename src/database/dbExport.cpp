// Exporting a folder as a new catalog.
#include "database/dbExport.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/conversion.h"
#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

// Texts of the source that belong to its file and identity, not to its items.
bool copiedText(uint32_t type) {
  switch (type) {
    case ceFileName:
    case 23:
    case ceSerialNumber:
    case ceUuid:
    case ceShortcutTarget:
    case ceUsedSize:  // the source's summed size
      return false;
    default:
      return true;
  }
}

void setText(FDA* texts, uint32_t catId, uint32_t type, strBlock text) {
  DA utf8 = strToUtf8(text);
  memChFDA(texts, catId, type, static_cast<uint32_t>(utf8.count), utf8.data, -1, false);
  memFreeDA(&utf8);
  memFreeDA(&text);
}

// Every 77th item shows its place; false once the user cancelled.
bool progress(uint32_t window, uint64_t i) {
  if (window == 0 || window == dbExportOnUiThread || i % 77 != 0) return true;
  return uiUp().progressPos(window, i + 1) != stCancelled && uiUp().progressCount(window, i + 1) != stCancelled;
}

// What the export holds until it ends.
struct exportRun {
  uint32_t sourceId = 0;
  CatHeader h{};
  FDA texts{};
  std::vector<uint32_t> taken;  // the item ids copied, ascending
  blobWriter* writer = nullptr;
  bool marked = false;

  ~exportRun() {
    memFreeDA(&h.itemTable);
    memFreeFDA(&h.itemData);
    memFreeFDA(&texts);
    if (writer) dbBlobs().closeWriter(writer);
    unmark();
  }
  void unmark() {
    if (marked) dbCatSetUse(sourceId, false, catUseItemStore);
    marked = false;
  }
  // Hands the tables to the catalog list, which owns them from the add on.
  void handedOver() {
    h.itemTable = DA{};
    h.itemData = FDA{};
  }
};

// The source's texts under the new id, less those of its file and identity.
statusCode copyTexts(exportRun& run) {
  FDA* store = dbCatNames();
  if (!store) return stInvalid;
  FDA source{};
  statusCode st;
  {
    dbCatNamesLock lock;
    st = memExtractFDAId(store, run.sourceId, &source);
  }
  if (st == stNotFound) st = memInitFDA(&source, 64, false);
  if (st != stOk) return st;
  st = memInitFDA(&run.texts, source.used + 256, false);
  struct walk {
    exportRun* run;
    statusCode st;
  } w{&run, st};
  if (st == stOk)
    memWalkFDA(&source, &w, [](uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* c) {
      auto* w = static_cast<walk*>(c);
      if (copiedText(type)) w->st = memAFDae(&w->run->texts, w->run->h.catalogId, type, length, data);
      return w->st == stOk;
    });
  memFreeFDA(&source);
  return w.st;
}

// One pass over the source's item table: an item whose parent is a folder
// taken (the exported one first) is taken; a folder taken takes its
// contents. Ids ascend, and a folder stands before what it holds.
statusCode collectItems(exportRun& run, const CatHeader& src, uint32_t folderItemId, uint32_t* files, uint32_t* folders) {
  std::vector<uint32_t> folderIds{folderItemId};
  // The source's lock per chunk of records: an edit of the source waits for one chunk.
  dbCatReadLock lock(run.sourceId);
  const uint64_t count = src.itemTable.count;
  statusCode st = memInitDA(&run.h.itemTable, sizeof(itemInfo), std::max<uint64_t>(count, 500), true);
  if (st != stOk) return st;
  for (uint64_t i = 0; i < count; ++i) {
    if (i && i % dbLockChunk == 0) lock.yield();
    if (i >= src.itemTable.count) return stNotFound;  // the table shrank meanwhile
    itemInfo r;
    std::memcpy(&r, src.itemTable.data + i * sizeof(itemInfo), sizeof r);
    if (!std::binary_search(folderIds.begin(), folderIds.end(), r.parentId)) continue;
    if (r.parentId == folderItemId) r.parentId = 0;
    if ((st = memAppendDA(&run.h.itemTable, &r)) != stOk) return st;
    run.taken.push_back(r.itemId);
    if (r.flags & itemFlagFolder) {
      folderIds.insert(std::upper_bound(folderIds.begin(), folderIds.end(), r.itemId), r.itemId);
      ++*folders;
    } else {
      ++*files;
    }
  }
  return stOk;
}

statusCode copyItemData(exportRun& run, CatHeader& src, uint32_t window) {
  statusCode st = memInitFDA(&run.h.itemData, std::max<uint64_t>(src.itemData.used / 2, 500), true);
  for (uint64_t i = 0; st == stOk && i < run.taken.size(); ++i) {
    FDA entries{};
    statusCode got;
    {
      dbCatReadLock lock(run.sourceId);
      got = memExtractFDAId(&src.itemData, run.taken[i], &entries);
    }
    if (got == stOk) {
      st = memAppendFDA(&entries, &run.h.itemData, true);
      memFreeFDA(&entries);
    }
    if (!progress(window, i)) return stCancelled;
  }
  if (st == stOk) memIndexFDA(&run.h.itemData, 0);
  return st;
}

// The photo previews of the items taken, as the source holds them.
statusCode gatherPreviews(exportRun& run, uint32_t window) {
  if (window && window != dbExportOnUiThread) {
    uiUp().progressRange(window, run.taken.size());
    uiUp().progressTextId(window, strIdExportingPreviews, uiPrgTextLine);
  }
  run.writer = dbBlobs().openWriter(optGetBool(prfWriteExtendedCatalogs) != 0);
  if (!run.writer) return stOk;  // no writer: the catalog goes without previews
  DA preview{};
  for (uint64_t i = 0; i < run.taken.size(); ++i) {
    const uint32_t id = run.taken[i];
    if (dbItemIsType(run.sourceId, id, attrPhotoPreview) && dbMediaReaders().photoPreview(run.sourceId, id, &preview) == stOk) {
      // Past the limit of a 32-bit catalog a preview is left out.
      dbBlobs().append(run.writer, id, blobKindPreview, static_cast<uint32_t>(preview.count), preview.data);
      memFreeDA(&preview);
    }
    if (!progress(window, i)) return stCancelled;
  }
  return stOk;
}

}  // namespace

statusCode dbExportFolder(uint32_t catId, uint32_t folderItemId, bool withPreviews, uint32_t progressWindow,
                          int64_t noticeArgument) {
  CatHeader* src = dbGetCatPtr(catId);
  if (!src) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stFail;
  }
  logFmt(logNormal, LOGSRC, __LINE__, "db: exporting folder %lu on catalog %lu to a new catalog...", folderItemId,
         catId);

  exportRun run;
  run.sourceId = catId;
  CatHeader& h = run.h;
  h = *src;
  h.catalogId = dbNextCatalogId();
  h.format = catFormatNew;
  h.itemTable = DA{};
  h.itemData = FDA{};
  h.blobs = blobIndex{};
  h.useFlags = 0;
  h.changedFlags = static_cast<uint16_t>(h.changedFlags | catChangedAll);
  h.fileAccess = catAccessWritable;
  h.catFileSize = 0;
  h.fileReadOnly = 0;
  h.viaShortcut = 0;
  h.blobZoneSize = 0;
  h.blobZoneOffset = 0;
  h.usedSizeCache = 0;
  h.lastUseTick = 0;

  statusCode st = copyTexts(run);
  if (st != stOk) return st;
  setText(&run.texts, h.catalogId, ceSerialNumber, optNextTextNumber());
  if (folderItemId != 0) {
    h.flags |= catFlagFolderCatalog;
    const Token folder = tokenItem(catId, folderItemId);
    setText(&run.texts, h.catalogId, ceName, dbTokenText(folder, 1, 0, -1));
    setText(&run.texts, h.catalogId, ceStartPath, dbStartPathToStored(strTake(dbTokenPath(folder, false))));
  }

  // The source stays loaded while the export reads it.
  dbCatSetUse(catId, true, catUseItemStore);
  run.marked = true;
  if (!dbCatIsLoaded(catId) && (st = dbCatFiles().loadCatData(catId, 1, 1)) != stOk) return st;
  src = dbGetCatPtr(catId);
  if (!src) return stFail;

  uint32_t files = 0, folders = 0;
  const statusCode walked = collectItems(run, *src, folderItemId, &files, &folders);
  if (walked != stOk && walked != stNotFound) return walked;
  if (progressWindow && progressWindow != dbExportOnUiThread) uiUp().progressRange(progressWindow, run.taken.size());
  if ((st = copyItemData(run, *src, progressWindow)) != stOk) return st;
  h.fileCount = files;
  h.folderCount = folders;
  h.itemCount = files + folders;
  logFmt(logNormal, LOGSRC, __LINE__,
         "db: exported catData for folderID %lu in catID %lu. found %lu files and %lu folders (%lu IN)",
         folderItemId, catId, files, folders, h.itemData.used);

  if (withPreviews && (st = gatherPreviews(run, progressWindow)) != stOk) return st;
  run.unmark();

  h.modified = cnvNowRwTime(true);
  h.modifiedBy = cnvOwnVersionStamp;
  st = progressWindow == dbExportOnUiThread ? dbAddCatalog(h, &run.texts) : dbCatNotify(h, &run.texts);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, h.catalogId);
    return st;
  }
  run.handedOver();
  dbAssignCatUUID(h.catalogId, true);
  if (run.writer) {
    // The first save wrote the file without previews: the whole file again with them.
    dbCatMarkChanged(h.catalogId, catChangedAll);
    dbSaveCatalog(h.catalogId, run.writer);
  }
  Token t = dbCatToken(h.catalogId);
  shellUp().postMessage(appEventCatalogAdded, &t, noticeArgument);
  return walked;
}
