#include "app/mainWindow.h"
#include "database/tokenKinds.h"
#include "app/debugMenu.h"

#include <QApplication>
#include <QTimer>
#include <QComboBox>
#include <QCursor>
#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMenuBar>
#include <QMimeData>
#include <QMouseEvent>
#include <QSocketNotifier>
#include <QResizeEvent>
#include <QTreeView>
#include <QUrl>
#include <vector>

#include "app/findSimilar.h"
#include "app/findTools.h"
#include "app/Holmvane.h"
#include "app/appMessages.h"
#include "app/appManager.h"
#include "app/clipboard.h"
#include "app/copyToFolder.h"
#include "app/tokenCommands.h"
#include "app/collectionCommands.h"
#include "app/mainAutoUpdate.h"
#include "app/mainFilter.h"
#include "app/mainFind.h"
#include "app/mainHooks.h"
#include "app/mainInfoBar.h"
#include "app/mainInspector.h"
#include "app/quickFind.h"
#include "core/log.h"
#include "frame/mainMenu/mainMenu.h"
#include "frame/mainMenu/mainMenuState.h"
#include "frame/menus/columnEditMenus.h"
#include "frame/menus/toolbar.h"
#include "frame/submenus/locationMenu.h"
#include "inspector/ispEntry.h"
#include "readers/image/gpsInfos.h"
#include "uiservices/display.h"
#include "uiservices/appEventRecords.h"
#include "views/window/wmDispatch.h"
#include "frame/statusBar.h"
#include "frame/tokenPreview.h"
#include "core/memoryEngine.h"
#include "exchange/exportEntry.h"
#include "exchange/importXMLCatalogs.h"
#include "generatorlink/writeback/writeBack.h"
#include "platform/signalPipe.h"
#include "prefs/optionIds.h"
#include "resources/commandIds.h"
#include "resources/menuTables.h"
#include "resources/stringTable.h"
#include "scan/driveEngine.h"
#include "scan/scanRun.h"
#include "scan/scanUpdate.h"
#include "system/uiServices.h"
#include "uiservices/appEvent.h"
#include "uiservices/appEvents.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "uiservices/clipboard.h"
#include "uiservices/actions.h"
#include "uiservices/menus.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/qtStrings.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/panes/paneLooks.h"
#include "views/token/tokenListLook.h"
#include "views/token/tokenListSort.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "uiservices/windowPlacement.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"

namespace {

// The satellites' options: taken along when shown (and, for the inspector
// and the find window, not docked); kept on top.
struct satelliteRow {
  uint32_t openOption, dockedOption, keepOnTopOption;
};
constexpr satelliteRow kSatellites[satCount] = {
    {prfInspectorIsOpen, prfInspectorIsDocked, 0}, {prfFindIsOpen, prfFindIsDocked, 0},
    {prfRorOdovedIsOpen, 0, prfRorOdovedKeepOnTop}, {prfKeywordsIsOpen, 0, prfKeywordsKeepOnTop},
    {prfPeopleIsOpen, 0, prfPeopleKeepOnTop},       {prfPresetsIsOpen, 0, prfPresetsKeepOnTop},
    {prfAutoUpdateIsOpen, 0, 0},
};

bool takenAlong(uint32_t i) {
  const satelliteRow& r = kSatellites[i];
  return optGetBool(r.openOption) && !(r.dockedOption && optGetBool(r.dockedOption));
}

// The main window's column of the kind table: the kinds that stand within
// a catalog folder and name it as their id1.
struct catalogFolderColumn {
  bool inId1;
};
constexpr tokenKindColumns<catalogFolderColumn> kCatalogFolders{
    {{tokenKindCatFolder, tokenKindCatalog, tokenKindItem}, {true}},
};

}  // namespace

