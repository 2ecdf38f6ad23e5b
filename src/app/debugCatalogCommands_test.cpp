// The debug menu's catalog commands reached from the main window's Debug
// menu on a catalog the scan made, its saved file read back.
#include "app/debugCatalogCommands.h"

#include "app/shell_test.h"

#include <fstream>

#include "app/appManager.h"
#include "app/debugMenu.h"
#include "database/dbSave.h"
#include "database/database.h"
#include "platform/keyProbe.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "catalogfiles/catalogFile.h"
#include "uiservices/progress.h"
#include "system/fileEngine.h"
#include "uiservices/display.h"
#include "uiservices/keyTracker.h"
#include "resources/commandIds.h"

namespace {

// The media by used size: below each limit that medium, from the limit on
// the next; above the largest nothing changes.
TEST(DebugCatalogCommands, TheOpticalMediumByUsedSize) {
  struct row {
    uint64_t used;
    bool made;
    uint32_t kind, fileSystem;
    uint64_t capacity;
  } rows[] = {
      {0, true, 4, 11, 681574400ull},
      {681574399ull, true, 4, 11, 681574400ull},
      {681574400ull, true, 6, 10, 4928307200ull},
      {4928307200ull, true, 21, 10, 8912896000ull},
      {26214399999ull, true, 19, 10, 26214400000ull},
      {30000ull * 1048576, false, 0, 0, 0},
  };
  for (const row& r : rows) {
    dbgOpticalMedium m{};
    EXPECT_EQ(dbgOpticalMediumFor(r.used, &m), r.made) << r.used;
    if (!r.made) continue;
    EXPECT_EQ(m.mediumKind, r.kind) << r.used;
    EXPECT_EQ(m.fileSystem, r.fileSystem) << r.used;
    EXPECT_EQ(m.capacity, r.capacity) << r.used;
  }
}

std::string bytesOf(const std::string& f) {
  std::ifstream in(f, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class debugCatalogs : public shell {
 protected:
  void run(uint32_t command) {
    auto* menu = w_->findChild<QMenu*>("menuDebug");
    ASSERT_NE(menu, nullptr);
    QAction* a = uiMenuFind(menu, command);
    ASSERT_NE(a, nullptr) << command;
    a->trigger();
    testui::pumpUntil([] { return false; }, 50);
  }
  // The catalog selected in the tree.
  uint32_t catalogShown(const std::string& folder) {
    optSetBool(prfShowDebugMenu, 1);
    w_ = started();
    const QModelIndex root = catalogOf(w_.get(), folder);
    if (!root.isValid()) return 0;
    QTreeView* tree = treeOf(w_.get());
    tree->setFocus();
    tree->setCurrentIndex(root.model()->index(0, 0, root));
    wmActivateView(uint32_t(wmPaneViewId(paneCatalogTree)));
    testui::pumpUntil([] { return false; }, 100);
    return dbLastCatalogId();
  }
  std::string fileOf(uint32_t cat) {
    strBlock p = dbCatFilePath(cat);
    std::string f = strToFileName(p);
    memFreeDA(&p);
    return f;
  }
  std::unique_ptr<mainWindow> w_;
};

// A CD-ROM of a small catalog, saved; the HDD folder of a local folder,
// saved; a cancelled chooser leaves the file byte for byte; the name
// entries removed; "Export Catalog" on a file item beeps.
TEST_F(debugCatalogs, MediumLocationNameEntriesAndTheExport) {
  const uint32_t cat = catalogShown(writeTree());
  ASSERT_NE(cat, 0u);
  ASSERT_EQ(dbgSelectedToken(true).kind, tokenKindCatalog);
  run(47400);
  catSummary s{};
  ASSERT_EQ(dbCatSummary(cat, &s), stOk);
  EXPECT_EQ(s.mediumKind, 4u);
  EXPECT_EQ(s.capacity, 681574400ull);
  EXPECT_EQ(s.freeBytes, 681574400ull - s.usedSize);
  EXPECT_EQ(s.flags & (1u << 15), 0u);
  EXPECT_FALSE(dbCatHasEntry(cat, ceStartPath));
  EXPECT_EQ(dbCatChangedFlags(cat), 0) << "saved";
  const std::string file = fileOf(cat);
  ASSERT_FALSE(file.empty());

  // Cancelled: nothing changes, the file stays as it was.
  const std::string before = bytesOf(file);
  g->chosen.clear();
  run(47401);
  EXPECT_EQ(bytesOf(file), before);
  EXPECT_EQ(dbCatChangedFlags(cat), 0);

  // A local folder: its volume, no share path, the mount as the root.
  const std::string place = testenv::freshDir("place");
  g->chosen = place;
  run(47401);
  ASSERT_EQ(dbCatSummary(cat, &s), stOk);
  EXPECT_NE(s.flags & (1u << 15), 0u);
  EXPECT_GT(s.capacity, 0u);
  EXPECT_FALSE(dbCatHasEntry(cat, ceUncRoot));
  strBlock root = dbCatText(cat, ceStartPath);
  EXPECT_EQ(strToFileName(root).front(), '/');
  memFreeDA(&root);
  EXPECT_NE(bytesOf(file), before);

  // The name entries: removed and the catalog marked, not saved.
  strBlock preferred = strFromUtf8("/somewhere");
  ASSERT_EQ(dbSetCatText(cat, cePreferredPath, preferred), stOk);
  memFreeDA(&preferred);
  dbSaveCatalog(cat, nullptr);
  run(47414);
  EXPECT_FALSE(dbCatHasEntry(cat, cePreferredPath));
  EXPECT_EQ(dbCatChangedFlags(cat) & catChangedTexts, catChangedTexts);

  // "Export Catalog" on a file item: the failure beep.
  QTreeView* tree = treeOf(w_.get());
  const QModelIndex folder = tree->currentIndex();
  tree->expand(folder);
  auto* list = w_->findChild<tokenListWidget*>("itemList");
  amShowToken(dbgSelectedToken(true), true, false);
  ASSERT_TRUE(until([&] { return listOf(w_.get())->rowCount() > 0; }));
  const QModelIndex row = rowNamed(listOf(w_.get()), "beach.txt");
  ASSERT_TRUE(row.isValid());
  list->details()->setCurrentIndex(row);
  wmActivateView(uint32_t(wmPaneViewId(paneItemList)));
  list->details()->setFocus();
  testui::pumpUntil([] { return false; }, 50);
  dspClearBeeps();
  run(47410);
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
}

// The graph test twice: two 500 x 500 JPEGs in the private temp folder, a
// desktop file of the old name left as it was.
TEST_F(debugCatalogs, TheGraphTestWritesIntoThePrivateTempFolder) {
  const std::string desktop = testenv::writeFile(home_ + "/Desktop/Orvisto-tempfile-statGraph.jpg", "the user's");
  // The menu switched on by its key (Ctrl+Shift+F8 here) with the right
  // Shift key held.
  w_ = started();
  w_->activateWindow();
  ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get(), 20000));
  ASSERT_EQ(dbgMenu(), nullptr);
  dbgSetKeyProbe([](uint32_t* keys) {
    *keys = pf::keyRightShift;
    return true;
  });
  QTest::keyClick(w_.get(), Qt::Key_F8, Qt::ControlModifier | Qt::ShiftModifier);
  dbgSetKeyProbe(nullptr);
  ASSERT_TRUE(until([] { return dbgMenu() != nullptr; }));
  QMenu* catalogs = nullptr;
  for (QAction* a : dbgMenu()->actions())
    if (a->menu() && a->text() == "Catalogs...") catalogs = a->menu();
  ASSERT_NE(catalogs, nullptr);
  testui::saveMenuScreenshot(dbgMenu(), catalogs, w_->mapToGlobal(QPoint(300, 20)), "debugMenuCatalogs");
  strBlock temp = feThreadTempFolder();
  const std::string folder = strToFileName(temp);
  memFreeDA(&temp);
  run(47000);
  run(47000);
  std::vector<std::string> graphs;
  std::error_code ec;
  for (const auto& e : std::filesystem::directory_iterator(folder, ec))
    if (e.path().filename().string().rfind("Orvisto-tempfile-statGraph", 0) == 0) graphs.push_back(e.path().string());
  ASSERT_EQ(graphs.size(), 2u);
  if (testenv::haveTool("identify")) {
    for (const std::string& f : graphs) {
      std::string out;
      ASSERT_EQ(testenv::run({"identify", "-format", "%m %wx%h", f}, &out), 0);
      EXPECT_EQ(out, "JPEG 500x500") << f;
    }
  }
  EXPECT_EQ(testenv::readFile(desktop), "the user's");
}

// "Export Catalog" on the selected catalog adds its copy as a new catalog;
// the test catalogs (30 of them here) fill a new catalog folder beside it
// with saved catalogs named "Orvisto.testCatalog n", which the tree shows,
// and the sync thread's pause is undone.
TEST_F(debugCatalogs, TheExportAndTheTestCatalogs) {
  const uint32_t cat = catalogShown(writeTree());
  ASSERT_NE(cat, 0u);
  ASSERT_EQ(dbgSelectedToken(true).kind, tokenKindCatalog);
  const uint32_t before = dbCatCount();
  run(47410);
  ASSERT_TRUE(until([&] { return dbCatCount() == before + 1 && dspPrgOpenWindows() == 0; }, 120000));
  EXPECT_EQ(dbCatValue(dbLastCatalogId(), 1101), dbCatValue(cat, 1101));

  constexpr uint32_t kCount = 30;
  dbgSetTestCatalogCount(kCount);
  EXPECT_EQ(mainOnCommand(47403), 1);
  dbgSetTestCatalogCount(dbgTestCatalogCount);
  EXPECT_EQ(dbCatCount(), before + 1 + kCount);
  const uint32_t last = dbLastCatalogId();
  strBlock name = dbCatText(last, ceName);
  EXPECT_EQ(text(name), "Orvisto.testCatalog 29");
  memFreeDA(&name);
  EXPECT_TRUE(std::filesystem::exists(fileOf(last)));
  EXPECT_EQ(dbCatChangedFlags(last), 0) << "saved";
  EXPECT_EQ(lsSyncThreadPauses(), 0u);
  QTreeView* tree = treeOf(w_.get());
  QAbstractItemModel* model = tree->model();
  const QModelIndex library = model->index(0, 0);
  QModelIndex folder;
  ASSERT_TRUE(until([&] {
    for (int r = 0; r < model->rowCount(library); ++r)
      if (model->index(r, 0, library).data().toString().startsWith("New Catalog Folder")) folder = model->index(r, 0, library);
    if (folder.isValid()) tree->expand(folder);
    return folder.isValid() && model->rowCount(folder) == int(kCount);
  }));
  tree->setCurrentIndex(folder);
  testui::saveScreenshot(w_.get(), "debugTestCatalogsInTheTree");
}

}  // namespace

