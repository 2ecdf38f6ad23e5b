// Reloading the catalog folder from the main window: F5 over catalogs of the
// corpus, refused while a find runs, refused by the database while an update
// holds a catalog, and another folder chosen in the preferences, across a
// quit and a restart.
#include "app/catalogFolderReload.h"

#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QTreeView>

#include "shell_test.h"
#include "app/quickFind.h"
#include "frame/recentLists.h"
#include "prefs/optionsCatFolder.h"
#include "uiservices/preferences.h"
#include "views/token/tokenListWidget.h"
#include "vocabularies/annotations.h"
#include "vocabularies/keywords.h"
#include "vocabularies/people.h"
#include "vocabularies/window/presetsWindow.h"
#include "vocabularies/xmpPresets.h"

namespace {

size_t lineAt(const logCapture& log, const std::string& line) {
  const auto all = log.all();
  for (size_t i = 0; i < all.size(); ++i)
    if (all[i].find(line) != std::string::npos) return i;
  return SIZE_MAX;
}

// The steps of the reload that stand for the windows still to come.
void recordReloadSteps() {
  mainHooks h{};
  h.refreshPresets = [] { step("refreshPresets"); };
  h.refillAnnotations = [] { step("refillAnnotations"); };
  h.refillKeywords = [] { step("refillKeywords"); };
  h.refillPeople = [] { step("refillPeople"); };
  h.historyReset = [] { step("historyReset"); };
  mergeMainHooks(h);
}

std::vector<std::string> archivesIn(const std::string& folder) {
  std::vector<std::string> found;
  if (!std::filesystem::is_directory(folder)) return found;
  for (const auto& e : std::filesystem::directory_iterator(folder))
    if (e.path().filename().string().rfind("archivedConfig.", 0) == 0) found.push_back(e.path().string());
  return found;
}

std::vector<std::string> recentFolders() {
  std::vector<std::string> texts;
  for (const std::u16string& t : recentListTexts(&optRecord()->prfRecentRCFs, optRecentCatFolderType, 20))
    texts.push_back(QString::fromStdU16String(t).toStdString());
  return texts;
}

// Held walks of a find, so that it runs while the test looks.
std::atomic<bool> g_holdFind{false};
std::atomic<int> g_findsInside{0};
statusCode heldWalk(findContext*, uint32_t) {
  ++g_findsInside;
  while (g_holdFind) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  return stOk;
}

TEST_F(shell, F5ReloadsTheCatalogFolderWithItsRootSelected) {
  const std::string corpus = testenv::corpusDir() + "/exiftool-images";
  if (testenv::corpusDir().empty() || !std::filesystem::is_directory(corpus)) GTEST_SKIP() << "no corpus";
  fndeRegisterHooks();
  recordReloadSteps();
  logCapture log(2);
  auto w = started();
  ASSERT_TRUE(catalogOf(w.get(), corpus).isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex root = tree->model()->index(0, 0);
  g->chosen = writeTree();
  ASSERT_EQ(mainOnCommand(cmdNewCatalogOfFolder), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && tree->model()->rowCount(root) == 2; }));
  // A folder of a catalog is shown before the reload.
  tree->expand(tree->model()->index(0, 0, root));
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  const std::vector<std::string> recent = recentFolders();
  const std::string state = home_ + "/.local/state/Orvisto";
  g->steps.clear();

