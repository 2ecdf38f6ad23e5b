// The program's start, main window and shutdown, in this process, offscreen:
// the start-up lines, the start without a catalog folder, a new catalog of
// a folder through the File menu, the closing rules, the shutdown's order
// and its waits, the satellites and the drops.
#include "app/Holmvane.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QColor>
#include <QPalette>
#include <QScreen>
#include <QScreen>
#include <QComboBox>
#include <QDropEvent>
#include <QHeaderView>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMenu>
#include <QLabel>
#include <QMenuBar>
#include <QPainter>
#include <QMimeData>
#include <QStatusBar>
#include <QStandardItemModel>
#include <QTabWidget>
#include <QPushButton>
#include <QTest>
#include <QTextEdit>
#include <QToolBar>
#include <QToolButton>
#include <QTreeView>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <functional>
#include <string>
#include <thread>

#include "app/appManager.h"
#include "app/collectionCommands.h"
#include "app/commandLine.h"
#include "app/appMessages.h"
#include "app/mainCollections.h"
#include "app/mainFind.h"
#include "app/mainHooks.h"
#include "app/mainToolbar.h"
#include "app/mainWindow.h"
#include "app/tokenCommands.h"
#include "catalogfiles/catalogFileSync.h"
#include "catalogfiles/catalogFile.h"
#include "collections/albumEngine.h"
#include "collections/smartFolders.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/dbItemTree.h"
#include "database/dbItems.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "frame/imageListSet.h"
#include "frame/menus/toolbar.h"
#include "scan/autoUpdateList.h"
#include "scan/driveFixtures_test.h"
#include "uiservices/batchCatalog/batchCatalog.h"
#include "uiservices/autoUpdate/autoUpdateDialog.h"
#include "uiservices/autoUpdate/autoUpdateWindow.h"
#include "frame/tokenIcons.h"
#include "exchange/dialog/exportDialog.h"
#include "frame/statusBar.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "frame/recentLists.h"
#include "findui/find/findWindows.h"
#include "findui/find/model/findWindowRecords.h"
#include "generator/fnkOptions.h"
#include "inspector/ispInspector.h"
#include "inspector/ispInstall.h"
#include "inspector/ispRecords.h"
#include "inspector/window/ispPane.h"
#include "inspector/window/ispWindow.h"
#include "startup/programStart.h"
#include "generatorlink/scanMetadata.h"
#include "logCapture.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/vocabularyLists.h"
#include "platform/settingsStore.h"
#include "platform/volumes.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "app/debugMenu.h"
#include "uiservices/keyTracker.h"
#include "platform/keyProbe.h"
#include "platform/process.h"
#include "views/token/albumDialog.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenListLook.h"
#include "views/panes/paneLooks.h"
#include "prefs/options.h"
#include "scan/scanRun.h"
#include "system/fileTypeEngine.h"
#include "system/uiServices.h"
#include "qtAnswers.h"
#include "testEnv.h"
#include "uiservices/actions.h"
#include "uiservices/appEvents.h"
#include "uiservices/menus.h"
#include "uiservices/messageBoxes.h"
#include "uiservices/preferences.h"
#include "uiservices/shellUpcallsQt.h"
#include "views/token/tokenListWidget.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/panes/windowPanes.h"
#include "views/window/windowManager.h"

#include "inspector/window/ispStaticText.h"
#include "shell_test.h"

namespace {

// The cell of the list's row under the column titled so; empty without one.
QString cellOf(QAbstractItemModel* m, int row, const QString& title) {
  for (int c = 0; c < m->columnCount(); ++c)
    if (m->headerData(c, Qt::Horizontal).toString() == title) return m->index(row, c).data().toString();
  return {};
}

size_t at(const logCapture& log, const std::string& line) {
  const auto all = log.all();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].find(line) != std::string::npos) return i;
  return SIZE_MAX;
}


TEST_F(shell, TheStartUpLinesInTheirOrder) {
  logCapture log(2);
  auto w = started();
  const char* order[] = {
      "Orvisto starting, version",
      "7.8.7.714",
      "startup: database initialized",
      "startup: checked exiftool availability",
      "startup: checked Fennick availability",
      "init: preferences obtained ----------------------------------------------",
      "init: catalogs loaded ---------------------------------------------------",
      "init: wmWindowLayout created --------------------------------------------",
  };
  EXPECT_EQ(log.all().empty() ? "" : log.all()[0].substr(log.all()[0].find('-')).substr(0, 127), std::string(127, '-'));
  size_t last = 0;
  for (const char* line : order) {
    const size_t i = at(log, line);
    ASSERT_NE(i, SIZE_MAX) << line;
    EXPECT_GT(i, last) << line;
    last = i;
  }
  EXPECT_EQ(w->windowTitle(), "Orvisto 7.8.7");
  EXPECT_TRUE(std::filesystem::is_directory(home_ + "/Documents/Orvisto Catalog Library"));
  QTreeView* tree = treeOf(w.get());
  ASSERT_NE(tree, nullptr);
  EXPECT_EQ(tree->model()->rowCount(), 1) << "only the root";
  ASSERT_NE(listOf(w.get()), nullptr);
  EXPECT_EQ(listOf(w.get())->rowCount(), 0);
}

// The program itself, started where no X server can be reached (DISPLAY
// unset, or naming a display nobody serves) with the X platform: it says so
// and ends with 1, where Qt's platform plugin aborted it before any window.
TEST(programStart, WithoutAnXServerTheStartEndsWithItsMessageNotAnAbort) {
  const std::string home = testenv::freshDir("nodisplay");
  for (const char* display : {"", ":9999"}) {
    SCOPED_TRACE(display);
    pf::runRequest req;
    req.program = ORV_ORVISTO_PATH;
    req.envAdd = {"DISPLAY=" + std::string(display), "QT_QPA_PLATFORM=", "WAYLAND_DISPLAY=", "HOME=" + home,
                  "XDG_CONFIG_HOME=" + home, "XDG_STATE_HOME=" + home, "ASAN_OPTIONS=detect_leaks=0"};
    req.separateErr = true;
    req.timeoutMs = 60000;
    const pf::runResult r = pf::run(req);
    EXPECT_EQ(r.status, pf::runStatus::exited) << "signal " << r.signal;
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_NE(r.err.find("Orvisto: no X display could be opened (DISPLAY=" + std::string(display) + ")"),
              std::string::npos)
        << r.err;
  }
}

TEST_F(shell, WithoutACatalogFolderTheStartEndsWithItsMessage) {
  // A file where the default folder would be made, and a cancelled chooser.
  testenv::writeFile(home_ + "/Documents/Orvisto Catalog Library", "in the way");
  logCapture log(1);
  mainWindow w(optRect{0, 0, 900, 600});
  EXPECT_EQ(mainInit(&w), -1);
  // The catalog folder's notice before the chooser, then the start's end.
  ASSERT_EQ(g->boxes.size(), 2u);
  EXPECT_EQ(g->boxes[1], "Sorry. Orvisto requires a catalog folder to keep your catalog files.\nOrvisto will now quit.");
  EXPECT_TRUE(log.has("init: lsInitRCF failed"));
  EXPECT_FALSE(w.isVisible());
}

TEST_F(shell, ANewCatalogOfAFolderComesIntoTheTreeAndTheList) {
  logCapture log(2);
  auto w = started();
  g->chosen = writeTree();
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  QTreeView* tree = treeOf(w.get());
  QAbstractItemModel* model = tree->model();
  const QModelIndex root = model->index(0, 0);
  tree->expand(root);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 1; })) << [&] {
    std::string all;
    for (auto& l : log.all()) all += l + "\n";
    return all;
  }();
  const QModelIndex catalog = model->index(0, 0, root);
  EXPECT_EQ(catalog.data().toString(), QString::fromStdString(std::filesystem::path(g->chosen).filename().string()));
  // Expanding the catalog shows its folder; selecting it lists its items.
  tree->expand(catalog);
  ASSERT_EQ(model->rowCount(catalog), 1);
  EXPECT_EQ(model->index(0, 0, catalog).data().toString(), "day one");
  tree->setCurrentIndex(catalog);
  QAbstractItemModel* list = listOf(w.get());
  ASSERT_EQ(list->rowCount(), 2);
  EXPECT_EQ(namesIn(list), (QStringList{"beach.txt", "day one"}));
  // Selecting the folder lists its one file; the empty list of a folder
  // without files is not the one before.
  tree->setCurrentIndex(model->index(0, 0, catalog));
  EXPECT_EQ(namesIn(list), QStringList{"notes.txt"});
  // The new catalog went into the catalog folder of the current token.
  tree->setFocus();
  EXPECT_EQ(mainWindow::currentCatalogFolder(), 0u);
}

// The Order By commands sort the item list by the column of the menu's entry,
// ascending; with option 69 the folders come first; 64666 orders by none.
TEST_F(shell, OrderByCommandsSortTheItemList) {
  optSetBool(prfSortSimulateExplorer, 0);
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  QAbstractItemModel* list = listOf(w.get());
  ASSERT_EQ(list->rowCount(), 2);
  const uint32_t id = mainOrderByList();
  tlvRecord* r = tlvRecordOf(id);
  ASSERT_NE(r, nullptr);
  int name = -1, size = -1;
  for (uint64_t i = 0; i < r->columns.count; ++i) {
    const auto* c = static_cast<const columnEntry*>(memAtDA(&r->columns, i));
    if (c->fieldId == 1) name = int(i);
    if (c->fieldId == 105) size = int(i);
  }
  ASSERT_GE(name, 0);
  ASSERT_GE(size, 0);
  auto rows = [&] { return QStringList{list->index(0, 0).data().toString(), list->index(1, 0).data().toString()}; };
  ASSERT_EQ(mainOnCommand(uint16_t(64400 + name)), 1);
  EXPECT_EQ(rows(), (QStringList{"beach.txt", "day one"}));
  ASSERT_EQ(mainOnCommand(uint16_t(64400 + size)), 1);
  EXPECT_EQ(rows(), (QStringList{"day one", "beach.txt"})) << "9 bytes below the folder, 12 in the file";
  EXPECT_EQ(r->sortColumn, size);
  EXPECT_EQ(r->sortDirection, 1);
  // The View menu's Order By shows the list's columns, checked at the sort column.
  auto* orderBy = w->findChild<QMenu*>("menuOrderBy");
  ASSERT_NE(orderBy, nullptr);
  emit w->findChild<QMenu*>("menuView")->aboutToShow();
  QAction* sizeEntry = uiMenuFind(orderBy, uint32_t(64400 + size));
  ASSERT_NE(sizeEntry, nullptr);
  EXPECT_TRUE(sizeEntry->isChecked());
  optSetBool(prfSortSimulateExplorer, 1);
  uiMenuFind(orderBy, uint32_t(64400 + name))->trigger();
  EXPECT_EQ(rows(), (QStringList{"day one", "beach.txt"})) << "the folder first";
  ASSERT_EQ(mainOnCommand(64666), 1);
  EXPECT_EQ(r->sortColumn, -1);
  EXPECT_EQ(r->arrowColumn, 999);
}