namespace {

// "Check Catalog content" by its key: Alt+C shows the count report and
// changes nothing (Alt+Shift+C is the collections pane's). From the menu with
// the right Shift held it also repairs: the catalog is marked for a thorough
// update and, its file no longer writable, becomes read-only; from the menu
// without Shift it only reports.
TEST_F(debugCatalogs, TheContentCheckReportsByItsKeyAndRepairsWithTheRightShift) {
  keyTrackerInstall();  // as the program's start does: the key of the command
  const uint32_t cat = catalogShown(writeTree());
  ASSERT_NE(cat, 0u);
  ASSERT_TRUE(QTest::qWaitForWindowActive(w_.get(), 20000));
  ASSERT_EQ(dbgSelectedToken(true).kind, tokenKindCatalog);
  ASSERT_EQ(dbCatProtection(cat), 4);
  std::vector<QString> reports;
  auto answer = [&] {
    testui::clickWhenShown(
        "messageBox", "ok",
        [&](QWidget* box) {
          auto* label = box->findChild<QLabel*>("qt_msgbox_label");
          reports.push_back(label ? label->text() : QString("(no text)"));
        },
        120000);
  };
  auto held = [](uint32_t keys) {
    static uint32_t s_keys;
    s_keys = keys;
    dbgSetKeyProbe([](uint32_t* k) {
      *k = s_keys;
      return true;
    });
  };
  const std::string file = fileOf(cat);
  const std::string before = bytesOf(file);

  held(pf::keyAlt);
  answer();
  QTest::keyClick(w_.get(), Qt::Key_C, Qt::AltModifier);
  ASSERT_TRUE(until([&] { return reports.size() == 1; }, 120000));
  EXPECT_FALSE(reports[0].isEmpty());
  EXPECT_FALSE(reports[0].contains("marked for repair"));
  EXPECT_FALSE(dbCatOptionBit(cat, catOptIncomplete));
  EXPECT_EQ(dbCatProtection(cat), 4);
  EXPECT_EQ(dbCatChangedFlags(cat), 0);

  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::group_read);
  held(pf::keyRightShift);
  answer();
  run(dbgCmdCheckCatalogContent);
  ASSERT_TRUE(until([&] { return reports.size() == 2; }, 120000));
  EXPECT_TRUE(reports[1].endsWith("Catalog was marked for repair/thoroughUpdate.")) << reports[1].toStdString();
  EXPECT_TRUE(dbCatOptionBit(cat, catOptIncomplete));
  EXPECT_EQ(dbCatProtection(cat), 2) << "its file cannot be written";
  std::filesystem::permissions(file, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
  EXPECT_EQ(bytesOf(file), before) << "nothing saved";

  // From the menu with the left Alt and no Shift: a report alone.
  held(pf::keyAlt);
  answer();
  run(dbgCmdCheckCatalogContent);
  ASSERT_TRUE(until([&] { return reports.size() == 3; }, 120000));
  EXPECT_FALSE(reports[2].contains("marked for repair"));
  EXPECT_EQ(dbCatProtection(cat), 2);
  dbgSetKeyProbe(nullptr);
}

}  // namespace