  QApplication::setActiveWindow(w.get());
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_F5);
  ASSERT_TRUE(until([&] { return log.has("am: database refreshed, display updated..."); }));
  const size_t refreshing = lineAt(log, "am: refreshing database..."), reloaded = lineAt(log, "am: database reloaded...");
  EXPECT_LT(refreshing, reloaded);
  EXPECT_LT(reloaded, lineAt(log, "am: database refreshed, display updated..."));
  EXPECT_EQ(g->steps, (std::vector<std::string>{"refreshPresets", "refillAnnotations", "refillKeywords",
                                                "refillPeople", "historyReset"}));
  // Both catalogs in the tree again, the root selected and listed.
  const QModelIndex again = tree->model()->index(0, 0);
  EXPECT_EQ(tree->model()->rowCount(again), 2);
  EXPECT_EQ(tree->currentIndex(), again);
  EXPECT_TRUE(until([&] { return listOf(w.get())->rowCount() == 2; }));
  // The same folder: no archive, the recent folders as they were.
  EXPECT_TRUE(archivesIn(state).empty());
  EXPECT_EQ(recentFolders(), recent);
  testui::saveScreenshot(w.get(), "catalogFolderReloaded");

  // While a find runs, F5 does nothing.
  fndeRunHooks held = fndeRun();
  held.walkCatalog = heldWalk;
  fndeSetRunHooks(&held);
  g_holdFind = true;
  g_findsInside = 0;
  std::atomic<uint8_t> cancel{0};
  findQuery* q = queryNew(scopeAll, 0, 0, 0, 1);
  strBlock words = strFromView(u"notes");
  queryAddString(q, faName, 0, words);
  memFreeDA(&words);
  findContext r{};
  r.mode = scopeAll;
  r.isAND = 1;
  r.cancel = &cancel;
  r.criteria = q->rows;
  q->rows = DA{};
  queryFree(q, 1);
  const uint32_t findId = fndeRegisterFindCtx(&r);
  ASSERT_TRUE(fndeStartFind(findId));
  ASSERT_TRUE(until([] { return g_findsInside > 0; }));
  ASSERT_GT(fndeRunningFinds(), 0u);
  EXPECT_EQ(amRefreshDatabase(false, nullptr), -1);
  EXPECT_EQ(mainOnCommand(cmdReloadCatalogFolder), 1);
  EXPECT_EQ(log.count("am: refreshing database..."), 1u);
  g_holdFind = false;
  fndeJoinFind(findId);
  fndeEmptyFindCtx(findId);
  fndeSetRunHooks(nullptr);
  EXPECT_EQ(fndeRunningFinds(), 0u);
  EXPECT_EQ(amRefreshDatabase(false, nullptr), stOk);
}

// An update held in its walk marks its catalog busy: the reload refuses
// with 22504 before unloading anything, and the panes show the catalogs
// again (they had let go of them) beside the message.
TEST_F(shell, AReloadRefusedDuringAnUpdateShowsTheCatalogsAgain) {
  logCapture log(2);
  auto errors = std::make_shared<std::vector<uint32_t>>();
  static std::vector<uint32_t>* shown = nullptr;
  shown = errors.get();
  uiServices u = uiUp();
  u.showError = [](uint32_t id) { shown->push_back(id); };
  setUiServices(&u);
  auto w = started();
  const std::string folder = writeTree();
  ASSERT_TRUE(catalogOf(w.get(), folder).isValid());
  QTreeView* tree = treeOf(w.get());
  const QModelIndex root = tree->model()->index(0, 0);
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));
  g->holdInWalk = true;
  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([] { return g->held > 0; }));

  EXPECT_EQ(amRefreshDatabase(false, nullptr), stCatalogBusyEdited);
  EXPECT_EQ(*errors, std::vector<uint32_t>{uint32_t(stCatalogBusyEdited)});
  EXPECT_FALSE(log.has("am: database reloaded..."));
  const QModelIndex again = tree->model()->index(0, 0);
  EXPECT_EQ(tree->model()->rowCount(again), 1) << "the catalog in the tree again";
  EXPECT_EQ(tree->currentIndex(), again);
  EXPECT_TRUE(until([&] { return listOf(w.get())->rowCount() == 1; })) << "and in the list";
  EXPECT_EQ(dbCatCount(), 1u);
  // Once the update ended, the reload goes through.
  g->holdInWalk = false;
  scnStopAllScans(60000);
  EXPECT_TRUE(until([] { return scnRunningScans() == 0; }));
  EXPECT_EQ(amRefreshDatabase(false, nullptr), stOk);
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 1);
  shown = nullptr;
}

void collectTexts(const QAbstractItemModel* m, const QModelIndex& parent, QStringList* out) {
  for (int r = 0; r < m->rowCount(parent); ++r) {
    const QModelIndex i = m->index(r, 0, parent);
    *out << i.data().toString();
    collectTexts(m, i, out);
  }
}

QStringList keywordTexts() {
  QWidget* w = testui::shownWindow(QStringLiteral("OrvistoKeywordsWindow"));
  auto* tree = w ? w->findChild<QTreeView*>("keywordTree") : nullptr;
  QStringList texts;
  if (tree) collectTexts(tree->model(), {}, &texts);
  return texts;
}

