/*
 * Runs moves and searches on a real directory tree and checks that the files on disk and the
 * catalog tree agree afterwards. The fixture makes a fresh library folder the root, and its
 * helpers create folders and saved catalogs in it. Where a name is taken, a recorder supplies the
 * answer to the "File Exists" question and keeps the dialogs shown. The cases go from refused
 * drops through Skip All, Rename and Replace with its undo to linked folders and the search by
 * name or path.
 */
#include "database/dbMove.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbSave.h"
#include "database/dbTokenPath.h"
#include "database/tokenEngine.h"
#include "dbCatalogTree.h"
#include "dbCatalogs.h"
#include "dbRecorder.h"
#include "logCapture.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The storage is a member, so it exists before SetUp adds the root folder and is destroyed only
// after TearDown has released the options.
class Move : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testenv::freshDir("library");
    dbTestRootFolder(root_);
    optSetBool(prfWriteExtendedCatalogs, 1);
  }
  void TearDown() override { optReleaseRecord(); }
  static uint32_t folder(uint32_t parent, const std::string& name) { return dbTestFolderOnDisk(parent, name); }
  static uint32_t catalog(uint32_t folderId, const std::string& name) { return dbTestSavedCatalog(folderId, name); }
  static std::string file(uint32_t catId) { return dbTestUtf8(dbCatFilePath(catId)); }
  static uint32_t folderOf(uint32_t catId) { return dbCatToken(catId).id1; }
  // The temporary mark hands the block over: dbCatalogLinks frees it, so the tests do not.
  static strBlock text(const std::string& s) {
    strBlock b = strFromUtf8(s);
    strSetTempMark(&b);
    return b;
  }

  dbTestStorage storage_;
  std::string root_;
};

TEST_F(Move, RefusedDrops) {
  const uint32_t a = folder(0, "A"), sub = folder(a, "Sub");
  const uint32_t cat = catalog(a, "Disc");
  uint16_t choice = 0;
  // Five refusals in turn: a catalog into the folder it is in, a folder into its own subfolder,
  // into itself and into its present parent, and a target that is not a folder.
  EXPECT_EQ(dbMoveTokens(dbCatToken(cat), tokenCatFolder(a), false, &choice), stFail);
  EXPECT_EQ(dbMoveTokens(tokenCatFolder(a), tokenCatFolder(sub), false, &choice), stFail);
  EXPECT_EQ(dbMoveTokens(tokenCatFolder(a), tokenCatFolder(a), false, &choice), stFail);
  EXPECT_EQ(dbMoveTokens(tokenCatFolder(sub), tokenCatFolder(a), false, &choice), stFail);
  EXPECT_EQ(dbMoveTokens(dbCatToken(cat), dbCatToken(cat), false, &choice), stFail);
  EXPECT_TRUE(fs::exists(file(cat)));
  EXPECT_EQ(dbCatFldParent(a), 0u);

  // A catalog and a folder move; the tree follows the disk.
  const uint32_t b = folder(0, "B");
  ASSERT_EQ(dbMoveTokens(dbCatToken(cat), tokenCatFolder(b), false, &choice), stOk);
  // The ids stay the same through a move; only the parent and the path found through them change.
  EXPECT_EQ(folderOf(cat), b);
  EXPECT_EQ(fs::path(file(cat)).parent_path(), fs::path(root_ + "/B"));
  EXPECT_TRUE(fs::exists(file(cat)));
  ASSERT_EQ(dbMoveTokens(tokenCatFolder(sub), tokenCatFolder(b), false, &choice), stOk);
  EXPECT_TRUE(fs::is_directory(root_ + "/B/Sub"));
  EXPECT_EQ(dbCatFldParent(sub), b);
}

// Two catalogs into a folder that holds a file of the first one's name:
// asked once, Skip with Apply to All; the list then holds the second only.
TEST_F(Move, SkipAllAsksOnceAndTheListNamesWhatMoved) {
  // Answers the dialogs in place of a user and records which ones were shown.
  dbRecorder recorder;
  const uint32_t a = folder(0, "A"), b = folder(0, "B");
  const uint32_t first = catalog(a, "Same"), second = catalog(a, "Other");
  const uint32_t there = catalog(b, "Same");
  DA list{};
  memInitDA(&list, sizeof(Token), 2, false);
  // The catalog with the taken name comes first, so its Skip All is already stored when the second
  // one is moved.
  for (uint32_t id : {first, second}) {
    Token t = dbCatToken(id);
    memAppendDA(&list, &t);
  }
  recorder.answer() = fileExistsSkipAll;
  ASSERT_EQ(dbCopyMoveTokens(nullptr, &list, tokenCatFolder(b), false), stOk);
  // The second catalog moves in spite of the stored Skip All, because the choice counts only where
  // the name is taken, and B has no "Other".
  EXPECT_EQ(recorder.shown(), std::vector<uint32_t>{uiDlgFileExists});
  ASSERT_EQ(list.count, 1u);
  EXPECT_EQ(static_cast<const Token*>(memAtDA(&list, 0))->id2, second);
  EXPECT_EQ(folderOf(first), a);
  EXPECT_EQ(folderOf(second), b);
  // The catalog that was already in B is untouched by the skip.
  EXPECT_NE(dbGetCatPtr(there), nullptr);
  memFreeDA(&list);
  // With neither a token nor a list there is nothing to move, which gives 13 even with copy set.
  EXPECT_EQ(dbCopyMoveTokens(nullptr, nullptr, tokenCatFolder(b), true), 13);
}