// "Li&ght Table View" and "&Standard View" give the item list their colours
// and checks, and the look is what the menu reads back.
TEST_F(shell, TheLooksOfTheItemList) {
  auto w = started();
  const uint32_t list = mainOrderByList();
  tlvRecord* r = tlvRecordOf(list);
  ASSERT_NE(r, nullptr);
  QWidget* details = w->findChild<tokenListWidget*>("itemList")->details();
  uiCommandAction(40044)->trigger();
  EXPECT_EQ(tlvGetDisplayMode(list), 6548u);
  EXPECT_EQ(details->palette().color(QPalette::Base), QColor(0x37, 0x37, 0x37));
  EXPECT_EQ(details->palette().color(QPalette::Text), QColor(0xDE, 0xDE, 0xDE));
  EXPECT_TRUE(uiCommandAction(40044)->isChecked());
  EXPECT_FALSE(uiCommandAction(40043)->isChecked());
  EXPECT_EQ(wmGetTableView(wmWindowOfList(list)), 6548);
  uiCommandAction(40043)->trigger();
  EXPECT_EQ(tlvGetDisplayMode(list), 6547u);
  EXPECT_EQ(details->palette().color(QPalette::Base), QColor(Qt::white));
  EXPECT_TRUE(uiCommandAction(40043)->isChecked());
  EXPECT_EQ(wmApplyTableView(1234, wmWindowOfList(list)), stFail);
  EXPECT_EQ(tlvGetDisplayMode(list), 6547u);
}

// Ctrl+Alt+Shift+F8 with the left Shift does nothing; with the right one it
// shows the debug menu once; "Hide Debug Menu" takes it away again. App
// event 32891 refreshes its generator items.
TEST_F(shell, TheDebugMenuComesByItsKeyAndGoesByItsCommand) {
  optSetBool(prfShowDebugMenu, 0);
  static uint32_t keys = 0;
  dbgSetKeyProbe([](uint32_t* held) {
    *held = keys;
    return true;
  });
  auto w = started();
  auto titles = [&] {
    QStringList t;
    for (QAction* a : w->menuBar()->actions()) t << a->text();
    return t;
  };
  const QStringList without{"&File", "&Edit", "&Item", "&View", "Window", "&Help"};
  EXPECT_EQ(titles(), without);
  keys = pf::keyLeftShift | pf::keyCtrl | pf::keyAlt;
  EXPECT_EQ(mainOnCommand(43000), 1);
  EXPECT_EQ(titles(), without);
  keys = pf::keyRightShift | pf::keyCtrl | pf::keyAlt;
  EXPECT_EQ(mainOnCommand(43000), 1);
  const QStringList with{"&File", "&Edit", "&Item", "&View", "Debug", "Window", "&Help"};
  EXPECT_EQ(titles(), with);
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 1);
  EXPECT_EQ(mainOnCommand(43000), 1);
  EXPECT_EQ(titles(), with) << "once";
  // The generator's ability items follow its state.
  ASSERT_NE(dbgMenu(), nullptr);
  optSetBool(rtGenReportsRaw, 1);
  shellUp().postMessage(appEventGeneratorChanged, nullptr, 0);
  EXPECT_TRUE(until([] { return uiMenuFind(dbgMenu(), 47212)->isChecked(); }));
  // A toggle through the menu's own item.
  optSetBool(prfDisarmQT, 0);
  uiMenuFind(dbgMenu(), 47221)->trigger();
  EXPECT_EQ(optGetBool(prfDisarmQT), 1);
  EXPECT_EQ(mainOnCommand(47499), 1);
  EXPECT_EQ(titles(), without);
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 0);
  dbgSetKeyProbe(nullptr);
}

// The same keys as a user presses them: Ctrl+Shift+F8 (the Linux form of
// Ctrl+Alt+Shift+F8) while the left Shift is held does nothing; while the
// right Shift is held (its X key code, as the key tracker reads it) the
// debug menu comes, once.
TEST_F(shell, TheDebugKeyWithTheRightShiftHeldShowsTheDebugMenu) {
  optSetBool(prfShowDebugMenu, 0);
  dbgSetKeyProbe(nullptr);
  keyTrackerInstall();  // as the program's start does
  auto w = started();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 30000));
  auto hasDebug = [&] {
    int n = 0;
    for (QAction* a : w->menuBar()->actions()) n += a->text() == "Debug";
    return n;
  };
  auto shift = [&](QEvent::Type type, quint32 xKeyCode) {
    QKeyEvent e(type, Qt::Key_Shift, type == QEvent::KeyPress ? Qt::ShiftModifier : Qt::NoModifier, xKeyCode, 0, 0);
    QApplication::sendEvent(w.get(), &e);
  };
  constexpr quint32 xLeftShift = 50, xRightShift = 62;
  ASSERT_NE(uiCommandAction(43000), nullptr);
  EXPECT_TRUE(uiCommandAction(43000)->isEnabled()) << "the key works whatever is selected";
  shift(QEvent::KeyPress, xLeftShift);
  QTest::keyClick(w.get(), Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
  shift(QEvent::KeyRelease, xLeftShift);
  EXPECT_EQ(hasDebug(), 0) << "the left Shift";
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 0);
  for (int i = 0; i < 2; ++i) {
    shift(QEvent::KeyPress, xRightShift);
    QTest::keyClick(w.get(), Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
    shift(QEvent::KeyRelease, xRightShift);
    EXPECT_EQ(hasDebug(), 1) << "the right Shift, press " << i + 1;
  }
  EXPECT_EQ(optGetBool(prfShowDebugMenu), 1);
}

// With the tool panes' options off: the status bar, the catalog tree and the
// item list; the empty slots take no room. A pane asked for later comes
// through 32890 with its callback; a folder opened in the list is selected
// in the tree with its contents listed.
TEST_F(shell, TheLayoutThePaneCallbacksAndOpeningAFolder) {
  for (uint32_t o : {prfDisplayFilterIsOpen, prfMapInspectorIsOpen, prfFindIsOpen, prfFindIsDocked, prfInspectorIsOpen,
                     prfCollectionsIsOpen})
    optSetBool(o, 0);
  auto w = started();
  testui::pumpUntil([] { return false; }, 50);
  for (uint32_t p : {paneStatusBar, paneCatalogTree, paneItemList})
    EXPECT_TRUE(wmPresent(wmGetWinInfo(0, p, nullptr, 0, 0))) << p;
  for (uint32_t slot : {slotInspector, slotMap, slotFilter, slotCollections}) EXPECT_EQ(wmSlotEmpty(slot), 1) << slot;
  QWidget* host = w->findChild<QWidget*>("slotHost");
  QTreeView* tree = treeOf(w.get());
  QWidget* list = w->findChild<tokenListWidget*>("itemList");
  EXPECT_EQ(list->geometry().right(), host->width() - 1) << "no right column";
  EXPECT_EQ(tree->geometry().right() + 1 + 4, list->geometry().left());
  EXPECT_EQ(tree->geometry().bottom() + 1, wmGetWinInfo(0, paneStatusBar, nullptr, 0, 0).window->geometry().top())
      << "the tree reaches the status bar";
  {
    // The shell owns the item list: its menu notice is answered with the list menu.
    viewNotice n{};
    n.viewId = uint32_t(wmPaneViewId(paneItemList));
    n.kind = tlvKindItems;
    emit w->findChild<tokenListWidget*>("itemList")->menuWanted(n);
    EXPECT_EQ(n.answer, 1);
    delete n.menu;
  }

  wmShowPane(paneCollections, true, true);
  const wmWinInfo collections = wmGetWinInfo(0, paneCollections, nullptr, 0, 0);
  ASSERT_TRUE(wmPresent(collections));
  {
    // The collections tree's menu notice is answered with the collections' menu.
    viewNotice n{};
    n.selection.first = tokenSpecial(tokenSpecialAlbums);
    emit static_cast<tokenTreeWidget*>(ttvRecordOf(collections.viewId)->window)->menuWanted(n);
    EXPECT_EQ(n.answer, 1);
    ASSERT_NE(n.menu, nullptr);
    EXPECT_NE(uiMenuFind(n.menu, 40117), nullptr);
    delete n.menu;
  }
  EXPECT_TRUE(uiCommandAction(collections.menuCommand)->isChecked()) << "the shared action carries the mark";
  wmShowPane(paneCollections, false, false);
  EXPECT_FALSE(uiCommandAction(collections.menuCommand)->isChecked());
  // The Window submenu, built as it opens.
  auto* windowMenu = w->findChild<QMenu*>("menuWindow");
  ASSERT_NE(windowMenu, nullptr);
  emit windowMenu->aboutToShow();
  ASSERT_GE(windowMenu->actions().size(), 2);
  EXPECT_EQ(windowMenu->actions().first()->text(), "Orvisto 7.8.7");
  EXPECT_EQ(windowMenu->actions().last()->property("command").toInt(), 47005);

  g->chosen = writeTree();
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  QAbstractItemModel* model = tree->model();
  const QModelIndex root = model->index(0, 0);
  tree->expand(root);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 1; }));
  tree->setCurrentIndex(model->index(0, 0, root));
  auto* details = w->findChild<tokenListWidget*>("itemList")->details();
  int folderRow = -1;
  for (int r = 0; r < details->model()->rowCount(); ++r)
    if (details->model()->index(r, 0).data().toString() == "day one") folderRow = r;
  ASSERT_GE(folderRow, 0);
  emit details->activated(details->model()->index(folderRow, 0));
  EXPECT_EQ(tree->currentIndex().data().toString(), "day one");
  EXPECT_EQ(namesIn(details->model()), QStringList{"notes.txt"});
  EXPECT_TRUE(w->findChild<dspStatusBar*>("223")->partText(1).startsWith("1 Item"));
}

// A folder of the shared corpus through Fennick: its sub-folders in the tree,
// its pictures with names and sizes in the list (and, with
// ORVISTO_SCREENSHOTS=1 under an X server, the window as a picture).
TEST_F(shell, TheMenuBarAndItsKeysRunTheCommands) {
  optSetBool(prfCollectionsIsOpen, 0);
  auto w = started();
  testui::pumpUntil([] { return false; }, 50);
  QStringList titles;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    for (QAction* a : m->actions()) {
      EXPECT_FALSE(a->text().contains("Placeholder")) << a->text().toStdString();
      if (a->menu()) walk(a->menu());
    }
  };
  for (QAction* a : w->menuBar()->actions()) {
    titles << a->text();
    if (a->menu()) walk(a->menu());
  }
  EXPECT_EQ(titles, (QStringList{"&File", "&Edit", "&Item", "&View", "Window", "&Help"})) << "no Debug menu";
  auto* item = w->findChild<QMenu*>("menuItem");
  ASSERT_NE(item, nullptr);
  if (QAction* rotate = uiMenuFind(item, 40129)) {
    item->popup(w->mapToGlobal(QPoint(120, 20)));
    testui::pumpUntil([] { return false; }, 100);
    testui::saveScreenshot(item, "mainWindowItemMenu");
    item->hide();
    (void)rotate;
  }
  ASSERT_NE(uiMenuFind(item, 40129), nullptr) << "the Rotate submenu";
  EXPECT_NE(uiMenuFind(w->findChild<QMenu*>("menuFile"), 40006), nullptr);
  // The accelerators sit on the same actions as the menu's items.
  EXPECT_TRUE(uiCommandAction(40134)->shortcuts().contains(QKeySequence(Qt::ALT | Qt::SHIFT | Qt::Key_D)));
  EXPECT_EQ(uiMenuFind(w->findChild<QMenu*>("menuView"), 40163), uiCommandAction(40163));
  // A panel toggle of the View menu shows its pane, and hides it again.
  uiCommandAction(40163)->trigger();
  EXPECT_EQ(wmPaneShown(nullptr, paneCollections), 1);
  EXPECT_TRUE(uiCommandAction(40163)->isChecked());
  uiCommandAction(40163)->trigger();
  EXPECT_EQ(wmPaneShown(nullptr, paneCollections), 0);
  // The settings' pictures beside their items; FAQ and the web site share one.
  for (uint32_t c : {40009u, 40006u, 40018u, 40005u, 40058u, 40057u, 40181u, 40023u, 40093u, 40094u, 39961u})
    EXPECT_FALSE(uiCommandAction(c)->icon().isNull()) << c;
  EXPECT_EQ(uiCommandAction(40181)->icon().pixmap(13).toImage(), uiCommandAction(40023)->icon().pixmap(13).toImage());
  EXPECT_NE(uiCommandAction(40006)->icon().pixmap(13).toImage(), uiCommandAction(40009)->icon().pixmap(13).toImage());
}

