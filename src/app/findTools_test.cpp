// The find tools and duplicate tools menus on the offscreen platform: a main
// window host with the info bar and the find pane docked in the centre, the
// collections over a fresh storage, the menus read by command id and run
// through popups answered by a timer.
#include "app/findTools.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QTreeView>
#include <QToolButton>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "app/appManager.h"
#include "app/appPoster.h"
#include "app/mainCollections.h"
#include "app/mainFind.h"
#include "app/mainInfoBar.h"
#include "app/mainWindow.h"
#include "collections/smartFolders.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbHooks.h"
#include "database/dbTokenParents.h"
#include "database/tokenEngine.h"
#include "catalogGenerator.h"
#include "dbCatalogs.h"
#include "findui/find/findWindows.h"
#include "prefs/optionIds.h"
#include "readers/image/exifReader.h"
#include "resources/commandIds.h"
#include "prefs/options.h"
#include "qtAnswers.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"
#include "system/uiServices.h"
#include "testEnv.h"
#include "uiservices/appEvent.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSignals.h"
#include "uiservices/menus.h"
#include "views/panes/paneTokens.h"
#include "views/panes/windowPanes.h"
#include "views/token/tokenListView.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowLayout.h"
#include "views/window/windowManager.h"
#include "views/window/wmDispatch.h"
#include "views/window/wmHistory.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::pair<uint32_t, Token>> g_events;
uint16_t g_deleteAnswer = uiAnswerCancel;
int g_deleteQuestions = 0;

int64_t onEvent(appEvent& e) {
  if (e.number() == appEventCreatePane && e.record())
    return wmCreatePane(*static_cast<uint32_t*>(e.record()), uint32_t(e.value()), nullptr, nullptr);
  g_events.emplace_back(e.number(), e.token());
  return 0;
}

bool sent(uint32_t event, const Token& t) {
  for (const auto& [n, token] : g_events)
    if (n == event && tokenCompare(token, t) == 0) return true;
  return false;
}

// Picks the item of the command in the popup that shows next (0: dismisses
// it); gives up after five seconds.
void chooseWhenShown(uint32_t command) {
  auto* timer = new QTimer;
  auto started = std::make_shared<QElapsedTimer>();
  started->start();
  QObject::connect(timer, &QTimer::timeout, [=] {
    auto* m = qobject_cast<QMenu*>(QApplication::activePopupWidget());
    if (!m) {
      if (started->elapsed() > 5000) timer->deleteLater();
      return;
    }
    timer->stop();
    timer->deleteLater();
    QAction* a = command ? uiMenuFind(m, command) : nullptr;
    if (!a) {
      QTest::keyClick(m, Qt::Key_Escape);
      return;
    }
    m->setActiveAction(a);
    QTest::keyClick(m, Qt::Key_Return);
  });
  timer->start(20);
}

std::string text(const strBlock& s) { return QString::fromStdU16String(std::u16string(strView(s))).toStdString(); }

// The text of the first criterion of the smart folder's query file.
std::string firstValueInFile(const Token& t) {
  strBlock path = tokenGetText(t, 61);
  findQuery* q = queryReadXML(path, 0);
  memFreeDA(&path);
  if (!q) return "(unreadable)";
  std::string value;
  if (memCountDA(&q->rows)) value = text(static_cast<const findCriterion*>(memAtDA(&q->rows, 0))->value);
  queryFree(q, 1);
  return value;
}

