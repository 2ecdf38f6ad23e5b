// Module scan: the catalog size guard, BLOB relief and the free-space checks.
#include "scan/scanGuards.h"

#include <string>

#include "catalogfiles/catalogFileStorage.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbHooks.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scanHooks.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

// Both counters answer 0 for a record without its own store, so the estimate also works before
// anything is collected.
uint64_t itemDataBytes(const ScanRecord& r) { return r.own ? r.own->itemData.used : 0; }
uint64_t itemRecords(const ScanRecord& r) { return r.own && r.own->itemTable.data ? r.own->itemTable.count : 0; }

std::string sizeText(uint64_t v) {
  strBlock b = strFromSize(v, 4);
  std::string t = strViewToUtf8(strView(b));
  memFreeDA(&b);
  return t;
}
std::string grouped(uint64_t v) {
  strBlock b = strFromSize(v, 1);
  std::string t = strViewToUtf8(strView(b));
  memFreeDA(&b);
  return t;
}

void textPreviewsOff(scanForm& f) {
  f.textPreviews = 0;
  f.textPreviewSize = 0;
  f.scnXpdfReadContent = 0;
}

// The catalog folder that receives the catalog: the linked folder's access
// path, else the catalog folder.
strBlock targetFolder(uint32_t folderId) {
  // The caller owns the returned string and must free it. An id of 0 means no linked folder. When
  // the lookup fails, whatever it left in p is freed before p is reused for the option's string.
  strBlock p{};
  if (folderId != 0 && lsStorageUp().linkedFolderPath(folderId, &p)) return p;
  memFreeDA(&p);
  p = optGetString(RootCatFolder, false);
  if (strIsEmpty(p) == -1) p = strFromView(u"");
  return p;
}

}  // namespace

// The temp folder comes first, so when neither folder is writable the answer is stTempReadOnly.
statusCode scnCheckEnvironment(const ScanRecord& r) {
  if (r.form.imgPreviews || r.form.moviePreviews) {
    strBlock temp = feGtp(false);
    const bool ok = lsStorageUp().canWriteIn(temp);
    memFreeDA(&temp);
    if (!ok) return stTempReadOnly;
  }
  strBlock target = targetFolder(r.targetFolderId);
  const bool ok = lsStorageUp().canWriteIn(target);
  memFreeDA(&target);
  return ok ? stOk : stCatalogFolderReadOnly;
}

// Summed in 64 bits, so it can pass the 4 GB mark without wrapping. With 2,000,000 bytes of item
// data, 5,000,000 of previews and 1,000 items it gives 7,036,144.
uint64_t scnCatalogSizeEstimate(const ScanRecord& r) {
  return itemDataBytes(r) + r.previewBytes + 36 * itemRecords(r) + 144;
}

statusCode scnSizeGuard(ScanRecord* r) {
  if (!r || r->extendedFormat) return stOk;
  const uint64_t estimate = scnCatalogSizeEstimate(*r);
  // Tested before sizeGuardDone, because a scan whose readers are already off can still grow to
  // the refusal limit and must then be refused on every further call.
  if (estimate >= scnGuardRefuse) return stNoMemory;
  if (r->sizeGuardDone || estimate < scnGuardSwitchOff) return stOk;
  scanForm& f = r->form;
  // The readers go off before scnBlobRelief runs, since relief hands this same form to the
  // generator's restart.
  textPreviewsOff(f);
  f.imgInfos = 0;
  f.movieInfos = 0;
  f.mp3Tags = 0;
  r->sizeGuardDone = 1;
  scnBlobRelief(r, stOk);
  logMsg(logNormal, "Catalog size is approaching 32bit limits. Shutting down metadata engines to stay inside 4GB",
         int64_t(estimate), int64_t(scnGuardSwitchOff), LOGSRC, __LINE__);
  return stOk;
}

