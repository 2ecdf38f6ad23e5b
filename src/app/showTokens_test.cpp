// The item list's places as the user walks them: shown from the tree and the
// list, gone back to, forward and up through the View menu's commands and
// the toolbar's buttons, on a catalog the scan made.
#include "shell_test.h"

#include <QToolBar>
#include <QToolButton>

#include "app/mainExplorers.h"
#include "app/quickFind.h"
#include "frame/explorerWindows/explorerWindows.h"
#include "frame/mainMenu/mainMenuState.h"
#include "search/queryEngine.h"
#include "uiservices/display.h"
#include "views/window/wmHistory.h"

namespace {

// The names of the list's selected rows.
QStringList selectedIn(tokenListWidget* list) {
  QStringList names;
  for (const QModelIndex& i : list->details()->selectionModel()->selectedRows()) names << i.data().toString();
  return names;
}

// The toolbar's button of a command (null when the bar has none).
QToolButton* buttonOf(uint32_t command) {
  QToolBar* bar = dspToolbar();
  QAction* a = uiCommandAction(command);
  return bar && a ? qobject_cast<QToolButton*>(bar->widgetForAction(a)) : nullptr;
}

TEST_F(shell, BackForwardAndUpReturnToThePlacesShownAndSelectThePlaceLeft) {
  mainRegisterToolbar();  // the toolbar's and the menus' inputs, as the program registers them
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = listOf(w.get());
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  const QString catalogName = catalog.data().toString();

  // Right after the history starts, there is nowhere to go back or forward to.
  tree->setCurrentIndex(root);
  QApplication::processEvents();
  wmHistoryReset();
  dspRefreshMainMenu(0, false);
  dspUpdateToolbar(0);
  EXPECT_FALSE(uiCommandAction(cmdHistoryBack)->isEnabled());
  EXPECT_FALSE(uiCommandAction(cmdHistoryForward)->isEnabled());

  // The user selects the catalog in the tree, then opens its folder in the list.
  tree->setCurrentIndex(catalog);
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({"beach.txt", "day one"}); }));
  const QModelIndex folder = rowNamed(rows, "day one");
  list->details()->setCurrentIndex(folder);
  QTest::keyClick(list->details(), Qt::Key_Return);
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({"notes.txt"}); }));
  EXPECT_EQ(tree->currentIndex().data().toString(), "day one");
  int64_t position = 0, count = 0;
  wmHistoryState(&position, &count);
  EXPECT_EQ(count, 3) << "the root, the catalog, its folder";
  EXPECT_EQ(position, 2);
  EXPECT_TRUE(uiCommandAction(cmdHistoryBack)->isEnabled());
  EXPECT_FALSE(uiCommandAction(cmdHistoryForward)->isEnabled());

  // Back with the toolbar's button: the catalog again, the folder left selected.
  QToolButton* back = buttonOf(cmdHistoryBack);
  ASSERT_NE(back, nullptr);
  ASSERT_TRUE(back->isEnabled());
  back->click();
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({"beach.txt", "day one"}); }));
  EXPECT_EQ(tree->currentIndex().data().toString(), catalogName);
  EXPECT_EQ(selectedIn(list), QStringList{"day one"});
  EXPECT_TRUE(uiCommandAction(cmdHistoryForward)->isEnabled());
  wmHistoryState(&position, &count);
  EXPECT_EQ(count, 3) << "going back records nothing";
  EXPECT_EQ(position, 1);
  testui::saveScreenshot(w.get(), "mainWindowBackFromAFolder");

  // Forward through the menu's command (Alt+Right): the folder's contents.
  ASSERT_EQ(mainOnCommand(cmdHistoryForward), 1);
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({"notes.txt"}); }));
  EXPECT_FALSE(uiCommandAction(cmdHistoryForward)->isEnabled());
  ASSERT_NE(buttonOf(cmdHistoryForward), nullptr);
  EXPECT_FALSE(buttonOf(cmdHistoryForward)->isEnabled());

  // Up One Level: the catalog, recorded, with the folder selected; up again
  // the root catalog folder with the catalog selected; then no level above.
  ASSERT_EQ(mainOnCommand(cmdGoUp), 1);
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({"beach.txt", "day one"}); }));
  EXPECT_EQ(selectedIn(list), QStringList{"day one"});
  wmHistoryState(&position, &count);
  EXPECT_EQ(count, 4);
  EXPECT_EQ(position, 3);
  ASSERT_EQ(mainOnCommand(cmdGoUp), 1);
  ASSERT_TRUE(until([&] { return namesIn(rows) == QStringList({catalogName}); }));
  EXPECT_EQ(selectedIn(list), QStringList{catalogName});
  EXPECT_FALSE(wmHistoryCanGoUp());
  EXPECT_FALSE(uiCommandAction(cmdGoUp)->isEnabled());
  EXPECT_EQ(wmGoUp(), stFail);
  EXPECT_EQ(namesIn(rows), QStringList({catalogName}));
}

}  // namespace