TEST_F(shell, ACatalogOfTheCorpusShowsItsFoldersAndItems) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  auto w = started();
  w->resize(1100, 640);
  g->chosen = corpus;
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  QTreeView* tree = treeOf(w.get());
  QAbstractItemModel* model = tree->model();
  const QModelIndex root = model->index(0, 0);
  tree->expand(root);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 1; }));
  const QModelIndex catalog = model->index(0, 0, root);
  tree->expand(catalog);
  EXPECT_GE(model->rowCount(catalog), 5) << "its folders";
  tree->setCurrentIndex(catalog);
  QAbstractItemModel* list = listOf(w.get());
  bool canon = false;
  for (int r = 0; r < list->rowCount(); ++r) {
    if (list->index(r, 0).data().toString() != "Canon_40D.jpg") continue;
    canon = true;
    EXPECT_FALSE(list->index(r, 1).data().toString().isEmpty()) << "its size";
  }
  EXPECT_TRUE(canon);
  EXPECT_TRUE(w->findChild<dspStatusBar*>("223")->partText(1).startsWith(QString::number(list->rowCount()) + " Items"));
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "mainWindowCorpusCatalog");
}

// The corpus's JPEGs catalogued: the catalog's row in the Library shows the
// bytes it holds as its Size, and the inspector on the camera JPEG shows its
// folder from the mount point (with ORVISTO_SCREENSHOTS=1 under an X server,
// both as pictures).
TEST_F(shell, TheLibraryAndTheInspectorShowSizesAndPathsOfTheCorpus) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  auto w = started();
  w->resize(1200, 700);
  const QModelIndex root = catalogOf(w.get(), corpus);
  ASSERT_TRUE(root.isValid());
  const QModelIndex catalog = root.model()->index(0, 0, root);
  ASSERT_EQ(catalog.data().toString(), "jpg");
  uint64_t bytes = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
    if (e.is_regular_file()) bytes += e.file_size();

  // The Library in the item list: the catalog's row and its Size.
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(root);
  auto* details = w->findChild<tokenListWidget*>("itemList")->details();
  ASSERT_TRUE(testui::pumpUntil([&] { return details->model()->rowCount() == 1; }, 30000));
  strBlock expected = strFromSize(bytes, 4);
  EXPECT_EQ(cellOf(details->model(), 0, "Size"), QString::fromStdU16String(std::u16string(strView(expected))))
      << "the catalogued bytes, not the volume's capacity";
  memFreeDA(&expected);
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "libraryCatalogSize");

  // The inspector on the camera JPEG selected in the item list.
  tree->setCurrentIndex(catalog);
  int row = -1;
  ASSERT_TRUE(testui::pumpUntil([&] {
    for (int r = 0; r < details->model()->rowCount(); ++r)
      if (details->model()->index(r, 0).data().toString() == "Canon_40D.jpg") row = r;
    return row >= 0;
  }, 3000));
  ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  details->setCurrentIndex(details->model()->index(row, 0));
  ASSERT_TRUE(testui::pumpUntil([] { return isp().shown.kind == tokenKindItem; }, 30000));
  testui::pumpUntil([] { return false; }, 300);
  QStringList texts;
  // A long path is elided on screen: the label's whole text.
  for (ispStaticText* l : inspector->content()->findChildren<ispStaticText*>()) texts << l->fullText();
  for (QTextEdit* e : inspector->content()->findChildren<QTextEdit*>()) texts << e->toPlainText();
  EXPECT_TRUE(texts.contains(QString::fromStdString(corpus))) << texts.join(" | ").toStdString();
  testui::saveScreenshot(w.get(), "inspectorCameraJpeg");
}

// Over a catalog of the whole corpus, selected in the tree: which entries of
// the File menu and of the catalog's context menu are enabled (and, with
// ORVISTO_SCREENSHOTS=1 under an X server, the window with both menus open).
TEST_F(shell, TheFileAndCatalogMenusOverACatalogOfTheCorpus) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  auto w = started();
  w->resize(1100, 640);
  const QModelIndex root = catalogOf(w.get(), corpus);
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  tree->setCurrentIndex(catalog);
  testui::pumpUntil([] { return false; }, 300);
  Token current{};
  wmCurrentToken(nullptr, &current, true, nullptr, nullptr);
  ASSERT_EQ(current.kind, tokenKindCatalog);
  // Each entry as its text without the mnemonic, a "-" before the greyed ones.
  const auto states = [](QMenu* m) {
    QStringList out;
    for (QAction* a : m->actions()) {
      if (a->isSeparator()) continue;
      QString t = a->text().section(QLatin1Char('\t'), 0, 0).remove(QLatin1Char('&'));
      out << (a->isEnabled() ? t : QStringLiteral("-") + t);
    }
    return out;
  };
  auto* file = w->findChild<QMenu*>("menuFile");
  ASSERT_NE(file, nullptr);
  std::unique_ptr<QMenu> context(amTreeMenu(current));
  ASSERT_NE(context, nullptr);
  // The File menu is enabled throughout; the catalog opens not with its
  // program and has no FileCheck data.
  EXPECT_EQ(states(file).join(" | "),
            "Create New Catalog of Disk... | Create New Catalog of Folder... | Automatic Batch Catalog... | "
            "New Catalog Folder | New empty Disk | New empty Folder | New Album | New Album Group | New Smart Folder | "
            "New Smart Folder Group | Properties... | Import... | Export... | Update Catalog | AutoUpdate... | Delete | "
            "Reload Database Folder | Quit");
  EXPECT_EQ(states(context.get()).join(" | "),
            "Properties... | -Open | Show Item in New Window | Show in File Manager | Show catalog file | "
            "-Verify FileCheck data | Find | Copy | Rename | Label | Update | Edit stored catalog settings | "
            "AutoUpdate... | Delete | Export Item(s)... | Copy Item(s) to... | New Catalog Folder");
  file->popup(w->mapToGlobal(QPoint(10, 10)));
  context->popup(w->mapToGlobal(QPoint(420, 120)));
  testui::pumpUntil([] { return false; }, 200);
  QPixmap shot(w->width() + file->width() + context->width() + 16, std::max({w->height(), file->height(), context->height()}));
  shot.fill(Qt::white);
  QPainter p(&shot);
  p.drawPixmap(0, 0, w->grab());
  p.drawPixmap(w->width() + 8, 0, file->grab());
  p.drawPixmap(w->width() + file->width() + 16, 0, context->grab());
  p.end();
  QLabel board;
  board.setPixmap(shot);
  board.resize(shot.size());
  testui::saveScreenshot(&board, "mainWindowFileAndCatalogMenus");
  file->hide();
  context->hide();
}

// The corpus's JPEGs catalogued through Fennick with previews on: a picture
// whose preview the scan stored gives a new image of a list's set on each
// call (its stored preview, not a type icon), with previews off its type
// icon, the same index twice; a picture without a stored preview has no
// preview image.
TEST_F(shell, TheCorpusPicturesStoredPreviewsReachTheImageSets) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  optSetBool(prfScnImgPreviews, 1);
  auto w = started();
  g->chosen = corpus;
  const uint32_t before = dbLastCatalogId();
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && dbLastCatalogId() != before; }));
  const uint32_t cat = dbLastCatalogId();
  const CatHeader* h = dbGetCatPtr(cat);
  ASSERT_NE(h, nullptr);
  dspImageListSet set;
  ASSERT_EQ(dspLoadImageList(&set), stOk);
  int withPreview = 0, without = 0;
  for (uint32_t id = 1; id <= h->itemCount && withPreview < 3; ++id) {
    const Token t = tokenItem(cat, id);
    const iconFacts f = iconFactsOf(t);
    if (f.itemFlags & itemFlagFolder) continue;
    SCOPED_TRACE(id);
    if (!(f.itemFlags & itemFlagPreview)) {
      ++without;
      EXPECT_EQ(dspAddTokenImage(&set, t), -1) << "no stored preview";
      continue;
    }
    ++withPreview;
    const int32_t first = dspTokenIconIndex(t, &set, true, false);
    const int32_t second = dspTokenIconIndex(t, &set, true, false);
    ASSERT_GT(first, 31);
    EXPECT_EQ(second, first + 1);
    // The type icon (one per type code, so the first JPEG's for the next ones).
    const int32_t type = dspTokenIconIndex(t, &set, false, false);
    EXPECT_GT(type, 31);
    EXPECT_NE(type, first);
    EXPECT_NE(type, second);
    EXPECT_EQ(dspTokenIconIndex(t, &set, false, false), type);
    EXPECT_EQ(set.big[size_t(first)].size(), QSize(set.bigSize, set.bigSize));
    EXPECT_NE(set.big[size_t(first)].toImage(), set.big[size_t(type)].toImage()) << "the preview, not the icon";
  }
  EXPECT_EQ(withPreview, 3) << "the scan stored the JPEGs' previews (" << without << " without)";
}

// The inspector in the program: its command shows it docked in the right
// column beside the item list, it follows the item selected there, and its
// pop-out button floats it.
TEST_F(shell, TheInspectorShowsTheSelectedItemAndPopsOut) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfInspectorIsOpen, 0);
  optSetBool(prfInspectorIsDocked, 1);
  auto w = started();
  w->resize(1100, 640);
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  treeOf(w.get())->setCurrentIndex(root.model()->index(0, 0, root));
  ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  EXPECT_FALSE(inspector->isWindow());
  EXPECT_TRUE(inspector->isVisible());
  EXPECT_EQ(optGetBool(prfInspectorIsOpen), 1);
  EXPECT_TRUE(uiCommandAction(cmdShowInspector)->isChecked());
  QWidget* list = w->findChild<tokenListWidget*>("itemList");
  EXPECT_LE(list->geometry().right(), inspector->geometry().left()) << "beside the item list";
  // The item selected in the list is shown.
  auto* details = w->findChild<tokenListWidget*>("itemList")->details();
  int row = -1;
  for (int r = 0; r < details->model()->rowCount(); ++r)
    if (details->model()->index(r, 0).data().toString() == "beach.txt") row = r;
  ASSERT_GE(row, 0);
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));  // as its focus does
  details->setCurrentIndex(details->model()->index(row, 0));
  testui::pumpUntil([] { return isp().shown.kind == tokenKindItem; }, 3000);
  auto* name = inspector->content()->findChild<QTextEdit*>(QString::number(ispFieldName));
  ASSERT_NE(name, nullptr) << isp().shown.kind << " " << isp().sections.size() << " " << wmActiveView() << " "
                           << isp().visible;
  EXPECT_EQ(name->toPlainText(), QStringLiteral("beach.txt"));
  EXPECT_NE(inspector->content()->findChild<QWidget*>(QString::number(ispSecCatalog)), nullptr);
  testui::saveScreenshot(w.get(), "mainWindowInspector");
  // Popped out it floats; the command hides it again.
  auto* pop = inspector->content()->findChild<QAbstractButton*>(QString::number(ispCtlPopOut));
  ASSERT_NE(pop, nullptr);
  pop->click();
  EXPECT_TRUE(ispWindowObject()->isWindow());
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 0);
  ASSERT_EQ(mainOnCommand(cmdShowInspector), 1);
  EXPECT_FALSE(ispWindowObject()->isVisible());
}