mainWindow::mainWindow(const optRect& place) {
  setObjectName(QStringLiteral("mainWindow"));
  setWindowTitle(QStringLiteral("Orvisto 7.8.7"));
  setGeometry(QRect(QPoint(place.left, place.top), QSize(place.right - place.left, place.bottom - place.top)));
  setAcceptDrops(true);
  setMainWnd(this);
  buildMenu();

  layoutTimer_.setSingleShot(true);
  layoutTimer_.setInterval(150);
  // The end of a live resize: 150 ms after the last resize.
  connect(&layoutTimer_, &QTimer::timeout, this, [] {
    wmEndLiveResize();
    wmLayout();
  });
  connect(qApp, &QGuiApplication::applicationStateChanged, this, &mainWindow::onApplicationState);
  // The view that takes the keyboard focus becomes the active view.
  connect(qApp, &QApplication::focusChanged, this, [](QWidget*, QWidget* now) {
    uint32_t view = ttvTreeOfWidget(now);
    if (!view) view = tlvListOfWidget(now);
    if (view && wmMainWindow()) wmActivateView(view);
  });

  const int fd = pf::endSignalPipe();
  if (fd >= 0) {
    signals_ = new QSocketNotifier(fd, QSocketNotifier::Read, this);
    connect(signals_, &QSocketNotifier::activated, this, &mainWindow::onEndSignal);
  }
  mainEngineStartup();
}

mainWindow::~mainWindow() { setMainWnd(nullptr); }

void mainWindow::buildMenu() {
  // The menu bar of the menu resource, on the shared command actions that
  // the toolbar and the accelerators use too; each runs its command in the
  // main window's context of the action registry.
  amRegisterCommands();
  QMenuBar* bar = menuBar();
  uiBuildMenuBar(bar, menuMainMenu);
  const char* const names[] = {"menuFile", "menuEdit", "menuItem", "menuView", "menuHelp"};
  size_t named = 0;
  for (QAction* a : bar->actions())
    if (a->menu() && named < std::size(names)) a->menu()->setObjectName(QString::fromLatin1(names[named++]));
  uiInstallAccelerators(this, 126);
  // The Item, Edit and Help menus open with the checks of the selection as
  // it is then: an edit in the inspector changes a label or rating without a
  // new selection; the Help menu with the states of the options as they are
  // then (Show logfile while logging is on); the Edit menu's Paste XMP record
  // with the clipboard as another program may have left it.
  for (const char* name : {"menuItem", "menuEdit", "menuHelp"})
    if (QMenu* menu = bar->findChild<QMenu*>(QString::fromLatin1(name)))
      connect(menu, &QMenu::aboutToShow, this, [] {
        tlvSelection s{};
        if (wmCurrentSelection(&s) == stOk) {
          if (!s.kinds && s.count == 1) s.kinds = int16_t(dspTokenKindMask(s.first));
          actRunUpdate(actContext::mainWindow, menuMainMenu, nullptr,
                       actTarget{actContext::mainWindow, 0, 0, &s, Token{}});
        }
        // Paste XMP record only with a record on the clipboard.
        if (!amClipboardHasIPTC()) uiCommandAction(cmdPasteXmpRecord)->setEnabled(false);
      });

  // The inspector's mark follows its option (the pane's check).
  uiCommandAction(cmdShowInspector)->setCheckable(true);
}

