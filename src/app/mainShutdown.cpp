// The shutdown, in its fixed order. The workers are told to end right after
// the first line, and waited for (while the app events go on being
// delivered) before the catalogs are saved and before the tables they use
// are freed; what still runs past the bounds is logged, and the tables it
// may use are then left to the process's end.
#include <QApplication>
#include <QCursor>
#include <QElapsedTimer>

#include "app/Holmvane.h"
#include "app/mainHooks.h"
#include "archives/sevenZipEngine.h"
#include "catalogfiles/catalogFile.h"
#include "core/conversion.h"
#include "core/log.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbSettings.h"
#include "database/dbUnload.h"
#include "generator/fnkOptions.h"
#include "generatorlink/scanMetadata.h"
#include "imaging/barcodeEngine.h"
#include "imaging/graphicsEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsLabelsFile.h"
#include "prefs/optionsSave.h"
#include "readers/media/miXpdf.h"
#include "scan/autoUpdateList.h"
#include "scan/scanRun.h"
#include "search/findEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "tools/exiftoolEngine.h"
#include "tools/ffmpegEngine.h"
#include "uiservices/appEvents.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

bool g_shuttingDown = false;

// Delivers the app events while waiting until done() or the bound: true
// when done() came true.
template <class F>
bool waitDelivering(F done, uint32_t boundMs) {
  QElapsedTimer t;
  t.start();
  while (!done()) {
    if (t.elapsed() >= boundMs) return false;
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents, 20);
  }
  return true;
}

}  // namespace

bool mainShuttingDown() { return g_shuttingDown; }

void mainShutdown() {
  if (g_shuttingDown) return;
  g_shuttingDown = true;
  const mainHooks& h = mainUp();

  // 1.
  {
    strBlock folder = optGetString(RootCatFolder, false);
    const std::string path = strToFileName(folder);
    memFreeDA(&folder);
    logFmt(logDetail, LOGSRC, __LINE__, "Orvisto shutting down... %hs ; ORV7", path.c_str());
  }
  uiUp().waitCursor(true);
  // From here a worker's blocking send gets its cancel answer at once.
  appEventsShutdown();
  // Every worker is told to end: the scans, the exports and the other finds.
  scnSignalAllScans();
  h.stopExports();
  // 2. and 3.
  h.stopFind();
  fndeShutdownFinds(mainWorkerWaitMs);  // every run told to end, then waited for
  h.stopDuplicateSearch();
  // 4. The sync thread ends (the hook waits for it, answering its events).
  dbReloadServices().abortSyncThread();
  // Nothing may write a catalog while they are saved.
  if (!waitDelivering([] { return scnRunningScans() == 0; }, mainWorkerWaitMs))
    logMsg(logNormal, "shutdown: scans still running before the save", scnRunningScans(), 0, LOGSRC, __LINE__);
  scnStopAllScans(0);  // joins those that ended; logs the others
  bcatStopAll(mainWorkerWaitMs);  // the batches' workers, which run their scans themselves
  mainWaitDesktopRegistration();
  // 5.
  dbSaveAllChanged();
  // 6. to 9.
  h.saveAlbums();
  h.clearDuplicates();
  wmSaveLayout();
  for (const wmWinInfo& r : wmAllWindows()) wmShowWindow(r.windowNumber, nullptr, false);
  wmSetProgramHidden(1);
  // 10.
  if (optGetBool(prfUseQlc)) lsStoreQlc();
  // 11.
  optSave();
  optSaveLabels();
  // 12. (it waits for the generators with a bound of its own)
  smdFreeInstances();
  // 13. and 14.
  feCleanTempFolder();
  xftStopKept();
  xftRelease();
  xpdfRelease();
  ffeRelease();
  // 15. and 16.
  h.saveVocabularies();
  h.releaseFrame();
  barcodeCleanup();
  szeRelease();
  ftRelease();
  dbsFree();
  // 17. and 18.
  {
    const std::vector<wmWinInfo> windows = wmAllWindows();
    for (auto it = windows.rbegin(); it != windows.rend(); ++it) wmCloseWindow(it->windowNumber, 0);
  }
  h.closeAupdWindow();
  // The tables below are used by the finds, the exports and the scans: they
  // are freed only when none of them still runs.
  const bool quiet = waitDelivering([&h] { return scnRunningScans() == 0 && !h.workersRunning(); }, mainWorkerWaitMs);
  if (quiet) {
    // 19. to 21.
    h.freeInspector();
    wmFree();
    fndeFreeFindContexts();  // the find windows have closed: their contexts go
    h.clearAupdList();
    dbReleaseAllCatalogs();
    lsReleaseStorage();
    // 22. The picture layer, and the generator's options its start read.
    gdiShutdown();
    fnkOptionsRelease();
  } else {
    logMsg(logNormal, "shutdown: workers still running; their tables are left to the process's end",
           scnRunningScans(), h.workersRunning(), LOGSRC, __LINE__);
    // 20. without the release: the list keeps the last starts of this run.
    lsaupd(nullptr, false);
  }
  // 24.
  logMsg(logNormal, "Orvisto closing...", cnvOwnVersionStamp, cnvOwnBuild, LOGSRC, __LINE__, -1, true);
  // 25.
  optFree();
  uiUp().waitCursor(false);
  QCoreApplication::exit(0);
}
