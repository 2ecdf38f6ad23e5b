// Find Duplicates reached as a user reaches it: Ctrl+D's command, the
// dialog's controls, the search over two catalogs the real scan made of
// corpus files and their copies, the pane, and Purge.
#include <QAbstractButton>
#include <QApplication>
#include <QTimer>
#include <QToolButton>
#include <QTreeView>

#include "shell_test.h"

#include <algorithm>
#include <filesystem>
#include <map>
#include <set>

#include "app/mainDuplicates.h"
#include "app/mainExplorers.h"
#include "app/mainInfoBar.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "findui/findDuplicates/dupDialog.h"
#include "findui/findDuplicates/findDuplicates.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "menuAnswers.h"
#include "qtAnswers.h"
#include "uiservices/progress.h"
#include "views/token/tokenTreeView.h"
#include "views/token/tokenTreeWidget.h"
#include "views/window/windowManager.h"

namespace {

namespace fs = std::filesystem;

// The catalogs the catalog choice answers with, one list per question.
std::vector<std::vector<uint32_t>> g_choices;

statusCode chooseCatalogs(uint32_t, const DA*, DA* chosen, uint32_t, uint32_t) {
  if (g_choices.empty()) return stFail;
  memFreeDA(chosen);
  memInitDA(chosen, sizeof(Token), 2, false);
  for (uint32_t c : g_choices.front()) {
    const Token t{tokenKindCatalog, 0, c, tokenNoId, 0};
    memAppendDA(chosen, &t);
  }
  g_choices.erase(g_choices.begin());
  return stOk;
}

std::string lower(std::string s) {
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
  return s;
}

std::string itemName(uint32_t cat, uint32_t item) {
  char buf[256] = {};
  dbItemName(cat, item, buf);
  return buf;
}

QTreeView* duplicatesTree() {
  const int64_t id = wmPaneViewId(paneDuplicates);
  treeRecord* r = id > 0 ? ttvRecordOf(uint32_t(id)) : nullptr;
  return r ? r->window : nullptr;
}

TEST_F(shell, FindDuplicatesFromItsCommandFillsThePaneAndPurgeEmptiesIt) {
  const std::string corpus = testenv::corpusDir() + "/exiftool-images";
  if (!fs::is_directory(corpus) || !testenv::haveTool("md5sum")) GTEST_SKIP() << "no corpus or md5sum";
  std::vector<fs::path> files;
  for (const auto& e : fs::directory_iterator(corpus))
    if (e.is_regular_file() && e.file_size() > 0) files.push_back(e.path());
  std::sort(files.begin(), files.end());
  files.resize(std::min<size_t>(files.size(), 14));
  ASSERT_GE(files.size(), 8u);
  // The originals; their copies in another folder, two renamed in case, one
  // under another name, one changed in its content.
  const std::string a = testenv::freshDir("Originals"), b = testenv::freshDir("Copies");
  for (const auto& f : files) fs::copy_file(f, a + "/" + f.filename().string());
  for (size_t i = 0; i < 7; ++i) {
    std::string name = files[i].filename().string();
    if (i < 2) std::transform(name.begin(), name.end(), name.begin(), ::toupper);
    if (i == 2) name = "renamed-" + name;
    fs::copy_file(files[i], b + "/" + name);
    if (i == 6) testenv::writeFile(b + "/" + name, testenv::readFile(files[i]) + "changed");
  }
  // The reference: the pairs that md5sum gives equal digests under matching names.
  const auto digests = [](const std::string& dir) {
    std::map<std::string, std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) {
      std::string text;
      EXPECT_EQ(testenv::run({"md5sum", e.path().string()}, &text), 0);
      out[e.path().filename().string()] = text.substr(0, 32);
    }
    return out;
  };
  std::set<std::pair<std::string, std::string>> want;
  for (const auto& [na, da] : digests(a))
    for (const auto& [nb, db] : digests(b))
      if (da == db && lower(na) == lower(nb)) want.insert({na, nb});
  ASSERT_EQ(want.size(), 5u);

