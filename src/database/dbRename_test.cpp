/*
 * Drives dbRenameItemFile through each kind of token it can rename in a catalog tree, against real
 * files in fresh folders. The fixture saves one catalog to disk, loads four items into it and
 * installs drive hooks that place the items in a volume folder and find their sidecars there. The
 * tests compare the texts and flags in the catalog with what is on disk afterwards. They also
 * check that refused names and failed renames leave both sides as they were.
 */
#include "database/dbRename.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

#include "database/dbCatFolders.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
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

// The drive hooks below capture nothing, so the volume folder and its mounted state live outside
// the fixture. SetUp gives both a new value for each test.
std::string g_volume;
bool g_mounted = true;

strBlock text(const std::string& s) { return strFromUtf8(s); }

// Sets the field and frees the text.
statusCode set(const Token& t, uint32_t field, const std::string& s, bool persist = false) {
  strBlock v = text(s);
  statusCode st = dbRenameItemFile(t, field, v, persist);
  memFreeDA(&v);
  return st;
}

itemInfo item(uint32_t id, uint32_t parent, bool folder = false) {
  itemInfo r{};
  r.itemId = id;
  r.parentId = parent;
  r.flags = folder ? uint32_t{itemFlagFolder} : 0u;
  return r;
}

class Rename : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = testenv::freshDir("library");
    dbTestRootFolder(root_);
    optSetBool(prfWriteExtendedCatalogs, 1);
    g_volume = testenv::freshDir("volume");
    g_mounted = true;
    dbDriveHooks d{};
    // An item's file: the volume folder and the item's name.
    d.itemPath = [](const Token* t, bool) {
      // An empty path is how the rename learns that the file cannot be found.
      if (!g_mounted) return strFromView(u"");
      // The path is built from the item's current name, so a second rename finds the file only if
      // the first one updated the catalog.
      strBlock n = dbItemText(t->id2, t->id3, ieName);
      std::string p = g_volume + "/" + strToFileName(n);
      memFreeDA(&n);
      return strFromFileName(p);
    };
    // Sidecars as the scan finds them: "x.xmp" beside "x.jpg", else "x.jpg.XMP".
    d.xmpSidecar = [](const strBlock& path, strBlock* name, uint8_t* form) -> uint32_t {
      const std::string p = strToFileName(path);
      // For "a.jpg" the candidates are "a.xmp" with form 1 and "a.jpg.XMP" with form 0, tried in
      // that order.
      const std::string replaced = p.substr(0, p.rfind('.')) + ".xmp", whole = p + ".XMP";
      for (auto [candidate, f] : {std::pair{replaced, uint8_t{1}}, {whole, uint8_t{0}}})
        if (fs::exists(candidate)) {
          *name = strFromFileName(candidate.substr(candidate.rfind('/') + 1));
          *form = f;
          // Any date other than zero means that a sidecar was found.
          return 1;
        }
      *name = strBlock{};
      *form = 255;
      return 0;
    };
    dbSetDriveHooks(&d);

    CatHeader h = dbTestHeader();
    h.format = catFormatNew;
    h.changedFlags = catChangedNew;
    cat_ = dbTestAdd(h, {{ceName, "Photos"}});
    // The save puts a catalog file on disk, which the test of catalog renames needs as something
    // to move.
    EXPECT_EQ(dbSaveCatalog(cat_, nullptr), stOk);
    dbTestLoadItems(cat_, {item(1, 0), item(2, 0), item(3, 0), item(4, 0)},
                    {{1, ieName, "a.jpg"}, {2, ieName, "a.xmp"}, {3, ieName, "b.jpg"}, {4, ieName, "note.txt"}});
    // Marks left by the setup are cleared, so each test sees only those made by its own edits.
    dbGetCatPtr(cat_)->changedFlags = 0;
  }
  void TearDown() override {
    dbSetDriveHooks(nullptr);
    optReleaseRecord();
  }
  std::string name(uint32_t id, uint32_t type = ieName) { return dbTestUtf8(dbItemText(cat_, id, type)); }
  uint32_t flags(uint32_t id) { return dbItemFlags(cat_, id); }
  std::string onVolume(const std::string& n, const std::string& bytes = "x") {
    return testenv::writeFile(g_volume + "/" + n, bytes);
  }

  dbTestStorage storage_;
  std::string root_;
  uint32_t cat_ = 0;
};