TEST_F(Move, RenameGivesANumberedName) {
  dbRecorder recorder;
  const uint32_t a = folder(0, "A"), b = folder(0, "B");
  const uint32_t cat = catalog(a, "Same");
  catalog(b, "Same");
  recorder.answer() = fileExistsRename;
  uint16_t choice = 0;
  ASSERT_EQ(dbMoveTokens(dbCatToken(cat), tokenCatFolder(b), false, &choice), stOk);
  // The path is read through the tree, so the checks below hold only if the entry took over the
  // new name as well as the new folder.
  const std::string moved = file(cat);
  EXPECT_NE(fs::path(moved).filename().string(), "Same.orvisto7");
  EXPECT_TRUE(fs::exists(moved));
  EXPECT_EQ(fs::path(moved).parent_path(), fs::path(root_ + "/B"));
}

// Replace finds the object by its exact path, and a failed move leaves it.
TEST_F(Move, ReplaceTakesTheExactOneAndUndoesAFailedMove) {
  dbRecorder recorder;
  const uint32_t a = folder(0, "A"), b = folder(0, "B");
  // Two folders that differ only in case need a file system that tells them apart.
  const uint32_t upper = folder(b, "Photos"), lowerCase = folder(b, "photos");
  const uint32_t incoming = folder(a, "Photos");
  recorder.answer() = fileExistsReplace;
  uint16_t choice = 0;
  ASSERT_EQ(dbMoveTokens(tokenCatFolder(incoming), tokenCatFolder(b), false, &choice), stOk);
  // Only the folder of exactly the same name has left the tree; "photos" keeps both its entry and
  // its directory.
  EXPECT_EQ(dbFindCatFld(upper, nullptr), stNotFound);
  EXPECT_EQ(dbFindCatFld(lowerCase, nullptr), stOk);
  EXPECT_TRUE(fs::is_directory(root_ + "/B/photos"));
  EXPECT_EQ(dbCatFldParent(incoming), b);

  // The source vanished from disk: the move fails after the replace.
  const uint32_t old = catalog(b, "Disc"), source = catalog(a, "Disc");
  const std::string oldBytes = testenv::readFile(file(old));
  // The source keeps its tree entry but loses its file. "Disc" in B is still taken, so the old
  // catalog is moved aside first; then the source's move fails and the old one has to come back.
  fs::remove(file(source));
  EXPECT_NE(dbMoveTokens(dbCatToken(source), tokenCatFolder(b), false, &choice), stOk);
  // Equal bytes under the old path show that the very same file was put back.
  EXPECT_EQ(testenv::readFile(file(old)), oldBytes);
  EXPECT_NE(dbGetCatPtr(old), nullptr);
}

TEST_F(Move, ALinkedFolderMovesAsItsLink) {
  const uint32_t b = folder(0, "B");
  const std::string target = testenv::freshDir("elsewhere");
  const uint32_t linked = dbTestLinkedFolder(0, "Linked", target);
  uint16_t choice = 0;
  ASSERT_EQ(dbMoveTokens(tokenCatFolder(linked), tokenCatFolder(b), false, &choice), stOk);
  // symlink_status looks at the link itself; fs::status would follow it and report the directory
  // behind it.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root_ + "/B/Linked")));
  EXPECT_TRUE(fs::is_directory(target));
}

TEST_F(Move, FindingByNameAndPath) {
  const uint32_t a = folder(0, "A"), photos = folder(a, "Photos");
  // "Old Photos" ends in the same letters as "Photos" and shows that a path matches at a '/' only.
  folder(0, "Old Photos");
  const uint32_t first = catalog(a, "Disc"), second = catalog(photos, "Disc");
  (void)second;
  struct row {
    uint16_t kind;
    std::string text;
    bool exact;
    uint32_t id;  // folder or catalog id; 0xFFFFFFFF: none
  };
  const uint32_t none = 0xFFFFFFFFu;
  const row rows[] = {
      {tokenKindCatFolder, root_ + "/A/Photos", false, photos},
      {tokenKindCatFolder, root_ + "/A/Photos/", true, photos},
      {tokenKindCatFolder, "A/Photos/", false, photos},
      {tokenKindCatFolder, "/Photos", false, photos},  // not "Old Photos"
      {tokenKindCatFolder, "a/photos", false, photos},
      {tokenKindCatFolder, "a/photos", true, none},
      {tokenKindCatFolder, "Photos", false, photos},
      {tokenKindCatalog, "Disc", false, first},
      {tokenKindCatalog, file(first), true, first},
      {tokenKindCatalog, "Nothing", false, none},
  };
  // Each text is built anew inside the loop, since every search frees the one it was given.
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    const Token t = dbCatalogLinks(r.kind, text(r.text), 0, r.exact);
    if (r.id == none) {
      EXPECT_EQ(t.kind, 0);
      continue;
    }
    EXPECT_EQ(t.kind, r.kind);
    // The id to compare lies in id2 for a catalog and in id1 for a folder.
    EXPECT_EQ(r.kind == tokenKindCatalog ? t.id2 : t.id1, r.id);
  }
  // Both catalogs are named "Disc". Over the whole tree the table expects the first; limited to
  // the Photos folder, the search has to give the second.
  EXPECT_EQ(dbCatalogLinks(tokenKindCatalog, text("Disc"), photos).id2, second);
}

}  // namespace
