// Module scan: the scan thread, its start, the least volume preparation and the shutdown call.
#include "scan/scanRun.h"

#include <algorithm>
#include <cstring>
#include <map>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>

#include "catalogfiles/blobSection.h"
#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbSave.h"
#include "database/dbScanSettings.h"
#include "database/dbTokenValues.h"
#include "database/dbUpdate.h"
#include "platform/sysInfo.h"
#include "platform/volumes.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabels.h"
#include "scan/scanEntries.h"
#include "scan/scanGuards.h"
#include "scan/scanHooks.h"
#include "scan/scanInFlight.h"
#include "scan/scanQuickUpdate.h"
#include "scan/scanRead.h"
#include "scan/scanStats.h"
#include "scan/scanThread.h"
#include "scan/scanWalk.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/systemInfo.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t provisionalCatalogId = 2;
constexpr uint32_t headerFormatRevision = 2;
constexpr uint32_t msgUpdatingCatalog = 8362;  // "Now updating catalog. Please wait..."
constexpr uint32_t msgChooseVolume = 8198;     // "Please choose a volume or a folder to create a catalog of:"
constexpr uint32_t strIdScanning = 126;        // the progress window "Scanning ..."
constexpr uint32_t msgGeneratorNotStarted = 22038;
constexpr uint32_t questionKeepPartial = 24005;
constexpr statusCode stItemCountMismatch = 22050;

// The update's replacement of the catalog: dbuc takes the new header's
// tables once it replaced the catalog, and leaves them (and always the
// texts) to us otherwise; the header gets the catalog's own id back.
statusCode replaceCatalog(CatHeader* header, uint32_t catId, FDA* texts, blobWriter* previews,
                          uint32_t progressId) {
  const statusCode st = dbuc(*header, catId, texts, previews, progressId);
  memFreeFDA(texts);
  if (st != stOk) {
    memFreeDA(&header->itemTable);
    memFreeFDA(&header->itemData);
  }
  header->catalogId = catId;
  return st;
}
statusCode noAlbums(const strBlock&, const DA*) { return stNotFound; }
void dropQuickUpdate(uint32_t, scanOwned* own) {
  memFreeDA(&own->oldItems);
  memFreeDA(&own->oldUserItems);
  memFreeDA(&own->oldTable);
  memFreeFDA(&own->oldData);
  memFreeDA(&own->oldBlobs.entries);
  own->oldBlobs = blobIndex{};
  own->oldIndex = oldItemIndex{};
  own->oldUserIndex = oldItemIndex{};
  own->oldUserByDate = false;
  own->oldTaken = false;
}
// An update that did not replace the catalog gives back what scnQu took
// out of it: the item table, the item data and the preview index go back
// into the header as they were, unless the catalog was loaded again from
// its file meanwhile (then ours are only freed).
void returnToCatalog(uint32_t catId, scanOwned* own) {
  CatHeader* h = own->oldTaken ? dbFindCatPtr(catId) : nullptr;
  if (h && !dbCatDataCounts(h)) {
    dbInstallCatData(h, own->oldTable, own->oldData, own->oldBlobs);
    logMsg(logDetail, "original catalog data given back", catId, int64_t(own->oldTable.count), LOGSRC, __LINE__);
    own->oldTable = DA{};
    own->oldData = FDA{};
    own->oldBlobs = blobIndex{};
  }
  own->oldTaken = false;
  dropQuickUpdate(catId, own);
}

constinit serviceTable<scnRunHooks> g_run{{returnToCatalog, noAlbums}};

// The threads scanStart started, by scan id, for the join and the shutdown call.
struct runningScan {
  std::thread thread;
  std::shared_ptr<std::mutex> doneLock;
  std::shared_ptr<statusCode> result;
  std::shared_ptr<bool> done;
};
std::mutex g_threadsLock;
std::map<uint32_t, runningScan> g_threads;

void addText(FDA* texts, uint32_t type, const void* data, uint32_t n) {
  const statusCode s = memAFDae(texts, provisionalCatalogId, type, n, data);
  if (s != stOk) logErr(s, LOGSRC, __LINE__, type);
}

// What every road out of the thread does for an update: the auto-update log
// of an unattended run, then use flag 128 cleared.
void endUpdate(const ScanRecord& r, bool success, uint32_t seconds, statusCode status, bool flags) {
  if (!r.isUpdate) return;
  if (r.unattended) {
    const Token t = dbCatToken(r.catalogId);
    logAupdCatalog(&t, success, seconds, status, flags && r.reliefActive, flags && r.sizeGuardDone);
  }
  dbCatSetUse(r.catalogId, false, catUseScan);
}

// A batch run's progress window belongs to the batch: it stays open over
// every medium and the batch ends it.
void endProgress(const ScanRecord& r) {
  if (r.progressId && !r.batchRun) uiProgressUp().end(r.progressId);
}
void destroyProgress(ScanRecord* r) {
  if (r->progressId) uiProgressUp().destroy(r->progressId);
  r->cancelEvent = 0;
}

// The preview writer and the old catalog's file are closed here only, once;
// the record then no longer names them.
void closeScanFiles(ScanRecord* r, blobWriter* w) {
  if (r->own->previewWriter) {
    r->previewCount = uint32_t(memCountDA(&w->index));
    blobCloseWriter(w);
    r->own->previewWriter = nullptr;
  }
  if (r->own->oldFile != pf::noFile) pf::closeFile(r->own->oldFile);
  r->own->oldFile = pf::noFile;
  if (r->isUpdate && (r->own->oldItems.data || r->own->oldData.data || r->own->oldTaken))
    scnRunUp().returnQuickUpdate(r->catalogId, r->own);
}

void stopGenerator(ScanRecord* r) {
  if (r->useGenerator || r->generatorDown) scnGeneratorUp().stopInstance(r->generatorId);
  r->useGenerator = 0;
  r->generatorDown = 0;
}

void removeThreadTemp() {
  strBlock t = feThreadTempFolder();
  if (t.count) feRemoveFolder(t, false, true, true);
  else memFreeDA(&t);
}