void mainWindow::buildMenuPopups() {
  // The popups at the placeholders; the Window submenu is built anew each
  // time it opens: the main window, the own windows by number, "Reset window
  // layout".
  dspMainMenuHooks hooks{};
  hooks.labelMenu = dspLabelMenu;
  hooks.ratingMenu = dspRatingMenu;
  hooks.rotateMenu = dspRotateMenu;
  hooks.columnMenu = [](int32_t list) -> QMenu* {
    const uint32_t id = list == -1 ? mainOrderByList() : uint32_t(list);
    return id && tlvRecordOf(id) ? tlvColumnMenu(id) : nullptr;
  };
  hooks.windowMenu = [] { return wmBuildWindowMenu(nullptr); };
  hooks.command = [](uint32_t command) {
    if (command <= 0xFFFF) mainOnCommand(uint16_t(command));
  };
  setDspMainMenuHooks(&hooks);
  amRegisterClipboardHooks();
  dspInstallMainMenu(menuBar());
  // The menu's state follows the selection and the label names.
  wmShellHooks dispatch{};
  dispatch.checkTokenMenus = [](const wmSelChangeRecord& r) {
    // A token shown alone comes without a mask: that of its one token.
    tlvSelection s{};
    s.first = r.first;
    s.count = r.count;
    s.kinds = int16_t(r.kinds || r.count != 1 ? uint16_t(r.kinds) : dspTokenKindMask(r.first));
    actRunUpdate(actContext::mainWindow, menuMainMenu, nullptr,
                 actTarget{actContext::mainWindow, 0, r.viewId, &s, Token{}});
  };
  wmSetShellHooks(&dispatch);
  dspMenuStateUiHooks ui{};
  ui.showPane = [](uint32_t pane, bool show) { wmShowPane(pane, show, show); };
  ui.showCurrentInInspector = ispShowCurrent;
  ui.currentListWindow = [] { return int32_t(wmPaneViewId(paneItemList)); };
  ui.applyViewMode = [](int32_t window, int32_t mode) {
    if (window > 0) tlvSetViewMode(uint32_t(window), uint32_t(mode));
  };
  // The look of the current list window: its record's, else the list's own.
  ui.applyTableView = [](int32_t look) {
    const uint32_t list = mainOrderByList();
    if (const uint32_t window = wmWindowOfList(list)) wmApplyTableView(look, window);
    else if (list) tlvSetDisplayMode(list, uint32_t(look));
  };
  ui.tableView = [] {
    const uint32_t list = mainOrderByList();
    const uint32_t window = wmWindowOfList(list);
    return window ? wmGetTableView(window) : list ? int32_t(tlvGetDisplayMode(list)) : -1;
  };
  setDspMenuStateUiHooks(&ui);
  dspRefreshMainMenu(1, false);
  dspUpdateToolbar(1);
  if (QMenu* window = dspWindowMenu())
    connect(window, &QMenu::triggered, this, [this](QAction* a) {
      const uint32_t command = a->property("command").toUInt();
      if (command == cmdWindowMenuMain) {
        activateWindow();
        raise();
      } else if (command > cmdWindowMenuMain && command <= cmdWindowMenuLast) {
        const uint32_t number = uint32_t(a->data().toULongLong());
        wmShowWindow(number, nullptr, true);
        if (QWidget* w = wmWindowHandle(number, 0)) {
          if (w->isMinimized()) w->showNormal();
          w->raise();
          w->activateWindow();
        }
      } else if (command > 0) {
        mainOnCommand(uint16_t(command));
      }
    });
}

void mainWindow::createLayout() {
  if (host_) return;
  host_ = new QWidget(this);
  host_->setObjectName(QStringLiteral("slotHost"));
  host_->installEventFilter(this);
  qApp->installEventFilter(this);
  host_->setMouseTracking(true);  // the sizing cursor over the splitter bars
  setCentralWidget(host_);
  wmSetSlotHost(host_);
  amCreateLayout(this);
  buildMenuPopups();
  // The item list's view mode carries its mark in the menu from the start.
  if (const int64_t list = wmPaneViewId(paneItemList); list > 0)
    if (const tlvRecord* r = tlvRecordOf(uint32_t(list))) dspSetViewMode(r->viewMode, -1, true);
  // The debug menu takes its place while option 89 is on; the place goes.
  dbgMenuInsert(menuBar());
  const std::pair<uint32_t, const char*> names[] = {
      {paneCatalogTree, "catalogTree"}, {paneCollections, "collectionsTree"}, {paneItemList, "itemList"}};
  for (const auto& [pane, name] : names) {
    QWidget* w = wmPaneWindowHandle(pane, 0);
    const int64_t view = wmPaneViewId(pane);
    if (!w && view > 0)
      if (treeRecord* tree = ttvRecordOf(uint32_t(view))) w = tree->window;
    if (w) w->setObjectName(QString::fromLatin1(name));
  }
  mainInspectorWatchList(this);
  // A double click on the status bar: with Shift the memory part anew,
  // else the preferences from the notice and memory parts.
  if (auto* bar = dynamic_cast<dspStatusBar*>(wmWindowHandle(0, paneStatusBar)))
    bar->onPartDoubleClick([bar](int part, bool shift) {
      if (shift) dspShowRamStatus(bar);
      else if (part == 2 || part == 4) mainUp().preferencesPage(2);
    });
  wmLayout();
  wmUpdateStatusCounts(-1, -1, -1);
}

uint32_t mainWindow::currentCatalogFolder() {
  Token t{};
  if (wmMainWindow()) wmCurrentToken(nullptr, &t, true, nullptr, nullptr);
  return kCatalogFolders.of(t).inId1 ? t.id1 : 0;
}

