// The program entry.
#include "app/Holmvane.h"

#include <QApplication>
#include <QComboBox>
#include <QPointer>

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <string_view>
#include <thread>

#include "app/appManager.h"
#include "app/appMessages.h"
#include "app/appPoster.h"
#include "app/catalogFolderReload.h"
#include "app/firstContact.h"
#include "app/commandLine.h"
#include "app/exportIcons.h"
#include "app/handOver.h"
#include "app/mainAutoUpdate.h"
#include "app/mainCollections.h"
#include "app/mainFind.h"
#include "app/mainMap.h"
#include "app/mainDisplay.h"
#include "app/mainExplorers.h"
#include "app/mainFilter.h"
#include "app/mainInfoBar.h"
#include "app/mainToolbar.h"
#include "app/mainWriteBack.h"
#include "app/mainHooks.h"
#include "app/mainInspector.h"
#include "generatorlink/writeback/writeBack.h"
#include "app/mainWindow.h"
#include "app/singleInstance.h"
#include "app/startupKeys.h"
#include "app/startupReport.h"
#include "app/windowPlace.h"
#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "exchange/dialog/exportDialog.h"
#include "exchange/dialog/importChooser.h"
#include "exchange/exchangeInstall.h"
#include "exchange/exportEntry.h"
#include "exchange/exportPaths.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "frame/iconPictures.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/promptPictures.h"
#include "frame/recentLists.h"
#include "inspector/ispInstall.h"
#include "inspector/ispShowing.h"
#include "inspector/window/ispPane.h"
#include "startup/programStart.h"
#include "platform/collateUnits.h"
#include "platform/keyProbe.h"
#include "platform/sysInfo.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "system/debug.h"
#include "system/uiServices.h"
#include "uiservices/catalogSelection/catalogSelection.h"
#include "uiservices/updateCheck.h"
#include "uiservices/actions.h"
#include "uiservices/appEvents.h"
#include "uiservices/preferences.h"
#include "uiservices/prompts/splashDialog.h"
#include "uiservices/prompts/promptFrame.h"
#include "uiservices/prompts/prompts.h"
#include "uiservices/uiInstall.h"
#include "app/quickFind.h"
#include "search/queryEngine.h"
#include "vocabularies/annotations.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/xmpPresets.h"
#include "vocabularies/vocabularyLists.h"
#include "vocabularies/window/presetsWindow.h"

namespace {

std::vector<std::string> g_args;

// The vocabularies' part of the shutdown: a gathering still running is told
// to stop and given a little time, then the keyword list and the people
// list are saved and released, in that order.
constexpr uint32_t kGatherStopMs = 3000;

// "Find items with this keyword/person": one row a text, any row matching,
// over every catalog, in the find pane.
statusCode findVocabularyItems(int16_t attribute, int16_t op, const std::vector<std::u16string>& values) {
  findQuery* q = queryNew(0, 0, 0, 0, 0);
  if (!q) return stNoMemory;
  for (const std::u16string& v : values) {
    strBlock text = strFromView(v);
    queryAddString(q, attribute, op, text);
    memFreeDA(&text);
  }
  const statusCode st = amRunFind(q, nullptr);
  queryFree(q, 1);
  return st;
}
void saveVocabularies() {
  if (!kwGatherStop(kGatherStopMs))
    logMsg(logNormal, "shutdown: a gathering did not end in time", kGatherStopMs, 0, LOGSRC, __LINE__);
  kwSave(true);
  pplSave(true);
  xppFreePresets();
  ansSave();
}


// The exports' part of the close question and of the shutdown: the running
// count, and the stop (each walk closes its document on its way out).
// "File Exists" for an export's target, with the buttons the export offers.
uint16_t askExportFileExists(const expFileExistsRequest& q) {
  uiFileExistsRequest r{nullptr, q.path, 0, (q.buttons & expExistsApplyToAll) != 0, (q.buttons & expExistsAppend) != 0,
                        (q.buttons & expExistsReplace) != 0};
  return uiAskFileExists(r);
}

// The frame's drive rows for the prompts: the drives of the drive list, the
// first with a removable medium preselected.
int promptDriveRows(QComboBox* combo, bool removableOnly) {
  if (!combo) return 0;
  combo->clear();
  return dspFillDriveCombo(combo, removableOnly, false, true) == stOk ? combo->count() : 0;
}

// The prompts' pictures and drive rows come from the frame.
void registerPrompts() {
  dspInstallPrompts();
  dspRegisterPromptPictures();
  promptFrameHooks h{};
  h.driveRows = promptDriveRows;
  mergePromptFrameHooks(h);
  exportUiHooks e{};
  e.fileExists = askExportFileExists;
  mergeExportUiHooks(e);
}

// The start's own parts: the report of the keys held at start, the command
// line's tasks (no close question while they run), the first contact.
void registerStart() {
  mainHooks h{};
  h.startupReport = [] { mainStartupReport(); };
  h.commandLineTasks = cmdLnTasks;
  mergeMainHooks(h);
  amRegisterFirstContact();
}

void registerExports() {
  mainHooks h{};
  h.exportCount = expRunningExports;
  h.stopExports = [] { expStopAll(0); };  // told to end; the shutdown waits for its workers
  mergeMainHooks(h);
}
}  // namespace

