#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <condition_variable>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "catalogfiles/startFixtures_test.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "platform/sysError.h"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;

std::mutex g_lock;
std::condition_variable g_cv;
bool g_held = false, g_release = false;
std::vector<std::pair<uint32_t, int64_t>> g_events;
std::atomic<uint32_t> g_now{5000};

std::string u8(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

// A catalog folder on disk of three levels with catalogs of both forms, read by
// the header scan; the sync thread holds in its first pass, so that the test
// runs AutoSync itself under its sync id.
class AutoSync : public starttest::world {
 protected:
  void SetUp() override {
    world::SetUp();
    {
      std::lock_guard g(g_lock);
      g_held = g_release = false;
      g_events.clear();
    }
    g_now = 5000;
    lsRegisterHooks();
    base_ = testenv::freshDir("as");
    lib_ = base_ + "/lib";
    fs::create_directories(lib_ + "/A/Deep");
    fs::create_directories(lib_ + "/B");
    starttest::catalogFile(lib_ + "/Trip.orvisto7", "Trip");
    starttest::catalogFile(lib_ + "/A/Holiday.orvisto7", "Holiday");
    starttest::catalogFile(lib_ + "/A/Deep/Third.orvisto7", "Third");
    starttest::catalogFile(lib_ + "/B/Beta.orvisto7", "Beta");
    store(lib_);
    ASSERT_EQ(lsInitRCF(false), stOk);
    ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
    ASSERT_EQ(dbCatCount(), 4u);

    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t value) -> uint16_t {
      if (ev == appEventUiRequest) {
        lsRunCatRequest(static_cast<lsCatRequest*>(payload));
        return 0;
      }
      std::lock_guard g(g_lock);
      g_events.emplace_back(ev, value);
      return 0;
    };
    setShellUpcalls(&s);
    dbSetTickSource([] { return g_now.load(); });
    dbSetSleep([](uint32_t ms) { g_now += ms; });
    lsSyncHooks h{};
    h.autoSync = [](const Token&, bool, bool, bool, uint32_t) {
      std::unique_lock l(g_lock);
      g_held = true;
      g_cv.notify_all();
      g_cv.wait(l, [] { return g_release; });
      return stOk;
    };
    lsSetSyncHooks(&h);
    optSetBool(prfUseAutoSync, 1);
    optSetBool(prfLogAutoSync, 1);
    ASSERT_EQ(lsStartSyncThread(false), stOk);
    id_ = lsCurrentSyncId();
    std::unique_lock l(g_lock);
    ASSERT_TRUE(g_cv.wait_for(l, 20s, [] { return g_held; }));
  }
  void TearDown() override {
    {
      std::lock_guard g(g_lock);
      g_release = true;
    }
    g_cv.notify_all();
    EXPECT_TRUE(lsStopSyncThread(10000));
    lsSetSyncHooks(nullptr);
    lsInjectAutoSyncError("", 0);
    dbSetSleep(nullptr);
    dbSetTickSource(nullptr);
    dbSetReloadHooks(nullptr);
    world::TearDown();
  }
  statusCode pass(uint32_t folderId) { return lsAs(tokenCatFolder(folderId), true, false, true, id_); }
  uint32_t folder(const std::string& name) const {
    for (const catFld& r : dbCatFldRecords())
      if (u8(dbCatFldText(r.folderId, cfName)) == name) return r.folderId;
    return dbNoFolder;
  }
  uint32_t catalog(const std::string& fileName) const {
    for (CatHeader* h : dbCatSnapshot())
      if (u8(dbCatText(h->catalogId, ceFileName)) == fileName) return h->catalogId;
    return dbNoCatalog;
  }
  std::vector<std::pair<uint32_t, int64_t>> events() const {
    std::lock_guard g(g_lock);
    return g_events;
  }

  std::string base_, lib_;
  uint32_t id_ = 0;
};

