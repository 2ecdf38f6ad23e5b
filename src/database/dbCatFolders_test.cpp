/*
 * Exercises the catalog-folder tree through its public calls, partly on real directories and
 * catalog files and partly on records alone. The fixture gives each test a new storage and a new
 * root directory; helpers then hang folders and catalogs below folder 0. Where messages, answers
 * and events matter, a dbRecorder stands in for the user interface, so a test can check what was
 * shown or removed and in which order. The last two tests turn to the walks over the tree: first
 * with parents that form cycles, then with a second thread changing the list.
 */
#include "database/dbCatFolders.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <thread>

#include "core/conversion.h"
#include "core/upcalls.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "dbCatalogTree.h"
#include "dbCatalogs.h"
#include "dbRecorder.h"
#include "logCapture.h"
#include "prefs/options.h"
#include "system/uiServices.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The answer of dbTokenMarkAge for a folder that is not found and for a token kind that carries no
// mark, as against 0 for a mark that is not set.
constexpr uint32_t M1 = 0xFFFFFFFFu;

// A catalog folder of real folders and catalog files.
class CatFolders : public ::testing::Test {
 protected:
  // Runs after storage_ is constructed, so the root folder is set on an existing storage. Writing
  // extended catalogs is switched on here; a test that switches it off changes what
  // dbTokenIsLocked answers for 64-bit catalogs.
  void SetUp() override {
    root_ = testenv::freshDir("library");
    dbTestRootFolder(root_);
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  // googletest calls this before the fixture's members are destroyed, so the option record goes
  // while storage_ still exists.
  void TearDown() override { optReleaseRecord(); }

  static uint32_t folder(uint32_t parent, const std::string& name) { return dbTestFolderOnDisk(parent, name); }
  static uint32_t catalog(uint32_t folderId, const std::string& name) { return dbTestSavedCatalog(folderId, name); }
  static std::string path(const Token& t, bool follow = true) { return dbTestUtf8(dbTokenPath(t, follow)); }
  // XDG_DATA_HOME must be set before this is called, since a std::string cannot be made from a
  // null pointer.
  static std::string trashed(const std::string& name) {
    return std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/files/" + name;
  }

  dbTestStorage storage_;
  std::string root_;
};

TEST_F(CatFolders, NewFolderTakesTheNextFreeNumberAndItsPlace) {
  dbRecorder rec;
  // These directories exist on disk only and have no records, so the search for a free name has to
  // look at the disk. The plain name, 1 and 2 are taken, which leaves 3.
  for (const char* taken : {"New Catalog Folder", "New Catalog Folder 1", "New Catalog Folder 2"})
    fs::create_directory(root_ + "/" + taken);
  Token place = tokenCatFolder(0);
  uint32_t id = 0;
  ASSERT_EQ(dbNewCatFld(&place, &id), stOk);
  EXPECT_EQ(dbTestUtf8(dbCatFldText(id, cfName)), "New Catalog Folder 3");
  EXPECT_TRUE(fs::is_directory(root_ + "/New Catalog Folder 3"));
  EXPECT_EQ(dbCatFldParent(id), 0u);
  ASSERT_EQ(rec.events().size(), 1u);
  EXPECT_EQ(rec.events()[0].id, appEventCatFolderAdded);
  EXPECT_EQ(rec.events()[0].token.id1, id);
  // From a catalog token: beside the catalog, in the catalog's folder.
  const uint32_t a = folder(0, "A");
  const uint32_t cat = catalog(a, "Holiday");
  // The catalog token is overwritten by the call: afterwards place is the token of folder A, the
  // parent of the new folder.
  place = dbCatToken(cat);
  ASSERT_EQ(dbNewCatFld(&place, &id), stOk);
  EXPECT_EQ(place.kind, tokenKindCatFolder);
  EXPECT_EQ(place.id1, a);
  EXPECT_EQ(dbCatFldParent(id), a);
  EXPECT_TRUE(fs::is_directory(root_ + "/A/New Catalog Folder"));
  // A place whose folder cannot be made is shown and changes nothing.
  fs::permissions(root_ + "/A", fs::perms::owner_read | fs::perms::owner_exec);
  const uint32_t before = dbCatFldCount();
  place = tokenCatFolder(a);
  // The superuser may write into a directory without write permission, so the creation would
  // succeed and the failure can only be tested as another user.
  if (::geteuid() != 0) {
    EXPECT_NE(dbNewCatFld(&place, &id), stOk);
    EXPECT_EQ(dbCatFldCount(), before);
    EXPECT_EQ(rec.shown().back(), uint32_t{verbCreating});
  }
  // Gives the write permission back; without it the entries of A could not be removed later by an
  // ordinary user.
  fs::permissions(root_ + "/A", fs::perms::owner_all);
}

TEST_F(CatFolders, DeletingChecksTheDiskAsksAndRemovesInOrder) {
  dbRecorder rec;
  const uint32_t a = folder(0, "A");
  const uint32_t cat = catalog(a, "Holiday");
  const uint32_t sub = folder(a, "Sub");
  testenv::writeFile(root_ + "/A/notes.txt", "mine");
  // The stray file is found before the user is asked: the refusal is the only message, and neither
  // the disk nor the list has changed.
  EXPECT_EQ(dbDeleteCatFld(a, true, true), stFail);
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{uiMsgFolderHoldsStrays});
  EXPECT_TRUE(fs::exists(root_ + "/A/notes.txt"));
  EXPECT_EQ(dbFindCatFld(a, nullptr), stOk);