std::string pathOf(const Token& t) {
  strBlock p = tokenGetText(t, 61);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

bool greyed(QMenu* m, uint32_t command) {
  QAction* a = uiMenuFind(m, command);
  return a && !a->isEnabled();
}

class FindTools : public ::testing::Test {
 protected:
  void SetUp() override {
    appEventsInstall();
    setAppEventHandler(onEvent);
    g_events.clear();
    g_deleteAnswer = uiAnswerCancel;
    g_deleteQuestions = 0;
    uiServices ui{};
    ui.dialog = [](uint32_t id, void*) -> uint16_t {
      if (id != uiDlgConfirmDeletion) return uiAnswerCancel;
      ++g_deleteQuestions;
      return g_deleteAnswer;
    };
    setUiServices(&ui);
    optSetBool(prfEnableFileDelete, 0);

    dbTestRootFolder(testenv::freshDir("catalogs"));
    local_ = std::string(std::getenv("XDG_DATA_HOME")) + "/Orvisto/DatabaseCollections.fld/";
    std::error_code e;
    fs::remove_all(local_, e);
    sfSetStorageMode(sfStorageAuto);
    mainRegisterCollections();
    ASSERT_EQ(sfInit(), stOk);

    main_ = std::make_unique<QMainWindow>();
    host_ = new QWidget;
    host_->setObjectName("slotHost");
    main_->setCentralWidget(host_);
    main_->resize(1000, 700);
    wmInit(main_.get());
    wmSetSlotHost(host_);
    findWndRegisterClass();
    findWndResetForTests();
    mainRegisterFind();
    mainRegisterInfoBar();
    ASSERT_EQ(wmCreatePane(paneInfoBar, slotInfoBar, nullptr, nullptr), stOk);
    ASSERT_EQ(wmCreatePane(paneItemList, 0, amConnectPaneView, nullptr), stOk);
    ASSERT_EQ(wmCreatePane(paneCollections, slotCollections, amConnectPaneView, nullptr), stOk);
    wmFillPane(uint32_t(wmPaneViewId(paneCollections)), paneCollections, false);
    main_->show();
    wmLayout();
    wmShowPane(paneFind, true, true);
    settle();
    window_ = uint32_t(wmPaneViewId(paneFind));
    ASSERT_TRUE(wmIsDocked(nullptr, paneFind, 0));
  }
  void TearDown() override {
    for (uint32_t id : findWndIds()) findWndClose(id, false);
    for (const wmWinInfo& r : wmAllWindows()) wmCloseWindow(r.windowNumber, 0);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    wmFree();
    wmSetSlotHost(nullptr);
    main_.reset();
    sfFree();
    tokenSetCollectionHooks(nullptr);
    for (uint32_t p : {paneFind, paneInfoBar}) wmRegisterPaneModule(p, nullptr);
    wmSetShellHooks(nullptr);
    setFindShellHooks(nullptr);
    setAmDuplicateHooks(nullptr);
    setUiServices(nullptr);
    setAppEventHandler(nullptr);
    setShellUpcalls(nullptr);
    optSetBool(prfEnableFileDelete, 0);
  }
  static void TearDownTestSuite() { fndeFreeFindContexts(); }

  static void settle() {
    for (int i = 0; i < 5; ++i) QApplication::processEvents();
  }
  template <class T = QWidget>
  T* child(const QString& name) {
    QWidget* w = findWndHwnd(window_);
    return w ? w->findChild<T*>(name) : nullptr;
  }
  // A saved smart folder under the root, in the collections tree, shown in
  // the find pane.
  Token smartFolder(const char* name) {
    strBlock n = strFromUtf8(name);
    const Token s = sfNewSmartFolder(tokenSpecial(tokenSpecialSmartFolders), n, nullptr);
    memFreeDA(&n);
    ttvAddToken(uint32_t(wmPaneViewId(paneCollections)), s, tokenParent(s), true, false, false, false);
    wmSetPaneToken(s, paneFind, 0, false);
    return s;
  }
  // The collections pane's tree, whose notices the shell takes.
  static tokenTreeWidget* collectionsTree() {
    return static_cast<tokenTreeWidget*>(ttvRecordOf(uint32_t(wmPaneViewId(paneCollections)))->window);
  }
  void typeFirstRow(const char* value) {
    auto* row = child<QLineEdit>("findRow0Text");
    ASSERT_NE(row, nullptr);
    row->setText(value);
  }
  QAction* editorButton() {
    auto* b = main_->findChild<QToolButton*>("40065");
    return b ? b->defaultAction() : nullptr;
  }

  dbTestStorage storage_;
  std::string local_;
  std::unique_ptr<QMainWindow> main_;
  QWidget* host_ = nullptr;
  uint32_t window_ = 0;
};

// The FindTools menu by what the window shows: the saved smart folder, a
// found item and a smart-folder group offer Save, Rename, Duplicate and
// Delete; the three unsaved finds grey them. Docked, only "PopOut" is there;
// popped out, only "Dock", and the centre shows the history's entry again.
TEST_F(FindTools, TheFindToolsMenuFitsTheTokenAndTheDocking) {
  const Token saved = smartFolder("Red things");
  struct row {
    const char* what;
    Token t;
    bool grey;
  } rows[] = {{"saved smart folder", saved, false},
              {"new query 23846", tokenSpecial(tokenSpecialFindResults), true},
              {"last query 23847", tokenSpecial(tokenSpecialFindQuery), true},
              {"QuickFind 23848", tokenSpecial(tokenSpecialQuickFind), true},
              {"found item", Token{tokenKindFoundItem, tokenNoId, 1, 1, 0}, false},
              {"smart-folder group", tokenSpecial(tokenSpecialSmartFolders), false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    std::unique_ptr<QMenu> m(amFindToolsMenu(window_, r.t));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "findToolsMenu");
    for (uint32_t c : {40060u, 40007u, 40136u, 40010u}) EXPECT_EQ(greyed(m.get(), c), r.grey) << c;
    for (uint32_t c : {40059u, 40062u, 40061u, 40104u, 40105u, 40106u}) EXPECT_FALSE(greyed(m.get(), c)) << c;
    EXPECT_TRUE(uiMenuFind(m.get(), 40059)->isChecked()) << "the criteria show";
    EXPECT_NE(uiMenuFind(m.get(), 40069), nullptr);
    EXPECT_EQ(uiMenuFind(m.get(), 40070), nullptr);
  }
  if (std::unique_ptr<QMenu> shot{amFindToolsMenu(window_, saved)}) {
    shot->popup(main_->mapToGlobal(QPoint(300, 100)));
    testui::pumpUntil([] { return false; }, 150);
    testui::saveScreenshot(shot.get(), "findTools-findToolsMenu");
    shot->hide();
  }
  EXPECT_EQ(amFindToolsMenu(window_, Token{tokenKindCatalog, 0, 1, tokenNoId, 0}), nullptr);
  EXPECT_EQ(amFindToolsMenu(window_, Token{}), nullptr);

  // Popped out, the centre shows the history's entry again; docked, not.
  static std::vector<Token> shown;
  shown.clear();
  wmShellHooks hooks{};
  hooks.showToken = [](const Token& t, bool, bool) { shown.push_back(t); };
  wmSetShellHooks(&hooks);
  ASSERT_EQ(wmHistoryReset(), stOk);
  ASSERT_EQ(amFindToolsCommand(40059, -1), 1);
  ASSERT_EQ(amFindToolsCommand(40069, -1), 1);
  settle();
  EXPECT_FALSE(wmIsDocked(nullptr, paneFind, 0)) << "popped out";
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(tokenCompare(shown[0], wmHistoryCurrent()), 0);
  std::unique_ptr<QMenu> own(amFindToolsMenu(window_, saved));
  ASSERT_NE(own, nullptr);
  EXPECT_FALSE(uiMenuFind(own.get(), 40059)->isChecked()) << "the criteria hidden";
  EXPECT_EQ(uiMenuFind(own.get(), 40069), nullptr);
  EXPECT_NE(uiMenuFind(own.get(), 40070), nullptr);
  ASSERT_EQ(amFindToolsCommand(40070, window_), 1);
  settle();
  EXPECT_TRUE(wmIsDocked(nullptr, paneFind, 0)) << "docked again";
  EXPECT_EQ(shown.size(), 1u) << "docking shows nothing";
}

// Save puts the window's query into its smart folder's file; Save As New
// SmartFolder makes one holding it, which becomes the window's and the info
// bar's token.
TEST_F(FindTools, SaveAndSaveAsNewSmartFolderWriteTheWindowsQuery) {
  const Token s = smartFolder("Red things");
  typeFirstRow("red");
  ASSERT_EQ(amFindToolsCommand(40060, -1), 1);
  EXPECT_EQ(firstValueInFile(s), "red");
  EXPECT_TRUE(sent(appEventObjectChanged, s));

  typeFirstRow("blue");
  ASSERT_EQ(amFindToolsCommand(40062, -1), 1);
  const Token n = wmPaneToken(paneFind, 0);
  ASSERT_EQ(n.kind, tokenKindSmartFolder);
  EXPECT_NE(tokenCompare(n, s), 0) << "a new smart folder";
  EXPECT_TRUE(fs::exists(pathOf(n))) << pathOf(n);
  ASSERT_EQ(sfSaveToken(n, false), stOk);
  EXPECT_EQ(firstValueInFile(n), "blue");
  EXPECT_EQ(tokenCompare(wmPaneToken(paneInfoBar, 0), n), 0);
  {
    findWndLocked rec(window_);
    ASSERT_TRUE(rec);
    EXPECT_EQ(tokenCompare(rec->shownToken, n), 0);
  }
  EXPECT_EQ(firstValueInFile(s), "red") << "the old one keeps its query";

  // An unsaved find has nothing to save into.
  wmSetPaneToken(tokenSpecial(tokenSpecialFindResults), paneFind, 0, false);
  g_events.clear();
  EXPECT_EQ(amFindToolsCommand(40060, -1), 1);
  EXPECT_TRUE(g_events.empty());
}

// A smart folder selected in the collections tree runs in the find pane
// with its own query; selected again while the pane shows it, it is only
// shown: the window keeps what was typed meanwhile.
TEST_F(FindTools, ASmartFolderSelectedInTheTreeRunsInTheFindPane) {
  smartFolder("Red things");
  typeFirstRow("blue");
  strBlock name = strFromUtf8("Blue things");
  const Token blue = sfNewSmartFolder(tokenSpecial(tokenSpecialSmartFolders), name, nullptr);
  memFreeDA(&name);
  {
    findQuery q = findWndGetQuery(window_);
    ASSERT_EQ(sfSetQuery(blue, &q), stOk);
    queryFree(&q, 0);
  }
  typeFirstRow("red");
  viewNotice n{};
  n.selection.first = blue;
  n.selection.count = 1;
  emit collectionsTree()->selectionNotice(n);
  {
    findWndLocked rec(window_);
    ASSERT_TRUE(rec);
    EXPECT_EQ(tokenCompare(rec->shownToken, blue), 0);
    EXPECT_TRUE(rec->running) << "run at once";
  }
  EXPECT_EQ(tokenCompare(wmPaneToken(paneFind, 0), blue), 0);
  ASSERT_NE(child<QLineEdit>("findRow0Text"), nullptr);
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text(), "blue");
  settle();

  typeFirstRow("green");
  emit collectionsTree()->selectionNotice(n);
  EXPECT_EQ(child<QLineEdit>("findRow0Text")->text(), "green");
}

