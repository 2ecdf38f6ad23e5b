// The batch: its start from the dialog, the worker, the stop, and the two
// choice lists of the dialog.
#include <QApplication>
#include <QComboBox>
#include <QPointer>

#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <thread>

#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "database/database.h"
#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "prefs/optionIds.h"
#include "resources/stringTable.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scan/scan.h"
#include "scan/scanRun.h"
#include "scan/scanThread.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/batchCatalog/batchCatalogDialog.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "uiservices/progress.h"
#include "uiservices/qtStrings.h"
#include "views/window/windowManager.h"

namespace {

// The table starts with drveEject and drveLoadMedia; bcatSetServices can put another in its place.
// constinit has it ready before any dynamic initialiser runs.
constinit serviceTable<bcatServices> g_services{{drveEject, drveLoadMedia}};

// A running batch: its worker and what its end gives back.
struct batch {
  std::thread worker;
  // Shared with the worker's lambda and with a waiting bcatStop, so the flag stays valid after
  // finish has destroyed the batch. It is atomic because the worker sets it without g_lock.
  std::shared_ptr<std::atomic<bool>> ended = std::make_shared<std::atomic<bool>>(false);
  uint32_t progressId = 0;
  uint32_t dialogRecordId = 0;
  // Turns null when the dialog is destroyed during the batch, so finish tests it before giving the
  // dialog back.
  QPointer<batchCatalogDialog> dialog;
};
// Guards g_batches and doubles as the start latch of bcatStart. It is not recursive, so finish
// leaves it before joining the worker or calling the dialog.
std::mutex g_lock;
// The batches by scan id, under g_lock. Never freed: a worker that outlived
// the shutdown's bound ends with the process.
std::map<uint32_t, std::unique_ptr<batch>>& g_batches = *new std::map<uint32_t, std::unique_ptr<batch>>;

// The dialog of a window record id (UI thread).
std::map<uint32_t, QPointer<batchCatalogDialog>>& dialogs() {
  static std::map<uint32_t, QPointer<batchCatalogDialog>> d;
  return d;
}

// A progress id without a cancel event counts as cancelled, so the worker ends instead of looping
// with no way to stop it.
bool cancelled(uint32_t progressId) {
  const uHandle c = dspPrgCancelEvent(progressId);
  return !c || pf::eventIsSet(c);
}

// A text of the string id followed by the path into the progress field.
void progressText(uint32_t progressId, uint32_t stringId, const strBlock& path, uint32_t field) {
  strBlock text = strFromResource(stringId);
  // A duplicate goes in because the caller needs its path again: bcatWorker shows the same one
  // while scanning, ejecting and waiting.
  strAppend(&text, strDuplicate(path), true);
  dspPrgSetText(progressId, text, field, true);
}

// The batch has ended (UI thread): the worker joined, its window gone, its
// dialog given back unless the scan options were cancelled.
void finish(uint32_t scanId, bool giveBack) {
  std::unique_ptr<batch> b;
  {
    std::lock_guard hold(g_lock);
    auto it = g_batches.find(scanId);
    // Both the worker's queued call and a stop can come here for one batch. The first to find it
    // listed and ended takes it out under the lock; a later one finds nothing and returns. A batch
    // still running stays listed, as joining it would block the UI thread.
    if (it == g_batches.end() || !it->second->ended->load()) return;
    b = std::move(it->second);
    g_batches.erase(it);
  }
  if (b->worker.joinable()) b->worker.join();
  if (b->progressId) dspPrgDestroy(b->progressId);
  ScanRecord r{};
  if (scanRecordGet(scanId, &r) == stOk) {
    r.progressId = 0xFFFFFFFFu;
    // With giveBack false the record keeps the id of its dialog, and the dialog is not called
    // below.
    if (giveBack && r.batchRun) r.batchDialogId = 0xFFFFFFFFu;
    scanRecordPut(r);
    memFreeDA(&r.startPath);
  }
  if (giveBack && b->dialog) b->dialog->givenBack();
}

// The record of the medium now in the drive: its mount point as the start
// path, a new catalog.
bool prepareMedium(uint32_t scanId, uint32_t drive, strBlock* path) {
  ScanRecord r{};
  const statusCode st = scanRecordGet(scanId, &r);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, scanId);
    return false;
  }
  drvInfo d{};
  drvGdI(drive, &d, false, false);
  memFreeDA(&r.startPath);
  r.startPath = drveRootOf(d);
  *path = strDuplicate(r.startPath);
  // The same record serves each medium of the batch, so the update and catalog values of the
  // medium before must be cleared, or they would carry over to the next scan.
  r.isUpdate = 0;
  r.catalogId = 0;
  r.oldHasFileCheck = 0;
  const statusCode put = scanRecordAdd(&r);
  memFreeDA(&r.startPath);
  if (put != stOk) logErr(put, LOGSRC, __LINE__, scanId);
  return put == stOk;
}