TEST_F(AutoSync, FoldersAndCatalogsChangedOnDisk) {
  logCapture log(2);
  const uint32_t a = folder("A"), b = folder("B"), deep = folder("Deep");
  ASSERT_NE(a, dbNoFolder);
  ASSERT_NE(deep, dbNoFolder);
  const uint32_t trip = catalog("Trip.orvisto7");

  // The catalog folder's parent renamed away: nothing is deleted, not even below it.
  fs::rename(base_, base_ + ".away");
  EXPECT_EQ(pass(0), stOk);
  EXPECT_TRUE(log.has("lsAs: catFolder RCF not found? Deletion prevented... pending. "));
  pass(a);
  pass(deep);
  EXPECT_EQ(dbCatFldCount(), 4u);
  EXPECT_EQ(dbCatCount(), 4u);
  fs::rename(base_ + ".away", base_);
  EXPECT_EQ(pass(0), stOk);
  EXPECT_EQ(folder("A"), a);
  EXPECT_EQ(catalog("Trip.orvisto7"), trip);
  EXPECT_EQ(dbCatCount(), 4u);

  // An error other than "not found" holds a plain folder back.
  lsInjectAutoSyncError(lib_ + "/B", pf::errAccessDenied);
  pass(b);
  EXPECT_EQ(folder("B"), b);
  lsInjectAutoSyncError("", 0);

  // A plain folder removed goes at once, with its catalogs.
  fs::remove_all(lib_ + "/B");
  pass(b);
  EXPECT_EQ(folder("B"), dbNoFolder);
  EXPECT_EQ(catalog("Beta.orvisto7"), dbNoCatalog);
  EXPECT_TRUE(log.has("lsAs: catFolder no longer exists. deleted. "));

  // A catalog renamed on disk: deleted and added again under its new name in one pass.
  fs::rename(lib_ + "/Trip.orvisto7", lib_ + "/Trip2.orvisto7");
  {
    std::lock_guard g(g_lock);
    g_events.clear();
  }
  EXPECT_EQ(pass(0), stOk);
  EXPECT_EQ(catalog("Trip.orvisto7"), dbNoCatalog);
  const uint32_t trip2 = catalog("Trip2.orvisto7");
  EXPECT_NE(trip2, dbNoCatalog);
  EXPECT_NE(trip2, trip);
  EXPECT_TRUE(log.has("lsAs: catalog no longer exists. deleted. "));
  EXPECT_TRUE(log.has("newCat: found new catalog. added to database. "));
  const auto ev = events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.front(), (std::pair<uint32_t, int64_t>{appEventSyncCatalog, 0}));
  EXPECT_NE(std::find(ev.begin(), ev.end(), std::pair<uint32_t, int64_t>{appEventSyncStatus, 1}), ev.end());

  // Write protection follows the file's mode bits (also as root).
  ::chmod((lib_ + "/Trip2.orvisto7").c_str(), 0444);
  pass(0);
  EXPECT_EQ(dbGetCatPtr(trip2)->fileAccess, catAccessReadOnly);
  ::chmod((lib_ + "/Trip2.orvisto7").c_str(), 0644);
  pass(0);
  EXPECT_EQ(dbGetCatPtr(trip2)->fileAccess, catAccessWritable);

  // Names: "._" files and the copies kept of damaged catalogs are never
  // opened, other dot files are catalogs as any; a FIFO is passed over.
  starttest::catalogFile(lib_ + "/._x.orvisto7", "Apple double");
  starttest::catalogFile(lib_ + "/.x.orvisto7", "Dotted");
  starttest::catalogFile(lib_ + "/Kept.orvisto7.damaged-20261229", "Kept");
  ASSERT_EQ(::mkfifo((lib_ + "/y.hlv").c_str(), 0600), 0);
  pass(0);
  EXPECT_EQ(catalog("._x.orvisto7"), dbNoCatalog);
  EXPECT_EQ(catalog("Kept.orvisto7.damaged-20261229"), dbNoCatalog);
  EXPECT_NE(catalog(".x.orvisto7"), dbNoCatalog);
  EXPECT_EQ(catalog("y.hlv"), dbNoCatalog);
  const uint32_t count = dbCatCount();
  pass(0);
  EXPECT_EQ(dbCatCount(), count) << "a second pass finds nothing new";
}

TEST_F(AutoSync, LinkedFoldersAndTheirGracePeriod) {
  logCapture log(2);
  fs::create_directories(base_ + "/shared/inner");
  starttest::catalogFile(base_ + "/shared/S1.orvisto7", "Shared one");
  starttest::catalogFile(base_ + "/shared/inner/S2.orvisto7", "Shared two");
  // Relative, so that its target holds "..": the same folder on every pass.
  ASSERT_EQ(::symlink("../shared", (lib_ + "/Shared").c_str()), 0);
  // Links back onto the folders being synced end there.
  ASSERT_EQ(::symlink(lib_.c_str(), (lib_ + "/A/toLib").c_str()), 0);
  ASSERT_EQ(::symlink(base_.c_str(), (lib_ + "/A/toBase").c_str()), 0);
  pass(0);
  pass(folder("A"));
  uint32_t linked = dbNoFolder;
  for (const catFld& r : dbCatFldRecords())
    if (u8(dbCatFldText(r.folderId, cfShortcutName)) == "Shared") linked = r.folderId;
  ASSERT_NE(linked, dbNoFolder) << "a folder link became a linked folder";
  EXPECT_TRUE(dbCatFldLocked(linked));
  EXPECT_NE(catalog("S1.orvisto7"), dbNoCatalog) << "synced at once";
  EXPECT_NE(catalog("S2.orvisto7"), dbNoCatalog);
  EXPECT_TRUE(log.has("AutoSync: shortcut leads back into the folders being synced, skipped: "));
  for (int i = 0; i < 3; ++i) pass(0);
  for (int i = 0; i < 3; ++i) pass(linked);
  uint32_t again = dbNoFolder;
  for (const catFld& r : dbCatFldRecords())
    if (u8(dbCatFldText(r.folderId, cfShortcutName)) == "Shared") again = r.folderId;
  EXPECT_EQ(again, linked) << "the relative link keeps its folder";

  // Its target gone: held back for 300,000 ms, then deleted with its catalogs.
  fs::rename(base_ + "/shared", base_ + "/shared.gone");
  EXPECT_EQ(pass(linked), 22401);
  EXPECT_NE(catalog("S1.orvisto7"), dbNoCatalog);
  g_now += 299000;
  pass(linked);
  EXPECT_NE(catalog("S1.orvisto7"), dbNoCatalog);
  g_now += 2000;
  pass(linked);
  EXPECT_EQ(catalog("S1.orvisto7"), dbNoCatalog);
  EXPECT_EQ(catalog("S2.orvisto7"), dbNoCatalog);
}

