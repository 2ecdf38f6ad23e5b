// The export of a folder as a new catalog and the copy of dropped catalog
// files, behind their progress windows, over catalogs the real scan made
// and catalog files the save wrote.
#include "uiservices/catalogExport.h"

#include <gtest/gtest.h>

#include <QObject>

#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "dbCatalogTree.h"
#include "database/database.h"
#include "database/dbCatValues.h"
#include "database/dbSave.h"
#include "database/dbTokenValues.h"
#include "generator/fnkOptions.h"
#include "logCapture.h"
#include "qtAnswers.h"
#include "scannedCatalogs.h"
#include "startup/programStart.h"
#include "system/uiServices.h"
#include "uiservices/appEvents.h"
#include "uiservices/appSendState.h"
#include "uiservices/appSignals.h"
#include "uiservices/progress.h"

namespace fs = std::filesystem;

namespace {

// The catalog files the copy run handed to the user-interface thread.
std::mutex g_lock;
std::vector<std::pair<std::string, uint32_t>> g_added;
bool g_stopAtFirst = false;
uint32_t g_run = 0;

class catalogExport : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { programRegister(programKind::orvisto); }
  static void TearDownTestSuite() { fnkOptionsRelease(); }  // read by the picture layer's start
  void SetUp() override {
    appEventsInstall();
    appSendRestart();
    // Sent events reach the typed signals, as the shell hands them on.
    setAppEventHandler([](appEvent& e) { return appSignals::hub().deliver(e); });
    dspWndRecInit();
    uiServices u{};
    dspFillProgressServices(u);
    setUiServices(&u);
    {
      std::lock_guard g(g_lock);
      g_added.clear();
    }
    g_stopAtFirst = false;
    connection_ = QObject::connect(&appSignals::hub(), &appSignals::addCatalogFile, &appSignals::hub(),
                                   [](const strBlock& path, uint32_t folderId, int64_t* answer) {
                                     std::lock_guard g(g_lock);
                                     g_added.emplace_back(strToFileName(path), folderId);
                                     if (g_stopAtFirst) dspPrgCancel(g_run);
                                     *answer = 0;
                                   });
  }
  void TearDown() override {
    QObject::disconnect(connection_);
    setUiServices(nullptr);
  }
  void waitForTheRun() {
    ASSERT_TRUE(testui::pumpUntil([] { return dspPrgOpenWindows() == 0 && dspPrgStopWorkers(0); }, 120000));
  }
  std::string titleOf(uint32_t id) {
    const dspWndRecPtr r = dspWndRecFind(id);
    if (!r) return {};
    std::lock_guard g(r->lock);
    return r->title.toStdString();
  }
  static uint32_t lastCatalog() {
    const std::vector<CatHeader*> all = dbCatSnapshot();
    return all.empty() ? 0 : all.back()->catalogId;
  }

  scannedCatalogs lib;
  logCapture log{2};
  QMetaObject::Connection connection_;
};

// The catalog's root exports the whole catalog under its own name; a folder
// with two levels below it carries every item below it.
TEST_F(catalogExport, TheRootExportsTheCatalogAndAFolderEverythingBelowIt) {
  const uint32_t cat = lib.scan("Trips", lib.folder(0, "Disks"),
                                {{"top.txt", "t"}, {"Sea/a.txt", "a"}, {"Sea/2019/b.txt", "b"}, {"Sea/2019/May/c.txt", "c"}});
  ASSERT_NE(cat, 0u);
  const uint32_t items = dbCatValue(cat, 1101);
  uint32_t run = 0;
  ASSERT_EQ(dspExportCatalog(cat, 0, &run), stOk);
  waitForTheRun();
  EXPECT_EQ(titleOf(run), "Exporting folder 'Trips' to a new catalog");
  const uint32_t whole = lastCatalog();
  ASSERT_NE(whole, cat);
  EXPECT_EQ(dbCatValue(whole, 1101), items);

  // "Sea" and the five below it: Sea, a.txt, 2019, b.txt, May, c.txt.
  DA top = scannedCatalogs::topItems(cat);
  Token sea{};
  for (uint64_t i = 0; i < memCountDA(&top); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&top, i));
    strBlock n = dbTokenText(t, 1, 0, -1);
    if (strViewToUtf8(strView(n)) == "Sea") sea = t;
    memFreeDA(&n);
  }
  memFreeDA(&top);
  ASSERT_NE(sea.kind, 0);
  ASSERT_EQ(dspExportCatalog(cat, int32_t(sea.id3), &run), stOk);
  waitForTheRun();
  EXPECT_EQ(titleOf(run), "Exporting folder 'Sea' to a new catalog");
  const uint32_t folder = lastCatalog();
  ASSERT_NE(folder, whole);
  EXPECT_EQ(dbCatValue(folder, 1101), 5u) << "the items below Sea";
}