// The debug menu's window sizes: a fixed size keeps the bars where the
// options hold them, "Reset window layout" (Ctrl+W, also with the debug menu
// hidden) brings back the default layout with the inspector docked, the
// 5.x arrangement floats the inspector in its own window.
TEST_F(shell, TheWindowPresetsPlaceTheWindowAndItsPanes) {
  ispInstall();
  ispRegisterPane();
  optSetBool(prfShowDebugMenu, 0);
  auto w = started();
  w->show();
  auto sized = [&](QSize want) { return settled(w.get(), want); };
  ASSERT_EQ(mainOnCommand(47001), 1);
  EXPECT_EQ(sized(QSize(600, 400)), QSize(600, 400));
  EXPECT_EQ(optGetRect(prfFindWinRect).right, 622);
  EXPECT_EQ(optGetBool(prfFindIsOpen), 0);

  QAction* reset = uiCommandAction(47005);
  ASSERT_NE(reset, nullptr);
  reset->trigger();
  EXPECT_EQ(sized(QSize(996, 660)), QSize(996, 660));
  const optRect stored = optGetRect(prfMainWndRect);
  EXPECT_EQ(stored.right - stored.left, 996);
  EXPECT_EQ(optGetInt(prfMainWndLeftBarPos), 208u);
  EXPECT_EQ(optGetInt(prfMainWndRightBarPos), 716u);
  EXPECT_EQ(optGetBool(prfInspectorIsDocked), 1);
  EXPECT_EQ(optGetBool(prfFindIsDocked), 1);
  testui::saveScreenshot(w.get(), "windowPresetReset");

  ASSERT_EQ(mainOnCommand(47004), 1);
  EXPECT_EQ(sized(QSize(825, 400)), QSize(825, 400));
  ispWindow* inspector = ispWindowObject();
  ASSERT_NE(inspector, nullptr);
  EXPECT_TRUE(inspector->isWindow());
  EXPECT_TRUE(inspector->isVisible());
  EXPECT_LT(optGetInt(prfMainWndLeftBarPos), 256u) << "set A's bar rescaled to the smaller window";
  EXPECT_EQ(optGetBool(prfFindIsDocked), 0);

  // Back onto the screen from far off it.
  w->move(-5000, -5000);
  testui::pumpUntil([&] { return w->frameGeometry().left() < -1000; }, 2000);
  ASSERT_EQ(mainOnCommand(47008), 1);
  testui::pumpUntil([&] { return w->frameGeometry().left() >= 0; }, 2000);
  EXPECT_GE(w->frameGeometry().left(), w->screen()->availableGeometry().left());
  EXPECT_GE(w->frameGeometry().top(), w->screen()->availableGeometry().top());
  EXPECT_EQ(mainOnCommand(47005), 1);
  EXPECT_FALSE(ispWindowObject()->isWindow());
}

TEST_F(shell, ClosingDuringAScanAsksAndNoKeepsItRunning) {
  logCapture log(1);
  auto w = started();
  g->chosen = writeTree();
  g->holdInWalk = true;
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  ASSERT_TRUE(until([] { return g->held > 0; }));
  g->answers = {uiAnswerNo, uiAnswerYes};
  // File › Quit asks as the close box does.
  QMenu* file = w->findChild<QMenu*>("menuFile");
  emit file->aboutToShow();
  uiMenuFind(file, cmdQuit)->trigger();
  EXPECT_TRUE(w->isVisible());
  ASSERT_EQ(g->boxes.size(), 1u);
  EXPECT_NE(g->boxes[0].find("Are you sure you want to quit Orvisto now ?"), std::string::npos);
  EXPECT_EQ(scnRunningScans(), 1u) << "No keeps the scan running";
  EXPECT_FALSE(log.has("Orvisto closing..."));
  EXPECT_TRUE(w->close());
  EXPECT_EQ(g->boxes.size(), 2u);
  EXPECT_EQ(scnRunningScans(), 0u);
  EXPECT_TRUE(log.has("Orvisto closing..."));
  EXPECT_NE(std::find(g->steps.begin(), g->steps.end(), "saveAlbums"), g->steps.end())
      << "the scan ended before the catalogs were saved";
}

TEST_F(shell, NoQuestionWithACommandLineTaskOrAStrayExportCount) {
  auto w = started();
  g->tasks = true;
  g->exports = 3;
  EXPECT_TRUE(w->mayClose());
  g->tasks = false;
  g->exports = 0xF000001;
  EXPECT_TRUE(w->mayClose());
  EXPECT_TRUE(g->exportsReset);
  EXPECT_EQ(g->exports, 0u);
  EXPECT_TRUE(g->boxes.empty());
  g->exports = 1;
  EXPECT_FALSE(w->mayClose()) << "a running export asks; the answer is No";
  EXPECT_EQ(g->boxes.size(), 1u);
}

TEST_F(shell, TheShutdownInItsOrderWaitsForTheWorkers) {
  auto w = started();
  // A sync thread still saving when it is told to end.
  static std::thread* sync = nullptr;
  static std::atomic<bool> stop{false};
  g->syncSaving = true;
  sync = new std::thread([] {
    while (!stop) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the last save
    g->syncSaving = false;
  });
  dbReloadHooks r{};
  r.abortSyncThread = [] {
    step("abortSyncThread");
    stop = true;
    sync->join();
  };
  dbSetReloadHooks(&r);
  // A worker waiting in a sent event when the shutdown begins.
  std::atomic<int> answer{-1};
  std::thread worker([&] {
    strBlock path = strFromFileName(std::string("/somewhere"));
    answer = shellUp().postMessage(appEventScanPartialAsk, &path, 0);
    memFreeDA(&path);
  });
  std::this_thread::sleep_for(std::chrono::milliseconds(100));
  logCapture log(2);
  mainShutdown();
  worker.join();
  delete sync;
  EXPECT_EQ(answer, uiAnswerCancel) << "the shutting-down answer";
  const std::vector<std::string> order = {
      "stopExports",  "stopFind",         "stopDuplicateSearch", "abortSyncThread", "saveAlbums",
      "clearDuplicates", "saveVocabularies", "releaseFrame",
      "closeAupdWindow", "freeInspector", "clearAupdList"};
  EXPECT_EQ(g->steps, order);
  const size_t down = at(log, "Orvisto shutting down..."), closing = at(log, "Orvisto closing...");
  ASSERT_NE(down, SIZE_MAX);
  ASSERT_NE(closing, SIZE_MAX);
  EXPECT_LT(down, closing);
  EXPECT_NE(log.all()[down].find("ORV7"), std::string::npos);
  EXPECT_TRUE(optGetBool(rtNoSave)) << "the options record is freed last";
}

// A worker that does not end within the bound leaves the tables to the
// process's end, yet the auto-update list with this run's starts is saved.
TEST_F(shell, AShutdownWithAWorkerStillRunningSavesTheAutoUpdateList) {
  auto w = started();
  strBlock p{};
  ASSERT_EQ(aupdListPath(&p), stOk);
  const std::string path = strToFileName(p);
  memFreeDA(&p);
  const std::string uuid = "{0F0F0F0F-1111-2222-3333-444455556666}";
  testenv::writeFile(path, "<hlvAutoUpdateItems>\n<auUpdItem>\n<auCatUUID>" + uuid +
                               "</auCatUUID>\n<auUpdTime>77</auUpdTime>\n</auUpdItem>\n</hlvAutoUpdateItems>\n");
  optSetBool(prfDoAutoUpdate, 1);
  aupdInit();  // an item of an absent catalog: kept, no entry
  ASSERT_EQ(aupdKeptCount(), 1u);
  aupdMarkChanged();  // a start set in this run
  std::filesystem::remove(path);
  mainHooks h{};
  h.workersRunning = [] { return true; };
  mergeMainHooks(h);
  logCapture log(1);
  mainShutdown();
  EXPECT_TRUE(log.has("shutdown: workers still running"));
  EXPECT_EQ(std::find(g->steps.begin(), g->steps.end(), "clearAupdList"), g->steps.end());
  ASSERT_TRUE(std::filesystem::exists(path));
  EXPECT_NE(testenv::readFile(path).find(uuid), std::string::npos);
  // What the process's end would free.
  aupdClear(false);
  wmFree();
  fndeFreeFindContexts();
  dbReleaseAllCatalogs();
  lsReleaseStorage();
}

TEST_F(shell, TheSatellitesFollowTheApplicationsActivation) {
  auto w = started();
  static QWidget* keywords = nullptr;
  QWidget tool;
  tool.setObjectName("keywordsWindow");
  keywords = &tool;
  mainHooks h{};
  h.toolWindow = [](uint32_t i) -> QWidget* { return i == satKeywords ? keywords : nullptr; };
  mergeMainHooks(h);
  optSetBool(prfKeywordsIsOpen, 1);

  optSetBool(prfHideSatellitesOnDeactivate, 1);
  tool.show();
  w->onApplicationState(Qt::ApplicationInactive);
  EXPECT_FALSE(tool.isVisible());
  w->onApplicationState(Qt::ApplicationActive);
  EXPECT_TRUE(tool.isVisible());

  optSetBool(prfHideSatellitesOnDeactivate, 0);
  optSetBool(prfKeywordsKeepOnTop, 1);
  tool.setWindowFlag(Qt::WindowStaysOnTopHint, true);
  tool.show();
  w->onApplicationState(Qt::ApplicationInactive);
  EXPECT_FALSE(tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  EXPECT_TRUE(tool.isVisible());
  EXPECT_EQ(optGetBool(prfKeywordsKeepOnTop), 1) << "the user's setting stays";
  w->onApplicationState(Qt::ApplicationActive);
  EXPECT_TRUE(tool.windowFlags().testFlag(Qt::WindowStaysOnTopHint));
  keywords = nullptr;
}

TEST_F(shell, ADroppedMountPointIsCataloguedAFolderIsNot) {
  logCapture log(2);
  auto w = started();
  const std::string volume = writeTree();
  const std::string table = testenv::writeFile(
      testenv::freshDir("mounts") + "/mountinfo",
      "36 25 0:99 / " + volume + " rw,relatime shared:1 - nfs4 server:/export rw\n");
  pf::volumeSources src;
  src.mountTable = table;
  pf::setVolumeSources(&src);
  EXPECT_FALSE(mainDropDriveRoot(volume + "/day one"));
  EXPECT_EQ(scnRunningScans(), 0u);
  EXPECT_TRUE(mainDropDriveRoot(volume + "/"));
  auto* model = treeOf(w.get())->model();
  treeOf(w.get())->expand(model->index(0, 0));
  EXPECT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(model->index(0, 0)) == 1; })) << [&] {
    std::string all;
    for (auto& l : log.all())
      if (l.find("drop") != std::string::npos || l.find("scan") != std::string::npos) all += l + "\n";
    return all;
  }();
  pf::setVolumeSources(nullptr);
}