statusCode scnBlobRelief(ScanRecord* r, statusCode status) {
  // reliefActive makes this a one-time step: a later call neither restarts the generator nor logs
  // again, whatever its status.
  if (!r || r->reliefActive) return stOk;
  scanForm& f = r->form;
  // These switches must be cleared before the restart below, which passes the form on; otherwise
  // the generator would be given a task set that still asks for previews.
  f.imgPreviews = 0;
  f.moviePreviews = 0;
  f.scnXpdfReadThumbnail = 0;
  // The generator of this scan stops making previews too.
  if (r->useGenerator && r->generatorId) scnGeneratorUp().restartGenerator(r->generatorId, f);
  r->reliefActive = 1;
  const uint64_t estimate = scnCatalogSizeEstimate(*r);
  const std::string line = "scn: BLOBrelief. not all previews could be stored! commencing dry-run operation. (" +
                           grouped(r->itemCount) + "," + sizeText(itemDataBytes(*r)) + ", " +
                           grouped(r->previewCount) + "," + sizeText(r->previewBytes) + "," + sizeText(estimate) + ")";
  logMsg(logNormal, line.c_str(), status, 0, LOGSRC, __LINE__);
  if (optGetBool(prfScnShowPerformanceStats) && optGetBool(prfPlaySound)) uiUp().beep(uiSoundInformation);
  if (status == stNoBuffer) {
    logMsg(logNormal,
           "Catalog size is about to approach 32bit limits. Shutting down thumbnail metadata engines to stay safely "
           "inside 4GB",
           int64_t(estimate), stNoBuffer, LOGSRC, __LINE__);
    // Counts as the size guard's switch-off too, so scnSizeGuard will not clear the metadata
    // readers later. Its refusal at scnGuardRefuse still applies.
    r->sizeGuardDone = 1;
  } else if (status == int16_t(scnReliefDebug)) {
    logMsg(logNormal, "activated BLOBrelief due to debug request!", int64_t(r->scannedBytes),
           int64_t(r->debugReliefBytes / 4 * 3), LOGSRC, __LINE__);
  }
  return stOk;
}

statusCode scnDialDownTextPreview(ScanRecord* r) {
  if (!r) return stOk;
  scanForm& f = r->form;
  const uint32_t before = f.textPreviewSize;
  if (r->isUpdate && f.useQuickUpdate) textPreviewsOff(f);
  // The else chain allows one step per call: 2000 becomes 1000 and stays there until the next
  // call. As separate ifs, the same call would run on through 256 to off. Sizes below 256 match no
  // branch and stay.
  if (f.textPreviewSize >= 1001) f.textPreviewSize = 1000;
  else if (f.textPreviewSize > 256) f.textPreviewSize = 256;
  else if (f.textPreviewSize == 256) textPreviewsOff(f);
  if (f.textPreviewSize != before)
    logMsg(logNormal, "dialling down txtPreviewSize because of insufficient memory...", before, f.textPreviewSize,
           LOGSRC, __LINE__);
  r->textPreviewDialled = 1;
  return stOk;
}

uint32_t scnFreeSpaceStep(uint64_t freeBytes) {
  // The comparisons are strict, so exactly 4,000,000,000 free gives a step of 500,000,000. Above
  // 120,000,000 free the step is less than a quarter of the free space, so the drive is measured
  // again well before preview growth alone could fill it.
  if (freeBytes > 4000000000ull) return 1000000000u;
  if (freeBytes > 2000000000ull) return 500000000u;
  if (freeBytes > 1000000000ull) return 200000000u;
  if (freeBytes > 500000000ull) return 100000000u;
  if (freeBytes > 220000000ull) return 50000000u;
  if (freeBytes > 120000000ull) return 20000000u;
  return 10000000u;
}