void mainRegisterVocabularies() {
  kwInstall();
  pplInstall();
  xppInstall();
  mainRegisterVocabularyWindows();
  wbHooks wb{};
  wb.kindHasXmp = xppKindHasXmp;
  mergeWbHooks(wb);
  vocabularyFindHooks f{};
  f.findItems = findVocabularyItems;
  setVocabularyFindHooks(&f);
  mainHooks h{};
  h.saveVocabularies = saveVocabularies;
  h.loadPresets = [] { return int16_t(xppInitPresets()); };
  // The folder read again; an open presets window keeps its pending edit
  // and lists the presets read, whose tokens are new.
  h.refreshPresets = [] {
    if (presetsPanel* p = xppPanel()) {
      p->saveCurrent();
      p->refresh(true);
    } else {
      xppReloadPresets();
    }
  };
  // The lists written and released on 32772 are loaded for the new folder.
  h.refillKeywords = kwReloadForNewFolder;
  h.refillPeople = pplReloadForNewFolder;
  mergeMainHooks(h);
}

void mainRegisterPreferences() {
  preferencesHooks p{};
  // A new catalog folder is loaded as the reload command loads the same one.
  p.reloadCatalogFolder = [](const strBlock& folder) -> int32_t {
    return amRefreshDatabase(true, &folder) == stOk ? 0 : 1;
  };
  p.runningFinds = fndeRunningFinds;
  p.settingsToInspector = [] { ispRefreshShown(true, nullptr); };
  p.updateMainMenu = [] { actRunUpdate(actContext::mainWindow, 0, nullptr, actTarget{}); };
  p.fillRecentCombo = [](QComboBox* box, FDA* list, uint32_t type, int32_t select, uint32_t maxCount) {
    dspFillRecentCombo(box, list, type, select, maxCount, true);
  };
  p.enableMainMenuCommand = [](uint32_t command, bool enabled) { dspEnableMenuCmd(command, enabled ? 1 : 0); };
  p.columnsChanged = [] {
    Token shown{};
    amShowTokenInList(shown, true, false, false);
    for (uint32_t id : findWndIds()) findWndApplyColumns(id);
  };
  p.frameworksInfo = [] {
    strBlock info = strFromView(u"");
    return mainFrameworksInfo(&info);
  };
  mergePreferencesHooks(p);
  mainHooks h{};
  h.preferencesPage = [](uint32_t page) { optPreferencesDialog(page); };
  mergeMainHooks(h);
}

namespace {

uint32_t g_startTick = 0;

// The tables of plain units that comparisons with and without case study at
// their first use (some tens of milliseconds each, on whichever thread
// compares first: the options' load, the keyword lists'), studied on a
// worker while the entry goes on; joined before it returns.
struct collationStudy {
  std::thread worker{[] {
    pf::collatePlainUnits(true);
    pf::collatePlainUnits(false);
  }};
  ~collationStudy() { worker.join(); }
};

}  // namespace