uint64_t catFileBytes(uint32_t catId) {
  CatHeader* h = dbFindCatPtr(catId);
  return h ? dbHdrLoad(h->catFileSize) : 0;
}

// The summary of the last scan as the catalog's text entry 514, stored on the
// user-interface thread.
void storeSummary(uint32_t catId, const strBlock& text) {
  FDA entry{};
  const std::string utf8 = strViewToUtf8(strView(text));
  if (memInitFDA(&entry, utf8.size() + 64, false) != stOk) return;
  if (memAFDae(&entry, catId, ceVolumePath3, uint32_t(utf8.size()), utf8.data()) == stOk) {
    const statusCode st = dbCatNotifyTexts(catId, &entry);
    if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
  }
  memFreeFDA(&entry);
}

// What an update's summary tells of the catalog it replaces.
void noteOldCatalog(ScanRecord* r) {
  const CatHeader* h = r->isUpdate ? dbFindCatPtr(r->catalogId) : nullptr;
  if (!h) return;
  if (!r->oldFileCount) r->oldFileCount = uint32_t(h->fileCount);
  r->oldFolderCount = uint32_t(h->folderCount);
  r->oldCatalogBytes = dbHdrLoad(h->catFileSize);
  r->oldModified = h->modified;
  r->oldCreatedBy = h->createdBy;
}

uint64_t oldFileSize(const ScanRecord& r) { return r.isUpdate ? catFileBytes(r.catalogId) : 0; }

}  // namespace

const scnRunHooks& scnRunUp() { return g_run.get(); }
void scnSetRunHooks(const scnRunHooks* t) { g_run.set(t); }

void scnProgressEnded(uint32_t scanId) {
  // The preview writer and the old catalog's file sit in the thread's owned
  // part, which the table never copies: the thread closes them itself, once.
  // What is left here is the record's own end of the run.
  ScanRecord r{};
  if (scanRecordGet(scanId, &r) != stOk) return;
  logMsg(logDetail, "scan progress ended", scanId, r.progressId, LOGSRC, __LINE__);
  memFreeDA(&r.startPath);
}

namespace {

// One scan thread's run, in its stages. The record is the thread's copy of
// the scan table's; what the scan holds is given back on every road out by
// the destructor (the record put back, the slot, the sync thread, the
// working path, the text store while the scan still holds it, the owned
// part), and each exit adds only its own steps.
class scanJob {
 public:
  explicit scanJob(uint32_t scanId) : scanId_(scanId) {}
  ~scanJob();
  statusCode run();

 private:
  bool begin();                      // E1 when the record is gone
  statusCode checkEnvironment();     // E2
  statusCode openTexts();            // E3
  statusCode prepareOldCatalog();    // an update's QuickUpdate data
  statusCode prepareVolume();        // E4
  void startGenerator();
  statusCode openContainers();       // E5
  void walkVolume();
  void decidePartial();
  void complete();
  void integrate();
  statusCode endWithoutCatalog();    // E6
  void finish();
  void stopGeneratorAside();
  void stopGeneratorNow();
  void logEnding(uint32_t seconds);
  void logSummary(uint32_t seconds, uint32_t endTick);
  void destroyProgressOnce();