namespace {

// The explorer windows open, visible, with their object name (the newest last).
// The shell with the explorer windows registered, as the program's entry
// does, and the explorer window that the main menu's "Open In New Window"
// opens over the catalog of a folder (the catalog selected in the tree and
// its rows in the item list first); null when it did not open.
class explorerWindows : public shell {
 protected:
  void SetUp() override {
    shell::SetUp();
    mainRegisterExplorers();
  }
  QWidget* explorerOfCatalog(mainWindow* w, const std::string& folder, int rows) {
    const QModelIndex root = catalogOf(w, folder);
    if (!root.isValid()) return nullptr;
    QTreeView* tree = treeOf(w);
    tree->setCurrentIndex(tree->model()->index(0, 0, root));
    if (!until([&] { return listOf(w)->rowCount() == rows; })) return nullptr;
    QAction* open = uiCommandAction(cmdShowInNewWindow);
    open->setEnabled(true);
    open->trigger();
    return explorers().size() == 1 ? explorers().front() : nullptr;
  }
};

// An explorer window over a catalog of corpus photos, opened from the main
// menu's "Open In New Window" (skipped without the corpus).
TEST_F(explorerWindows, AnExplorerWindowShowsACorpusCatalog) {
  const std::string photos = corpusPhotoCopies();
  if (photos.empty()) GTEST_SKIP() << "no corpus";
  auto w = started();
  QWidget* shown = explorerOfCatalog(w.get(), photos, 2);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(until([&] {
    return rowsOf(shown) && namesIn(rowsOf(shown)) == QStringList({"Canon_40D.jpg", "Nikon_COOLPIX_P1.jpg"});
  }));
  testui::saveScreenshot(shown, "explorerWindowOfCorpusPhotos");
  shown->close();
  EXPECT_TRUE(until([&] { return explorers().empty(); }));
}

// "Open In New Window" of the main menu and "Show Item in New Window" of the
// list menu open an explorer window of their own over the token's contents,
// captioned with its text; closing it drops its record from the window table.
TEST_F(shell, OpenInNewWindowShowsTheContentsInAnExplorerWindow) {
  mainRegisterExplorers();
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_TRUE(until([&] { return listOf(w.get())->rowCount() == 2; }));
  const size_t records = wmAllWindows().size();
  QAction* open = uiCommandAction(cmdShowInNewWindow);
  ASSERT_NE(open, nullptr);
  open->setEnabled(true);
  open->trigger();
  ASSERT_EQ(explorers().size(), 1u);
  QWidget* first = explorers().front();
  ASSERT_TRUE(until([&] { return rowsOf(first) && namesIn(rowsOf(first)) == QStringList({"beach.txt", "day one"}); }));
  EXPECT_TRUE(first->windowFlags() & Qt::Tool);
  EXPECT_TRUE(first->windowTitle().startsWith("Catalog")) << first->windowTitle().toStdString();
  EXPECT_FALSE(first->windowIcon().isNull());
  const wmWinInfo r = wmGetWinInfo(0, 0, first, 0, 0);
  EXPECT_EQ(r.viewKind, uint32_t{vkExplorer});
  EXPECT_EQ(r.paneId, uint32_t{paneListExplorer});
  EXPECT_EQ(tokenCompare(dspExplorerToken(r.secondId), r.token), 0);
  testui::saveScreenshot(first, "explorerWindowOfACatalog");

  // From the list's menu on a folder's row: a second window with its contents.
  chooseWhenShown(cmdShowInNewWindow);
  rightClick(list, rowNamed(listOf(w.get()), "day one"));
  ASSERT_EQ(explorers().size(), 2u);
  QWidget* second = explorers().back() == first ? explorers().front() : explorers().back();
  ASSERT_TRUE(until([&] { return rowsOf(second) && namesIn(rowsOf(second)) == QStringList({"notes.txt"}); }));
  EXPECT_EQ(wmAllWindows().size(), records + 2);

  // Its list's "Show Parent" shows the folder's parent in that window; the
  // item list stays where it was.
  const QStringList itemRows = namesIn(listOf(w.get()));
  auto* secondList = second->findChild<tokenListWidget*>();
  chooseWhenShown(cmdGoUp);
  rightClick(secondList, rowNamed(rowsOf(second), "notes.txt"));
  EXPECT_TRUE(until([&] { return namesIn(rowsOf(second)) == QStringList({"beach.txt", "day one"}); }))
      << namesIn(rowsOf(second)).join(",").toStdString();
  EXPECT_EQ(namesIn(listOf(w.get())), itemRows);

  // Closed, each leaves the window table.
  first->close();
  EXPECT_TRUE(until([&] { return wmAllWindows().size() == records + 1; }));
  EXPECT_FALSE(wmPresent(wmGetWinInfo(0, 0, nullptr, r.viewId, 0)));
  second->close();
  EXPECT_TRUE(until([&] { return wmAllWindows().size() == records; }));
}

// An explorer window over a catalog shows the file that File › Update found
// in its folder afterwards, as the item list does.
TEST_F(explorerWindows, AnExplorerWindowFollowsAnUpdateOfItsCatalog) {
  auto w = started();
  const std::string folder = writeTree();
  QWidget* shown = explorerOfCatalog(w.get(), folder, 2);
  ASSERT_NE(shown, nullptr);
  ASSERT_TRUE(until([&] { return rowsOf(shown) && rowsOf(shown)->rowCount() == 2; }));

  testenv::writeFile(folder + "/shells.txt", "found on the beach");
  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0; }));
  EXPECT_TRUE(until([&] {
    return !explorers().empty() && rowsOf(explorers().front()) &&
           namesIn(rowsOf(explorers().front())) == QStringList({"beach.txt", "day one", "shells.txt"});
  })) << (explorers().empty() ? std::string("closed") : namesIn(rowsOf(explorers().front())).join(",").toStdString());
}

}  // namespace