  fs::remove(root_ + "/A/notes.txt");
  // The recorder gathers messages, so the refusal above must go before the next comparison with
  // the whole list.
  rec.shown().clear();
  rec.answer() = uiAnswerCancel;
  EXPECT_EQ(dbDeleteCatFld(a, true, true), stFail);
  EXPECT_EQ(rec.shown(), std::vector<uint32_t>{uiAskDeleteCatFolder});
  EXPECT_TRUE(rec.removed().empty());

  rec.answer() = uiAnswerOk;
  ASSERT_EQ(dbDeleteCatFld(a, true, true), stOk);
  // Contents go before the folder that holds them: the catalog, then the sub-folder, then A
  // itself.
  EXPECT_EQ(rec.removed(), (std::vector<uint32_t>{cat, sub, a}));
  EXPECT_FALSE(fs::exists(root_ + "/A"));
  EXPECT_TRUE(fs::is_directory(trashed("A")));
  EXPECT_TRUE(fs::exists(std::string(std::getenv("XDG_DATA_HOME")) + "/Trash/info/A.trashinfo"));
  EXPECT_EQ(dbFindCatFld(sub, nullptr), stNotFound);
  EXPECT_EQ(dbGetCatPtr(cat), nullptr);
  EXPECT_FALSE(dbCatFldText(a, cfName).data);
}

TEST_F(CatFolders, EmptyFoldersTreeOnlyAndTheRoot) {
  dbRecorder rec;
  const uint32_t empty = folder(0, "Empty");
  // Although ask is true, no question appears, because the folder holds nothing.
  ASSERT_EQ(dbDeleteCatFld(empty, true, true), stOk);
  EXPECT_TRUE(rec.shown().empty());
  EXPECT_FALSE(fs::exists(root_ + "/Empty"));

  const uint32_t kept = folder(0, "Kept");
  const uint32_t cat = catalog(kept, "Disc");
  // The path is taken while the record exists; after the deletion the catalog can no longer be
  // looked up.
  const std::string file = dbTestUtf8(dbCatFilePath(cat));
  ASSERT_EQ(dbDeleteCatFld(kept, false, true), stOk);
  EXPECT_EQ(dbFindCatFld(kept, nullptr), stNotFound);
  EXPECT_EQ(dbGetCatPtr(cat), nullptr);
  EXPECT_TRUE(fs::exists(file));

  // The root is the whole catalog folder.
  EXPECT_EQ(dbDeleteCatFld(0, true, false), stFail);
  EXPECT_EQ(dbFindCatFld(0, nullptr), stOk);
  EXPECT_TRUE(fs::is_directory(root_));
}