void mainWindow::discard() {
  discarded_ = true;
  hide();
}

bool mainWindow::event(QEvent* e) {
  // The icon from the desktop's theme once the window is painted: looking
  // it up and drawing it at every size the theme has for the window manager
  // took a tenth of the start's time.
  if (e->type() == QEvent::Paint && !iconSet_) {
    iconSet_ = true;
    QTimer::singleShot(0, this, [this] { setWindowIcon(QIcon::fromTheme(QStringLiteral("folder-pictures"))); });
  }
  if (e->type() == appEvent::eventType()) {
    appEventDeliver(*static_cast<appEvent*>(e));
    return true;
  }
  // A modal dialog that ended leaves no window active where no window
  // manager hands the activation back: the keys, application-wide shortcuts
  // of an active window, would then do nothing until a click.
  // Looked at once the dialog is gone.
  if (e->type() == QEvent::WindowUnblocked)
    QTimer::singleShot(0, this, [this] {
      if (isVisible() && !QApplication::activeWindow()) activateWindow();
    });
  return QMainWindow::event(e);
}

bool mainWindow::mayClose() {
  const mainHooks& h = mainUp();
  if (h.commandLineTasks()) return true;
  uint32_t exports = h.exportCount();
  if (exports > 0xF000000) {
    h.resetExportCount();
    exports = 0;
  }
  if (scnRunningScans() == 0 && exports == 0) return true;
  strBlock text = strFromResource(strIdAskQuitWhileBusy);
  strBlock caption = strFromResource(strIdProgramName);
  const uint16_t answer = uiUp().messageBox(text, uiBoxYesNo | uiBoxQuestion | uiBoxDefault2, caption);
  memFreeDA(&text);
  memFreeDA(&caption);
  return answer == uiAnswerYes;
}

void mainWindow::closeEvent(QCloseEvent* e) {
  if (discarded_ || mainShuttingDown()) {
    e->accept();
    return;
  }
  if (closing_ || !mayClose()) {
    e->ignore();
    return;
  }
  closing_ = true;
  e->accept();
  mainShutdown();
}

void mainWindow::shutdownNow() {
  if (mainShuttingDown()) return;
  closing_ = true;
  mainShutdown();
  hide();
}

void mainWindow::onEndSignal() {
  const int sig = pf::readEndSignal();
  logMsg(logNormal, "end signal received", sig, 0, LOGSRC, __LINE__);
  shutdownNow();
}

void mainWindow::changeEvent(QEvent* e) {
  QMainWindow::changeEvent(e);
  if (e->type() != QEvent::WindowStateChange) return;
  if (isMinimized()) {
    mainShowSatellites(0);
    return;
  }
  mainShowSatellites(5);
  wmLayout();
}

void mainWindow::placeAt(const optRect& place, bool keepBars) {
  // With keepBars the bars stay where the options hold them through the
  // placing, the resize it brings (which the window system may deliver later)
  // and the panes' moves that follow it; without, the layouts of the new size
  // re-read the stored bars and rescale them to it.
  wmSetKeepBars(keepBars);
  uRect r{place.left, place.top, place.right, place.bottom};
  uPlaceWindow(this, &r, false, true, true);
  wmLayout(!keepBars);
  if (keepBars) QTimer::singleShot(layoutTimer_.interval() + 1000, this, [] { wmSetKeepBars(false); });
}

void mainWindow::resizeEvent(QResizeEvent* e) {
  QMainWindow::resizeEvent(e);
  // While a find runs in the docked find pane the window keeps its size.
  if (mainUp().dockedFindRuns() && !isMaximized() && e->oldSize().isValid() && e->oldSize() != e->size()) {
    const QSize keep = e->oldSize();
    QTimer::singleShot(0, this, [this, keep] { resize(keep); });
    return;
  }
  if (!layoutTimer_.isActive()) wmBeginLiveResize();
  layoutTimer_.start();
}