// "Provide default SmartFolders" of the collections tree's menu makes again
// the default whose file is gone; "Geotagged" selected in the tree then runs
// in the find pane and finds the items with a stored position, those on the
// equator and on the prime meridian too, and not the one without.
TEST_F(FindTools, TheDefaultsFromTheTreesMenuAndGeotaggedFindsThePlacedItems) {
  const Token root = tokenSpecial(tokenSpecialSmartFolders);
  auto geotagged = [&] {
    Token found{};
    DA list = sfGroupSmartFoldersOf(root);
    for (uint64_t i = 0; i < memCountDA(&list); ++i) {
      const Token t = *static_cast<const Token*>(memAtDA(&list, i));
      strBlock name = sfTokenText(t, 101);
      if (text(name) == "Geotagged" && fs::exists(pathOf(t))) found = t;
      memFreeDA(&name);
    }
    memFreeDA(&list);
    return found;
  };
  const Token first = geotagged();
  ASSERT_TRUE(tokenIsValidKind(first)) << "made on the new storage";
  const std::string file = pathOf(first);
  ASSERT_TRUE(fs::remove(file));
  viewNotice menu{};
  menu.viewId = uint32_t(wmPaneViewId(paneCollections));
  menu.selection.first = root;
  menu.selection.count = 1;
  menu.selection.tokens.push_back(root);
  menu.command = cmdDefaultSmartFolders;
  emit collectionsTree()->menuChosen(menu);
  settle();
  ASSERT_TRUE(fs::exists(file)) << "made again";
  const Token again = geotagged();
  ASSERT_TRUE(tokenIsValidKind(again));

  genCatalogSpec spec;
  spec.files = 40;
  spec.exifPercent = 0;
  const genCatalog g = genMakeCatalog(spec);
  uint32_t folder = 0;
  dbCatParentFolder(g.catalogId, &folder);
  std::vector<uint32_t> files;
  {
    const CatHeader* h = dbGetCatPtr(g.catalogId);
    for (uint64_t i = 0; i < h->itemTable.count && files.size() < 4; ++i) {
      const auto* it = static_cast<const itemInfo*>(memAtDA(&h->itemTable, i));
      if (!(it->flags & itemFlagFolder)) files.push_back(it->itemId);
    }
  }
  ASSERT_EQ(files.size(), 4u);
  const double places[4][2] = {{48.1, 11.5}, {0.5, 0.0}, {51.48, 0.0}, {std::nan(""), 0}};
  for (int i = 0; i < 4; ++i) {
    exifInfoRecord e{};
    e.version = 0x30323230;
    if (places[i][0] == places[i][0]) {
      e.gpsVersion = 0x02020000;
      exifDegreesToDms(places[i][0], &e.latitude);
      e.latitude.ref = 'N';
      exifDegreesToDms(places[i][1], &e.longitude);
      e.longitude.ref = 'E';
    }
    DA x = exifPackRecord(e);
    ASSERT_EQ(dbSetItemGps(Token{tokenKindItem, folder, g.catalogId, files[i], 0}, 0, x.data, uint32_t(x.count)), stOk);
    memFreeDA(&x);
    exifFreeInfo(&e);
  }

  // The find's notices reach its window and its rows take their texts from
  // the found items, as in the program.
  mainRegisterPoster();
  fndeRegisterHooks();
  setAppEventHandler([](appEvent& e) -> int64_t {
    if (e.number() == appEventCreatePane && e.record())
      return wmCreatePane(*static_cast<uint32_t*>(e.record()), uint32_t(e.value()), nullptr, nullptr);
    return appSignals::hub().deliver(e);
  });
  ttvAddToken(uint32_t(wmPaneViewId(paneCollections)), again, root, true, false, false, false);
  viewNotice n{};
  n.selection.first = again;
  n.selection.count = 1;
  emit collectionsTree()->selectionNotice(n);
  QElapsedTimer clock;
  clock.start();
  auto idle = [&] {
    findWndLocked rec(window_);
    return rec && rec->runs.empty() && !rec->running;
  };
  while (!idle() && clock.elapsed() < 30000) QApplication::processEvents(QEventLoop::AllEvents, 10);
  settle();
  ASSERT_TRUE(idle());
  {
    findWndLocked rec(window_);
    EXPECT_EQ(tokenCompare(rec->shownToken, again), 0);
  }
  DA rows = tlvCopyTokens(uint32_t(findWndListViewId(window_)));
  std::set<uint32_t> found;
  for (uint64_t i = 0; i < memCountDA(&rows); ++i) {
    Token ref{};
    const Token* t = static_cast<const Token*>(memAtDA(&rows, i));
    if (fndeGetHitRef(t->id2, t->id3, &ref) == stOk) found.insert(ref.id3);
  }
  memFreeDA(&rows);
  EXPECT_EQ(found, (std::set<uint32_t>{files[0], files[1], files[2]}));
  testui::saveScreenshot(main_.get(), "app-find-geotagged");
  dbSetFindHooks(nullptr);
  dbSetModuleHooks(nullptr);
}