TEST_F(Rename, OriginalNamesAndComments) {
  const Token t = tokenItem(cat_, 3);
  ASSERT_EQ(set(t, 1, "first"), stOk);
  // The second rename must not replace the original name, which stays "b.jpg" and does not become
  // "first".
  ASSERT_EQ(set(t, 1, "second"), stOk);
  EXPECT_EQ(name(3), "second");
  EXPECT_EQ(name(3, ieOriginalName), "b.jpg");
  EXPECT_TRUE(flags(3) & itemFlagOriginalName);
  ASSERT_EQ(set(t, 1, "b.jpg"), stOk);  // back to the first name
  EXPECT_FALSE(flags(3) & itemFlagOriginalName);
  EXPECT_EQ(name(3, ieOriginalName), "");
  EXPECT_EQ(set(t, 1, ""), stFail);

  ASSERT_EQ(set(t, 2, "nice"), stOk);
  EXPECT_TRUE(flags(3) & itemFlagComment);
  ASSERT_EQ(set(t, 2, ""), stOk);
  EXPECT_FALSE(flags(3) & itemFlagComment);
  // The three escaped bytes are U+2028 in UTF-8. The literal is split after them because the
  // letter d would otherwise be read as part of the last hex escape.
  ASSERT_EQ(set(t, 142, "a\r\nb\rc\xE2\x80\xA8" "d"), stOk);
  EXPECT_EQ(name(3, ieTags), "a\nb\nc\nd");
  // Equality rather than a bit test shows that these edits set the two item marks and no others.
  EXPECT_EQ(dbCatChangedFlags(cat_), catChangedItems | catChangedItemData);
}