TEST_F(AutoSync, BusyFoldersPausesAndTheFolderInfoFile) {
  logCapture log(2);
  const uint32_t a = folder("A");
  // A busy folder: ten waits, then -1, the mark left set.
  ASSERT_TRUE(dbClaimCatFldSync(a));
  const uint32_t before = g_now;
  EXPECT_EQ(pass(a), stFail);
  EXPECT_EQ(g_now - before, 40000u);
  EXPECT_FALSE(dbClaimCatFldSync(a));
  dbReleaseCatFldSync(a);

  // A newer folder-info file: its text and label are taken over, 32771 sent once.
  folderInfo info;
  info.label = 5;
  info.text = u"From the partner";
  uint8_t bytes[lsFolderInfoSize];
  lsFolderInfoToBytes(info, bytes);
  testenv::writeFile(lib_ + "/A/" + lsFolderInfoName, std::string(reinterpret_cast<char*>(bytes), sizeof bytes));
  const uint32_t stored = dbTokenInt(tokenCatFolder(a), 120);
  {
    std::lock_guard g(g_lock);
    g_events.clear();
  }
  pass(a);
  EXPECT_EQ(u8(dbCatFldText(a, cfComment)), "From the partner");
  catFld* r = nullptr;
  ASSERT_EQ(dbFindCatFld(a, &r), stOk);
  EXPECT_EQ(r->label, 5u);
  EXPECT_GT(dbTokenInt(tokenCatFolder(a), 120), stored);
  auto changed = [&] {
    const auto ev = events();
    return std::count(ev.begin(), ev.end(), std::pair<uint32_t, int64_t>{appEventObjectChanged, 0});
  };
  EXPECT_EQ(changed(), 1);
  pass(a);
  EXPECT_EQ(changed(), 1) << "taken over once";

  // A pause from another thread ends the pass before the next entry, with 33569.
  {
    std::lock_guard g(g_lock);
    g_events.clear();
  }
  lsSyncThreadPause();
  EXPECT_EQ(lsAs(tokenCatFolder(0), true, false, true, id_), stOk);
  lsSyncThreadResume();
  EXPECT_TRUE(events().empty()) << "a pause held at entry: nothing done";
}