  mainRegisterDuplicates();  // as the program's entry does (through mainRegisterFind)
  uiServices choose{};
  choose.selectTokens = chooseCatalogs;
  mergeUiServices(choose);
  uiServices progress{};
  dspFillProgressServices(progress);
  mergeUiServices(progress);
  mainRegisterExplorers();
  mainRegisterInfoBar();
  auto w = started();
  w->resize(1000, 700);
  std::vector<uint32_t> cats;
  const auto ids = [] {
    std::set<uint32_t> out;
    for (CatHeader* h : dbCatSnapshot()) out.insert(h->catalogId);
    return out;
  };
  for (const std::string& dir : {a, b}) {
    const std::set<uint32_t> before = ids();
    g->chosen = dir;
    ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
    ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && ids().size() == before.size() + 1; }));
    for (uint32_t id : ids())
      if (!before.count(id)) cats.push_back(id);
  }
  ASSERT_EQ(cats.size(), 2u);
  g_choices = {{cats[0]}, {cats[1]}};

  // Ctrl+D: the dialog, set up through its controls as a user would.
  bool shown = false;
  QTimer::singleShot(0, [&] {
    dupDialog* d = nullptr;
    for (QWidget* t : QApplication::topLevelWidgets())
      if (auto* x = qobject_cast<dupDialog*>(t)) d = x;
    ASSERT_NE(d, nullptr);
    shown = true;
    const auto click = [&](int id) { qobject_cast<QAbstractButton*>(d->control(id))->click(); };
    click(2001);  // the sources
    click(2003);  // "that are duplicates of items in"
    click(2006);  // the targets
    click(2010);  // dates off: the copies are newer
    click(2016);  // every kind
    click(2018);  // every size
    testui::saveScreenshot(d, "findDuplicatesDialog195");
    d->accept();
  });
  EXPECT_EQ(mainOnCommand(40099), 1);
  EXPECT_TRUE(shown);
  ASSERT_TRUE(until([] { return !fdSearchRuns(); }));
  std::set<std::pair<std::string, std::string>> got;
  for (const dupPair& p : lastDupQuery().dupList) got.insert({itemName(p.catA, p.itemA), itemName(p.catB, p.itemB)});
  EXPECT_EQ(got, want);
  EXPECT_EQ(lastDupQuery().uniqueCount, files.size() - 5);

  QTreeView* tree = duplicatesTree();
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(until([&] { return tree->model()->rowCount() == 1; }));
  const QModelIndex root = tree->model()->index(0, 0);
  EXPECT_TRUE(root.data().toString().startsWith("Find Duplicates Results... (" + QString::number(files.size()) +
                                                " Items"))
      << root.data().toString().toStdString();
  ASSERT_EQ(tree->model()->rowCount(root), 2);
  for (int i = 0; i < 2; ++i) tree->expand(tree->model()->index(i, 0, root));
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0, root)), 5);
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(1, 0, root)), int(files.size()) - 5);
  EXPECT_TRUE(wmPaneShown(nullptr, paneDuplicates));
  testui::saveScreenshot(w.get(), "findDuplicatesPane");

  // A result group offers the duplicate tools, a result the menu of found
  // items; a command the list does not take goes on to the duplicate tools.
  const uint32_t dupView = uint32_t(wmPaneViewId(paneDuplicates));
  auto* dupTree = static_cast<tokenTreeWidget*>(ttvRecordOf(dupView)->window);
  const QModelIndex group = tree->model()->index(0, 0, root);
  tree->setCurrentIndex(group);
  const Token groupToken = ttvGetSelection(dupView);
  tree->setCurrentIndex(tree->model()->index(0, 0, group));
  const Token result = ttvGetSelection(dupView);
  ASSERT_TRUE(tokenIsValidKind(result));
  const auto notice = [&](const Token& t, uint32_t command) {
    viewNotice n{};
    n.viewId = dupView;
    n.kind = ttvKindDuplicates;
    n.selection.first = t;
    n.selection.count = 1;
    n.selection.tokens.push_back(t);
    n.command = command;
    return n;
  };
  viewNotice onGroup = notice(groupToken, 0);
  emit dupTree->menuWanted(onGroup);
  std::unique_ptr<QMenu> groupMenu(onGroup.menu);
  ASSERT_NE(groupMenu, nullptr);
  EXPECT_EQ(groupMenu->objectName(), "duplicateToolsMenu");
  viewNotice onResult = notice(result, 0);
  emit dupTree->menuWanted(onResult);
  std::unique_ptr<QMenu> resultMenu(onResult.menu);
  ASSERT_NE(resultMenu, nullptr);
  EXPECT_NE(uiMenuFind(resultMenu.get(), 40009), nullptr) << "Properties of the found item";
  EXPECT_EQ(uiMenuFind(resultMenu.get(), 41100), nullptr);
  viewNotice showUniques = notice(groupToken, 41130);
  emit dupTree->menuChosen(showUniques);
  EXPECT_EQ(showUniques.answer, 1);
  EXPECT_EQ(ttvGetSelection(dupView).kind, tokenKindUniques);

  // The tools' "Show All Duplicate Items In New Window" lists every item of
  // a pair in an explorer window of its own.
  EXPECT_TRUE(uiMenuFind(groupMenu.get(), cmdShowAllWindow)->isEnabled());
  const size_t before = explorers().size();
  viewNotice showAll = notice(groupToken, cmdShowAllWindow);
  emit dupTree->menuChosen(showAll);
  EXPECT_EQ(showAll.answer, 1);
  ASSERT_TRUE(until([&] { return explorers().size() == before + 1; }));
  QWidget* all = explorers().back();
  QStringList pairNames;
  for (const auto& [a, b] : want) pairNames << QString::fromStdString(a) << QString::fromStdString(b);
  pairNames.sort();
  ASSERT_TRUE(until([&] { return rowsOf(all) && namesIn(rowsOf(all)) == pairNames; }))
      << (rowsOf(all) ? namesIn(rowsOf(all)).join(", ").toStdString() : std::string("no list"));
  testui::saveScreenshot(all, "duplicatesShowAllWindow");
  all->close();
  // The same entry from the main window: the info bar's tools button over
  // the results, and the command on its own in the window's context.
  auto* toolsButton = w->findChild<QToolButton*>(QStringLiteral("41163"));
  ASSERT_NE(toolsButton, nullptr);
  ASSERT_TRUE(until([&] { return toolsButton->isVisible(); })) << "the info bar's duplicates band";
  for (int route = 0; route < 2; ++route) {
    const std::vector<QWidget*> openBefore = explorers();
    const size_t open = openBefore.size();
    if (route == 0) {
      chooseWhenShown(cmdShowAllWindow);
      toolsButton->click();
    } else {
      EXPECT_EQ(mainOnCommand(cmdShowAllWindow), 1);
    }
    ASSERT_TRUE(until([&] { return explorers().size() == open + 1; })) << "route " << route;
    QWidget* listed = nullptr;
    for (QWidget* e : explorers())
      if (std::find(openBefore.begin(), openBefore.end(), e) == openBefore.end()) listed = e;
    ASSERT_NE(listed, nullptr);
    ASSERT_TRUE(until([&] { return rowsOf(listed) && namesIn(rowsOf(listed)) == pairNames; }))
        << "route " << route << ": "
        << (rowsOf(listed) ? namesIn(rowsOf(listed)).join(", ").toStdString() : std::string("no list"));
    listed->close();
    ASSERT_TRUE(until([&] { return explorers().size() == open; })) << "route " << route;
  }
  // And "Show Results Tree In New Window": the results tree copied into a
  // tree window of its own; the pane's id still names the docked tree, and
  // the window leaves the table when closed.
  ASSERT_TRUE(uiMenuFind(groupMenu.get(), cmdResultsTreeWindow)->isEnabled());
  viewNotice showTree = notice(groupToken, cmdResultsTreeWindow);
  emit dupTree->menuChosen(showTree);
  EXPECT_EQ(showTree.answer, 1);
  QWidget* treeWindow = nullptr;
  ASSERT_TRUE(until([&] {
    for (QWidget* e : explorers())
      if (e->findChild<tokenTreeWidget*>()) treeWindow = e;
    return treeWindow != nullptr;
  }));
  EXPECT_EQ(treeWindow->windowTitle(), "Find Duplicates");
  auto* copy = treeWindow->findChild<tokenTreeWidget*>();
  ASSERT_EQ(copy->model()->rowCount(), 1);
  const QModelIndex copyRoot = copy->model()->index(0, 0);
  EXPECT_EQ(copyRoot.data().toString(), root.data().toString());
  ASSERT_EQ(copy->model()->rowCount(copyRoot), 2);
  EXPECT_EQ(copy->model()->rowCount(copy->model()->index(0, 0, copyRoot)), 5);
  EXPECT_EQ(wmPaneViewId(paneDuplicates), int64_t(dupView));
  const wmWinInfo floating = wmGetWinInfo(0, 0, treeWindow, 0, 0);
  EXPECT_EQ(floating.paneId, uint32_t{paneDuplicates});
  EXPECT_EQ(floating.viewKind, uint32_t{vkExplorer});
  testui::saveScreenshot(treeWindow, "duplicatesTreeExplorer");
  treeWindow->close();
  EXPECT_TRUE(until([&] { return !wmPresent(wmGetWinInfo(0, 0, nullptr, floating.viewId, 0)); }));
  EXPECT_TRUE(wmDuplicatesPaneExists());


  // With the pane present Ctrl+D shows or hides it; Purge empties it.
  EXPECT_EQ(mainOnCommand(40099), 1);
  EXPECT_FALSE(wmPaneShown(nullptr, paneDuplicates));
  EXPECT_EQ(mainOnCommand(40099), 1);
  EXPECT_TRUE(wmPaneShown(nullptr, paneDuplicates));
  EXPECT_EQ(mainOnCommand(cmdPurgeResults), 1);
  EXPECT_TRUE(until([&] { return tree->model()->rowCount() == 0; }));
  EXPECT_FALSE(fdHasResults());
  lastDupQuery() = dupQuery{};
}

}  // namespace