// A folder reached through a shortcut: only the link goes to the trash; the
// target's catalog files stay as they were.
TEST_F(CatFolders, DeletingALinkedFolderTrashesOnlyTheLink) {
  dbRecorder rec;
  const std::string target = testenv::freshDir("elsewhere");
  const uint32_t linked = dbTestLinkedFolder(0, "Linked", target);
  const uint32_t one = catalog(linked, "One"), two = catalog(linked, "Two");
  const std::string files[] = {dbTestUtf8(dbCatFilePath(one)), dbTestUtf8(dbCatFilePath(two))};
  // The catalogs were saved through the link, so their files must lie in the target directory;
  // otherwise the checksums below would prove nothing about it.
  ASSERT_EQ(fs::path(files[0]).parent_path(), fs::path(target));
  std::string before, after;
  ASSERT_EQ(testenv::run({"md5sum", files[0], files[1]}, &before), 0);
  ASSERT_EQ(dbDeleteCatFld(linked, true, true), stOk);
  EXPECT_TRUE(rec.shown().empty());
  ASSERT_EQ(testenv::run({"md5sum", files[0], files[1]}, &after), 0);
  EXPECT_EQ(before, after);
  // symlink_status looks at the link itself. A plain exists would follow it, and a link with a
  // missing target would then pass as removed.
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/Linked")));
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(trashed("Linked"))));
  EXPECT_EQ(rec.removed(), (std::vector<uint32_t>{one, two, linked}));
}

TEST_F(CatFolders, SummaryLockedTestAndMarks) {
  const uint32_t top = dbTestFolder(0, "Top"), s1 = dbTestFolder(top, "S1"), s2 = dbTestFolder(top, "S2");
  const uint32_t deeper = dbTestFolder(s1, "Deeper");
  // A quarter of the capacity is free, so 4000 and 8000 sum to 12000 with 1000 + 2000 = 3000 free.
  auto add = [](uint32_t f, uint64_t capacity, uint32_t medium) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = f;
    h.capacity = capacity;
    h.freeBytes = capacity / 4;
    h.fileCount = 10;
    h.catFileSize = 1000;
    h.mediumKind = medium;
    return dbTestAdd(h);
  };
  add(s1, 4000, 0);
  add(s2, 8000, mkAudioCd);
  catFldSummary s{};
  ASSERT_EQ(dbCatFldSummary(top, &s), stOk);
  EXPECT_EQ(s.catalogs, 2u);
  EXPECT_EQ(s.subFolders, 2u);
  EXPECT_EQ(s.capacity, 12000u);
  EXPECT_EQ(s.free, 3000u);
  EXPECT_EQ(s.files, 20u);
  EXPECT_EQ(s.fileSizes, 2000u);
  EXPECT_EQ(s.audioCDs, 1u);
  // One level deeper the sub-folder count stays that of the top.
  add(deeper, 1000, 0);
  // The same folder is asked for again at once. The catalog just added has changed the catalog
  // list, so the kept summary must not be served; it would still say 2 catalogs.
  ASSERT_EQ(dbCatFldSummary(top, &s), stOk);
  EXPECT_EQ(s.catalogs, 3u);
  EXPECT_EQ(s.subFolders, 2u);
  ASSERT_EQ(dbCatFldSummary(s1, &s), stOk);
  EXPECT_EQ(s.subFolders, 1u);
  EXPECT_EQ(dbCatFldSummary(99, &s), stNotFound);

  // Locked: a catalog in a sub-folder of a locked folder is in one; items never are.
  const uint32_t inDeeper = add(deeper, 1, 0);
  EXPECT_FALSE(dbTokenInLockedFolder(dbCatToken(inDeeper)));
  dbLockCatFld(top);
  EXPECT_TRUE(dbTokenInLockedFolder(dbCatToken(inDeeper)));
  EXPECT_TRUE(dbTokenInLockedFolder(tokenCatFolder(deeper)));
  EXPECT_FALSE(dbTokenInLockedFolder(tokenItem(inDeeper, 1)));
  // A lock works downwards only: locking Top leaves the root above it unlocked.
  EXPECT_FALSE(dbTokenInLockedFolder(tokenCatFolder(0)));

  // Marks: the first time stays until it is cleared.
  static std::atomic<uint32_t> tick{5000};
  // The lambda captures nothing and can read tick only because tick is static.
  dbSetTickSource([] { return tick.load(); });
  const Token f = tokenCatFolder(s2), c = dbCatToken(inDeeper);
  // Each round sets the mark at 5000 and moves the clock to 7000. The second mark of 6000 is
  // ignored, so the age is 7000 - 5000 = 2000; had it replaced the first, the age would be 1000.
  // The clock goes back to 5000 for the next token.
  for (const Token& t : {f, c}) {
    EXPECT_EQ(dbTokenMarkAge(t), 0u);
    EXPECT_EQ(dbSetTokenMark(t, 5000), stOk);
    tick = 7000;
    EXPECT_EQ(dbSetTokenMark(t, 6000), stOk);
    EXPECT_EQ(dbTokenMarkAge(t), 2000u);
    EXPECT_EQ(dbSetTokenMark(t, 0), stOk);
    EXPECT_EQ(dbTokenMarkAge(t), 0u);
    tick = 5000;
  }
  EXPECT_EQ(dbTokenMarkAge(tokenCatFolder(99)), M1);
  EXPECT_EQ(dbTokenMarkAge(tokenItem(inDeeper, 1)), M1);
  EXPECT_EQ(dbSetTokenMark(dbCatToken(12345), 1), stNotFound);
  // Takes the test's clock out again, so that it does not reach later tests in the same process.
  dbSetTickSource(nullptr);
}