// Duplicate, Rename and Delete reach the collection of the window's smart
// folder: a copy beside it, its label edited in the collections tree, its
// file gone. On an unsaved find they do nothing.
TEST_F(FindTools, DuplicateRenameAndDeleteReachTheCollection) {
  const Token s = smartFolder("Red things");
  const std::string file = pathOf(s);
  ASSERT_TRUE(fs::exists(file));
  ASSERT_EQ(amFindToolsCommand(40136, -1), 1);
  const std::string copy = fs::path(file).parent_path() / "Red things1.query";
  EXPECT_TRUE(fs::exists(copy));

  ASSERT_EQ(amFindToolsCommand(40007, -1), 1);
  treeRecord* record = ttvRecordOf(uint32_t(wmPaneViewId(paneCollections)));
  ASSERT_NE(record, nullptr);
  QWidget* tree = record->window;
  ASSERT_NE(tree, nullptr);
  auto* editor = tree->findChild<QLineEdit*>();
  ASSERT_NE(editor, nullptr) << "the label opened for editing";
  EXPECT_EQ(editor->text(), "Red things");
  EXPECT_EQ(tokenCompare(ttvGetSelection(uint32_t(wmPaneViewId(paneCollections))), s), 0);
  QTest::keyClick(editor, Qt::Key_Escape);
  settle();

  ASSERT_EQ(amFindToolsCommand(40010, -1), 1);
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(copy)) << "the copy stays";

  wmSetPaneToken(tokenSpecial(tokenSpecialFindResults), paneFind, 0, false);
  EXPECT_EQ(amFindToolsCommand(40136, -1), 1);
  EXPECT_EQ(amFindToolsCommand(40010, -1), 1);
  EXPECT_TRUE(fs::exists(copy));
}

