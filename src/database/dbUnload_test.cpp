/*
 * Checks how unloading, deleting and releasing catalogs behave, with catalogs built in memory over
 * a fresh library folder. The fixture gives each test its catalogs with chosen use flags. A
 * recorder then shows which events were posted and which dialogs were asked, while the catalog's
 * header and use flags show what the call left behind. The last test adds threads, because its
 * subject is who waits for a catalog's lock.
 */
#include "database/dbUnload.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <thread>

#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "dbRecorder.h"
#include "logCapture.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

class Unload : public ::testing::Test {
 protected:
  // Confirmation starts switched off, so a deletion that is not silent runs through without a
  // dialog until a test turns the option on.
  void SetUp() override {
    root_ = testenv::freshDir("library");
    dbTestRootFolder(root_);
    optSetBool(prfConfirmDeletion, 0);
  }
  void TearDown() override { optReleaseRecord(); }
  // A catalog with a few items in memory, its use flags as given.
  uint32_t loaded(uint16_t use, uint32_t folder = 0) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = folder;
    const uint32_t id = dbTestAdd(h, {{ceFileName, "c" + std::to_string(h.catalogId) + ".orvisto7"}});
    dbTestLoadItems(id, {itemInfo{1, 0, 0, 0, 0, 0, 0, 0}, itemInfo{2, 1, 0, 0, 0, 0, 0, 0}},
                    {{1, 1, "folder"}, {2, 1, "file"}});
    // Written straight into the header, past the claiming functions, so a busy mark looks as if
    // another thread had set it.
    dbGetCatPtr(id)->useFlags = use;
    return id;
  }
  // Works after an unload too, since that drops the data and leaves the header in the list; after
  // a deletion there is no header to ask.
  static bool isLoaded(uint32_t id) { return dbCatDataCounts(dbGetCatPtr(id)); }

  dbTestStorage storage_;
  std::string root_;
};

TEST_F(Unload, BusyMarksDecide) {
  dbRecorder rec;
  logCapture log(2);
  // Not loaded: nothing to do, nothing posted, nothing logged.
  const uint32_t bare = dbTestAdd(dbTestHeader());
  // Counted after the catalog is added, so that only lines logged by the unload itself could
  // change the number.
  const size_t lines = log.all().size();
  EXPECT_EQ(dbUnloadCatalog(bare, true, false, nullptr), stOk);
  EXPECT_TRUE(rec.events().empty());
  EXPECT_EQ(log.all().size(), lines);

  // With onlyIdle just 0x0001 is tolerated, otherwise 0x0001 and 0x0004. Shown (4) therefore fails
  // against the mask 0xFFFE but passes 0xFFFA. The posted value is 1 for flags above 1: kept
  // loaded alone gives 0, shown and kept (5) gives 1. The -1 in refused rows is not compared.
  const struct {
    const char* what;
    uint16_t use;
    bool onlyIdle;
    statusCode want;
    uint16_t after;
    int64_t inUse;
  } rows[] = {
      {"idle", 0, true, stOk, 0, 0},
      {"kept loaded counts as idle", catUseKeepLoaded, true, stOk, 0, 0},
      {"shown, only when idle", catUseShown, true, stFail, catUseShown, -1},
      {"shown", catUseShown, false, stOk, 0, 1},
      {"shown and kept", catUseShown | catUseKeepLoaded, false, stOk, 0, 1},
      {"item data walked", catUseItemStore, false, stFail, catUseItemStore, -1},
      {"searched", catUseSearched, false, stFail, catUseSearched, -1},
      {"being saved", catUseSaving, false, stFail, catUseSaving, -1},
      {"being scanned", catUseScan, false, stFail, catUseScan, -1},
      {"being loaded", catUseLoading, false, stFail, catUseLoading, -1},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    rec.events().clear();
    const uint32_t id = loaded(r.use);
    // Not zero beforehand, so a refused unload must really have written the 0 expected below.
    uint64_t freed = 99;
    EXPECT_EQ(dbUnloadCatalog(id, r.onlyIdle, false, &freed), r.want);
    EXPECT_EQ(dbCatUseFlags(id), r.after);
    EXPECT_EQ(isLoaded(id), r.want != stOk);
    if (r.want == stOk) {
      EXPECT_GT(freed, 0u);
      ASSERT_EQ(rec.events().size(), 1u);
      EXPECT_EQ(rec.events()[0].id, appEventCatalogUnloaded);
      EXPECT_EQ(rec.events()[0].token.id2, id);
      EXPECT_EQ(rec.events()[0].value, r.inUse);
    } else {
      EXPECT_EQ(freed, 0u);
      EXPECT_TRUE(rec.events().empty());
    }
  }
  EXPECT_EQ(dbUnloadCatalog(4242, false, false, nullptr), stFail);
  // The loaded bytes the quota counts go down by what was freed.
  const uint32_t id = loaded(0);
  // The unload subtracts only when the count holds at least the freed bytes, so it starts well
  // above them.
  dbSetCatDataBytes(1000000);
  uint64_t freed = 0;
  ASSERT_EQ(dbUnloadCatalog(id, true, false, &freed), stOk);
  EXPECT_EQ(dbCatDataBytes(), 1000000 - freed);
  EXPECT_TRUE(log.has("catalog unloaded"));
  EXPECT_TRUE(log.has("catalog released"));
}