// What may be changed: a locked folder locks its catalogs and their items, a
// catalog whose file cannot be written or a 64-bit one while extended
// catalogs are not written locks itself and its items; a free catalog does not.
TEST_F(CatFolders, LockedTokensByFolderFileAccessAndFormat) {
  const uint32_t locked = dbTestFolder(0, "Locked"), free = dbTestFolder(0, "Free");
  const uint32_t inLocked = dbTestAddIn(locked, "A"), plain = dbTestAddIn(free, "B");
  const uint32_t readOnly = dbTestAddIn(free, "C"), wide = dbTestAddIn(free, "D");
  dbLockCatFld(locked);
  dbGetCatPtr(readOnly)->fileAccess = catAccessReadOnly;
  for (uint32_t c : {inLocked, plain, readOnly, wide}) dbTestLoadItems(c, {itemInfo{}});
  optSetBool(prfWriteExtendedCatalogs, 0);
  // These three get the 32-bit format so that each row has one reason for its answer. With the
  // option off, a 64-bit plain catalog would count as locked, and only wide is meant to.
  dbGetCatPtr(plain)->format = catFormat32;
  dbGetCatPtr(inLocked)->format = catFormat32;
  dbGetCatPtr(readOnly)->format = catFormat32;
  const struct {
    Token t;
    bool locked;
    const char* what;
  } rows[] = {
      {tokenCatFolder(locked), true, "the locked folder"},
      {dbCatToken(inLocked), true, "a catalog in a locked folder"},
      {tokenItem(inLocked, 0), true, "an item of that catalog"},
      {dbCatToken(readOnly), true, "a catalog whose file cannot be written"},
      {tokenItem(readOnly, 0), true, "a read-only item"},
      {dbCatToken(wide), true, "a 64-bit catalog while extended catalogs are not written"},
      {tokenCatFolder(free), false, "a free folder"},
      {dbCatToken(plain), false, "a free catalog"},
      {tokenItem(plain, 0), false, "a free item"},
      {Token{}, true, "the empty token"},
  };
  for (const auto& r : rows) EXPECT_EQ(dbTokenIsLocked(r.t), r.locked) << r.what;
  // The option is read at each question: the same token changes its answer without the catalog
  // being touched.
  optSetBool(prfWriteExtendedCatalogs, 1);
  EXPECT_FALSE(dbTokenIsLocked(dbCatToken(wide))) << "written again once extended catalogs are";
}