// The File menu's collection commands on the collections tree: a new album
// in the selected group, a new group beside it, and the album deleted again
// into the trash.
TEST_F(shell, TheFileMenuMakesAndDeletesCollections) {
  mainRegisterCollections();
  auto w = started();
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  QTreeView* tree = ttvRecordOf(uint32_t(view))->window;
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  auto childNames = [&](const QModelIndex& parent) {
    QStringList names;
    for (int r = 0; r < model->rowCount(parent); ++r) names << model->index(r, 0, parent).data().toString();
    return names;
  };
  ASSERT_GE(model->rowCount(), 2);
  const QModelIndex albums = model->index(0, 0);
  EXPECT_EQ(albums.data().toString(), "Albums");
  tree->setCurrentIndex(albums);
  wmActivateView(uint32_t(view));
  // The File menu's items, reached as the user reaches them.
  auto trigger = [&](uint32_t command) {
    QAction* a = uiMenuFind(w->findChild<QMenu*>("menuFile"), command);
    ASSERT_NE(a, nullptr) << command;
    // The menu's state follows the selection, which arrives as an app event.
    EXPECT_TRUE(testui::pumpUntil([a] { return a->isEnabled(); }, 30000)) << command;
    a->trigger();
  };
  trigger(cmdNewAlbum);
  const std::string storage = home_ + "/.local/share/Orvisto/DatabaseCollections.fld/";
  EXPECT_TRUE(std::filesystem::exists(storage + "albums/new Album.album"));
  EXPECT_TRUE(childNames(albums).contains("new Album (0) *")) << childNames(albums).join("|").toStdString();
  EXPECT_EQ(tree->currentIndex().data().toString(), "new Album (0) *");
  trigger(cmdNewAlbumGroup);  // beside the selected album, in its group
  EXPECT_TRUE(std::filesystem::is_directory(storage + "albums/New Album Group"));
  EXPECT_TRUE(childNames(albums).contains("New Album Group"));
  testui::pumpUntil([] { return false; }, 200);
  testui::saveScreenshot(w.get(), "mainWindowNewCollections");

  // The album dropped onto the group: its file and its node move there.
  auto select = [&](const QModelIndex& parent, const QString& name) {
    for (int r = 0; r < model->rowCount(parent); ++r)
      if (model->index(r, 0, parent).data().toString() == name) tree->setCurrentIndex(model->index(r, 0, parent));
    return ttvGetSelection(uint32_t(view));
  };
  const Token album = select(albums, "new Album (0) *");
  const Token group = select(albums, "New Album Group");
  ASSERT_EQ(album.kind, tokenKindAlbum);
  ASSERT_EQ(group.kind, tokenKindAlbumGroup);
  QModelIndex groupIndex;
  for (int r = 0; r < model->rowCount(albums); ++r)
    if (model->index(r, 0, albums).data().toString() == "New Album Group") groupIndex = model->index(r, 0, albums);
  tree->expand(groupIndex);
  viewNotice drop;
  drop.dropTarget = group;
  EXPECT_EQ(amCollectionsDropTest(drop), 1);
  drop.kind = vnDropToken;
  drop.token = album;
  amCollectionsDrop(drop);
  EXPECT_TRUE(std::filesystem::exists(storage + "albums/New Album Group/new Album.album"));
  EXPECT_FALSE(childNames(albums).contains("new Album (0) *"));

  // The album selected again and deleted: out of the tree, its file in the trash.
  ASSERT_EQ(select(groupIndex, "new Album (0) *").id2, album.id2) << childNames(groupIndex).join("|").toStdString();
  trigger(cmdDelete);
  EXPECT_FALSE(childNames(groupIndex).contains("new Album (0) *"));
  EXPECT_FALSE(std::filesystem::exists(storage + "albums/New Album Group/new Album.album"));
  EXPECT_TRUE(std::filesystem::exists(home_ + "/.local/share/Trash/files/new Album.album"));
}

// The collections tree's context menu, fitted to the token, and its
// commands carried out as the user chooses them: a new album in the root
// group, then renamed in place.
TEST_F(shell, TheCollectionsContextMenuCarriesOutItsCommands) {
  mainRegisterCollections();
  auto w = started();
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  treeRecord* rec = ttvRecordOf(uint32_t(view));
  ASSERT_NE(rec, nullptr);
  QTreeView* tree = rec->window;
  const Token albums = tokenSpecial(tokenSpecialAlbums);
  std::unique_ptr<QMenu> menu(ttvContextMenu(*rec, albums));
  ASSERT_NE(menu, nullptr);
  EXPECT_NE(uiMenuFind(menu.get(), 40117), nullptr);
  EXPECT_EQ(uiMenuFind(menu.get(), 40116), nullptr) << "an album group offers no smart-folder group";
  EXPECT_EQ(uiMenuFind(menu.get(), 40155), nullptr) << "only the smart-folder root offers the defaults";
  ASSERT_NE(uiMenuFind(menu.get(), 40007), nullptr);
  EXPECT_FALSE(uiMenuFind(menu.get(), 40007)->isEnabled()) << "a root group keeps its name";
  std::unique_ptr<QMenu> smart(ttvContextMenu(*rec, tokenSpecial(tokenSpecialSmartFolders)));
  ASSERT_NE(smart, nullptr);
  EXPECT_NE(uiMenuFind(smart.get(), 40155), nullptr);

  auto command = [&](const Token& t, uint32_t cmd) {
    viewNotice n{};
    n.viewId = uint32_t(view);
    n.selection.first = t;
    n.selection.count = 1;
    n.selection.tokens.push_back(t);
    n.command = cmd;
    emit static_cast<tokenTreeWidget*>(ttvRecordOf(uint32_t(view))->window)->menuChosen(n);
    return n.answer;
  };
  EXPECT_EQ(command(albums, 40058), 1);
  const std::string storage = home_ + "/.local/share/Orvisto/DatabaseCollections.fld/albums/";
  EXPECT_TRUE(std::filesystem::exists(storage + "new Album.album"));
  const Token album = ttvGetSelection(uint32_t(view));
  ASSERT_EQ(album.kind, tokenKindAlbum);
  std::unique_ptr<QMenu> albumMenu(ttvContextMenu(*rec, album));
  ASSERT_NE(albumMenu, nullptr);
  EXPECT_TRUE(uiMenuFind(albumMenu.get(), 40007)->isEnabled());
  EXPECT_EQ(uiMenuFind(albumMenu.get(), 40116), nullptr);
  ASSERT_NE(uiMenuFind(albumMenu.get(), 1100), nullptr) << "the Label submenu";
  EXPECT_TRUE(uiMenuFind(albumMenu.get(), 1100)->isChecked());

  // "&Rename" opens the album's label; the typed name becomes its file's.
  EXPECT_EQ(command(album, 40007), 1);
  QLineEdit* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr);
  editor->setText("Trips");
  QTest::keyClick(editor, Qt::Key_Return);
  testui::pumpUntil([&] { return std::filesystem::exists(storage + "Trips.album"); }, 2000);
  EXPECT_TRUE(std::filesystem::exists(storage + "Trips.album"));
  EXPECT_FALSE(std::filesystem::exists(storage + "new Album.album"));
  EXPECT_EQ(command(album, 12345), 0) << "a command of no menu is not taken";
}

// A folder catalogued and shown in the Library's list: its Size is the
// bytes it holds, not its volume's capacity, and so is the status bar's; an
// item's Path starts at the volume's mount point.
TEST_F(shell, AFolderCatalogShowsItsOwnSizeAndFullPaths) {
  auto w = started();
  const std::string source = writeTree();
  const QModelIndex root = catalogOf(w.get(), source);
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(root);
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* m = list->details()->model();
  ASSERT_TRUE(testui::pumpUntil([m] { return m->rowCount() == 1; }, 30000));
  EXPECT_EQ(cellOf(m, 0, "Size"), "21 bytes") << "12 + 9 bytes, not the volume's capacity";
  const QString bar = w->findChild<dspStatusBar*>("223")->partText(1);
  EXPECT_TRUE(bar.endsWith("Size: 21 bytes")) << bar.toStdString();

  // The catalog's items: their Path from the mount point, with its "/".
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  ASSERT_TRUE(testui::pumpUntil([m] { return m->rowCount() == 2; }, 30000));
  list->details()->selectAll();
  tlvSelection selection;
  ASSERT_EQ(tlvGetSelection(list->property(tokenListWidget::listIdProperty).toUInt(), &selection), stOk);
  ASSERT_EQ(selection.tokens.size(), 2u);
  QStringList paths;
  for (const Token& t : selection.tokens) {
    strBlock p = tokenGetText(t, 6);
    paths << QString::fromStdString(text(p));
    memFreeDA(&p);
  }
  paths.sort();
  EXPECT_EQ(paths, (QStringList{QString::fromStdString(source), QString::fromStdString(source)}));
  for (int r = 0; r < m->rowCount(); ++r) {
    const QString path = cellOf(m, r, "Path");
    if (!path.isEmpty()) {
      EXPECT_EQ(path, QString::fromStdString(source));
    }
  }
}

// "Copy Item(s) to..." of the File menu copies the item list's selection
// into the folder the user chooses.
TEST_F(shell, CopyItemsToCopiesTheListsSelectionIntoTheChosenFolder) {
  auto w = started();
  const std::string source = writeTree();
  const QModelIndex root = catalogOf(w.get(), source);
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  ASSERT_EQ(list->details()->model()->rowCount(), 2);
  list->details()->selectAll();
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  g->chosen = testenv::freshDir("copies");
  ASSERT_EQ(mainOnCommand(40036), 1);
  EXPECT_EQ(testenv::readFile(g->chosen + "/beach.txt"), "sand and sea");
  EXPECT_EQ(testenv::readFile(g->chosen + "/day one/notes.txt"), "first day");
}

// File > New Album, then the list's selection saved as a new album from the
// list's context menu and from the Item menu, then the shutdown: each
// album's file holds its own items, and the store read again as at start-up
// shows each with its own count.
TEST_F(shell, EachAlbumKeepsItsOwnItemsAcrossAQuit) {
  mainRegisterCollections();
  auto w = started();
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  QTreeView* collections = ttvRecordOf(uint32_t(view))->window;
  collections->setCurrentIndex(collections->model()->index(0, 0));
  wmActivateView(uint32_t(view));
  QAction* newAlbum = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdNewAlbum);
  ASSERT_NE(newAlbum, nullptr);
  ASSERT_TRUE(testui::pumpUntil([newAlbum] { return newAlbum->isEnabled(); }, 30000));
  newAlbum->trigger();

  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_EQ(list->details()->model()->rowCount(), 2);
  list->details()->selectAll();
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  // "Save As New Album" of the list's context menu, over its selection.
  const uint32_t listId = list->property(tokenListWidget::listIdProperty).toUInt();
  viewNotice n{};
  n.viewId = uint32_t(wmPaneViewId(paneItemList));
  ASSERT_EQ(tlvGetSelection(listId, &n.selection), stOk);
  ASSERT_EQ(n.selection.tokens.size(), 2u);
  n.command = cmdSaveAsNewAlbum;
  emit list->menuChosen(n);
  ASSERT_EQ(n.answer, 1);
  testui::pumpUntil([] { return false; }, 100);
  // The Item menu's "Save As New Album" over one selected row, the list active.
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setCurrentIndex(list->details()->model()->index(0, 0));
  QMenu* itemMenu = w->findChild<QMenu*>("menuItem");
  ASSERT_NE(itemMenu, nullptr);
  QAction* saveAs = uiMenuFind(itemMenu, cmdSaveAsNewAlbum);
  ASSERT_NE(saveAs, nullptr);
  emit itemMenu->aboutToShow();
  ASSERT_TRUE(testui::pumpUntil([saveAs] { return saveAs->isEnabled(); }, 30000)) << "greyed with the list active";
  saveAs->trigger();
  testui::pumpUntil([] { return false; }, 100);

  mainShutdown();
  const std::string storage = home_ + "/.local/share/Orvisto/DatabaseCollections.fld/albums/";
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::directory_iterator(storage)) files.push_back(e.path().filename().string());
  std::sort(files.begin(), files.end());
  ASSERT_EQ(files, (std::vector<std::string>{"new Album.album", "new Album1.album", "new Album2.album"}));
  const std::string empty = testenv::readFile(storage + files[0]), full = testenv::readFile(storage + files[1]);
  const std::string one = testenv::readFile(storage + files[2]);
  EXPECT_NE(empty.find("<numItems>0</numItems>"), std::string::npos) << empty;
  EXPECT_EQ(empty.find("<item>"), std::string::npos) << empty;
  EXPECT_NE(full.find("<numItems>2</numItems>"), std::string::npos) << full;
  EXPECT_NE(one.find("<numItems>1</numItems>"), std::string::npos) << one;

  // The next start reads the storage again.
  ASSERT_EQ(sfInit(), stOk);
  DA albums = sfGroupAlbumsOf(tokenSpecial(tokenSpecialAlbums));
  QStringList shown;
  for (uint64_t i = 0; i < memCountDA(&albums); ++i) {
    strBlock name = sfTokenText(*static_cast<Token*>(memAtDA(&albums, i)), 1);
    shown << QString::fromStdString(text(name));
    memFreeDA(&name);
  }
  memFreeDA(&albums);
  shown.sort();
  EXPECT_EQ(shown, (QStringList{"new Album (0)", "new Album (1)", "new Album (2)"}));
}