// After a failed eject: the question until the user answers, OK going on.
bool askManualEject(uint32_t drive, uint32_t progressId) {
  for (;;) {
    const uint16_t answer = uiUp().ask(bcatAskEjectManually);
    logMsg(logDetail, "eject failed, asking for manual assistance...", answer, 0, LOGSRC, __LINE__);
    // Tested after the answer, since the batch may be stopped while the question is open.
    if (answer != uiAnswerOk || cancelled(progressId)) return false;
    drvInfo d{};
    const statusCode st = drvGdI(drive, &d, false, false);
    // A readable volume or a drive without one lets the batch go on to its wait. Any other status
    // is logged and the question comes again.
    if (st == stOk || d.noVolume) return true;
    logErr(st, LOGSRC, __LINE__, drive);
  }
}

}  // namespace

const bcatServices& bcatUp() { return g_services.get(); }
void bcatSetServices(const bcatServices* t) { g_services.set(t); }

statusCode bcatOpen() {
  uiUp().waitCursor(true);
  auto* d = new batchCatalogDialog(mainWnd());
  dialogs()[d->recordId()] = d;
  d->show();
  uiUp().waitCursor(false);
  return stOk;
}

// Makes the progress window, then the scan record, then the thread. If one of them fails, a window
// already made is destroyed and the result is 0.
uint32_t bcatStart(uint32_t dialogRecordId, uint32_t drive, uint32_t folderId) {
  ScanRecord r{};
  r.scanId = scnNextScanId();
  auto progress = std::make_shared<dspWndRec>();
  progress->callbackArgument = r.scanId;
  // Drives count from 0, so drive 3 becomes 'D'.
  progress->drive = uint8_t('A' + drive);
  const bool stats = optGetBool(prfScnShowPerformanceStats) || optGetBool(prfShowDebugMenu);
  r.progressId = dspPrgCreate(progress, true, true, stats);
  if (!r.progressId) return 0;
  dspPrgSetTitle(r.progressId, qtResource(bcatStrScanning));
  r.batchRun = 1;
  r.batchDialogId = dialogRecordId;
  r.targetFolderId = folderId;
  r.driveIndex = drive;
  if (scanRecordAdd(&r) != stOk) {
    dspPrgDestroy(r.progressId);
    return 0;
  }
  auto b = std::make_unique<batch>();
  b->progressId = r.progressId;
  b->dialogRecordId = dialogRecordId;
  auto found = dialogs().find(dialogRecordId);
  if (found != dialogs().end()) b->dialog = found->second;
  const uint32_t scanId = r.scanId;
  std::shared_ptr<std::atomic<bool>> ended = b->ended;
  // Held until the return. The worker first takes the same lock, so it cannot read its record
  // before the thread handle is stored there, nor end before g_batches lists it. Without this, the
  // put below could overwrite what the worker had already written.
  std::lock_guard hold(g_lock);
  // The start latch: the worker runs once its batch (with the thread) is listed.
  try {
    b->worker = std::thread([scanId, ended] {
      { std::lock_guard wait(g_lock); }
      const statusCode st = bcatWorker(scanId);
      ended->store(true);
      // bcatWorker returns stCancelled only when the scan options were cancelled. A stop through
      // the progress window ends its loop with stOk, which gives the dialog back.
      const bool giveBack = st != stCancelled;
      // finish joins this thread and so cannot run on it. The queued call moves it to the thread
      // of qApp, and comes after the flag is set because finish ignores a batch that has not
      // ended.
      QMetaObject::invokeMethod(qApp, [scanId, giveBack] { finish(scanId, giveBack); }, Qt::QueuedConnection);
    });
  } catch (const std::system_error&) {
    logErr(stFail, LOGSRC, __LINE__, scanId);
    dspPrgDestroy(r.progressId);
    return 0;
  }
  ScanRecord back{};
  if (scanRecordGet(scanId, &back) == stOk) {
    back.threadHandle = uHandle(b->worker.native_handle());
    back.threadId = scanId;
    scanRecordPut(back);
    memFreeDA(&back.startPath);
  }
  g_batches[scanId] = std::move(b);
  return scanId;
}