// Folders that name each other (or themselves) as parent, as a damaged quick
// launch cache may have them, end every walk.
TEST_F(CatFolders, CyclesOfParentsEndEveryWalk) {
  logCapture log(1);
  // Folder 30 names 31 as its parent before 31 exists, and 31 then names 30, which closes the
  // cycle. Folder 32 is the shortest case, its own parent.
  dbTestFolder(31, "X", 30);
  dbTestFolder(30, "Y", 31);
  dbTestFolder(32, "Self", 32);
  CatHeader h = dbTestHeader();
  h.parentFolderId = 30;
  const uint32_t cat = dbTestAdd(h, {{ceFileName, "c.orvisto7"}});
  for (uint32_t f : {30u, 32u}) {
    catFldSummary s{};
    EXPECT_EQ(dbCatFldSummary(f, &s), stNotFound);
    EXPECT_EQ(path(tokenCatFolder(f)), "");
    EXPECT_FALSE(dbTokenInLockedFolder(tokenCatFolder(f)));
    DA list{};
    EXPECT_EQ(dbListFolderTokens(f, &list, true), stNotFound);
    memFreeDA(&list);
    EXPECT_EQ(dbAppendSubFolderTokens(f, &list, 0), stFail);
    memFreeDA(&list);
    // The deletion is refused too, as the folder's chain of parents never ends at the root.
    EXPECT_EQ(dbDeleteCatFld(f, false, false), stNotFound);
  }
  EXPECT_EQ(path(dbCatToken(cat)), "");
  // The tree from the root does not reach them.
  DA tree{};
  EXPECT_EQ(dbListCatFldTokens(&tree, true), stOk);
  // Only the root is listed, although the list also holds 30, 31 and 32: a walk down from 0 meets
  // no folder that names 0 as its parent.
  EXPECT_EQ(tree.count, 1u);
  memFreeDA(&tree);
}

// AutoSync adds and removes folders while the user interface lists the
// tree, builds paths and sums folders.
TEST_F(CatFolders, ChangesWhileOthersWalk) {
  const uint32_t a = dbTestFolder(0, "A");
  for (int i = 0; i < 20; ++i) {
    CatHeader h = dbTestHeader();
    h.parentFolderId = a;
    dbTestAdd(h, {{ceFileName, "c" + std::to_string(i) + ".hlv"}});
  }
  std::atomic<bool> stop{false};
  std::thread sync([&] {
    for (int i = 0; i < 300; ++i) {
      catFld f{};
      f.folderId = dbNextCatFldId();
      // Alternates between A and the root, so that records come and go at both levels the other
      // thread is walking.
      f.parentId = i % 2 ? a : 0;
      dbAddCatFld(f);
      dbSetCatFldText(f.folderId, cfName, u"auto");
      dbSetTokenMark(tokenCatFolder(f.folderId), 1000);
      dbDeleteCatFld(f.folderId, false, false);
    }
    stop = true;
  });
  uint64_t walks = 0;
  // The results are not checked here, because they depend on how far the other thread has come.
  // Each list and path is freed in its round.
  while (!stop) {
    DA list{};
    dbListCatFldTokens(&list, true);
    memFreeDA(&list);
    dbListFolderTokens(0, &list, true);
    memFreeDA(&list);
    strBlock p = dbTokenPath(tokenCatFolder(a), true);
    memFreeDA(&p);
    catFldSummary s{};
    dbCatFldSummary(0, &s);
    dbTokenInLockedFolder(tokenCatFolder(a));
    ++walks;
  }
  sync.join();
  EXPECT_GT(walks, 0u);
  // Read after the join, when every added folder has been deleted again: the root and A remain.
  EXPECT_EQ(dbCatFldCount(), 2u);
}

}  // namespace