// File > New Smart Folder, then the shutdown: its query file is written
// whole and the next start enters the smart folder again with its query.
TEST_F(shell, ANewSmartFolderIsThereAfterAQuit) {
  mainRegisterCollections();
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  auto w = started();
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  wmActivateView(uint32_t(view));
  QAction* newSmart = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdNewSmartFolder);
  ASSERT_NE(newSmart, nullptr);
  ASSERT_TRUE(testui::pumpUntil([newSmart] { return newSmart->isEnabled(); }, 30000));
  newSmart->trigger();
  testui::pumpUntil([] { return false; }, 300);
  for (const std::string& box : g->boxes) EXPECT_EQ(box.find("valid find criteria"), std::string::npos) << "nothing asked yet";
  // Asked to find with no criteria, the user hears of it.
  const int64_t find = wmPaneViewId(paneFind);
  ASSERT_GT(find, 0);
  findWndStartFind(nullptr, uint32_t(find));
  EXPECT_TRUE(testui::pumpUntil([] {
    for (const std::string& box : g->boxes)
      if (box.find("Please enter some valid find criteria !") != std::string::npos) return true;
    return false;
  }, 3000));
  mainShutdown();
  const std::string file = home_ + "/.local/share/Orvisto/DatabaseCollections.fld/smartFolders/new SmartFolder.query";
  EXPECT_NE(testenv::readFile(file).find("<TilvanQuery>"), std::string::npos) << testenv::readFile(file);

  ASSERT_EQ(sfInit(), stOk);
  const Token again = sfFindToken(strFromView(u"smartFolders/new SmartFolder.query", true));
  ASSERT_EQ(again.kind, tokenKindSmartFolder);
  EXPECT_NE(sfSmartFolderQuery(again), nullptr);
}

// An album file handed to the program whose name the collections already
// hold does not join them: it opens in the album window over its items.
TEST_F(shell, AnAlbumFileThatCannotJoinOpensInTheAlbumWindow) {
  mainRegisterCollections();
  const std::string storage = home_ + "/.local/share/Orvisto/DatabaseCollections.fld/albums/";
  testenv::writeFile(storage + "Holiday.album",
                     "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>Holiday</albumName>\n"
                     "<numItems>0</numItems>\n<albumLabel>0</albumLabel>\n</VeskoraAlbum>\n");
  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  DA items{};
  ASSERT_EQ(dbListItemChildren(dbLastCatalogId(), 0, &items, childrenAll), stOk);
  ASSERT_EQ(items.count, 2u);
  const std::string outside = testenv::freshDir("mail") + "/Holiday.album";
  strBlock path = strFromFileName(outside);
  strBlock name = strFromUtf8("Beach days");
  ASSERT_EQ(albumWrite(&items, path, name, 0), stOk);
  memFreeDA(&name);
  memFreeDA(&path);
  memFreeDA(&items);

  ASSERT_EQ(mainOpenFiles({outside}, 0), stOk);
  albumDialog* album = nullptr;
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->objectName() == QLatin1String("Dialog174") && top->isVisible()) album = static_cast<albumDialog*>(top);
  ASSERT_NE(album, nullptr) << "the album window";
  EXPECT_EQ(album->windowTitle(), "Beach days");
  EXPECT_EQ(tlvTokenCount(album->listId()), 2u);
  // An album none of the collections holds: its items as found items.
  EXPECT_EQ(tlvRecordOf(album->listId())->listKind, uint32_t{tlvKindFound});
  testui::saveScreenshot(album, "albumWindowOfAnAlbumFile");
  EXPECT_FALSE(std::filesystem::exists(storage + "Holiday1.album")) << "nothing joined the collections";
  EXPECT_NE(testenv::readFile(storage + "Holiday.album").find("<numItems>0"), std::string::npos);
  album->close();
  QApplication::processEvents();
}

// Ctrl+Q with a text in the QuickFind box: the search runs in the find pane
// and the text goes into the history; an empty box takes the focus.
// Ctrl+E and File > Export reach the same action in the same state: with a
// catalog selected in the tree, both open the export dialog, whose switches
// lie each in a place of its own before a format is chosen and after.
TEST_F(shell, CtrlEAndFileExportOpenTheExportDialog) {
  exportDialogInstall();
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setFocus();
  tree->setCurrentIndex(tree->model()->index(0, 0, root));  // the catalog
  testui::pumpUntil([] { return false; }, 100);
  QAction* exportAction = uiMenuFind(w->findChild<QMenu*>("menuFile"), cmdExport);
  ASSERT_NE(exportAction, nullptr);
  EXPECT_TRUE(exportAction->isEnabled()) << "before the File menu opens";
  int opened = 0;
  // No two shown switches or labels of the dialog overlap, before a format
  // is chosen (as it opens) and after one is.
  auto overlaps = [](QWidget* d) {
    std::vector<QWidget*> shown;
    for (QWidget* c : d->findChildren<QWidget*>())
      if ((qobject_cast<QCheckBox*>(c) || qobject_cast<QLabel*>(c)) && c->isVisible()) shown.push_back(c);
    std::string found;
    for (size_t i = 0; i < shown.size(); ++i)
      for (size_t j = i + 1; j < shown.size(); ++j)
        if (shown[i]->geometry().intersects(shown[j]->geometry()) && shown[i]->parentWidget() == shown[j]->parentWidget())
          found += shown[i]->objectName().toStdString() + "/" + shown[j]->objectName().toStdString() + " ";
    return found;
  };
  auto seeDialog = [&](QWidget* d) {
    ++opened;
    d->adjustSize();
    EXPECT_EQ(overlaps(d), "") << "before a format";
    testui::saveScreenshot(d, "exportDialogBeforeAFormat");
    auto* format = d->findChild<QComboBox*>(QString::number(expCtlFormat));
    ASSERT_NE(format, nullptr);
    format->setCurrentIndex(format->count() - 1);
    QApplication::processEvents();
    EXPECT_EQ(overlaps(d), "") << "after a format";
    testui::saveScreenshot(d, "exportDialogAfterAFormat");
  };
  for (int round = 0; round < 2; ++round) {
    testui::clickWhenShown("Dialog152", QString::number(expCtlCancel), seeDialog, 3000);
    QTest::keySequence(tree, QKeySequence(Qt::CTRL | Qt::Key_E));
    testui::pumpUntil([&] { return opened == round + 1; }, 3000);
    EXPECT_EQ(opened, round + 1) << "Ctrl+E, time " << round + 1;
    testui::pumpUntil([] { return false; }, 100);  // the user's pause before the next key
  }
  testui::clickWhenShown("Dialog152", QString::number(expCtlCancel), seeDialog, 3000);
  exportAction->trigger();
  EXPECT_EQ(opened, 3) << "File > Export";
}

// Alt+U opens the AutoUpdate window over a listed catalog: every column is
// at least as wide as its title.
TEST_F(shell, TheAutoUpdateWindowShowsItsColumnTitlesWhole) {
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  DA list{};
  memInitDA(&list, sizeof(Token), 1, false);
  ASSERT_EQ(dbCatSnapshot().size(), 1u);
  const Token catalog = dbCatToken(dbCatSnapshot()[0]->catalogId);
  memAppendDA(&list, &catalog);
  ASSERT_EQ(aupdAddItems(&list), stOk);
  memFreeDA(&list);
  QTest::keySequence(w.get(), QKeySequence(Qt::ALT | Qt::Key_U));
  ASSERT_TRUE(testui::pumpUntil([] { return dspAupdWindow() && dspAupdWindow()->isVisible(); }, 30000));
  QWidget* window = dspAupdWindow();
  auto* header = window->findChild<QHeaderView*>();
  ASSERT_NE(header, nullptr);
  ASSERT_GE(header->count(), 5);
  for (int i = 0; i < header->count(); ++i)
    EXPECT_GE(header->sectionSize(i), header->sectionSizeHint(i))
        << header->model()->headerData(i, Qt::Horizontal).toString().toStdString();
  testui::pumpUntil([] { return false; }, 100);
  testui::saveScreenshot(window, "autoUpdateWindowWithACatalog");
  dspAupdClose(window, true);
}

// Ctrl+B on a machine without removable media (the system disk and a small
// RAM disk below /mnt): the batch dialog lists no drive and says so.
TEST_F(shell, TheBatchDialogListsOnlyRemovableDrives) {
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  drvtest::fakeSystem f;
  f.block("8:1", "sda", "sda1", false);
  f.volume("/", 500 * drvtest::GB, 120 * drvtest::GB);
  f.volume("/mnt/sandbox", 4096, 4096);
  f.install("25 1 8:1 / / rw - ext4 /dev/sda1 rw\n30 25 0:29 / /mnt/sandbox ro - tmpfs tools ro,size=4k\n");
  QTest::keySequence(w.get(), QKeySequence(Qt::CTRL | Qt::Key_B));
  QWidget* dialog = nullptr;
  ASSERT_TRUE(testui::pumpUntil([&] { return (dialog = testui::shownWindow("Dialog144")) != nullptr; }, 30000));
  auto* drives = dialog->findChild<QComboBox*>(QString::number(bcatCtlDrive));
  ASSERT_NE(drives, nullptr);
  EXPECT_EQ(drives->count(), 0) << (drives->count() ? drives->itemText(0).toStdString() : "");
  EXPECT_EQ(drives->placeholderText(), "No drive with removable media found");
  testui::saveScreenshot(dialog, "batchDialogNoRemovableDrive");
  dialog->close();
  delete dialog;
}