// Each round prepares the record, scans on this same thread, ejects and waits for the next medium.
// A cancel ends the loop with stOk; a record that cannot be read or stored ends it with an error
// status.
statusCode bcatWorker(uint32_t scanId) {
  ScanRecord r{};
  statusCode st = scanRecordGet(scanId, &r);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, scanId);
    return st;
  }
  memFreeDA(&r.startPath);
  const uint32_t progress = r.progressId;
  const uint32_t drive = r.driveIndex;
  // The scan options, asked once for the whole batch.
  if (optGetBool(prfConfirmScanOpts) || (uiUp().modifierKeys() & uiKeyShift)) {
    ScanSettings s{};
    st = uiUp().scanOptions(&s, {uiScanNewCatalog, 0xFFFFFFFFu, false});
    // Cancelled: the batch ends before its first medium.
    if (st != stOk) return stCancelled;
    r.form = scnFormFromSettings(s);
    // Stored once: prepareMedium reads the record afresh for each medium, so the chosen form holds
    // for the whole batch.
    scanRecordPut(r);
  }
  const uHandle cancel = dspPrgCancelEvent(progress);
  while (!cancelled(progress)) {
    strBlock path{};
    if (!prepareMedium(scanId, drive, &path)) return stNotFound;
    progressText(progress, bcatStrScanning, path, dspFieldItem);
    dspPrgShowPause(progress, dspPauseNormal, false, 0);
    dspPrgSetBusy(progress, false);
    logStr(logDetail, strFromView(u"initiating Scan ", true), 0, dbCatCount(), LOGSRC, __LINE__);
    scanThread(scanId);
    // A stop during the scan leaves the medium in the drive.
    if (cancelled(progress)) {
      memFreeDA(&path);
      break;
    }
    progressText(progress, bcatStrEjecting, path, dspFieldItem);
    logMsg(logDetail, "ejecting the drive", 0, drive, LOGSRC, __LINE__);
    const statusCode ejected = bcatUp().eject(uint8_t(drive));
    if (ejected != stOk) {
      logErr(ejected, LOGSRC, __LINE__, drive);
      // A batch stopped meanwhile asks nothing more.
      if (cancelled(progress) || !askManualEject(drive, progress)) {
        memFreeDA(&path);
        break;
      }
    }
    ScanRecord again{};
    if (scanRecordGet(scanId, &again) != stOk) {
      logErr(stNotFound, LOGSRC, __LINE__, scanId);
      memFreeDA(&path);
      return stNotFound;
    }
    memFreeDA(&again.startPath);
    dspPrgShowPause(progress, dspPauseEject, true, uint8_t('A' + drive));
    dspPrgEnableCtl(progress, dspCtlStop, true);
    dspPrgEnableCtl(progress, dspCtlPause, true);
    progressText(progress, bcatStrWaiting, path, dspFieldItem);
    dspPrgSetText(progress, strBlock{}, dspFieldCount, false);
    dspPrgSetTitle(progress, qtResource(bcatStrScanning));
    dspPrgSetText(progress, strBlock{}, dspFieldStatus, false);
    strBlock line = strFromView(u"now waiting for new media in drive ", false);
    strAppend(&line, path, true);
    strSetTempMark(&line);
    logStr(logDetail, line, 0, 0, LOGSRC, __LINE__);
    // The cancel event ends this wait early, and the loop condition then ends the batch. Another
    // failure is only logged and the next round is tried.
    const statusCode waited = drveWaitNewMedia(drive, cancel);
    if (waited != stOk && waited != stCancelled) logErr(waited, LOGSRC, __LINE__, drive);
  }
  return stOk;
}