void appNumbersInCLocale() { std::setlocale(LC_NUMERIC, "C"); }

const std::vector<std::string>& mainArguments() { return g_args; }
void mainSetArguments(std::vector<std::string> args) { g_args = std::move(args); }
uint32_t mainStartTick() { return g_startTick; }
mainWindow* mainWindowObject() { return dynamic_cast<mainWindow*>(mainWnd()); }

int holmvaneMain(int argc, char** argv) {
  // 1. The arguments and the start tick, first.
  g_startTick = pf::tickCount();
  const collationStudy study;
  g_args.assign(argv + (argc > 0 ? 1 : 0), argv + argc);
  // The check of the stored display filter selection, before the first
  // option is read (that read loads the options).
  mainRegisterFilterCheck();

  const char* platform = std::getenv("QT_QPA_PLATFORM");
  if (!platform || !*platform) setenv("QT_QPA_PLATFORM", platform = "xcb", 1);
  // Without an X server to show its windows on, Qt's platform plugin ends
  // the program by an abort (a core dump, its reason only in the events
  // log) before any window: say why on standard error and end instead.
  if (std::string_view(platform) == "xcb" && !pf::xServerReachable()) {
    const char* display = std::getenv("DISPLAY");
    std::fprintf(stderr, "Orvisto: no X display could be opened (DISPLAY=%s): Orvisto needs one to show its windows.\n",
                 display ? display : "");
    return 1;
  }
  logInstallQtMessages();
  QApplication app(argc, argv);
  appNumbersInCLocale();
  QApplication::setQuitOnLastWindowClosed(false);
  logInstallEventsLog();
  programRegister(programKind::orvisto);
  uiInstall();
  registerPrompts();
  dspRegisterRecentLists();
  dspInitIconTheme();
  exchangeInstall();
  exportDialogInstall();
  importChooserInstall();
  updRegisterSyncHook();
  catSelInstall();
  exportIconsInstall();
  registerExports();
  registerStart();
  mainRegisterVocabularies();
  mainRegisterPreferences();
  mainRegisterPoster();
  amConnectEvents();
  mainRegisterDisplay();
  fndeRegisterHooks();
  mainRegisterFind();
  mainRegisterMap();
  mainRegisterCollections();
  mainRegisterFilter();
  mainRegisterAutoUpdate();
  ispInstall();
  ispRegisterPane();
  mainRegisterInspector();
  mainRegisterWriteBack();
  mainRegisterToolbar();
  mainRegisterInfoBar();
  mainRegisterExplorers();
  setAppEventHandler(amOnAppMessage);

  // 2. One instance handles the hand-overs.
  if (mainSingleInstance(g_args) != 0) return 0;
  // 3. The repairs of the keys held at start.
  if (mainStartupKeys() != 0) return 0;
  // The splash shows while the options and the catalogs load, until the
  // window layout exists; its record stays in the window-record table.
  auto splash = std::make_shared<dspWndRec>();
  dspShowSplash(splash);
  options();
  lsSetArguments(g_args);

  // 5. The window's place.
  const optRect place = mainWindowRect(optGetRect(prfMainWndRect), mainScreenWorkAreas());

  int rc = 0;
  {
    // 6. The main window; its making runs the engine start-up.
    auto* w = new mainWindow(place);
    // 7. The second phase; it has shown its message and dropped the window
    // when the program cannot run.
    const int16_t init = mainInit(w);
    dspHideSplash(splash->id);
    if (init != 0) {
      mainWaitDesktopRegistration();
      delete w;
      uiShutdown();
      siRelease();
      optFree();
      return 0;
    }
    // 8.
    logMsg(logNormal, "initialization completed ----------------------------------------------x-", 0, 0, LOGSRC,
           __LINE__);
    // 9.
    mainUp().firstContact();
    // 10.
    if (optGetBool(prfMainWndMax)) w->showMaximized();
    else w->show();
    w->raise();
    w->activateWindow();
    siAcceptHandOvers(mainReceiveHandOver);
    // 12.
    rc = QApplication::exec();
    mainWaitDesktopRegistration();
    delete w;
  }
  uiShutdown();
  siRelease();
  return rc;
}