TEST_F(Unload, TheCatalogsBelowAToken) {
  dbRecorder rec;
  const uint32_t a = dbTestFolder(0, "A"), b = dbTestFolder(a, "B");
  const uint32_t inA = loaded(0, a), inB = loaded(0, b), inRoot = loaded(0, 0);
  EXPECT_EQ(dbUnloadTokenCatalogs(tokenCatFolder(a)), stOk);
  EXPECT_FALSE(isLoaded(inA));
  EXPECT_FALSE(isLoaded(inB));
  EXPECT_TRUE(isLoaded(inRoot));
  // The unload loop ends at the first status other than stOk; catalogs already unloaded answer
  // stOk and so do not cut it short.
  EXPECT_EQ(dbUnloadTokenCatalogs(tokenCatFolder(0)), stOk);
  EXPECT_FALSE(isLoaded(inRoot));
  EXPECT_EQ(dbUnloadTokenCatalogs(tokenItem(inRoot, 1)), stFail);
}

TEST_F(Unload, DeletingACatalog) {
  dbRecorder rec;
  // Not in the list: its message, and 0.
  EXPECT_EQ(dbDeleteCatalog(4242, true, false), stOk);
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{0});
  rec.shown().clear();

  // Without the confirmation option nothing is asked; the file goes to the trash.
  const uint32_t id = loaded(0);
  // Has to match the ceFileName text that loaded() stored, from which the deletion finds the file.
  const std::string file = root_ + "/c" + std::to_string(id) + ".orvisto7";
  testenv::writeFile(file, "catalog");
  ASSERT_EQ(dbDeleteCatalog(id, true, false), stOk);
  EXPECT_TRUE(rec.shown().empty());
  EXPECT_FALSE(fs::exists(file));
  EXPECT_TRUE(fs::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/c" + std::to_string(id) +
                         ".orvisto7"));
  EXPECT_EQ(dbGetCatPtr(id), nullptr);
  EXPECT_FALSE(dbCatHasEntry(id, ceFileName));
  ASSERT_EQ(rec.events().size(), 2u);  // unloaded, then removed
  EXPECT_EQ(rec.events()[1].id, appEventObjectRemoved);
  EXPECT_EQ(rec.events()[1].token.id2, id);

  // With it: the dialog decides.
  optSetBool(prfConfirmDeletion, 1);
  const uint32_t asked = loaded(0);
  rec.answer() = uiAnswerCancel;
  // The question comes before the unload, so declining leaves the data loaded as well as the
  // header listed.
  EXPECT_EQ(dbDeleteCatalog(asked, false, false), stCancelled);
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{uiDlgConfirmDeletion});
  EXPECT_NE(dbGetCatPtr(asked), nullptr);
  EXPECT_TRUE(isLoaded(asked));
  // The recorder would still answer Cancel here, so success means that no dialog was consulted.
  EXPECT_EQ(dbDeleteCatalog(asked, false, true), stOk);  // silent: no question
  EXPECT_EQ(rec.shown().size(), 1u);
  EXPECT_EQ(dbGetCatPtr(asked), nullptr);

  // A file that cannot go to the trash keeps the catalog in the list.
  const uint32_t kept = loaded(0);
  const std::string keptFile = root_ + "/c" + std::to_string(kept) + ".orvisto7";
  testenv::writeFile(keptFile, "catalog");
  const std::string trash = std::string(std::getenv("XDG_DATA_HOME")) + "/Trash";
  // A plain file where the trash folder belongs makes the move fail with something other than
  // stFileNotFound, which the deletion would count as success.
  fs::remove_all(trash);
  testenv::writeFile(trash, "not a folder");
  EXPECT_NE(dbDeleteCatalog(kept, true, true), stOk);
  // Only the header is checked: the data was already unloaded before the file deletion failed.
  EXPECT_NE(dbGetCatPtr(kept), nullptr);
  EXPECT_TRUE(fs::exists(keptFile));
  fs::remove(trash);
  // A catalog busy with a reader is not deleted either.
  const uint32_t busy = loaded(catUseSearched);
  EXPECT_EQ(dbDeleteCatalog(busy, false, true), stFail);
  EXPECT_NE(dbGetCatPtr(busy), nullptr);
}