  const uint32_t scanId_;
  const uint32_t threadStart_ = pf::tickCount();
  ScanRecord r{};
  scanOwned own;
  bool recordHeld_ = false;
  strBlock work{};
  CatHeader header{};
  FDA texts{};
  bool textsHeld_ = false;
  bool slotHeld_ = false;
  bool paused_ = false;
  bool progressGone_ = false;
  blobWriter writer{};
  // The walk and what came of it.
  uint32_t walkStart_ = 0, walkMs_ = 0;
  statusCode walk_ = stOk;
  bool complete_ = false, saved_ = false, integrated_ = false;
  statusCode integration_ = stOk;  // the save's or the update's
  statusCode e6_ = stOk;
  uint32_t catalogId_ = 0;
  scnEndFacts facts_{};
  std::thread generatorStop_;  // the scan's instance stopping while the catalog is made
};

scanJob::~scanJob() {
  if (generatorStop_.joinable()) generatorStop_.join();
  if (!recordHeld_) return;  // E1: nothing was taken
  scanRecordPut(r);
  if (slotHeld_) scnSlot(-1, r.serialized, r.unattended);
  if (paused_) lsSyncThreadResume();
  memFreeDA(&work);
  if (textsHeld_) memFreeFDA(&texts);
  scanOwnedFree(&own);
}

void scanJob::destroyProgressOnce() {
  if (progressGone_ || r.batchRun) return;
  progressGone_ = true;
  destroyProgress(&r);
}

bool scanJob::begin() {
  if (scanRecordGet(scanId_, &r) != stOk) {
    int32_t counts[3];
    scnSlotCounts(counts);
    logMsg(logDetail, "scanID could NOT be found !!!", scanId_, counts[0], LOGSRC, __LINE__);
    return false;
  }
  recordHeld_ = true;
  r.own = &own;
  work = r.startPath;  // the copy the get made is the thread's working path
  r.startPath = strBlock{};
  scnResetCounters(&r);
  scnSettleForm(&r);
  noteOldCatalog(&r);

  r.useGenerator = scnGeneratorUp().locate();
  r.viewerUsable = 0;
  r.extendedFormat = r.isUpdate ? (dbUp().catFormat(r.catalogId, nullptr) == catFormat64)
                                : optGetBool(prfWriteExtendedCatalogs) != 0;
  r.statsOn = optGetBool(prfScnShowPerformanceStats) || optGetInt(prfLoggingLevel) >= 1;
  r.keepFailed = optGetBool(prfScnStoreFailedIDs);
  r.checkXmpSidecars = optGetBool(prfScnQupdCheckXMPsidecars) && (!r.isUpdate || r.form.useQuickUpdate);
  r.ignoreCreationDates = optGetBool(prfScnQupdIgnoreCreationDates);
  if (r.progressId) {
    r.cancelEvent = uiProgressUp().cancelEvent(r.progressId);
    uiUp().progressEnable(r.progressId, uiPrgCancel, true);
    uiUp().progressEnable(r.progressId, uiPrgPause, true);
  }
  scnLogPath(logNormal, "scan thread beginning: ", work, r.catalogId, r.useGenerator);
  catalogId_ = r.isUpdate ? r.catalogId : 0;
  return true;
}

// E2: the environment (the catalog folder, the temp folder and its space).
statusCode scanJob::checkEnvironment() {
  statusCode st = scnCheckEnvironment(r);
  if (st == stOk && (r.form.imgPreviews || r.form.moviePreviews)) st = scnCheckFreeSpace(&r);
  if (st == stOk) return stOk;
  endProgress(r);
  if (!r.batchRun) destroyProgressOnce();
  if (!r.unattended) scnReportFailure(st, r.isUpdate, r.catalogId, work);
  endUpdate(r, false, 0, st, true);
  if (st == stCatalogFolderReadOnly)
    logMsg(logNormal, "volume scan averted due to read-only database/catalog folder. scan thread aborted.",
           stCatalogFolderReadOnly, r.targetFolderId, LOGSRC, __LINE__);
  else if (st == stTempReadOnly)
    logMsg(logNormal, "volume scan averted due to read-only temp folder. scan thread aborted.", stTempReadOnly,
           r.catalogId, LOGSRC, __LINE__);
  else
    logMsg(logNormal, "volume scan averted due to missing temp disk space. scan thread aborted.", st, r.catalogId,
           LOGSRC, __LINE__);
  return stFail;
}

// E3: the text store of the new catalog.
statusCode scanJob::openTexts() {
  header.catalogId = provisionalCatalogId;
  if (memInitFDA(&texts, 1000, false) == stOk) {
    textsHeld_ = true;
    return stOk;
  }
  logErr(stNoMemory, LOGSRC, __LINE__);
  endProgress(r);
  if (!r.batchRun) destroyProgressOnce();
  if (!r.unattended) scnReportFailure(stNoMemory, r.isUpdate, r.catalogId, work);
  endUpdate(r, false, 0, stNoMemory, false);
  return stFail;
}

// The old catalog of an update started by AupdCat, made ready on this
// thread into the owned part; a failure ends the update as the starter
// would have reported it.
statusCode scanJob::prepareOldCatalog() {
  r.prepareOldCatalog = 0;
  const statusCode st = scnQu(&r);
  if (st == stOk) return stOk;
  const char* line = r.unattended ? "AupdCat: can't prepare existing catalog" : "updCat: can't prepare existing catalog";
  logMsg(logDetail, line, r.catalogId, st, LOGSRC, __LINE__);
  const Token t = dbCatToken(r.catalogId);
  strBlock name = dbTokenText(t, 1, 0, 0);
  logStr(logDetail, name, r.catalogId, st, LOGSRC, __LINE__);
  memFreeDA(&name);
  if (!r.unattended) {
    Token box = t;
    shellUp().postMessage(appEventCouldNotSave, &box, (int64_t(uint16_t(st)) << 16) + stCatalogBusyEdited);
  }
  endUpdate(r, false, 0, stCatalogBusyEdited, false);
  endProgress(r);
  destroyProgressOnce();
  return st;
}

// E4: the volume and the slot.
statusCode scanJob::prepareVolume() {
  const bool wasUpdate = r.isUpdate;
  const statusCode st = scnPrepareVolume(&r, &header, &texts, work);
  if (r.isUpdate && !wasUpdate) {
    // The user chose to update the volume's catalog: the scan is its update now.
    catalogId_ = r.catalogId;
    r.extendedFormat = dbUp().catFormat(r.catalogId, nullptr) == catFormat64;
    noteOldCatalog(&r);
  }
  if (st == stOk) {
    slotHeld_ = true;
    return stOk;
  }
  endUpdate(r, false, 0, st, false);
  if (!r.batchRun) endProgress(r);
  if (!r.batchRun) destroyProgressOnce();
  return st;
}

// The generator instance of this scan, the task set in the log, and the
// notice of an update without QuickUpdate data.
void scanJob::startGenerator() {
  const auto& gen = scnGeneratorUp();
  if (r.useGenerator) {
    // The scan's own instance is launched first and awaited once the
    // helpers' instances start beside it and the root's requests are out:
    // its process starts meanwhile.
    uint32_t launched = 0;
    const bool early = gen.launchInstance(r.form, &launched) == stOk;
    scnFlightStart(&r, work);
    uint32_t kept = 0;
    statusCode g = stFail;
    if (early) {
      g = gen.awaitInstance(launched, &kept);
      kept = launched;  // running, or kept for another start: the scan stops it either way
    } else {
      g = gen.startInstance(r.form, &kept);
    }
    if (g == stOk) {
      r.generatorId = kept;
    } else {
      r.useGenerator = 0;
      scnFlightEnd(std::exchange(own.flight, nullptr));
      // Started again before later files; read inside the program meanwhile.
      if (kept) scnGeneratorFallback(&r, kept);
      if (!r.unattended)
        shellUp().postMessage(appEventCouldNotSave, nullptr, int64_t(uint32_t(g) << 16) + msgGeneratorNotStarted);
    }
  }
  if (optGetInt(prfLoggingLevel) != 0) gen.logTasks(r.form);
  if (r.isUpdate && r.form.useQuickUpdate &&
      (!own.oldItems.data || !own.oldItems.count || !own.oldData.data || !own.oldData.used)) {
    static constexpr const char* notice =
        "The original catalog was not properly prepared for QuickUpdate. Therefore QuickUpdate is not actually "
        "available - a full update has to be performed. (hlvDbg)";
    logMsg(logNormal, notice, r.catalogId, 0, LOGSRC, __LINE__);
    if (!r.unattended) {
      strBlock text = strFromUtf8(std::string_view(notice));
      strBlock caption{};
      uiUp().messageBox(text, uiBoxWarning, caption);
      memFreeDA(&text);
    }
  }
}

// E5: the item containers.
statusCode scanJob::openContainers() {
  statusCode st = memInitDA(&own.itemTable, sizeof(itemInfo), 6000, false);
  if (st == stOk && memInitFDA(&own.itemData, 60000, false) != stOk) st = stNoMemory;
  if (st == stOk) return stOk;
  logErr(st, LOGSRC, __LINE__);
  endProgress(r);
  stopGenerator(&r);
  if (!r.unattended) scnReportFailure(st, r.isUpdate, r.catalogId, work);
  endUpdate(r, false, 0, st, false);
  if (!r.batchRun) destroyProgressOnce();
  return stNoMemory;
}

// The walk of the volume, with the preview writer open.
void scanJob::walkVolume() {
  header.created = cnvNowRwTime(true);
  header.flags |= catFlagUtf8Texts;
  header.createdBy = header.modifiedBy = cnvOwnVersionStamp;
  header.formatRevision = headerFormatRevision;
  if (r.keepFailed) memInitDA(&own.failedFiles, sizeof(uint32_t), 100, false);
  if (const statusCode b = blobOpenWriter(&writer, r.extendedFormat); b == stOk) own.previewWriter = &writer;
  else logErr(b, LOGSRC, __LINE__);
  scanRecordPut(r);
  logMsg(logDetail, "commencing directory scan", 0, threadStart_, LOGSRC, __LINE__);
  walkStart_ = pf::tickCount();
  r.scanStartTick = r.perfLineTick = walkStart_;
  own.currentFolder = strDuplicate(work);
  uint32_t topCount = 0;
  uint64_t sizes[2] = {0, 0};
  // A drive without a file system (an audio CD's device node) has nothing
  // to walk: its tracks come from the audio-CD step.
  std::string root = strToFileName(work);
  while (root.size() > 1 && root.back() == '/') root.pop_back();
  if (pf::isDeviceRoot(root)) walk_ = stOk;
  else walk_ = scnWalkFolder(0, 0, &topCount, &r, sizes);
  logMsg(logDetail, "directory scan completed (volume sizeCount/itemsCount)", int64_t(r.scannedBytes), r.itemCount,
         LOGSRC, __LINE__);
  walkMs_ = pf::tickCount() - walkStart_;
  complete_ = walk_ == stOk;
  stopGeneratorAside();
}

// The walk is over and nothing reads through the scan's generator instance
// any more: it stops on a thread of its own while the catalog is completed,
// integrated and saved, as the helpers' instances do.
void scanJob::stopGeneratorAside() {
  if (!r.useGenerator && !r.generatorDown) return;
  const uint32_t id = r.generatorId;
  try {
    generatorStop_ = std::thread([id] { scnGeneratorUp().stopInstance(id); });
  } catch (const std::system_error&) {
    // No thread: the instance stops at the scan's end.
  }
}

// The scan's instance stopped (waiting for the stop begun after the walk).
void scanJob::stopGeneratorNow() {
  if (!generatorStop_.joinable()) {
    stopGenerator(&r);
    return;
  }
  generatorStop_.join();
  r.useGenerator = 0;
  r.generatorDown = 0;
}

// A walk that did not end: why, and whether the user keeps what it found.
void scanJob::decidePartial() {
  if (walk_ == stCancelled) {
    logMsg(logNormal, "volume scan canceled by user.", int64_t(r.scannedBytes), r.itemCount, LOGSRC, __LINE__);
  } else {
    if (walk_ == stFileNotFound)
      logMsg(logNormal, "some files or folders could no longer be found where expected on the disc.", 0, 0, LOGSRC,
             __LINE__);
    if (!r.unattended) shellUp().postMessage(appEventUpdateWriteFailed, &work, walk_);
    logMsg(logNormal, "scn: volume scan was aborted/incomplete, an error occurred...", walk_, r.itemCount, LOGSRC,
           __LINE__);
  }
  scnPartialFacts f{};
  f.unattended = r.unattended;
  f.isUpdate = r.isUpdate;
  f.status = walk_;
  f.walkMs = walkMs_;
  f.previewSection = own.previewWriter ? blobSectionSize(&writer) : 0;
  f.previewCount = own.previewWriter ? uint32_t(memCountDA(&writer.index)) : 0;
  f.metadataRead = r.counters.metadataRead;
  f.previewsStored = r.counters.previewsStored;
  f.itemCount = r.itemCount;
  f.oldFileSize = oldFileSize(r);
  f.oldPreviewCount = r.oldPreviewCount;
  f.oldDiscardedPreviews = r.oldDiscardedPreviews;
  f.oldItemCount = r.oldFileCount;
  f.relieved = r.reliefActive;
  f.oldRelieved = r.oldContentMarks[scnMarkRelieved];
  f.freeBytes = lsFolderFreeSpace(r.targetFolderId, true);
  const bool offer = scnPartialOffer(f);
  const bool ask = optGetBool(prfAskForPartialCatalogs) && offer;
  uint16_t answer = uiAnswerNo;
  if (ask) answer = shellUp().postMessage(appEventScanPartialAsk, &work, questionKeepPartial);
  if (ask && answer != uiAnswerNo) {
    logMsg(logNormal, "user chose to keep the partially scanned catalog!", walk_, answer, LOGSRC, __LINE__);
    r.keptPartial = 1;
    complete_ = true;
  } else {
    memFreeDA(&own.itemTable);
    memFreeFDA(&own.itemData);
    memFreeFDA(&texts);
    textsHeld_ = false;
    logMsg(logNormal, "no (partial) save, catalog will be discarded!", walk_, ask, LOGSRC, __LINE__);
  }
}

// The header and texts of the catalog the walk found, then its integration.
void scanJob::complete() {
  uint8_t used[dbUsedSizeRecordSize];
  dbUsedSizeRecord(dbTopLevelSize(own.itemTable, r.itemCount), used);
  addText(&texts, ceUsedSize, used, sizeof used);
  if (r.ipodMark) header.mediumKind = 12;
  else if (r.dvdVideoMark && header.mediumKind == 6) header.mediumKind = 8;
  // An audio CD's tracks and texts; a failure there leaves no catalog.
  r.startPath = work;  // the drive the audio-CD step reads; the thread keeps its working path
  const statusCode audio = scnReadersUp().audioCd(&r, &header, &texts);
  r.startPath = strBlock{};
  if (audio == stFail) {
    e6_ = stFail;
    return;
  }
  logMsg(logDetail, "completing scan, catInfos (numItems/numFolders)", r.itemCount, r.folderCount, LOGSRC, __LINE__);
  header.folderCount = r.folderCount;
  header.itemCount = r.itemCount;
  header.fileCount = r.itemCount - r.folderCount;
  header.parentFolderId = r.targetFolderId;
  const uint64_t tableCount = memCountDA(&own.itemTable);
  if (tableCount != r.itemCount) {
    logMsg(logNormal, "itemCount discrepancy detected...", r.itemCount, int64_t(tableCount), LOGSRC, __LINE__);
    e6_ = stItemCountMismatch;
    return;
  }
  header.itemInfoSize = sizeof(itemInfo);
  if (tableCount) {
    if (const statusCode m = memResize(&own.itemTable, tableCount); m != stOk) logErr(m, LOGSRC, __LINE__);
  } else {
    memFreeDA(&own.itemTable);
    memFreeFDA(&own.itemData);  // an empty catalog keeps no store
  }
  if (!r.isUpdate) {
    strBlock serial = optNextTextNumber();
    const std::string s = strToFileName(serial);
    memFreeDA(&serial);
    addText(&texts, ceSerialNumber, s.data(), uint32_t(s.size()));
  }
  if (r.form.scnMD5 || r.oldHasFileCheck) header.catOptions |= catOptionFileCheck;
  header.catOptions |= catOptionNotUpdated;
  // A relieved or limited walk, or one the user stopped and kept: the catalog
  // is marked incomplete until an update walks the whole volume.
  if (r.reliefActive || r.sizeGuardDone || r.keptPartial) header.catOptions |= catOptionIncomplete;
  if (r.sizeGuardDone) header.catOptions |= catOptionConstricted;
  header.changedFlags = catChangedHeader | catChangedTexts | catChangedItems | catChangedItemData;
  if (!optGetBool(prfScnShowPerformanceStats)) header.created = cnvNowRwTime(true);
  header.updated = cnvNowRwTime(true);
  header.updatedBy = cnvOwnVersionStamp;
  if (!r.reliefActive && !r.sizeGuardDone && !r.stopScan) {
    DA pairs = optScanSettingsToPairs(scnSettingsFromForm(r.form, optRecord()->scan));
    if (pairs.data) addText(&texts, ceScanSettings, pairs.data, uint32_t(pairs.count * pairs.elementSize));
    memFreeDA(&pairs);
  }
  uint8_t stats[sizeof(kindStatistics)];
  scnKindStatsBytes(r.kindStats, stats);
  addText(&texts, ceScanStatistics, stats, sizeof stats);
  strBlock host{};
  uComputerName(&host);
  const std::string h = strToFileName(host);
  memFreeDA(&host);
  if (!h.empty()) addText(&texts, ceComputerName, h.data(), uint32_t(h.size()));
  logMsg(logDetail, "integrating catalog", int64_t(sizeof(itemInfo) * tableCount), int64_t(own.itemData.used), LOGSRC,
         __LINE__);
  integrate();
}

// The catalog added (and saved) or, for an update, put in the place of the
// old one; the sync thread waits meanwhile.
void scanJob::integrate() {
  lsSyncThreadPause();
  paused_ = true;
  // The sync thread comes to its pause (at most scnIntegrateSleepMs): the
  // catalog list then changes while it keeps still.
  lsSyncThreadWaitStill(scnIntegrateSleepMs);
  header.catalogId = dbNextCatalogId();
  if (!r.isUpdate) catalogId_ = header.catalogId;
  statusCode idSet = memSetFDAId(&texts, header.catalogId);
  if (idSet == stOk) idSet = memIndexFDA(&own.itemData, 0);
  if (idSet != stOk) {
    logErr(idSet, LOGSRC, __LINE__);
    memFreeFDA(&texts);
    textsHeld_ = false;
    integration_ = idSet;
    return;
  }
  header.itemTable = own.itemTable;
  header.itemData = own.itemData;
  header.ceSize = uint32_t(texts.used);
  header.inSize = own.itemData.used;
  if (!r.isUpdate) {
    const uint32_t ceLength = uint32_t(texts.used);
    const statusCode a = dbCatNotify(header, &texts);
    if (a != stOk) {
      logErr(a, LOGSRC, __LINE__);
      logMsg(logNormal, "could not add catalog! (ID/extras)", header.catalogId, ceLength, LOGSRC, __LINE__);
      e6_ = a;
      return;
    }
    textsHeld_ = false;  // the catalog's now
    own.itemTable = DA{};
    own.itemData = FDA{};
    integrated_ = true;
    logMsg(logDetail, "added catalog (ID/extras)", header.catalogId, ceLength, LOGSRC, __LINE__);
    if (r.progressId) {
      uiUp().progressTextId(r.progressId, strIdSavingCatalog, uiPrgTextLine);
      uiUp().progressEnable(r.progressId, uiPrgCancel, false);
      uiUp().progressEnable(r.progressId, uiPrgPause, false);
    }
    integration_ = dbSaveCatalog(catalogId_, own.previewWriter);
    const uint32_t n = own.previewWriter ? uint32_t(memCountDA(&writer.index)) : 0;
    if (integration_ != stOk) {
      logErr(integration_, LOGSRC, __LINE__);
      logMsg(logNormal, "could not save catalog (blobItems:/blobSize:)", n, int64_t(writer.total), LOGSRC, __LINE__);
    } else {
      saved_ = true;
      logMsg(logDetail, "saved catalog (blobItems:/blobSize:)", n, int64_t(writer.total), LOGSRC, __LINE__);
    }
    Token t = dbCatToken(catalogId_);
    shellUp().postMessage(appEventCatalogAdded, &t, 1);
  } else {
    if (r.progressId) {
      uiUp().progressTextId(r.progressId, msgUpdatingCatalog, uiPrgTextLine);
      uiUp().progressEnable(r.progressId, uiPrgCancel, false);
    }
    if (own.oldFile != pf::noFile) pf::closeFile(own.oldFile);
    own.oldFile = pf::noFile;
    integration_ = replaceCatalog(&header, r.catalogId, &texts, own.previewWriter, r.progressId);
    textsHeld_ = false;  // the replacement took or freed them
    own.itemTable = DA{};  // the header holds them now; the replacement took or freed them
    own.itemData = FDA{};
    integrated_ = true;
    const uint32_t previews = own.previewWriter ? uint32_t(memCountDA(&writer.index)) : 0;
    if (integration_ != stOk) {
      logErr(integration_, LOGSRC, __LINE__);
      logMsg(logNormal, "could not update catalog (blobItems:/blobSize:)", previews, int64_t(writer.total), LOGSRC,
             __LINE__);
      // The old catalog keeps its data.
      scnRunUp().returnQuickUpdate(r.catalogId, &own);
    } else {
      saved_ = true;
      dropQuickUpdate(r.catalogId, &own);
      logMsg(logDetail, "updated catalog (blobItems:/blobSize:)", previews, int64_t(writer.total), LOGSRC, __LINE__);
    }
  }
  Token t = dbCatToken(catalogId_);
  shellUp().postMessage(appEventCatAttributes, &t, 0);
}

// E6: no catalog came of the scan.
statusCode scanJob::endWithoutCatalog() {
  stopGeneratorNow();
  scnFlightEnd(std::exchange(own.flight, nullptr));
  closeScanFiles(&r, &writer);
  facts_.previewCount = r.previewCount;
  removeThreadTemp();
  if (optGetInt(prfLoggingLevel) != 0) {
    strBlock line = scnStatsLine(r, facts_, 0, e6_);
    logStr(logNormal, line, int64_t(facts_.previewBytes), 0, LOGSRC, __LINE__);
    memFreeDA(&line);
  }
  destroyProgressOnce();
  endUpdate(r, false, 0, e6_, true);
  if (!r.unattended && e6_ != stCancelled) scnReportFailure(e6_, r.isUpdate, r.catalogId, work);
  return e6_;
}

void scanJob::finish() {
  closeScanFiles(&r, &writer);
  facts_.previewCount = r.previewCount;
  // The helpers and the scan's instance stopped meanwhile.
  stopGeneratorNow();
  scnFlightEnd(std::exchange(own.flight, nullptr));
  // The failed files name items of the catalog only when it took the scan's
  // items: an added catalog, or an update that replaced the old one.
  if (r.keepFailed && integrated_ && (!r.isUpdate || integration_ == stOk)) scnFailedFilesAlbum(catalogId_, &own.failedFiles);
  memFreeDA(&own.failedFiles);
  scanRecordPut(r);
  removeThreadTemp();
  if (optGetBool(prfPlaySound) && (walk_ != stCancelled || optGetBool(prfShowDebugMenu)))
    shellUp().postMessage(appEventBeep, nullptr, 0);
  const uint32_t endTick = pf::tickCount();
  const uint32_t seconds = (endTick - walkStart_) / 1000;
  logEnding(seconds);
  logSummary(seconds, endTick);
  if (r.isUpdate && r.unattended) {
    const bool success = walk_ == stOk && integrated_ && integration_ == stOk;
    const Token t = dbCatToken(r.catalogId);
    logAupdCatalog(&t, success, seconds, success ? stOk : (walk_ != stOk ? walk_ : integration_), r.reliefActive,
                   r.sizeGuardDone);
  }
  if (r.isUpdate) dbCatSetUse(r.catalogId, false, catUseScan);
  if (!r.batchRun) destroyProgressOnce();
}

// The end lines of the log: elapsed time, items, previews, reliefs, sequences.
void scanJob::logEnding(uint32_t seconds) {
  logMsg(logNormal, "scan thread ending; elapsed time...(sec/min)", seconds, seconds / 60, LOGSRC, __LINE__);
  scnLogPath(logNormal, "items cataloged on... ", work, r.itemCount - r.folderCount, r.counters.quickUpdateReused);
  if (r.missingFolders)
    logMsg(logNormal, "some files/folders could not be found where expected... (hSearch error)", r.missingFolders, 0,
           LOGSRC, __LINE__);
  if (r.counters.previewsStored != r.previewCount)
    logMsg(logNormal, "not all previews  were/could be  saved. size?", r.counters.previewsStored, r.previewCount,
           LOGSRC, __LINE__);
  if (r.reliefActive)
    logMsg(logNormal, "BLOBrelief: dry-run operations were initiated, not all possible previews were generated.",
           r.counters.previewsStored, r.counters.quickUpdateReused, LOGSRC, __LINE__);
  const uint32_t textSize = optRecord()->scan.prfScnTextPrvSize;
  if (r.form.textPreviewSize != textSize)
    logMsg(logNormal,
           "textRelief: emergency operations were initiated, when text preview size diminished available memory!",
           r.form.textPreviewSize, textSize, LOGSRC, __LINE__);
  else if (r.previewCount)
    logMsg(logNormal, saved_ ? "previews were generated and stored." : "previews were generated, but discarded.",
           r.previewCount, r.counters.previewsStored, LOGSRC, __LINE__);
  if (r.form.discoverSequences && optGetInt(prfLoggingLevel) != 0) {
    std::string line = strFormatAnsi("scnSequences: found %lu sequences, containing %lu images and @@ in size. @-@ in "
                                     "sequenceData, in %lums.",
                                     r.counters.sequencesFound, r.counters.sequenceImages,
                                     r.counters.sequenceFindMs + r.counters.sequenceSkipMs);
    const auto put = [&line](std::string_view what, uint64_t bytes) {
      if (const auto at = line.find(what); at != std::string::npos) {
        strBlock t = strFromSize(bytes, 4);
        line.replace(at, what.size(), strViewToUtf8(strView(t)));
        memFreeDA(&t);
      }
    };
    put("@@", r.counters.sequenceBytes);
    put("@-@", r.counters.sequenceDataSize);
    logMsg(logNormal, line.c_str(), 0, 0, LOGSRC, __LINE__);
  }
}

// The statistics line and the summary (stored with the catalog and shown
// when the scan statistics are on).
void scanJob::logSummary(uint32_t seconds, uint32_t endTick) {
  const bool statsOption = optGetBool(prfScnShowPerformanceStats);
  if (!statsOption && optGetInt(prfLoggingLevel) == 0) return;
  const Token t = integrated_ ? dbCatToken(catalogId_) : Token{};
  if (walk_ == stCancelled) {
    logFmt(logDetail, LOGSRC, __LINE__,
           "scan canceled after %lus. %lu items were scanned, and %lu previews were generated, but discarded.", seconds,
           r.itemCount, r.counters.previewsStored);
    strBlock line = scnStatsLine(r, facts_, 0, walk_);
    logStr(logNormal, line, int64_t(facts_.previewBytes), facts_.previewCount, LOGSRC, __LINE__);
    const Token none{};
    logCatPerfStats(&none, line, int64_t(facts_.previewBytes), facts_.previewCount);
    memFreeDA(&line);
    return;
  }
  const uint32_t format = saved_ ? uint32_t(dbUp().catFormat(catalogId_, nullptr)) : header.format;
  strBlock text = scnSummaryText(r, facts_, walkStart_, endTick, format, walk_);
  if (strLength(text)) {
    const uint64_t fileBytes = integrated_ ? catFileBytes(catalogId_) : 0;
    logStr(logNormal, text, int64_t(facts_.previewBytes), int64_t(fileBytes), LOGSRC, __LINE__);
    logCatPerfStats(&t, text, int64_t(facts_.previewBytes), int64_t(fileBytes));
    if ((statsOption || optGetBool(prfShowDebugMenu)) && walk_ == stOk && saved_) storeSummary(catalogId_, text);
    if (statsOption && !r.unattended) {
      strBlock copy = strDuplicate(text);
      shellUp().postMessage(appEventMessageText, &copy, 0);
    }
  }
  memFreeDA(&text);
  if (statsOption && integrated_) {
    Token refresh = t;
    shellUp().postMessage(appEventInspectorRefresh, &refresh, 1);
  }
}

statusCode scanJob::run() {
  if (!begin()) return stFail;  // E1
  if (checkEnvironment() != stOk) return stFail;
  if (openTexts() != stOk) return stFail;
  if (r.isUpdate && r.prepareOldCatalog)
    if (const statusCode st = prepareOldCatalog(); st != stOk) return st;
  if (const statusCode st = prepareVolume(); st != stOk) return st;
  startGenerator();
  if (openContainers() != stOk) return stNoMemory;
  walkVolume();
  if (!complete_) decidePartial();
  if (complete_) complete();
  // The sizes the statistics report, before the writer closes.
  facts_.itemTableBytes = complete_ ? uint64_t(sizeof(itemInfo)) * r.itemCount : 0;
  facts_.itemDataBytes = complete_ ? header.inSize : 0;
  facts_.previewBytes = own.previewWriter ? writer.total : 0;
  facts_.generator = r.useGenerator;  // before the instance stops
  if (e6_ != stOk) return endWithoutCatalog();
  finish();
  return stOk;
}

}  // namespace