// Damaged catalog files that the start left out are told once, after the
// start: how many, and the path of each, which stays untouched.
TEST_F(shell, DamagedCatalogsLeftOutAtTheStartAreToldOnce) {
  const std::string folder = testenv::freshDir("catalogs");
  testenv::writeFile(folder + "/Broken.orvisto7", "x");
  testenv::writeFile(folder + "/Cut.orvisto7", std::string(120, '\0'));
  strBlock path = strFromFileName(folder + "/");
  ASSERT_TRUE(optSetString(RootCatFolder, path, 1));
  memFreeDA(&path);
  auto w = started();
  EXPECT_TRUE(g->boxes.empty()) << "not before the start's end";
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_EQ(g->boxes.size(), 1u);
  const std::string& text = g->boxes[0];
  EXPECT_EQ(text.rfind("2 catalog files could not be read", 0), 0u) << text;
  EXPECT_NE(text.find(folder + "/Broken.orvisto7\n"), std::string::npos) << text;
  EXPECT_NE(text.find(folder + "/Cut.orvisto7\n"), std::string::npos) << text;
  EXPECT_EQ(testenv::readFile(folder + "/Broken.orvisto7"), "x") << "left as it was";
  testui::pumpUntil([] { return false; }, 300);
  EXPECT_EQ(g->boxes.size(), 1u) << "once";
  // The box as the user sees it.
  testui::clickWhenShown("messageBox", "ok", [](QWidget* box) { testui::saveScreenshot(box, "damagedCatalogsMessage"); });
  uiShowMessageBox(QString::fromStdString(text), uiBoxWarning, "Orvisto");
}

// The panes at a first start, with the program's registrations and the
// options' defaults: the item list holds the centre (the find pane is made
// docked and hidden), the collections pane and the inspector are shown as
// their options say; the panes open at a quit come again at the next start.
TEST_F(shell, ThePanesAtTheStartAreThoseTheOptionsSay) {
  mainRegisterToolbar();
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  mainRegisterCollections();
  ispInstall();
  ispRegisterPane();
  for (uint32_t o : {prfFindIsOpen, prfFindIsDocked, prfCollectionsIsOpen, prfInspectorIsOpen, prfInspectorIsDocked})
    EXPECT_EQ(optGetBool(o), o != prfFindIsOpen) << "the default of option " << o;
  auto w = started();
  testui::pumpUntil([] { return false; }, 200);
  EXPECT_EQ(wmPaneShown(nullptr, paneFind), 0) << "no empty find pane";
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  EXPECT_TRUE(list->isVisible()) << "the item list in the centre";
  EXPECT_EQ(wmPaneShown(nullptr, paneCollections), 1) << "the collections pane";
  EXPECT_TRUE(uiCommandAction(40163)->isChecked());
  EXPECT_EQ(wmPaneShown(nullptr, paneInspector), 1) << "the inspector";
  testui::saveScreenshot(w.get(), "mainWindowFirstStart");
  endFinds(w);
}

// The toolbar draws every picture at its one size, also those of the
// commands whose menu items have small pictures of their own, which the
// menus keep.
TEST_F(shell, TheToolbarDrawsEveryButtonAtOneSize) {
  mainRegisterToolbar();
  auto w = started();
  testui::pumpUntil([] { return false; }, 50);
  QToolBar* bar = dspToolbar();
  ASSERT_NE(bar, nullptr);
  int drawn = 0;
  for (QToolButton* b : bar->findChildren<QToolButton*>()) {
    if (b->icon().isNull() || !b->isVisible() || b->objectName() == "qt_toolbar_ext_button") continue;
    ++drawn;
    EXPECT_EQ(b->icon().actualSize(bar->iconSize()), bar->iconSize()) << b->objectName().toStdString();
  }
  EXPECT_GE(drawn, 15);
  for (uint32_t c : {40006u, 40018u, 40058u, 40057u})
    EXPECT_EQ(uiCommandAction(c)->icon().actualSize(QSize(13, 13)), QSize(13, 13)) << "the menu's picture, " << c;
  testui::saveScreenshot(w.get(), "toolbarAtOneSize");
}

// Every key a menu of the menu bar (the debug menu too) shows after an item
// runs that item's command when pressed in the main window, and the items
// whose keys the table once gave to other commands show and run theirs.
std::vector<uint32_t>* g_ran = nullptr;
uint8_t recordRun(uint32_t command, const actTarget&) {
  if (g_ran) g_ran->push_back(command);
  return 1;
}

TEST_F(shell, EveryKeyShownInAMenuRunsThatMenusCommand) {
  optSetBool(prfShowDebugMenu, 1);
  auto w = started();
  w->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w.get(), 20000));
  struct shown {
    QKeySequence key;
    uint32_t command;
    QString text;
  };
  std::vector<shown> items;
  std::function<void(QMenu*)> walk = [&](QMenu* m) {
    emit m->aboutToShow();
    for (QAction* a : m->actions()) {
      if (a->menu()) {
        walk(a->menu());
        continue;
      }
      const uint32_t c = a->property("command").isValid() ? a->property("command").toUInt() : uiActionCommand(a);
      const QString key = a->text().section(QLatin1Char('\t'), 1);
      if (!key.isEmpty()) items.push_back({QKeySequence::fromString(key, QKeySequence::NativeText), c, a->text()});
    }
  };
  for (QAction* a : w->menuBar()->actions())
    if (a->menu()) walk(a->menu());
  auto textOf = [&](uint32_t c) {
    for (const shown& i : items)
      if (i.command == c) return i.text;
    return QString();
  };
  EXPECT_EQ(textOf(40163), "Show &Collections\tAlt+Shift+C");
  EXPECT_EQ(textOf(40121), "&Keywords / Controlled Vocabulary\tAlt+K");
  EXPECT_EQ(textOf(47406), "Check Catalog content\tAlt+C");
  EXPECT_EQ(textOf(40075), "Show &Preview\tCtrl+Shift+Space") << "the key used here, not the one the desktop takes";
  EXPECT_EQ(textOf(47291), "") << "Alt+K belongs to the Edit menu's item";
  ASSERT_GE(items.size(), 40u);

  // Each shown command runs a recorder in place of its handler.
  std::vector<uint32_t> ran;
  g_ran = &ran;
  std::vector<std::pair<uint32_t, actHandler>> saved;
  for (const shown& i : items) {
    if (std::any_of(saved.begin(), saved.end(), [&](const auto& p) { return p.first == i.command; })) continue;
    saved.emplace_back(i.command, actHandlerOf(i.command, actContext::mainWindow));
    actUnregister(actContext::mainWindow, i.command);
    actRegister(actContext::mainWindow, {{i.command, 0, "test", recordRun}});
  }
  for (const shown& i : items) {
    ASSERT_FALSE(i.key.isEmpty()) << i.text.toStdString();
    ran.clear();
    // The key of a command that the selection greys does nothing, as its item.
    uiCommandAction(i.command)->setEnabled(true);
    QTest::keySequence(w.get(), i.key);
    QApplication::processEvents();
    EXPECT_EQ(ran, std::vector<uint32_t>{i.command}) << i.text.toStdString();
  }
  g_ran = nullptr;
  for (const auto& [c, h] : saved) {
    actUnregister(actContext::mainWindow, c);
    if (h) actRegister(actContext::mainWindow, {{c, 0, "restored", h}});
  }
}

TEST_F(shell, QuickFindRunsTheBoxTextInTheFindPane) {
  mainRegisterToolbar();
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  auto w = started();
  QComboBox* box = dspQuickFindBox();
  ASSERT_NE(box, nullptr);
  optSetInt(prfQuickFindMode, 45502);
  box->setEditText("red car");
  ASSERT_EQ(mainOnCommand(cmdQuickFind), 1);
  const int64_t window = wmPaneViewId(paneFind);
  ASSERT_GT(window, 0) << "the find pane was made";
  findQuery q = findWndGetQuery(uint32_t(window));
  ASSERT_EQ(q.rowCount, 2);
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q.rows.data));
  EXPECT_EQ(rows[0].kind, 2);
  EXPECT_EQ(QString::fromStdU16String(std::u16string(strView(rows[0].value))), "red");
  EXPECT_EQ(QString::fromStdU16String(std::u16string(strView(rows[1].value))), "car");
  queryFree(&q, 0);
  // The results list takes its menu from the shell: the found items' menu
  // fitted to nothing selected.
  const uint32_t results = wmGetWinInfo(0, paneFind, nullptr, 0, 0).secondId;
  ASSERT_NE(tlvRecordOf(results), nullptr);
  std::unique_ptr<QMenu> found(tlvContextMenu(*tlvRecordOf(results)));
  ASSERT_NE(found, nullptr);
  EXPECT_NE(uiMenuFind(found.get(), 40054), nullptr) << "Clear results";
  EXPECT_EQ(uiMenuFind(found.get(), 40108), nullptr) << "the shell's cut for no rows";
  EXPECT_NE(found->findChild<QMenu*>("deleteMenu"), nullptr);
  EXPECT_NE(box->currentText(), "red car") << "the box shows its hint again";
  QComboBox history;
  dspFillQuickFindCombo(&history);
  EXPECT_GE(history.findText("red car"), 0);
  // The box's own list, as it drops down, is that history.
  box->showPopup();
  EXPECT_GE(box->findText("red car"), 0);
  box->hidePopup();
  testui::pumpUntil([] { return false; }, 300);
  ASSERT_EQ(mainOnCommand(cmdQuickFind), 1);
  // The run ends before the window goes; its context with it.
  endFinds(w);
}

// The Preferences sheet from the main window, as a user reaches it: the
// command, the Edit menu's entry and Ctrl+O open the General page, a double
// click on the status bar's memory part the Database page; a catalog folder
// chosen there is the catalog folder after OK.
TEST_F(shell, ThePreferencesOpenFromTheMenuTheKeysAndTheStatusBar) {
  mainRegisterToolbar();
  auto w = started();
  mainRegisterPreferences();
  preferencesHooks p{};
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);
  struct way {
    const char* what;
    std::function<void()> open;
    int page;  // the tab shown
  };
  auto* edit = w->findChild<QMenu*>("menuEdit");
  ASSERT_NE(edit, nullptr);
  QAction* entry = uiMenuFind(edit, 39923);
  ASSERT_NE(entry, nullptr);
  EXPECT_EQ(entry->text().left(14), "&Preferences..");
  auto* bar = dynamic_cast<dspStatusBar*>(wmWindowHandle(0, paneStatusBar));
  ASSERT_NE(bar, nullptr);
  auto* button = w->findChild<QAbstractButton*>("39923");
  ASSERT_NE(button, nullptr) << "the toolbar's button";
  int memoryX = 0;
  while (memoryX < bar->width() && bar->partAt(memoryX) != 4) ++memoryX;
  ASSERT_LT(memoryX, bar->width()) << "the memory part";
  const way ways[] = {
      {"the command", [] { EXPECT_EQ(mainOnCommand(39923), 1); }, 0},
      {"the menu", [&] { entry->trigger(); }, 0},
      {"the toolbar", [&] { button->click(); }, 0},
      {"Ctrl+O",
       [&] {
         QApplication::setActiveWindow(w.get());
         treeOf(w.get())->setFocus();
         QTest::keySequence(treeOf(w.get()), QKeySequence(Qt::CTRL | Qt::Key_O));
       },
       0},
      {"the status bar", [&] { QTest::mouseDClick(bar, Qt::LeftButton, {}, QPoint(memoryX, bar->height() / 2)); }, 1},
  };
  for (const way& o : ways) {
    auto shown = std::make_shared<int>(-1);
    testui::clickWhenShown("Preferences", "cancel", [shown](QWidget* sheet) {
      if (auto* tabs = sheet->findChild<QTabWidget*>("pages")) *shown = tabs->currentIndex();
      testui::saveScreenshot(sheet, *shown == 0 ? "preferencesGeneral" : "preferencesDatabase");
    }, 5000);
    o.open();
    EXPECT_TRUE(testui::pumpUntil([&] { return *shown >= 0 && !testui::shownWindow("Preferences"); }, 30000)) << o.what;
    EXPECT_EQ(*shown, o.page) << o.what;
  }

  // A new catalog folder, chosen with "..." and taken on OK.
  g->chosen = testenv::freshDir("Other catalogs");
  testui::clickWhenShown("Preferences", "ok", [](QWidget* sheet) {
    sheet->findChild<QPushButton*>("1063")->click();
  });
  EXPECT_EQ(mainOnCommand(39923), 1);
  EXPECT_EQ(text(optRecord()->RootCatFolder), g->chosen);
}