// F5 with the keywords, people, presets and annotations windows open: the
// lists are written for the folder, read again and shown in their windows,
// and the presets window lists the presets read again (their tokens are
// new) after keeping the edit it had not saved.
TEST_F(shell, F5ReloadsTheListsOfTheOpenToolWindows) {
  logCapture log(2);
  auto w = started();
  mainRegisterVocabularies();
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  strBlock p = ansListPath(false, nullptr);
  const std::string annotations = strToFileName(p);
  memFreeDA(&p);
  testenv::writeFile(annotations, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<annoationFieldNames>\n"
                                  "<ansCount>2</ansCount>\n<name>Client</name>\n<name>Lines</name>\n"
                                  "</annoationFieldNames>\n");
  ansClear();
  ASSERT_EQ(ansInit(nullptr), stOk);
  optSetBool(prfStorePresetsLocally, 1);
  ASSERT_EQ(xppInitPresets(), stOk);
  strBlock lines = strFromView(u"Places|Rome\nAnimals");
  kwAdd(lines);
  memFreeDA(&lines);
  lines = strFromView(u"Anna\nBen");
  pplAdd(lines);
  memFreeDA(&lines);
  for (uint32_t command : {40121u, 40143u, 40146u, 40151u}) {
    QAction* a = uiMenuFind(w->findChild<QMenu*>("menuEdit"), command);
    ASSERT_NE(a, nullptr) << command;
    a->trigger();
  }
  ASSERT_TRUE(until([] {
    return testui::shownWindow("OrvistoKeywordsWindow") && testui::shownWindow("OrvistoPeopleWindow") &&
           testui::shownWindow("OrvistoPresetsWindow") && testui::shownWindow("OrvistoAnnotationsWindow");
  }));
  QWidget* presets = testui::shownWindow("OrvistoPresetsWindow");
  presets->findChild<QPushButton*>("1412")->click();
  ASSERT_EQ(xppPanel()->currentPreset().kind, tokenKindPreset);
  presets->findChild<QPlainTextEdit*>("8366")->setPlainText(QStringLiteral("Harbour at dusk"));
  presets->findChild<QPushButton*>("1411")->click();
  const std::string file = home_ + "/.local/share/Orvisto/XMPMetaDataPresets/New Preset.xmpPreset";
  ASSERT_TRUE(std::filesystem::exists(file));
  // An edit not saved yet.
  presets->findChild<QPlainTextEdit*>("8366")->setPlainText(QStringLiteral("Harbour at dawn"));
  const QStringList keywords = keywordTexts();
  ASSERT_TRUE(keywords.contains("Rome") && keywords.contains("Animals")) << keywords.join(',').toStdString();
  ASSERT_EQ(listNames("OrvistoPresetsWindow", "presetsList"), QStringList{"New Preset"});

  QTreeView* tree = treeOf(w.get());
  QApplication::setActiveWindow(w.get());
  tree->setFocus();
  QTest::keyClick(tree, Qt::Key_F5);
  ASSERT_TRUE(until([&] { return log.has("am: database refreshed, display updated..."); }));
  EXPECT_EQ(keywordTexts(), keywords) << "written, read again and shown";
  EXPECT_EQ(kwCount(), 3u);
  EXPECT_EQ(listNames("OrvistoPeopleWindow", "peopleList"), (QStringList{"Anna", "Ben"}));
  EXPECT_EQ(listNames("OrvistoAnnotationsWindow", "annotationsList"), (QStringList{"Client", "Lines"}));
  EXPECT_EQ(listNames("OrvistoPresetsWindow", "presetsList"), QStringList{"New Preset"})
      << "the presets read again, by their new tokens";
  EXPECT_EQ(xppListTokens().size(), 1u);
  EXPECT_NE(testenv::readFile(file).find("Harbour at dawn"), std::string::npos) << "the pending edit kept";
  EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0));
  xppFreePresets();
  mainShutdown();
}