statusCode scanThread(uint32_t scanId) {
  scanJob job(scanId);
  return job.run();
}

// ---- the start -----------------------------------------------------------------------------

statusCode scanStart(const strBlock* path, uint32_t catalogFolderId, bool unattended, uint32_t* scanId) {
  strBlock* given = (path && path != scnDiskMark()) ? const_cast<strBlock*>(path) : nullptr;
  auto freeGiven = [&] {
    if (given) strFreeIfTemp(given);
  };
  const uint32_t keys = uiUp().modifierKeys();
  ScanRecord r{};
  if (!unattended && (optGetBool(prfConfirmScanOpts) || (keys & uiKeyShift))) {
    ScanSettings s{};
    const statusCode d = uiUp().scanOptions(&s, {uiScanNewCatalog, dbNoCatalog, false});
    if (d != stOk) {
      freeGiven();
      return d;
    }
    r.form = scnFormFromSettings(s);
    // A dialog that left the settings as they were gives no form: the thread takes the global ones.
    if (s.prfScnMaxFileSize == 0) r.form = scanForm{};
  }
  strBlock chosen{};
  if (given) {
    chosen = strDuplicate(*given);
  } else {
    strBlock start{};
    if (keys & uiKeyAlt) start = optGetString(prfScanLastPathScanned, false);
    if (!uiUp().chooseFolder(&chosen, msgChooseVolume, start)) chosen = strBlock{};
    memFreeDA(&start);
  }
  if (!chosen.count) {
    memFreeDA(&chosen);
    freeGiven();
    return stFail;
  }
  optSetString(prfScanLastPathScanned, chosen, 0);
  r.scanId = scnNextScanId();
  r.progressId = uiProgressUp().create(strIdScanning, scnProgressEnded, r.scanId);
  if (!r.progressId) {
    logErr(stFail, LOGSRC, __LINE__, r.scanId);
    memFreeDA(&chosen);
    freeGiven();
    return stFail;
  }
  r.startPath = chosen;
  r.targetFolderId = catalogFolderId;
  r.unattended = unattended;
  r.batchDialogId = 0xFFFFFFFFu;
  const statusCode added = scanRecordAdd(&r);
  memFreeDA(&chosen);
  if (added != stOk) {
    // A record the table refused would only give a thread that ends at once
    // and a window nobody ends.
    logErr(added, LOGSRC, __LINE__, r.scanId);
    uiProgressUp().destroy(r.progressId);
    freeGiven();
    return stFail;
  }
  if (scnLaunchThread(r.scanId, r.progressId) != stOk) {
    freeGiven();
    return stFail;
  }
  if (scanId) *scanId = r.scanId;
  freeGiven();
  return stOk;
}