// 40065 and 40059 toggle the criteria; the info bar's button shows the
// state. New Empty Query empties the window and shows it as the new find.
TEST_F(FindTools, TheEditorTogglesAndANewQueryIsTheNewFind) {
  const Token s = smartFolder("Red things");
  wmShellUp().showTokenIn(paneInfoBar, s);
  ASSERT_NE(editorButton(), nullptr);
  ASSERT_EQ(findWndCriteriaShown(window_), 1);
  ASSERT_EQ(amFindToolsCommand(40065, -1), 1);
  EXPECT_EQ(findWndCriteriaShown(window_), 0);
  EXPECT_FALSE(editorButton()->isChecked());
  ASSERT_EQ(amFindToolsCommand(40059, -1), 1);
  EXPECT_EQ(findWndCriteriaShown(window_), 1);
  EXPECT_TRUE(editorButton()->isChecked());

  child<QPushButton>("findRow0Add")->click();
  typeFirstRow("red");
  ASSERT_EQ(amFindToolsCommand(40065, -1), 1);
  ASSERT_EQ(amFindToolsCommand(40105, -1), 1);
  EXPECT_EQ(findWndCriteriaShown(window_), 1);
  findQuery q = findWndGetQuery(window_);
  ASSERT_EQ(q.rowCount, 1);
  const auto* row = static_cast<const findCriterion*>(memAtDA(&q.rows, 0));
  EXPECT_EQ(row->kind, 0);
  EXPECT_EQ(text(row->value), "");
  queryFree(&q, 0);
  EXPECT_EQ(tokenCompare(wmPaneToken(paneFind, 0), tokenSpecial(tokenSpecialFindResults)), 0);
  EXPECT_EQ(tokenCompare(wmPaneToken(paneInfoBar, 0), tokenSpecial(tokenSpecialFindResults)), 0);

  EXPECT_EQ(amFindToolsCommand(0, -1), 0);
  EXPECT_EQ(amFindToolsCommand(-1, -1), 0);
  EXPECT_EQ(amFindToolsCommand(40012, -1), 0);
}