// Edit > Preferences..., another folder chosen with "..." and OK: the
// configuration archived, the catalogs of the new folder loaded, the folder
// first in the recent catalog folders that the General page lists, and both
// still there after a quit and a restart.
TEST_F(shell, ANewCatalogFolderFromThePreferencesIsLoadedAndRemembered) {
  logCapture log(2);
  auto w = started();
  mainRegisterPreferences();
  preferencesHooks p{};
  p.chooseFolder = [](strBlock, strBlock) { return strFromFileName(g->chosen); };
  mergePreferencesHooks(p);
  ASSERT_TRUE(catalogOf(w.get(), writeTree()).isValid());
  QTreeView* tree = treeOf(w.get());
  ASSERT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 1);

  const std::string other = testenv::freshDir("Other catalogs");
  g->chosen = other;
  QAction* entry = uiMenuFind(w->findChild<QMenu*>("menuEdit"), cmdPreferences);
  ASSERT_NE(entry, nullptr);
  testui::clickWhenShown("Preferences", "ok", [](QWidget* sheet) { sheet->findChild<QPushButton*>("1063")->click(); });
  entry->trigger();
  ASSERT_TRUE(until([&] { return log.has("am: database refreshed, display updated..."); }));
  EXPECT_EQ(text(optRecord()->RootCatFolder), other);
  EXPECT_EQ(archivesIn(home_ + "/.local/state/Orvisto").size(), 1u) << "the configuration archived first";
  EXPECT_NE(log.all()[lineAt(log, "am: refreshing database...")].find(other), std::string::npos);
  EXPECT_EQ(tree->model()->rowCount(tree->model()->index(0, 0)), 0) << "the new folder holds no catalog";
  EXPECT_EQ(dbCatCount(), 0u);
  EXPECT_EQ(tree->currentIndex(), tree->model()->index(0, 0));
  std::vector<std::string> recent = recentFolders();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0], other);

  // The General page's folder list offers it, the first folder beside it.
  auto listed = std::make_shared<QStringList>();
  testui::clickWhenShown("Preferences", "cancel", [listed](QWidget* sheet) {
    if (auto* box = sheet->findChild<QComboBox*>("10621"))
      for (int i = 0; i < box->count(); ++i) *listed << box->itemText(i);
    testui::saveScreenshot(sheet, "preferencesNewCatalogFolder");
  });
  entry->trigger();
  ASSERT_TRUE(testui::pumpUntil([&] { return !listed->isEmpty() && !testui::shownWindow("Preferences"); }, 30000));
  EXPECT_EQ(listed->value(0).toStdString(), other);

  // Quit, and the options as the next start reads them.
  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();
  EXPECT_EQ(text(optRecord()->RootCatFolder), other);
  recent = recentFolders();
  ASSERT_FALSE(recent.empty());
  EXPECT_EQ(recent[0], other);
}

// A catalog folder the user opened in the catalog tree is open again after
// a quit and a restart; one the user closed again stays closed.
TEST_F(shell, CatalogFoldersAreOpenAfterARestartAsTheUserLeftThem) {
  const std::string library = home_ + "/Documents/Orvisto Catalog Library";
  for (const char* f : {"/Trips/2024", "/Work/2023"}) std::filesystem::create_directories(library + f);
  auto named = [](QTreeView* tree, const QString& name) {
    const QModelIndex root = tree->model()->index(0, 0);
    for (int r = 0; r < tree->model()->rowCount(root); ++r)
      if (tree->model()->index(r, 0, root).data().toString() == name) return tree->model()->index(r, 0, root);
    return QModelIndex();
  };
  auto w = started();
  QTreeView* tree = treeOf(w.get());
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(until([&] { return named(tree, "Trips").isValid() && named(tree, "Work").isValid(); }));
  // The user opens both with the keyboard, then closes Work again.
  for (const char* f : {"Trips", "Work"}) {
    tree->setFocus();
    tree->setCurrentIndex(named(tree, f));
    QTest::keyClick(tree, Qt::Key_Right);
    ASSERT_TRUE(tree->isExpanded(named(tree, f))) << f;
  }
  QTest::keyClick(tree, Qt::Key_Left);
  ASSERT_FALSE(tree->isExpanded(named(tree, "Work")));
  testui::saveScreenshot(w.get(), "catalogTreeExpandedBeforeQuit");

  mainShutdown();
  w.reset();
  optReleaseRecord();
  pf::settingsCloseThread();

  w = started();
  tree = treeOf(w.get());
  ASSERT_NE(tree, nullptr);
  ASSERT_TRUE(until([&] { return named(tree, "Trips").isValid() && named(tree, "Work").isValid(); }));
  EXPECT_TRUE(tree->isExpanded(named(tree, "Trips")));
  EXPECT_FALSE(tree->isExpanded(named(tree, "Work")));
  EXPECT_EQ(tree->model()->index(0, 0, named(tree, "Trips")).data().toString(), QStringLiteral("2024"));
  testui::saveScreenshot(w.get(), "catalogTreeExpandedAfterRestart");
  // What the second start made (a process shuts down once).
  EXPECT_TRUE(lsStopSyncThread(10000));
  w.reset();
  wmFree();
  dbReleaseAllCatalogs();
  lsReleaseStorage();
  ftRelease();
  optReleaseRecord();
}

}  // namespace