statusCode scnCheckFreeSpace(ScanRecord* r) {
  if (!r) return stOk;
  statusCode result = stOk;
  // A step of 0 marks the first call. With plenty of space the step becomes non-zero while
  // tempWatch stays 0, so later calls return without measuring.
  if (r->tempCheckStep == 0) {
    const uint64_t free = lsTempFreeSpace(false);
    if (free >= scnTempNotWatched) r->tempCheckStep = 4000000000u;
    else r->tempWatch = 1;
    if (r->isUpdate && free < r->oldPreviewBytes) result = stTempDriveFull;
    logMsg(logNormal, "scn: checked necessary freeSpace.", int64_t(free),
           int64_t(lsFolderFreeSpace(r->targetFolderId, false)), LOGSRC, __LINE__);
  }
  if (!r->tempWatch) return result;
  const uint32_t now = dbTick();
  // On the first watched call the step is still 0, so the check is due at once and sets the first
  // real step.
  bool due = r->previewBytes >= r->tempCheckBytes + r->tempCheckStep;
  // The clock matters only when space is short, as other programs may fill the drive while the
  // previews stand still. The unsigned difference survives a wrap of the tick: from 4,294,967,000
  // to 60,000 counts as 60,296 ms.
  if (!due && r->tempCheckStep <= 50000000u && r->tempCheckTick && uint32_t(now - r->tempCheckTick) > scnTempRecheckMs) {
    due = true;
    r->tempCheckTick = now;
  }
  if (!due) return result;
  const uint64_t free = lsTempFreeSpace(false);
  // The three limits are nested and tested from high to low: at 55,000,000 free, relief, dial-down
  // and stop all happen in this one call, and the last status set wins.
  if (free <= scnTempRelief) {
    if (!r->reliefActive) {
      scnBlobRelief(r, stTempDriveFilling);
      logMsg(logNormal, "scn: tempDrive is filling up. Shutting down metadata engines", int64_t(r->previewBytes),
             int64_t(free), LOGSRC, __LINE__);
      r->tempCheckTick = now;
    }
    result = stTempDriveFilling;
  }
  if (free <= scnTempContent) {
    // Unlike relief this repeats, so each due check at or below the limit takes the text previews
    // down another step.
    scnDialDownTextPreview(r);
    // For the rest of this run only: the stored option is the user's.
    if (optGetInt(prfLoggingLevel) >= 2) optLimitLoggingLevelForRun(1);
    logMsg(logNormal, "scn: tempDrive is filling up. Shutting down content engines", int64_t(r->previewBytes),
           int64_t(free), LOGSRC, __LINE__);
    result = stTempDriveFilling;
  }
  if (free <= scnTempStop) {
    r->stopScan = 1;
    result = stTempDriveFull;
  }
  // Growth is counted from here: with 300,000,000 preview bytes and 90,000,000 free, the next
  // check falls due at 310,000,000.
  r->tempCheckBytes = r->previewBytes;
  r->tempCheckStep = scnFreeSpaceStep(free);
  logMsg(logDetail, "scn: checked environment.", r->tempCheckStep, int64_t(free), LOGSRC, __LINE__);
  if (free <= 500000000ull) r->tempCheckTick = now;
  // From here on the question is only whether a filling drive may be answered with stOk, letting
  // the scan go on without new previews.
  if (result != stTempDriveFilling) return result;

  const uint8_t* marks = r->oldContentMarks;
  if (r->reliefActive && r->isUpdate && !marks[scnMarkRelieved]) return stTempDriveFilling;
  const uint64_t records = itemRecords(*r);
  const bool readSomething = r->counters.metadataRead || r->counters.previewsStored;
  // One true condition is enough. The counts are compared as doubles, so more discarded previews
  // than old ones give a negative number instead of a huge unsigned one.
  const bool mayIgnore =
      !(marks[scnMarkBlobs] && r->unattended) || double(r->previewBytes) > 1.1 * double(r->oldPreviewBytes) ||
      double(r->previewCount) > 1.1 * (double(r->oldPreviewCount) - double(r->oldDiscardedPreviews)) ||
      (readSomething && records > r->oldFileCount) || (r->previewCount == 0 && records > r->oldFileCount);
  if (!mayIgnore) return stTempDriveFilling;
  if (lsFolderFreeSpace(r->targetFolderId, false) > r->previewBytes) return stOk;
  const uint64_t catalogFree = lsFolderFreeSpace(r->targetFolderId, true);
  logMsg(logNormal, "scn: can not ignore BLOBrelief save, b/c not enough space on database drive/RCF either.",
         int64_t(r->previewBytes), int64_t(catalogFree), LOGSRC, __LINE__);
  return stTempDriveFilling;
}