// The tools button and the info bar's 40063 run through the menu: the
// choice is carried out for the window.
TEST_F(FindTools, TheToolsButtonAndTheInfoBarRunThroughTheMenu) {
  ASSERT_EQ(findWndCriteriaShown(window_), 1);
  auto* tools = child<QPushButton>("findToolsButton");
  ASSERT_NE(tools, nullptr);
  chooseWhenShown(40059);
  tools->click();
  EXPECT_EQ(findWndCriteriaShown(window_), 0) << "Edit SmartFolder chosen from the button's menu";

  chooseWhenShown(40059);
  ASSERT_EQ(mainOnCommand(40063), 1);
  EXPECT_EQ(findWndCriteriaShown(window_), 1) << "chosen from the info bar's menu";

  chooseWhenShown(0);
  EXPECT_EQ(amTrackFindToolsMenu(nullptr, QPoint(400, 300), -1), 0) << "dismissed";
  // A view with no token of its own takes the info bar's; when neither
  // gives one of the kinds there is no menu.
  const int64_t list = wmPaneViewId(paneItemList);
  ASSERT_GT(list, 0);
  static int searches = 0;
  amDuplicateHooks h{};
  h.newSearch = [] { ++searches; };
  setAmDuplicateHooks(&h);
  wmSetPaneToken(amDuplicateToken(tokenKindDupPane), paneInfoBar, 0, false);
  chooseWhenShown(41100);
  const int64_t chosen = amTrackFindToolsMenu(nullptr, QPoint(400, 300), list);
  EXPECT_EQ(chosen, 41100);
  EXPECT_EQ(amFindToolsCommand(chosen, list), 1);
  EXPECT_EQ(searches, 1);
  wmSetPaneToken(Token{}, paneInfoBar, 0, false);
  EXPECT_EQ(amTrackFindToolsMenu(nullptr, QPoint(400, 300), list), -1);
}