// Stop during the export: the log says so with 22036.
TEST_F(catalogExport, StopEndsTheExportWithItsLine) {
  const uint32_t cat = lib.scan("Stopped", lib.folder(0, "Disks"), {{"a.txt", "a"}, {"b.txt", "b"}});
  ASSERT_NE(cat, 0u);
  uiServices u{};
  dspFillProgressServices(u);
  // Stop as soon as the export reports its first position.
  static auto position = u.progressPos;
  u.progressPos = [](uint32_t id, uint64_t pos) -> int32_t {
    dspPrgCancel(id);
    return position(id, pos);
  };
  setUiServices(&u);
  ASSERT_EQ(dspExportCatalog(cat, 0), stOk);
  waitForTheRun();
  EXPECT_EQ(log.count("catalog export canceled."), 1u);
}

// Three saved catalog files and a path that is gone, dropped on a catalog
// folder: the three are copied into its folder and handed on as 32905, the
// gone one is not counted, the bar's range is the number of paths, and the
// sync thread's pause is undone. Stop at the first file ends the run there.
TEST_F(catalogExport, DroppedCatalogFilesAreCopiedAndHandedOn) {
  const uint32_t from = lib.folder(0, "From");
  const uint32_t to = lib.folder(0, "To");
  const std::string drops = testenv::freshDir("drops");
  std::vector<std::string> paths;
  for (const char* name : {"One", "Two", "Three"}) {
    const uint32_t cat = dbTestSavedCatalog(from, name);
    strBlock saved = dbCatFilePath(cat);
    const std::string file = strToFileName(saved);
    memFreeDA(&saved);
    paths.push_back(drops + "/" + fs::path(file).filename().string());
    fs::copy_file(file, paths.back());
  }
  std::string target = dbTestUtf8(dbTokenPath(tokenCatFolder(to), true));
  if (!target.empty() && target.back() == '/') target.pop_back();
  uint32_t run = 0;
  ASSERT_EQ(dspStartCatalogCopy(to, paths, &run), stOk);
  waitForTheRun();
  ASSERT_EQ(g_added.size(), 3u);
  for (size_t i = 0; i < 3; ++i) {
    EXPECT_EQ(g_added[i].second, to);
    EXPECT_EQ(fs::path(g_added[i].first).parent_path().string(), target);
    EXPECT_TRUE(fs::exists(g_added[i].first));
  }
  {
    const dspWndRecPtr r = dspWndRecFind(run);
    ASSERT_NE(r, nullptr);
    std::lock_guard g(r->lock);
    EXPECT_EQ(r->total, 3u);
  }
  EXPECT_EQ(lsSyncThreadPauses(), 0u);

  g_added.clear();
  paths.insert(paths.begin(), drops + "/gone.orvisto7");
  g_stopAtFirst = true;
  ASSERT_EQ(dspStartCatalogCopy(to, paths, &g_run), stOk);
  waitForTheRun();
  EXPECT_EQ(g_added.size(), 1u) << "the gone path is passed over, and the run stops after the first file";
  EXPECT_TRUE(log.has("catalog copy canceled."));
  EXPECT_EQ(lsSyncThreadPauses(), 0u);
}

}  // namespace