namespace {

// View › Show Next Item and Show Previous Item step through the item list's
// rows and stop at its ends; Edit › Select All selects every row and reports
// the selection once.
TEST_F(shell, TheItemListStepsFromRowToRowAndSelectsAllFromTheMenus) {
  auto w = started();
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  list->details()->setFocus();
  list->details()->clearSelection();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
  int reports = 0;
  QObject::connect(list, &tokenListWidget::selectionNotice, [&](viewNotice&) { ++reports; });
  const auto trigger = [](uint32_t command) {
    QAction* a = uiCommandAction(command);
    ASSERT_NE(a, nullptr) << command;
    a->setEnabled(true);
    a->trigger();
    QApplication::processEvents();
  };
  trigger(cmdShowNextItem);
  EXPECT_EQ(selectedIn(list), QStringList{"beach.txt"});
  trigger(cmdShowNextItem);
  trigger(cmdShowNextItem);
  EXPECT_EQ(selectedIn(list), QStringList{"day one"}) << "the last row stays";
  trigger(cmdShowPreviousItem);
  EXPECT_EQ(selectedIn(list), QStringList{"beach.txt"});
  EXPECT_EQ(reports, 3);
  reports = 0;
  trigger(dspCmdEditSelectAll);
  EXPECT_EQ(selectedIn(list), (QStringList{"beach.txt", "day one"}));
  EXPECT_EQ(reports, 1);
}

// A find handed to the find pane leaves the caller's query whole: its
// criteria's texts and its catalog list are the caller's to read and free
// once (a window that freed them would show here under the sanitizers).
TEST_F(shell, AFindRunInTheFindPaneLeavesTheCallersQueryWhole) {
  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  const uint32_t catalog = dbLastCatalogId();
  findQuery* q = queryNew(scopeCurrentSelection, 0, 0, 0, 1);
  ASSERT_NE(q, nullptr);
  for (const char16_t* text : {u"sand", u"water"}) {
    strBlock value = strFromView(text);
    ASSERT_EQ(queryAddString(q, 2, 0, value), 0);
    memFreeDA(&value);
  }
  ASSERT_EQ(memInitDA(&q->catalogIds, sizeof(uint32_t), 2, false), stOk);
  for (int i = 0; i < 2; ++i) memAppendDA(&q->catalogIds, &catalog);
  amRunFind(q, nullptr);  // whatever the start answers, the window took its own copy
  testui::pumpUntil([] { return false; }, 200);
  EXPECT_EQ(q->rowCount, 2);
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  EXPECT_EQ(std::u16string(strView(rows[0].value)), u"sand");
  EXPECT_EQ(std::u16string(strView(rows[1].value)), u"water");
  EXPECT_EQ(memCountDA(&q->catalogIds), 2u);
  EXPECT_EQ(*static_cast<const uint32_t*>(memAtDA(&q->catalogIds, 1)), catalog);
  amRunFind(q, nullptr);  // a second hand-over of the same query
  queryFree(q, 1);
  testui::pumpUntil([] { return false; }, 200);
}

}  // namespace