TEST_F(Unload, ReleasingEveryCatalog) {
  dbRecorder rec;
  const uint32_t a = loaded(0), b = loaded(catUseKeepLoaded);
  ASSERT_EQ(dbReleaseAllCatalogs(), stOk);
  EXPECT_EQ(dbCatCount(), 0u);
  EXPECT_EQ(dbGetCatPtr(a), nullptr);
  EXPECT_EQ(dbGetCatPtr(b), nullptr);
  EXPECT_EQ(dbCatNames()->used, 0u);
}

// A thread that holds one catalog's lock never waits for another's: while
// another thread edits a changed catalog, its unload gives up at once
// instead of waiting to save it; holding nothing, it waits as before.
TEST_F(Unload, HoldingOneCatalogsLockNeverWaitsForAnother) {
  const uint32_t held = loaded(0), other = loaded(0);
  // Marks the catalog as changed, so that an unload with saveFirst reaches the decision whether to
  // save.
  dbGetCatPtr(other)->changedFlags = 1;
  std::atomic<bool> taken{false}, done{false};
  std::thread writer([&] {
    dbCatWriteLock alone(other);
    taken = true;
    while (!done) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  });
  while (!taken) std::this_thread::yield();
  {
    // Any catalog lock held by this thread is enough to make the unload refuse to wait.
    dbCatReadLock reading(held);
    // Gives up at the changed flags, before claiming the catalog.
    EXPECT_EQ(dbUnloadCatalog(other, true, true, nullptr), stFail);
    // Without saveFirst it gets further: it claims the catalog, fails to get the lock the writer
    // holds, and takes its loading mark back. A mark left behind would make the unload below fail.
    EXPECT_EQ(dbUnloadCatalog(other, false, false, nullptr), stFail);
  }
  EXPECT_TRUE(isLoaded(other));
  std::thread unloader([&] { EXPECT_EQ(dbUnloadCatalog(other, false, false, nullptr), stOk); });
  // Time for the unloader to reach the lock. If it starts late the check still holds, as the
  // catalog is loaded either way.
  std::this_thread::sleep_for(std::chrono::milliseconds(20));
  EXPECT_TRUE(isLoaded(other));
  // Must precede the joins: the writer keeps its lock until it sees this, and the unloader waits
  // for that lock.
  done = true;
  writer.join();
  unloader.join();
  EXPECT_FALSE(isLoaded(other));
}

}  // namespace
