/*
 * Runs lsAddCatalogFile and the sample-catalog calls on real files in a fresh folder and checks
 * database, disk and posted events together. A world has the program write two catalogs, keeps
 * their bytes, empties the lists again and installs the path and event hooks, which its destructor
 * takes out. The tests write sources beside or inside the catalog root, add them and look up the
 * newest record with lastCatalog. The hooks and g_posted are shared by the whole process, so a
 * world has to outlive the calls made under it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileSync.h"
#include "catalogfiles/catalogfilesFixtures_test.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbTokenPath.h"
#include "logCapture.h"

namespace fs = std::filesystem;

namespace {

// The app events posted (event, value).
std::mutex g_lock;
// Read and written under g_lock, since the hook runs on whichever thread posts.
std::vector<std::pair<uint32_t, int64_t>> g_posted;

struct world {
  dbTestStorage storage;
  std::string base = testenv::freshDir("add");
  std::string root = base + "/Catalogs";
  std::string trip, holiday;  // catalog files' bytes, written by the catalog writer

  world() {
    lsRegisterHooks();
    // Two catalogs written by the program's writer, in folders of their own.
    const uint32_t a = cftest::savedCatalog(true, 2, true, "Trip");
    trip = testenv::readFile(cftest::pathOf(a));
    const uint32_t b = cftest::savedCatalog(false, 1, false, "Holiday");
    holiday = testenv::readFile(cftest::pathOf(b));
    // The bytes are in memory by now, so both catalogs are dropped from the lists: the tests count
    // records and pick the newest one.
    dbFreeCatList();
    dbFreeCatFldList();
    dbInitCatList();
    dbInitCatFldList();
    fs::create_directories(root);
    cftest::useRootFolder(root);
    dbDriveHooks d{};
    // lsAddCatalogFile asks this hook where the folder lies on disk; an empty answer makes it
    // return stOk with nothing done.
    d.itemPath = [](const Token* t, bool) { return dbTokenPath(*t, true); };
    dbSetDriveHooks(&d);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void*, int64_t value) -> uint16_t {
      std::lock_guard g(g_lock);
      g_posted.emplace_back(ev, value);
      return 0;
    };
    setShellUpcalls(&s);
    std::lock_guard g(g_lock);
    g_posted.clear();
  }
  ~world() {
    setShellUpcalls(nullptr);
    dbSetDriveHooks(nullptr);
  }
  std::string outside(const std::string& rel, const std::string& bytes) {
    fs::create_directories(fs::path(base + "/" + rel).parent_path());
    return testenv::writeFile(base + "/" + rel, bytes);
  }
  std::vector<std::string> rootFiles() const {
    std::vector<std::string> v;
    for (const auto& e : fs::directory_iterator(root)) v.push_back(e.path().filename().string());
    // A directory iterator gives no fixed order, and the lists from before and after an add are
    // compared as they are.
    std::sort(v.begin(), v.end());
    return v;
  }
};

// The source as a marked path: lsAddCatalogFile frees it on every return (ASan sees a leak otherwise).
statusCode addMarked(const std::string& path, uint32_t folder, bool add, std::string* copied) {
  strBlock p = strFromFileName(path);
  strSetTempMark(&p);
  // Stays empty when nothing was copied, which the caller sees as an empty string.
  strBlock out{};
  const statusCode st = lsAddCatalogFile(p, folder, add, copied ? &out : nullptr, 0);
  if (copied) *copied = strLength(out) ? strToFileName(out) : "";
  memFreeDA(&out);
  return st;
}

// Takes the highest id for the newest record; 0 when there is no catalog.
uint32_t lastCatalog() {
  uint32_t id = 0;
  for (CatHeader* h : dbCatSnapshot()) id = std::max(id, h->catalogId);
  return id;
}

std::string text(uint32_t catId, uint32_t type) { return dbTestUtf8(dbCatText(catId, type)); }

TEST(AddCatalogFile, CopiesAddsOrRefuses) {
  world w;
  const std::string jpeg = "\xFF\xD8\xFF\xE0" + std::string(400, 'j');
  const std::string inFolder = testenv::writeFile(w.root + "/in.hlv", w.holiday);
  // Three bytes are missing at the end: the header still reads, so the file passes the probe and
  // is copied, but loading finds it short and adds no record.
  const std::string shortBytes = w.trip.substr(0, w.trip.size() - 3);
  const std::string old = w.outside("CatalogsOld/x.hlv", w.holiday);
  struct row {
    const char* what;
    std::string source;
    bool add;
    statusCode result;
    const char* copiedName;  // empty: nothing copied
    int added;
  };
  // The order counts: the third row gets trip1.hlv because the first has already put trip.hlv into
  // the folder. The sources are all written while this table is built, before the first add.
  const std::vector<row> rows = {
      {"outside: copied and added", w.outside("out/trip.hlv", w.trip), true, stOk, "trip.hlv", 1},
      {"already in the folder: added in place", inFolder, true, stOk, "", 1},
      {"a taken name: a unique one", w.outside("out2/trip.hlv", w.trip), true, stOk, "trip1.hlv", 1},
      {"a JPEG: refused", w.outside("out/photo.hlv", jpeg), true, stFail, "", 0},
      {"add off: copied only", w.outside("out3/only.hlv", w.holiday), false, stOk, "only.hlv", 0},
      {"short: copied, not added", w.outside("out/short.hlv", shortBytes), true, stOk, "short.hlv", 0},
      {"a folder whose name begins like the catalog folder's", old, true, stOk, "x.hlv", 1},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    const uint32_t before = dbCatCount();
    const std::vector<std::string> filesBefore = w.rootFiles();
    std::string copied;
    EXPECT_EQ(addMarked(r.source, 0, r.add, &copied), r.result);
    EXPECT_EQ(dbCatCount(), before + r.added);
    if (*r.copiedName) {
      EXPECT_EQ(copied, w.root + "/" + r.copiedName);
      EXPECT_EQ(testenv::readFile(copied), testenv::readFile(r.source));
      EXPECT_EQ(w.rootFiles().size(), filesBefore.size() + 1);
    } else {
      EXPECT_EQ(copied, "");
      EXPECT_EQ(w.rootFiles(), filesBefore);
    }
    if (r.added) {
      const uint32_t id = lastCatalog();
      // Starts at 99 so that the expected 0 has to come from the call.
      uint32_t folder = 99;
      dbCatParentFolder(id, &folder);
      EXPECT_EQ(folder, 0u);
      EXPECT_EQ(text(id, ceFileName), *r.copiedName ? r.copiedName : fs::path(r.source).filename().string());
      EXPECT_EQ(cftest::pathOf(id), *r.copiedName ? copied : r.source);
    }
  }
  // The original beside the catalog folder stays where it was.
  EXPECT_EQ(testenv::readFile(old), w.holiday);
}

TEST(AddCatalogFile, LinksFifosAndFoldersWithoutPath) {
  world w;
  const std::string target = w.outside("elsewhere/trip.hlv", w.trip);
  const std::string link = w.root + "/trip link.hlv";
  // A relative target, taken from the link's own folder: root/../elsewhere/trip.hlv folds to the
  // absolute path expected below.
  ASSERT_EQ(::symlink("../elsewhere/trip.hlv", link.c_str()), 0);
  std::string copied;
  ASSERT_EQ(addMarked(link, 0, true, &copied), stOk);
  EXPECT_EQ(copied, "");
  const uint32_t id = lastCatalog();
  EXPECT_EQ(dbCatNameFlag(id), 1);
  EXPECT_EQ(text(id, ceFileName), "trip link.hlv");
  EXPECT_EQ(text(id, ceShortcutTarget), target);
  EXPECT_EQ(text(id, ceShortcutFileName), "trip.hlv");
  EXPECT_TRUE(fs::is_symlink(link));

  // A FIFO is refused at once (opening it would wait for a writer).
  const std::string fifo = w.base + "/pipe.hlv";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(addMarked(fifo, 0, true, nullptr), stFail);
  EXPECT_EQ(addMarked(w.base + "/missing.hlv", 0, true, nullptr), stFail);

  // A catalog folder without a folder on disk: nothing copied or added.
  dbSetDriveHooks(nullptr);
  const uint32_t before = dbCatCount();
  // The source is a good catalog, so stOk without a new record comes from the empty folder path,
  // not from a refusal.
  EXPECT_EQ(addMarked(target, 0, true, &copied), stOk);
  EXPECT_EQ(dbCatCount(), before);
  EXPECT_EQ(copied, "");
}

TEST(AddCatalogFile, TheSampleCatalog) {
  world w;
  const std::string program = testenv::freshDir("program");
  logCapture log;
  strBlock folder = strFromFileName(program + "/");
  EXPECT_NE(lsProvideSampleCatalogFrom(folder), stOk);
  EXPECT_TRUE(log.has("demo catalog could not be provided..."));
  testenv::writeFile(program + "/Orvisto Demo Catalog.hlv", w.trip);
  {
    // Emptied so that the event found below comes from this add.
    std::lock_guard g(g_lock);
    g_posted.clear();
  }
  EXPECT_EQ(lsProvideSampleCatalogFrom(folder), stOk);
  memFreeDA(&folder);
  EXPECT_TRUE(log.has("provided demo catalog..."));
  EXPECT_TRUE(fs::exists(w.root + "/Orvisto Demo Catalog.hlv"));
  const uint32_t id = lastCatalog();
  uint32_t parent = 99;
  dbCatParentFolder(id, &parent);
  EXPECT_EQ(parent, 0u);
  std::lock_guard g(g_lock);
  // The value 1 is the notifyMode lsProvideSampleCatalogFrom passes on.
  EXPECT_NE(std::find(g_posted.begin(), g_posted.end(), std::pair<uint32_t, int64_t>{appEventCatalogAdded, 1}),
            g_posted.end());
}

}  // namespace
