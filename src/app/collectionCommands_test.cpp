/*
 * Tests the collection commands twice: on bare collection storage, and in the running main window.
 * The first test writes an album file, loads it with sfInit, duplicates it and compares tokens,
 * groups and file bytes. The second selects a token in the collections tree, issues a menu command
 * and reads the outcome back from the tree's new selection and its open label editor. Since the
 * menu commands take no token, each step sets the selection and the active view first.
 */
#include "app/collectionCommands.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "collections/smartFolders.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "testEnv.h"

namespace fs = std::filesystem;

namespace {

// The copies are compared byte for byte with this text, so the albumName inside Summer1.album is
// still expected to read "Summer"; the new number shows in the file name alone.
std::string albumText(const std::string& name) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<VeskoraAlbum>\n<albumName>" + name +
         "</albumName>\n<numItems>0</numItems>\n<albumLabel>0</albumLabel>\n</VeskoraAlbum>\n";
}

// The token's text 61 as a file name. The string belongs to this function, so it is converted
// before it is freed.
std::string pathOf(const Token& t) {
  strBlock p = tokenGetText(t, 61);
  std::string s = strToFileName(p);
  memFreeDA(&p);
  return s;
}

// "&Duplicate": the collection's file copied beside it under a numbered
// name and entered in the same group; a token without a file does nothing.
TEST(duplicateCollection, TheCopyIsANewCollectionOfTheGroup) {
  dbTestStorage storage;
  dbTestRootFolder(testenv::freshDir("catalogs"));
  const std::string local = std::string(std::getenv("XDG_DATA_HOME")) + "/Orvisto/DatabaseCollections.fld/";
  std::error_code e;
  // A Summer1.album left by an earlier run would shift the numbers expected below. The error code
  // keeps a folder that does not exist yet from throwing.
  fs::remove_all(local, e);
  sfSetStorageMode(sfStorageAuto);
  sfInstallTokenHooks();
  // Written before sfInit, because the album is looked up right after it and no call here enters
  // it by hand.
  testenv::writeFile(local + "albums/Trips/Summer.album", albumText("Summer"));
  ASSERT_EQ(sfInit(), stOk);
  // The name looked up has " (0)" behind the albumName of the file. The temp mark leaves the
  // freeing to sfFindToken, so there is no memFreeDA here.
  strBlock name = strFromUtf8("Summer (0)");
  strSetTempMark(&name);
  const Token summer = sfFindToken(name);
  ASSERT_EQ(summer.kind, tokenKindAlbum);

  // Both passes duplicate the same original. The second finds Summer1.album taken by the first and
  // has to go on to Summer2.album.
  for (const char* wanted : {"Summer1.album", "Summer2.album"}) {
    SCOPED_TRACE(wanted);
    Token copy{};
    ASSERT_EQ(amDuplicateCollection(summer, &copy, false), stOk);
    ASSERT_EQ(copy.kind, tokenKindAlbum);
    EXPECT_NE(copy.id2, summer.id2);
    EXPECT_EQ(sfParentGroupId(copy), sfParentGroupId(summer)) << "in the original's group";
    EXPECT_EQ(pathOf(copy), local + "albums/Trips/" + wanted);
    EXPECT_EQ(testenv::readFile(pathOf(copy)), albumText("Summer"));
  }
  EXPECT_EQ(testenv::readFile(local + "albums/Trips/Summer.album"), albumText("Summer")) << "the original stays";

  // Starts zeroed, so kind 0 afterwards shows that no token was handed out; the status cannot
  // tell, being stOk here as for a real copy.
  Token none{};
  EXPECT_EQ(amDuplicateCollection(tokenSpecial(tokenSpecialAlbums), &none, false), stOk);
  EXPECT_EQ(none.kind, 0) << "a group is not duplicated";
  sfFree();
  // The hooks would otherwise outlive the test and answer for collections that sfFree has dropped.
  tokenSetCollectionHooks(nullptr);
}

}  // namespace

#include "shell_test.h"
#include "uiservices/display.h"
#include "views/panes/paneTokens.h"

