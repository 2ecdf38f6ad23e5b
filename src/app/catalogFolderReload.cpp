#include "app/catalogFolderReload.h"

#include <iterator>

#include "app/appManager.h"
#include "app/mainHooks.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/dbReload.h"
#include "database/tokenEngine.h"
#include "frame/recentLists.h"
#include "platform/sysInfo.h"
#include "prefs/optionsConfig.h"
#include "resources/commandIds.h"
#include "search/findEngine.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "uiservices/actions.h"
#include "uiservices/autoUpdate/autoUpdateDialog.h"
#include "uiservices/autoUpdate/autoUpdateWindow.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenTreeView.h"
#include "views/window/windowManager.h"

namespace {

bool g_running = false;

// The four letters the reload's log line carries beside a new folder.
constexpr uint32_t kFolderTag = uint32_t('O') << 24 | uint32_t('R') << 16 | uint32_t('V') << 8 | uint32_t('7');

// Both trees filled again from the database, the history emptied, the root
// catalog folder selected, the AutoUpdate window's rows and the main menu
// brought up to date.
void rebuildPanes() {
  for (uint32_t pane : {uint32_t(paneCatalogTree), uint32_t(paneCollections)}) {
    const int64_t view = wmPaneViewId(pane);
    if (view <= 0) continue;
    ttvClear(uint32_t(view));
    wmFillPane(uint32_t(view), pane, true);
  }
  mainUp().historyReset();
  if (wmPaneViewId(paneCatalogTree) > 0) amShowToken(tokenCatFolder(0), true, false);
  if (autoUpdateDialog* w = dspAupdWindow()) w->refillRows();
  actRunUpdate(actContext::mainWindow, 0, nullptr, actTarget{});
}

uint8_t reloadCommand(uint32_t, const actTarget&) {
  amRefreshDatabase(false, nullptr);
  return 1;
}

constexpr actCommand kCommands[] = {
    {cmdReloadCatalogFolder, 0, "catalog.reloadFolder", reloadCommand},
};

}  // namespace

bool amReloadRuns() { return g_running; }

statusCode amRefreshDatabase(bool switchFolder, const strBlock* folder) {
  if (g_running || fndeRunningFinds() > 0) return -1;
  g_running = true;
  const bool withPath = folder && strLength(*folder);
  if (withPath)
    logMsgStr(logNormal, strDuplicateTemp(*folder), "am: refreshing database...", kFolderTag, switchFolder, 0, LOGSRC,
              __LINE__);
  else
    logMsg(logNormal, "am: refreshing database...", switchFolder, 0, LOGSRC, __LINE__);
  uint32_t tick = pf::tickCount();

  // The views let go of what they show; explorer windows close.
  shellUp().postMessage(appEventDatabaseReloaded, nullptr, 0);
  if (switchFolder) optArchiveConfig(1);
  // The collections are written before and read again after inside the
  // reload, while the old catalogs are still there.
  const statusCode st = dbDispose(!switchFolder, folder);
  if (st != stOk) {
    // Nothing was unloaded: the panes show the unchanged database again.
    logMsg(logNormal, "am: database could not be reloaded", st, 0, LOGSRC, __LINE__);
    rebuildPanes();
    uiUp().showError(uint32_t(st));
    g_running = false;
    return st;
  }
  if (switchFolder && withPath) dspRecentListAdd(*folder, recentCatalogFolders);

  const mainHooks& h = mainUp();
  h.refreshPresets();
  h.refillAnnotations();
  h.refillKeywords();
  h.refillPeople();
  logMsg(logDetail, "am: database reloaded...", switchFolder, pf::tickCount() - tick, LOGSRC, __LINE__);
  tick = pf::tickCount();

  rebuildPanes();
  logMsg(logDetail, "am: database refreshed, display updated...", switchFolder, pf::tickCount() - tick, LOGSRC,
         __LINE__);
  g_running = false;
  return stOk;
}

void amRegisterReload() { actRegister(actContext::mainWindow, kCommands, std::size(kCommands)); }