TEST_F(Rename, AnItemFileWithItsSidecars) {
  dbRecorder recorder;
  onVolume("a.jpg");
  onVolume("a.xmp");
  // Item 2 is the catalogued "a.xmp", so renaming item 1 has to change two files and two item
  // names.
  ASSERT_EQ(set(tokenItem(cat_, 1), 5, "z.jpg"), stOk);
  EXPECT_TRUE(fs::exists(g_volume + "/z.jpg"));
  EXPECT_TRUE(fs::exists(g_volume + "/z.xmp"));  // the base name follows
  EXPECT_FALSE(fs::exists(g_volume + "/a.xmp"));
  EXPECT_EQ(name(1), "z.jpg");
  EXPECT_EQ(name(2), "z.xmp");  // the catalogued sidecar too
  // The one event belongs to the sidecar's item. The rename posts none for the item it was called
  // for.
  ASSERT_EQ(recorder.events().size(), 1u);
  EXPECT_EQ(recorder.events()[0].token.id3, 2u);

  // A sidecar that carries the whole name gets the whole new name, in its
  // own spelling.
  onVolume("b.jpg");
  onVolume("b.jpg.XMP");
  // No item stands for "b.jpg.XMP", so here only the file on disk follows.
  ASSERT_EQ(set(tokenItem(cat_, 3), 5, "c.jpg"), stOk);
  EXPECT_TRUE(fs::exists(g_volume + "/c.jpg.XMP"));

  // Names that would leave the folder change nothing.
  for (const char* bad : {"../x.jpg", "a/b.jpg", ".", "..", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_EQ(set(tokenItem(cat_, 3), 5, bad), stFail);
  }
  EXPECT_TRUE(fs::exists(g_volume + "/c.jpg"));
  // "../x.jpg" would have landed in the parent of the volume folder.
  EXPECT_FALSE(fs::exists(fs::path(g_volume).parent_path() / "x.jpg"));
  EXPECT_EQ(name(3), "c.jpg");

  // An existing file is left in place (the headless answer).
  onVolume("taken.jpg", "other");
  // Without a user to ask, the answer is not to replace, so the rename stops before anything is
  // deleted.
  EXPECT_EQ(set(tokenItem(cat_, 3), 5, "taken.jpg"), stFileExists);
  EXPECT_EQ(testenv::readFile(g_volume + "/taken.jpg"), "other");
}

TEST_F(Rename, AnUnmountedVolumeRenamesInTheCatalogOnly) {
  logCapture log;
  g_mounted = false;
  ASSERT_EQ(set(tokenItem(cat_, 4), 5, "notes.txt"), stOk);
  EXPECT_EQ(name(4), "notes.txt");
  // The file could not be renamed, so the catalog remembers the name it still has.
  EXPECT_EQ(name(4, ieOriginalName), "note.txt");
  EXPECT_TRUE(log.has("rename catItemFileName: could not find original file."));
}

TEST_F(Rename, CatalogsAndTheirFiles) {
  const Token c = dbCatToken(cat_);
  const std::string before = dbTestUtf8(dbCatFilePath(cat_));
  ASSERT_EQ(set(c, 1, "Trip: 2024"), stOk);
  EXPECT_EQ(dbTestUtf8(dbCatText(cat_, ceName)), "Trip: 2024");
  const std::string after = dbTestUtf8(dbCatFilePath(cat_));
  // The colon is replaced in the file name only, and the catalog's own name keeps it.
  EXPECT_EQ(fs::path(after).filename().string(), "Trip_ 2024.orvisto7");
  EXPECT_TRUE(fs::exists(after));
  EXPECT_FALSE(fs::exists(before));
  // A catalog rename marks the texts alone, and no item mark appears.
  EXPECT_EQ(dbCatChangedFlags(cat_), catChangedTexts);
  for (const char* bad : {"../x.orvisto7", "a/b.orvisto7", "."}) EXPECT_EQ(set(c, 5, bad), stFail);
  // The refused names have not changed the stored file name, from which this path is built.
  EXPECT_EQ(fs::path(dbTestUtf8(dbCatFilePath(cat_))).filename().string(), "Trip_ 2024.orvisto7");
  ASSERT_EQ(set(c, 171, "Jazz"), stOk);
  EXPECT_EQ(dbTestUtf8(dbCatText(cat_, ceGenre)), "Jazz");

  // Through a catalog shortcut: only the name.
  dbGetCatPtr(cat_)->viaShortcut = 1;
  ASSERT_EQ(set(c, 1, "Other"), stOk);
  // The file is still under its earlier name although the catalog is now called "Other".
  EXPECT_TRUE(fs::exists(after));
  dbGetCatPtr(cat_)->viaShortcut = 0;

  // A file that cannot be written: nothing changes, and it says so.
  dbGetCatPtr(cat_)->fileAccess = catAccessReadOnly;
  dbGetCatPtr(cat_)->changedFlags = 0;
  EXPECT_EQ(set(c, 2, "comment"), stAccessDenied);
  // An edit of an item passes the same check as one of its catalog, so a read-only catalog file
  // blocks it too.
  EXPECT_EQ(set(tokenItem(cat_, 3), 2, "comment"), stAccessDenied);
  EXPECT_EQ(dbTestUtf8(dbCatText(cat_, ceComment)), "");
  // The marks were cleared just before, so zero shows that neither refused edit left one.
  EXPECT_EQ(dbCatChangedFlags(cat_), 0);
  EXPECT_EQ(set(Token{tokenKindCatalog, 0, 999, 0xFFFFFFFFu, 0}, 2, "x"), stNotFound);
}

TEST_F(Rename, FoldersAndLinkedFolders) {
  // The directory has to exist first, because the rename moves a real folder and stores the name
  // only afterwards.
  fs::create_directory(root_ + "/A");
  const uint32_t a = dbTestFolder(0, "A");
  ASSERT_EQ(set(tokenCatFolder(a), 1, "B"), stOk);
  EXPECT_TRUE(fs::is_directory(root_ + "/B"));
  EXPECT_EQ(dbTestUtf8(dbCatFldText(a, cfName)), "B");
  for (const char* bad : {"../B", "x/y", ".."}) EXPECT_EQ(set(tokenCatFolder(a), 1, bad), stFail);
  EXPECT_TRUE(fs::is_directory(root_ + "/B"));

  // A linked folder: the link is renamed in its folder, the target stays.
  const std::string target = testenv::freshDir("elsewhere");
  // This file shows at the end that the target of the link was neither moved nor emptied.
  testenv::writeFile(target + "/keep", "k");
  const uint32_t linked = dbTestLinkedFolder(0, "Linked", target);
  ASSERT_EQ(set(tokenCatFolder(linked), 1, "Renamed"), stOk);
  // symlink_status looks at the link itself. A plain status call would follow it and report on the
  // target.
  EXPECT_TRUE(fs::is_symlink(fs::symlink_status(root_ + "/Renamed")));
  EXPECT_FALSE(fs::exists(fs::symlink_status(root_ + "/Linked")));
  EXPECT_TRUE(fs::exists(target + "/keep"));
  EXPECT_EQ(dbTestUtf8(dbCatFldText(linked, cfShortcutName)), "Renamed");
  // Id 0 is refused before any path is made.
  EXPECT_EQ(set(tokenCatFolder(0), 1, "Root"), stFail);
}

}  // namespace