statusCode scnLaunchThread(uint32_t scanId, uint32_t progressId) {
  auto done = std::make_shared<bool>(false);
  auto result = std::make_shared<statusCode>(stOk);
  auto lock = std::make_shared<std::mutex>();
  std::lock_guard g(g_threadsLock);
  runningScan& rs = g_threads[scanId];
  const uint32_t id = scanId;
  // The start latch: the thread's body runs once its entry is in the list.
  try {
    rs.thread = std::thread([id, done, result, lock] {
      { std::lock_guard wait(g_threadsLock); }
      const statusCode s = scanThread(id);
      std::lock_guard d(*lock);
      *result = s;
      *done = true;
    });
  } catch (const std::system_error& e) {
    // No thread (the process is out of threads or memory): the scan never
    // ran, so its window ends here; its record stays inert in the table.
    g_threads.erase(id);
    logFmt(logNormal, LOGSRC, __LINE__, "scan %lu: no thread could be started (%s)", static_cast<unsigned long>(id), e.what());
    if (progressId) uiProgressUp().destroy(progressId);
    return stFail;
  }
  rs.done = done;
  rs.result = result;
  rs.doneLock = lock;
  ScanRecord back{};
  if (scanRecordGet(id, &back) == stOk) {
    back.threadHandle = uHandle(rs.thread.native_handle());
    back.threadId = id;
    scanRecordPut(back);
    memFreeDA(&back.startPath);
  } else {
    logErr(stNotFound, LOGSRC, __LINE__, id);
  }
  return stOk;
}

