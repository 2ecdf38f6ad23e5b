// dbUpdate: putting a rescanned catalog in the place of the old one.
#include "database/dbUpdate.h"

#include <chrono>
#include <string>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "platform/files.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

bool audioCd(uint32_t kind) { return kind == mkAudioCd || kind == mkExtendedAudioCd; }

// What the new header keeps of the old one: its file, place, creation,
// label and identity. (Runs under the catalog list's lock: fields only.)
void keepCatalogFields(CatHeader* n, const CatHeader& old) {
  n->format = old.format;
  if (old.uuidChecksum) n->uuidChecksum = old.uuidChecksum;
  n->parentFolderId = old.parentFolderId;
  n->created = old.created;
  n->createdBy = old.createdBy;
  n->flags = (n->flags & ~catFlagLabelMask) | (old.flags & catFlagLabelMask) | catFlagUtf8Texts;
  n->viaShortcut = old.viaShortcut;
  if (!audioCd(old.mediumKind) && !audioCd(n->mediumKind)) n->mediumKind = old.mediumKind;
}

// The bytes a catalog's data count in the memory quota.
uint64_t quotaBytes(const CatHeader& h) {
  return h.itemTable.capacity ? uint64_t(h.itemTable.count) * sizeof(itemInfo) + (h.itemData.data ? h.itemData.used : 0)
                              : 0;
}

// Claims the catalog for the update (no save and no load of it meanwhile)
// and opens its file for writing, in six attempts 2,222 ms apart.
statusCode acquire(uint32_t catId, pf::fileHandle* fd) {
  statusCode st = stCatBusy;
  for (uint32_t attempt = 0; attempt < dbUpdateAttempts; ++attempt) {
    if (attempt) dbSleep(dbUpdateRetryMs);
    if (!dbCatClaimUse(catId, catUseSaving, catUseLoading)) {
      st = stCatBusy;
      continue;
    }
    st = dbCatFiles().openCatalogWrite(catId, fd);
    if (st == stOk) return stOk;
    dbCatSetUse(catId, false, catUseSaving);
  }
  return st;
}

// The UUID of the store, or a new one when it has none.
void ensureUuid(uint32_t catId) {
  if (dbCatHasEntry(catId, ceUuid)) return;
  strBlock guid = strNewGuid();
  const std::string utf8 = strViewToUtf8(strView(guid));
  memFreeDA(&guid);
  statusCode st = utf8.empty() ? statusCode{stFail} : dbSetCatEntry(catId, ceUuid, utf8.data(), uint32_t(utf8.size()));
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return;
  }
  dbSetCatUUIDSum(catId, dbUUIDChecksum(utf8));
}

}  // namespace

statusCode dbCatNotifyTexts(uint32_t catId, FDA* texts) {
  if (!texts) return stFail;
  dbCatRequest r{dbRequestCopyTexts, stFail, nullptr, texts, dbCatToken(catId), 0, nullptr};
  if (shellUp().onUiThread()) dbRunCatRequest(&r);
  else shellUp().postMessage(appEventUiRequest, &r, 0);
  return r.result;
}

statusCode dbuc(const CatHeader& newHeader, uint32_t catId, FDA* newTexts, blobWriter* w, uint32_t progressWindow) {
  // 1.
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stFail;
  }
  // 2, 3.
  dbCatFiles().loadCatData(catId, 1, 1);
  pf::fileHandle fd = pf::noFile;
  statusCode st = acquire(catId, &fd);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    logMsg(logNormal,
           "dbuc: could not acquire existing catalog file for writing! discarding dbUpdate without changes!", st,
           catId, LOGSRC, __LINE__);
    return st;
  }

  // 4 to 6: the new header in the place of the old one; the old tables stay
  // for whoever reads them and go when no worker does.
  const auto started = std::chrono::steady_clock::now();
  CatHeader fresh = newHeader;
  std::string uuid;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (newTexts && newTexts->data && newTexts->used && memGetFDA(newTexts, catId, ceUuid, &length, &data) == stOk)
    uuid.assign(reinterpret_cast<const char*>(data), length);
  fresh.uuidChecksum = uuid.empty() ? 0 : dbUUIDChecksum(uuid);
  const uint64_t newBytes = quotaBytes(fresh);
  CatHeader* old = nullptr;
  st = dbSwapCatHeader(catId, fresh, keepCatalogFields, &old);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    feClose(fd);
    return stFail;
  }
  dbAddCatDataBytes(newBytes);
  dbSubCatDataBytes(quotaBytes(*old));

  // 7 to 9: the texts, a name and a UUID.
  uint32_t low = 0, high = 0;
  if (!newTexts || !newTexts->data || !newTexts->used) {
    // nothing to copy
  } else if (memCheckFDA(newTexts, &low, &high, false) != stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "dbUC: new catExtras can not be used! (corrupt? %lu<>%lu)", low, high);
  } else {
    st = dbCatNotifyTexts(catId, newTexts);
    if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
  }
  const uint32_t nameLength = dbCatNameEntryLen(catId, ceName);
  if (nameLength == 0 || nameLength == 0xFFFFFFFFu)
    dbSetCatText(catId, ceName, strFromResource(strIdNewCatalog, false, true));
  ensureUuid(catId);

  // 10, 11.
  dbCatMarkChanged(catId, catChangedAll);
  dbCatSetUse(catId, false, catUseSaving);
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
  logMsg(logNormal, "dbUC: catalog update completed...", catId, static_cast<int64_t>(ms.count()), LOGSRC, __LINE__);

  // 12 to 14.
  if (progressWindow) {
    uiUp().progressTextId(progressWindow, strIdSavingCatalog, uiPrgTextLine);
    uiUp().progressEnable(progressWindow, uiPrgCancel, false);
    uiUp().progressEnable(progressWindow, uiPrgPause, false);
  }
  feClose(fd);
  st = dbSaveCatalog(catId, w);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    logMsg(logNormal, "dbUC: could not save catalog", catId, -1, LOGSRC, __LINE__);
  } else {
    logMsg(logDetail, "dbUC: saved catalog", catId, -1, LOGSRC, __LINE__);
  }

  // 15, 16: the views show the new contents; then the old data can go.
  dbCatSetUse(catId, false, catUseScan);
  Token t = dbCatToken(catId);
  shellUp().postMessage(appEventCatalogReplaced, &t, 1);
  dbReleaseReplacedData(catId);
  return stOk;
}