namespace {

// The File menu's new groups go into the group the current collection
// stands for, else the root of their kind, their names open for editing; a
// group that is gone gives the error beep and no new node. "Save As New
// Album" of two list rows makes an album holding both with its name left
// closed; "New Album" opens it.
TEST_F(shell, NewCollectionsFindTheirGroupsAndOpenTheirNamesWhenAsked) {
  mainRegisterCollections();
  auto w = started();
  const Token albums = tokenSpecial(tokenSpecialAlbums), smart = tokenSpecial(tokenSpecialSmartFolders);
  // Lends the name to the maker and frees it afterwards, so the makers must not keep the string
  // block itself.
  auto made = [](const char* name, auto make) {
    strBlock n = strFromUtf8(name);
    const Token t = make(n);
    memFreeDA(&n);
    return t;
  };
  // Summer lies inside Trips, while Red and Kinds lie directly in the smart-folder root. That lets
  // the rows below tell a token's own group from the root of a kind.
  const Token trips = made("Trips", [&](const strBlock& n) { return sfNewGroup(albums, n); });
  const Token summer = made("Summer", [&](const strBlock& n) { return sfNewAlbum(trips, n); });
  const Token kinds = made("Kinds", [&](const strBlock& n) { return sfNewGroup(smart, n); });
  const Token red = made("Red", [&](const strBlock& n) { return sfNewSmartFolder(smart, n, nullptr); });
  for (const Token& t : {trips, summer, kinds, red}) ASSERT_TRUE(tokenIsValidKind(t));
  wmShowPane(paneCollections, true, true);
  const int64_t view = wmPaneViewId(paneCollections);
  ASSERT_GT(view, 0);
  wmFillPane(uint32_t(view), paneCollections, false);
  QTreeView* tree = ttvRecordOf(uint32_t(view))->window;
  auto editor = [&]() -> QLineEdit* {
    // Qt deletes a closed item editor later, so a hidden one can still be a child of the tree; a
    // visible one is the open label.
    for (QLineEdit* e : tree->findChildren<QLineEdit*>())
      if (e->isVisible()) return e;
    return nullptr;
  };
  auto openName = [&] { return editor() ? editor()->text() : QString(); };
  auto closeName = [&] {
    // Escape keeps the name as it was. An editor left open would be taken for the next row's.
    if (QLineEdit* e = editor()) QTest::keyClick(e, Qt::Key_Escape);
    QApplication::processEvents();
  };

  // The parent is where the new token must land. Summer with an album group gives Trips, its own
  // group; Summer with a smart-folder group gives the smart-folder root, as its own group is of
  // the other kind; Kinds is itself a group of the wanted kind and takes the new one inside.
  struct row {
    const char* what;
    Token selected;
    uint32_t command;
    Token parent;
    const char* name;
  } rows[] = {
      {"an album group beside a smart folder", red, cmdNewAlbumGroup, albums, "New Album Group"},
      {"a smart-folder group beside an album", summer, cmdNewSmartFolderGroup, smart, "New SmartFolder Group"},
      {"an album group beside an album", summer, cmdNewAlbumGroup, trips, "New Album Group"},
      {"a smart-folder group in a group", kinds, cmdNewSmartFolderGroup, kinds, "New SmartFolder Group"},
      {"a smart folder beside an album", summer, cmdNewSmartFolder, smart, "new SmartFolder"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    wmShowTokenIn(r.selected, paneCollections, true, true);
    ASSERT_EQ(tokenCompare(ttvGetSelection(uint32_t(view)), r.selected), 0);
    ASSERT_EQ(wmActivateView(uint32_t(view)), stOk);
    ASSERT_EQ(mainOnCommand(r.command), 1);
    const Token n = ttvGetSelection(uint32_t(view));
    // A command that made nothing would leave the old selection, which this catches before the
    // parent is compared.
    EXPECT_NE(tokenCompare(n, r.selected), 0) << "nothing new selected";
    EXPECT_EQ(tokenCompare(tokenParent(n), r.parent), 0);
    EXPECT_EQ(openName(), r.name);
    closeName();
  }

  // A group deleted meanwhile takes no new group.
  Token gone = made("Gone", [&](const strBlock& n) { return sfNewGroup(smart, n); });
  ASSERT_EQ(sfDeleteToken(gone), stOk);
  // The list is compared whole below, so beeps from earlier steps must not be in it.
  dspClearBeeps();
  amNewGroup(gone, tokenKindSmartGroup);
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
  EXPECT_EQ(openName(), "");

  // Two rows of the item list into a new album; then an empty one by name.
  auto* list = folderShown(w.get(), writeTree(), 2);
  ASSERT_NE(list, nullptr);
  list->details()->setFocus();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
  list->details()->selectAll();
  QApplication::processEvents();
  QAction* save = uiCommandAction(cmdSaveAsNewAlbum);
  ASSERT_NE(save, nullptr);
  // Qt ignores trigger() on a disabled action.
  save->setEnabled(true);
  save->trigger();
  const Token filled = ttvGetSelection(uint32_t(view));
  ASSERT_EQ(filled.kind, tokenKindAlbum);
  EXPECT_EQ(tokenCompare(tokenParent(filled), albums), 0);
  EXPECT_EQ(sfAlbumItemCount(filled), 2);
  EXPECT_EQ(openName(), "") << "its name is not opened";
  // The selection goes back to the albums root and the tree becomes the active view again, as the
  // list was active for the step before.
  wmShowTokenIn(albums, paneCollections, true, true);
  ASSERT_EQ(wmActivateView(uint32_t(view)), stOk);
  ASSERT_EQ(mainOnCommand(cmdNewAlbum), 1);
  const Token empty = ttvGetSelection(uint32_t(view));
  EXPECT_EQ(empty.kind, tokenKindAlbum);
  EXPECT_NE(tokenCompare(empty, filled), 0);
  EXPECT_EQ(openName(), "new Album");
  testui::saveScreenshot(w.get(), "newAlbumNameOpenInTheCollectionsTree");
  closeName();
}

}  // namespace