bool scnJoinScan(uint32_t scanId, uint32_t timeoutMs, statusCode* status) {
  const uint32_t start = pf::tickCount();
  for (;;) {
    std::shared_ptr<bool> done;
    std::shared_ptr<std::mutex> lock;
    std::shared_ptr<statusCode> result;
    {
      std::lock_guard g(g_threadsLock);
      auto it = g_threads.find(scanId);
      if (it == g_threads.end()) return true;
      done = it->second.done;
      lock = it->second.doneLock;
      result = it->second.result;
    }
    bool ended;
    {
      std::lock_guard d(*lock);
      ended = *done;
    }
    if (ended) {
      std::thread t;
      {
        std::lock_guard g(g_threadsLock);
        auto it = g_threads.find(scanId);
        if (it == g_threads.end()) return true;
        t = std::move(it->second.thread);
        g_threads.erase(it);
      }
      if (t.joinable()) t.join();
      if (status) *status = *result;
      return true;
    }
    if (pf::tickCount() - start >= timeoutMs) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
}

namespace {

std::vector<uint32_t> startedScans() {
  std::vector<uint32_t> ids;
  std::lock_guard g(g_threadsLock);
  for (auto& [id, rs] : g_threads) ids.push_back(id);
  return ids;
}

void signalScans(const std::vector<uint32_t>& ids) {
  for (uint32_t id : ids) {
    ScanRecord r{};
    if (scanRecordGet(id, &r) != stOk) continue;
    if (r.progressId) uiProgressUp().cancel(r.progressId);
    memFreeDA(&r.startPath);
  }
}

}  // namespace

void scnSignalAllScans() { signalScans(startedScans()); }

uint32_t scnRunningScans() {
  std::lock_guard g(g_threadsLock);
  uint32_t n = 0;
  for (auto& [id, rs] : g_threads) {
    if (!rs.doneLock) {
      ++n;  // its thread is being started
      continue;
    }
    std::lock_guard d(*rs.doneLock);
    if (!*rs.done) ++n;
  }
  return n;
}

uint32_t scnStopAllScans(uint32_t timeoutMs) {
  const std::vector<uint32_t> ids = startedScans();
  signalScans(ids);
  const uint32_t start = pf::tickCount();
  uint32_t left = 0;
  for (uint32_t id : ids) {
    const uint32_t spent = pf::tickCount() - start;
    if (!scnJoinScan(id, spent < timeoutMs ? timeoutMs - spent : 0)) {
      logMsg(logNormal, "scan did not end at shutdown", id, 0, LOGSRC, __LINE__);
      ++left;
    }
  }
  return left;
}

// ---- the test of one file ----------------------------------------------------------------

statusCode testSingleFileForm(bool useCatalogSettings, uint32_t catId, bool askSettings, scanForm* form) {
  bool found = false;
  ScanSettings s = (useCatalogSettings && catId && catId != dbNoCatalog) ? optCatalogScanSettings(catId, true, &found)
                                                                          : optRecord()->scan;
  if (askSettings) {
    ScanSettings asked{};
    const statusCode d = uiUp().scanOptions(&asked, {uiScanTestFile, found ? catId : dbNoCatalog, found});
    if (d != stOk) {
      logMsg(logNormal, "testSingleFileFennick: aborted scanConfigDialog!", d, found, LOGSRC, __LINE__);
      return stFail;
    }
    if (asked.prfScnMaxFileSize) s = asked;
  }
  *form = scnFormFromSettings(s);
  return stOk;
}

statusCode testSingleFileRun(const strBlock& path, const scanForm& form) {
  strBlock report{};
  const statusCode t = scnGeneratorUp().testFile(path, form, &report);
  if (t != stOk) {
    logMsg(logNormal, "testSingleFileFennick: no generator", t, 0, LOGSRC, __LINE__);
    memFreeDA(&report);
    return t;
  }
  shellUp().postMessage(appEventMessageText, &report, 0);
  return stOk;
}

statusCode testSingleFileFennick(const strBlock& path, bool useCatalogSettings, uint32_t catId, bool askSettings) {
  scanForm form{};
  if (const statusCode st = testSingleFileForm(useCatalogSettings, catId, askSettings, &form); st != stOk) return st;
  uiUp().waitCursor(true);
  const statusCode t = testSingleFileRun(path, form);
  uiUp().waitCursor(false);
  return t;
}