// The duplicates menu: without a search its results entries are greyed and
// its Delete is the popup of the clean-ups under the same text, greyed while
// file deletion is off; a search that left only uniques enables Purge and
// the uniques.
TEST_F(FindTools, TheDuplicatesMenuFollowsTheResultsAndTheFileDeletion) {
  const uint32_t duplicatesEntries[] = {41110, 41111, 41112, 41121, 41122, 41123, 41124};
  const uint32_t uniquesEntries[] = {41131, 41132, 41133};
  {
    std::unique_ptr<QMenu> m(amFindToolsMenu(-1, amDuplicateToken(tokenKindDupPane)));
    ASSERT_NE(m, nullptr);
    EXPECT_EQ(m->objectName(), "duplicateToolsMenu");
    EXPECT_TRUE(greyed(m.get(), 41101));
    EXPECT_TRUE(greyed(m.get(), 41125)) << "no results tree to show";
    for (uint32_t c : duplicatesEntries) EXPECT_TRUE(greyed(m.get(), c)) << c;
    for (uint32_t c : uniquesEntries) EXPECT_TRUE(greyed(m.get(), c)) << c;
    for (uint32_t c : {41100u, 41120u, 41130u}) EXPECT_FALSE(greyed(m.get(), c)) << c;
    auto* del = m->findChild<QMenu*>("duplicatesDeleteMenu");
    ASSERT_NE(del, nullptr);
    EXPECT_EQ(del->title(), "&Delete");
    EXPECT_EQ(m->actions().last(), del->menuAction()) << "where Delete stood";
    int entries = 0;
    for (QAction* a : del->actions()) entries += uiActionCommand(a) ? 1 : 0;
    EXPECT_EQ(entries, 3);
    for (uint32_t c : {41140u, 41141u, 41142u}) EXPECT_TRUE(greyed(del, c)) << c;
  }

  static int uniquesLists = 0, refreshes = 0;
  uniquesLists = refreshes = 0;
  amDuplicateHooks h{};
  h.hasResults = [] { return true; };
  h.hasUniques = [] { return true; };
  h.uniquesList = [] {
    ++uniquesLists;
    return DA{};
  };
  h.refreshLabels = [] { ++refreshes; };
  setAmDuplicateHooks(&h);
  optSetBool(prfEnableFileDelete, 1);
  std::unique_ptr<QMenu> m(amFindToolsMenu(-1, amDuplicateToken(tokenKindUniques)));
  ASSERT_NE(m, nullptr);
  EXPECT_FALSE(greyed(m.get(), 41101));
  EXPECT_FALSE(greyed(m.get(), 41125));
  for (uint32_t c : duplicatesEntries) EXPECT_TRUE(greyed(m.get(), c)) << c;
  for (uint32_t c : uniquesEntries) EXPECT_FALSE(greyed(m.get(), c)) << c;
  auto* del = m->findChild<QMenu*>("duplicatesDeleteMenu");
  ASSERT_NE(del, nullptr);
  for (uint32_t c : {41140u, 41141u, 41142u}) EXPECT_FALSE(greyed(del, c)) << c;
  testui::saveMenuScreenshot(m.get(), del, main_->mapToGlobal(QPoint(300, 80)), "findTools-duplicatesMenu");

  // Deleting asks first: declined, nothing is taken; confirmed, the uniques go.
  EXPECT_EQ(amFindToolsCommand(41142, -1), 1);
  EXPECT_EQ(g_deleteQuestions, 1);
  EXPECT_EQ(uniquesLists, 0);
  g_deleteAnswer = uiAnswerOk;
  EXPECT_EQ(amFindToolsCommand(41142, -1), 1);
  EXPECT_EQ(g_deleteQuestions, 2);
  EXPECT_EQ(uniquesLists, 1);
  EXPECT_EQ(refreshes, 1);
  // No duplicates: nothing asked. File deletion off: nothing asked either.
  EXPECT_EQ(amFindToolsCommand(41141, -1), 1);
  optSetBool(prfEnableFileDelete, 0);
  EXPECT_EQ(amFindToolsCommand(41142, -1), 1);
  EXPECT_EQ(g_deleteQuestions, 2);
}

}  // namespace