std::string printed(double v) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "%g", v);
  return buf;
}

TEST(ProgramEntry, UnderAGermanLocaleANumberIsWrittenWithAPoint) {
  const std::string before = std::setlocale(LC_ALL, nullptr);
  if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "no German locale installed";
  ASSERT_EQ(printed(3.5), "3,5");  // what the application object leaves behind
  appNumbersInCLocale();
  EXPECT_EQ(printed(3.5), "3.5");
  EXPECT_EQ(std::strtod("3.5", nullptr), 3.5);
  // The user's texts keep the user's locale.
  EXPECT_STRNE(std::setlocale(LC_TIME, nullptr), "C");
  std::setlocale(LC_ALL, before.c_str());
}

}  // namespace

// QuickFind over a catalog of the corpus's JPEGs, typed into the box as a
// user does: the Name target finds the camera JPEG by a part of its name and
// the status bar counts the found items, and the catalog-data target finds
// the catalog itself, its row showing the catalogued bytes as its Size (with
// ORVISTO_SCREENSHOTS=1 under an X server, the window with those results).
TEST_F(shell, QuickFindCountsItsHitsAndShowsACatalogsSize) {
  const std::string corpus = testenv::corpusDir() + "/exif-samples/jpg";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  mainRegisterToolbar();
  mainStartFindWindows();
  mainRegisterFind();
  fndeRegisterHooks();
  auto w = started();
  w->resize(1200, 760);
  ASSERT_TRUE(catalogOf(w.get(), corpus).isValid());
  uint64_t bytes = 0;
  int jpegs = 0;
  for (const auto& e : std::filesystem::recursive_directory_iterator(corpus))
    if (e.is_regular_file()) {
      bytes += e.file_size();
      jpegs += QString::fromStdString(e.path().filename().string()).contains("jpg", Qt::CaseInsensitive);
    }
  ASSERT_GT(jpegs, 1);
  QComboBox* box = dspQuickFindBox();
  ASSERT_NE(box, nullptr);
  auto* bar = w->findChild<dspStatusBar*>("223");
  ASSERT_NE(bar, nullptr);
  // The text typed and Return pressed; the results list once the run ended.
  auto quickFind = [&](uint32_t target, const char* typed) -> QAbstractItemModel* {
    optSetInt(prfQuickFindMode, target);
    box->setFocus();
    box->lineEdit()->selectAll();
    QTest::keyClicks(box->lineEdit(), typed);
    QTest::keyClick(box->lineEdit(), Qt::Key_Return);
    const int64_t window = wmPaneViewId(paneFind);
    if (window <= 0 || !until([&] {
          findWndLocked r{uint32_t(window)};
          return r && !r->running;
        }))
      return nullptr;
    auto* list = w->findChild<tokenListWidget*>("findResults");
    return list ? list->details()->model() : nullptr;
  };

  QAbstractItemModel* found = quickFind(45502, "Canon_40");
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(until([&] { return found->rowCount() == 1; }));
  EXPECT_EQ(found->index(0, 0).data().toString(), "Canon_40D.jpg");
  EXPECT_TRUE(bar->partText(1).startsWith("1 Item")) << bar->partText(1).toStdString();

  // Every JPEG and the catalog, whose name holds the text too: its row shows
  // the catalogued bytes as its Size, not the volume's capacity.
  found = quickFind(45502, "jpg");
  ASSERT_NE(found, nullptr);
  EXPECT_TRUE(until([&] { return found->rowCount() == jpegs + 1; })) << found->rowCount();
  EXPECT_TRUE(bar->partText(1).startsWith(QString::number(jpegs + 1) + " Items")) << bar->partText(1).toStdString();
  strBlock expected = strFromSize(bytes, 4);
  const QString size = QString::fromStdU16String(std::u16string(strView(expected)));
  memFreeDA(&expected);
  const QModelIndex catalogRow = rowNamed(found, "jpg");
  ASSERT_TRUE(catalogRow.isValid());
  EXPECT_EQ(cellOf(found, catalogRow.row(), "Size"), size);

  // The catalog-data target finds the catalog alone.
  found = quickFind(45507, "jpg");
  ASSERT_NE(found, nullptr);
  ASSERT_TRUE(until([&] { return found->rowCount() == 1; })) << found->rowCount();
  EXPECT_EQ(found->index(0, 0).data().toString(), "jpg");
  EXPECT_EQ(cellOf(found, 0, "Size"), size);
  EXPECT_TRUE(bar->partText(1).startsWith("1 Item")) << bar->partText(1).toStdString();
  testui::pumpUntil([] { return false; }, 300);
  testui::saveScreenshot(w.get(), "findResultsCatalogSize");

  endFinds(w);
}

// The keyword and people lists the user edited are on disk after the quit,
// in the catalog folder's shared "Keywords.txt" and "Persons.txt", and the
// next start reads them back.
TEST_F(shell, TheVocabularyListsEditedBeforeTheQuitAreThereAfterTheRestart) {
  auto w = started();
  mainRegisterVocabularies();  // the program's own save at the shutdown
  // A new entry of each list, renamed through the token engine.
  auto made = [](Token (*make)(const strBlock&), const char16_t* name) {
    strBlock fresh = strFromView(u"new entry"), text = strFromView(name);
    const statusCode st = tokenSetText(make(fresh), 1, text);
    memFreeDA(&fresh);
    memFreeDA(&text);
    return st;
  };
  ASSERT_EQ(made(kwNew, u"Holiday"), stOk);
  ASSERT_EQ(made(pplNew, u"Anna"), stOk);
  strBlock lines = strFromView(u"Places|Europe|Rome");
  kwAdd(lines);
  memFreeDA(&lines);
  const std::string folder = home_ + "/Documents/Orvisto Catalog Library/Shared.Database.Information/";
  const std::string shared = folder + "Keywords.txt";
  EXPECT_FALSE(std::filesystem::exists(shared));
  mainShutdown();
  EXPECT_EQ(testenv::readFile(folder + "Persons.txt"), "Anna");
  ASSERT_TRUE(std::filesystem::exists(shared));
  EXPECT_EQ(testenv::readFile(shared), "Holiday\r\nPlaces\r\n\tEurope\r\n\t\tRome\r\n");
  EXPECT_EQ(kwCount(), 0u) << "released at the quit";
  // The next start loads them again (the catalog folder went with the
  // shutdown, so here from the data folder's lists, written as well).
  ASSERT_EQ(kwLoad(nullptr), stOk);
  EXPECT_EQ(kwCount(), 4u);
  kwSave(false);
  ASSERT_EQ(pplLoad(nullptr), stOk);
  EXPECT_EQ(pplCount(), 1u);
  pplSave(false);
}

// JPEGs that ImageMagick made and exiftool tagged, catalogued by the scan:
// the gatherings add exactly the keywords and people exiftool lists, after
// the rule that splits a long line of several.
TEST_F(shell, TheGatheringsAddWhatExiftoolListsOfTaggedPictures) {
  const std::string convert = testenv::haveTool("convert-im6.q16") ? "convert-im6.q16" : "convert";
  if (!testenv::haveTool(convert) || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  const std::string dir = testenv::freshDir("tagged");
  struct tagged {
    const char* name;
    std::vector<std::string> tags;
  };
  const tagged files[] = {
      {"rome.jpg", {"-IPTC:Keywords=Rome, Paris; London, Madrid", "-XMP-iptcExt:PersonInImage=Anna"}},
      {"milan.jpg", {"-XMP-lr:HierarchicalSubject=Places|Europe|Milan"}},
      {"group.jpg", {"-IPTC:Keywords=a, b", "-XMP-iptcExt:PersonInImage=Ben", "-XMP-iptcExt:PersonInImage+=Cleo"}},
      {"line.jpg", {"-XMP-iptcExt:PersonInImage=Anna, Ben; Cleo"}},
  };
  for (const tagged& f : files) {
    const std::string path = dir + "/" + f.name;
    ASSERT_EQ(testenv::run({convert, "-size", "64x48", "gradient:red-blue", path}), 0);
    std::vector<std::string> argv{"exiftool", "-q", "-overwrite_original", "-sep", "\x01"};
    argv.insert(argv.end(), f.tags.begin(), f.tags.end());
    argv.push_back(path);
    ASSERT_EQ(testenv::run(argv), 0) << f.name;
  }
  // What "exiftool -j" lists of a tag over the files (a string or an array
  // of strings each), split as the gathering splits a line.
  auto listed = [&](const char* tag, const char* name) {
    std::string out;
    EXPECT_EQ(testenv::run({"exiftool", "-j", tag, dir}, &out), 0);
    std::set<std::string> values;
    auto add = [&](const std::string& v) {
      bool split = false;
      for (const std::u16string& part : vocGatheredLines(strTakeText(strFromUtf8(v)), &split))
        values.insert(strViewToUtf8(part));
    };
    const std::string key = std::string("\"") + name + "\": ";
    for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
      size_t p = at + key.size();
      const bool array = out[p] == '[';
      const size_t end = array ? out.find(']', p) : out.find('\n', p);
      for (size_t q = out.find('"', p); q != std::string::npos && q < end;) {
        const size_t close = out.find('"', q + 1);
        add(out.substr(q + 1, close - q - 1));
        q = out.find('"', close + 1);
      }
    }
    return values;
  };
  const std::set<std::string> keywords = listed("-IPTC:Keywords", "Keywords");
  const std::set<std::string> paths = listed("-XMP-lr:HierarchicalSubject", "HierarchicalSubject");
  const std::set<std::string> people = listed("-XMP-iptcExt:PersonInImage", "PersonInImage");
  ASSERT_EQ(keywords, (std::set<std::string>{"Rome", "Paris", "London", "Madrid", "a, b"}));
  ASSERT_EQ(paths, std::set<std::string>{"Places|Europe|Milan"});
  ASSERT_EQ(people, (std::set<std::string>{"Anna", "Ben", "Cleo", "Anna, Ben; Cleo"}));

  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), dir).isValid());
  ASSERT_EQ(kwGather(true, nullptr, 0, true, false), stOk);
  ASSERT_EQ(pplGather(true, nullptr, 0, true, false), stOk);
  auto taken = [](strBlock s) {
    const std::string t = strToFileName(s);
    memFreeDA(&s);
    return t;
  };
  std::set<std::string> gathered;
  DA all = kwListEntries(keywordStore(), kwAllEntries, nullptr, -1);
  for (uint64_t i = 0; i < memCountDA(&all); ++i) gathered.insert(taken(kwPathText(tokenListAt(&all, i))));
  memFreeDA(&all);
  // A path makes its levels; each keyword is listed with its path.
  std::set<std::string> expected = keywords;
  for (const std::string& path : paths)
    for (size_t bar = path.find('|'); ; bar = path.find('|', bar + 1)) {
      expected.insert(path.substr(0, bar));
      if (bar == std::string::npos) break;
    }
  EXPECT_EQ(gathered, expected);
  std::set<std::string> names;
  DA everyone = pplListEntries(nullptr);
  for (uint64_t i = 0; i < memCountDA(&everyone); ++i) names.insert(taken(pplTokenText(tokenListAt(&everyone, i), 1)));
  memFreeDA(&everyone);
  EXPECT_EQ(names, people);
  kwSave(false);
  pplSave(false);
}