bool bcatRunning(uint32_t scanId) {
  std::lock_guard hold(g_lock);
  auto it = g_batches.find(scanId);
  // False as soon as the worker has set its flag, even while the batch is still listed and waiting
  // for finish.
  return it != g_batches.end() && !it->second->ended->load();
}

statusCode bcatStop(uint32_t scanId) {
  std::shared_ptr<std::atomic<bool>> ended;
  uint32_t progress = 0;
  {
    std::lock_guard hold(g_lock);
    auto it = g_batches.find(scanId);
    if (it == g_batches.end()) {
      ScanRecord r{};
      // A batch no longer listed may have ended by itself, so the result is stOk if its record can
      // still be read, else the status of that lookup.
      const statusCode st = scanRecordGet(scanId, &r);
      memFreeDA(&r.startPath);
      return st;
    }
    ended = it->second->ended;
    progress = it->second->progressId;
  }
  dspPrgCancel(progress);
  // Waits without g_lock, because finish may be delivered meanwhile and needs it. The local copy
  // of the flag outlives the batch in that case.
  const bool done = uiUp().waitDelivering([](void* e) { return static_cast<std::atomic<bool>*>(e)->load(); },
                                          ended.get(), bcatStopBoundMs);
  if (!done) {
    // The worker ends later and is given back then.
    logMsg(logNormal, "batch: the worker did not end within the bound", scanId, bcatStopBoundMs, LOGSRC, __LINE__);
    return stOk;
  }
  finish(scanId, true);
  return stOk;
}

bool bcatStopAll(uint32_t boundMs) {
  std::vector<uint32_t> ids;
  {
    std::lock_guard hold(g_lock);
    // All batches are cancelled before the wait, so they wind down together within one bound. The
    // ids are copied because finish erases from the map, which must not happen while a loop walks
    // it.
    for (auto& [id, b] : g_batches) {
      ids.push_back(id);
      dspPrgCancel(b->progressId);
    }
  }
  const bool all = uiUp().waitDelivering(
      [](void*) {
        std::lock_guard hold(g_lock);
        for (auto& [id, b] : g_batches)
          if (!b->ended->load()) return false;
        return true;
      },
      nullptr, boundMs);
  // Batches that have not ended stay listed, since finish returns early for them.
  for (uint32_t id : ids) finish(id, false);
  if (!all) logMsg(logNormal, "shutdown: a batch worker did not end", 0, 0, LOGSRC, __LINE__);
  return all;
}

// ---- the folder a batch preselects -----------------------------------------------------------

uint32_t bcatPreselectedFolder() {
  const wmWinInfo w = wmGetWinInfo(0, paneItemList, nullptr, 0, 0);
  const Token& t = w.token;
  // id1 is the folder for these kinds; a catalog's token, for example, carries its parent folder
  // there. A folder without a parent, or any other kind of token, gives 0.
  if (t.kind >= tokenKindCatFolder && t.kind <= tokenKindItem && dbCatFldParent(t.id1) != 0xFFFFFFFFu) return t.id1;
  return 0;
}