int mainWindow::mainShowSatellites(int show) {
  const mainHooks& h = mainUp();
  if (show == 5) {
    for (uint32_t i = 0; i < satCount; ++i) {
      QWidget* w = h.toolWindow(i);
      if (!w || !takenAlong(i)) continue;
      // The inspector, the find window and the auto-update window keep
      // their own places; the others are brought onto their screen.
      if (i != satInspector && i != satFind && i != satAutoUpdate) wmFitOnScreen(w, nullptr);
      w->show();
      w->update();
      if (kSatellites[i].keepOnTopOption && optGetBool(kSatellites[i].keepOnTopOption)) wmSetTopmost(w, true);
    }
    wmShowOwnWindows();
    QWidget* focus = focusBeforeHide_ ? focusBeforeHide_.data() : this;
    focus->setFocus();
    focusBeforeHide_ = nullptr;
    return 0;
  }
  if (QApplication::focusWidget()) focusBeforeHide_ = QApplication::focusWidget();
  for (uint32_t i = 0; i < satCount; ++i) {
    QWidget* w = h.toolWindow(i);
    if (w && takenAlong(i)) w->hide();
  }
  wmHideOwnWindows();
  return 0;
}

void mainWindow::onApplicationState(Qt::ApplicationState state) {
  if (discarded_ || mainShuttingDown()) return;
  const bool active = state == Qt::ApplicationActive;
  if (optGetBool(prfHideSatellitesOnDeactivate)) {
    if (active && !isMinimized()) mainShowSatellites(5);
    else if (!active) mainShowSatellites(0);
    return;
  }
  // The kept-on-top windows step back while another program is active;
  // their options stay as the user set them.
  for (uint32_t i = 0; i < satCount; ++i) {
    if (!kSatellites[i].keepOnTopOption || !optGetBool(kSatellites[i].keepOnTopOption)) continue;
    wmSetTopmost(mainUp().toolWindow(i), active);
  }
}

void mainWindow::dragEnterEvent(QDragEnterEvent* e) {
  if (e->mimeData()->hasUrls()) e->acceptProposedAction();
}

void mainWindow::dropEvent(QDropEvent* e) {
  const QList<QUrl> urls = e->mimeData()->urls();
  if (!urls.isEmpty() && urls.first().isLocalFile()) mainDropDriveRoot(urls.first().toLocalFile().toStdString());
  e->acceptProposedAction();
}

bool mainWindow::eventFilter(QObject* watched, QEvent* e) {
  // A click into the main window closes the quick preview.
  if (e->type() == QEvent::MouseButtonPress && dspQuickPreviewWindow() && watched->isWidgetType() &&
      static_cast<QWidget*>(watched)->window() == this)
    dspCloseQuickPreview();
  if (watched == host_) {
    switch (e->type()) {
      case QEvent::Resize:
        wmLayout();
        return false;
      case QEvent::MouseButtonPress:
      case QEvent::MouseButtonRelease: {
        auto* m = static_cast<QMouseEvent*>(e);
        if (m->button() == Qt::LeftButton)
          wmSplitterMouseButton(e->type() == QEvent::MouseButtonPress, m->position().toPoint());
        return false;
      }
      case QEvent::MouseMove: {
        auto* m = static_cast<QMouseEvent*>(e);
        wmSplitterMouseMove(m->position().toPoint(), m->buttons());
        return false;
      }
      default:
        return false;
    }
  }
  return QMainWindow::eventFilter(watched, e);
}

uint32_t mainOrderByList() {
  const uint32_t active = wmActiveList();
  if (active && tlvRecordOf(active)) return active;
  const int64_t pane = wmPaneViewId(paneItemList);
  return pane > 0 ? uint32_t(pane) : 0;
}

bool mainDropDriveRoot(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  DA drives{};
  drveListDrives(&drives, false, nullptr, false, false);
  bool isRoot = false;
  const uint64_t n = memCountDA(&drives);
  for (uint64_t i = 0; i < n && !isRoot; ++i) {
    const auto* d = static_cast<const drvInfo*>(memAtDA(&drives, i));
    isRoot = d && p == d->rootPath;
  }
  memFreeDA(&drives);
  if (!isRoot) {
    logMsg(logDetail, "drop: no drive root, ignored", int64_t(n), 0, LOGSRC, __LINE__);
    return false;
  }
  strBlock s = strFromFileName(p);
  const statusCode st = scanStart(&s, mainWindow::currentCatalogFolder(), false);
  memFreeDA(&s);
  return st == stOk;
}