// A later pass reads again only the catalog files that changed since the last
// look (name, size, modification time, identity) or whose catalog left the folder.
TEST_F(AutoSync, LaterPassesReadOnlyChangedFiles) {
  const uint32_t a = folder("A");
  ASSERT_NE(a, dbNoFolder);
  const std::string second = lib_ + "/A/Second.orvisto7";
  starttest::catalogFile(second, "Second");
  auto opened = [&] {
    const uint64_t before = lsAutoSyncFilesOpened();
    EXPECT_EQ(pass(a), stOk);
    return lsAutoSyncFilesOpened() - before;
  };
  // The first pass: Holiday's header check, then both files read as catalogs.
  EXPECT_EQ(opened(), 3u);
  const uint32_t added = catalog("Second.orvisto7");
  ASSERT_NE(added, dbNoCatalog);
  EXPECT_EQ(dbCatCount(), 5u);
  // Unchanged: the two header checks only, and nothing added twice.
  EXPECT_EQ(opened(), 2u);
  EXPECT_EQ(opened(), 2u);
  EXPECT_EQ(dbCatCount(), 5u);

  // A new modification time: read again, still the same catalog.
  const std::string holiday = lib_ + "/A/Holiday.orvisto7";
  const timespec later[2] = {{0, UTIME_OMIT}, {2000000000, 5}};
  ASSERT_EQ(::utimensat(AT_FDCWD, holiday.c_str(), later, 0), 0);
  EXPECT_EQ(opened(), 3u);
  EXPECT_EQ(opened(), 2u);
  EXPECT_EQ(dbCatCount(), 5u);

  // A file replaced by another under the same name: read again.
  starttest::catalogFile(second + ".new", "Second, rewritten");
  fs::rename(second + ".new", second);
  EXPECT_EQ(opened(), 3u);
  EXPECT_EQ(opened(), 2u);

  // A catalog removed from the database while its file stays: found and added again.
  const uint32_t now = catalog("Second.orvisto7");
  ASSERT_NE(now, dbNoCatalog);
  ASSERT_EQ(dbDeleteCatalog(now, false, true), stOk);
  EXPECT_EQ(catalog("Second.orvisto7"), dbNoCatalog);
  EXPECT_EQ(opened(), 2u);
  const uint32_t back = catalog("Second.orvisto7");
  EXPECT_NE(back, dbNoCatalog);
  EXPECT_NE(back, now);
  EXPECT_EQ(dbCatCount(), 5u);
  EXPECT_EQ(opened(), 2u);

  // A new file beside the unchanged ones is the only one read.
  starttest::catalogFile(lib_ + "/A/Third copy.orvisto7", "Third copy");
  EXPECT_EQ(opened(), 3u);
  EXPECT_NE(catalog("Third copy.orvisto7"), dbNoCatalog);
  EXPECT_EQ(dbCatCount(), 6u);
}

// A catalog file rewritten elsewhere while the loaded catalog has unsaved
// changes is reloaded only when the file's date is later; without changes a
// new item count is enough.
TEST_F(AutoSync, RewrittenFileAndUnsavedChanges) {
  const uint32_t trip = catalog("Trip.orvisto7");
  ASSERT_NE(trip, dbNoCatalog);
  const std::string path = lib_ + "/Trip.orvisto7";
  auto rewrite = [&](uint32_t modified, uint32_t items) {
    cftest::catalogSpec spec;
    spec.h.modified = modified;
    cftest::addItems(&spec, items);
    spec.texts = {{1, ceName, "Trip"}, {1, ceComment, "comment of Trip"}};
    testenv::writeFile(path + ".new", cftest::catalogBytes(spec));
    fs::rename(path + ".new", path);
  };
  const uint32_t date = dbGetCatPtr(trip)->modified;
  struct row {
    const char* what;
    uint32_t modifiedStep, items;
    bool unsaved;
    uint64_t itemsAfter;
  };
  const row rows[] = {
      {"same date, more items, unsaved changes: kept", 0, 3, true, 0},
      {"same date, more items, no changes: reloaded", 0, 3, false, 3},
      {"later date, unsaved changes: reloaded", 1, 5, true, 5},
  };
  for (const row& r : rows) {
    rewrite(date + r.modifiedStep, r.items);
    if (r.unsaved) {
      ASSERT_EQ(dbCatMarkChanged(trip, catChangedTexts), stOk);
    } else {
      dbHdrStore(dbGetCatPtr(trip)->changedFlags, uint16_t{0});
    }
    EXPECT_EQ(pass(0), stOk) << r.what;
    ASSERT_NE(dbGetCatPtr(trip), nullptr) << r.what;
    EXPECT_EQ(dbGetCatPtr(trip)->itemCount, r.itemsAfter) << r.what;
    EXPECT_EQ(catalog("Trip.orvisto7"), trip) << r.what;
    EXPECT_EQ(dbCatCount(), 4u) << r.what << ": the rewritten file is no second catalog";
  }
}

TEST(CatMatchKeys, ShortTextsAndTheTextForm) {
  dbTestStorage storage;
  CatHeader h = dbTestHeader();
  h.flags = catFlagFolderCatalog;  // Windows-1252 texts
  FDA texts = dbTestTexts(h.catalogId, {{ceName, "Caf\xE9"}, {ceVolumeSerial, "\x01\x02"}, {ceStartPath, "Photos:2019:"}});
  catMatchKeys k;
  ASSERT_TRUE(lsCatMatchKeys(h, texts, &k));
  EXPECT_EQ(k.name, u"Caf\u00e9");
  EXPECT_EQ(k.value, 0x0201u) << "two bytes, zero-filled";
  EXPECT_EQ(k.volumePath, u"Photos/2019");
  memFreeFDA(&texts);
  FDA none = dbTestTexts(h.catalogId, {{ceComment, "no name"}});
  EXPECT_FALSE(lsCatMatchKeys(h, none, &k));
  memFreeFDA(&none);
}

}  // namespace
