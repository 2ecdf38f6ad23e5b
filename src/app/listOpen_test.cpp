// "&Open" and a double click (Return) on rows of the docked item list: each
// row opens where it lives; renaming a row from the list's menu.
#include "app/listOpen.h"

#include "database/database.h"
#include "shell_test.h"

namespace {

// A catalog row of the root folder's contents is selected in the catalog
// tree and its contents fill the list; a folder row shows its contents; an
// album group row of the albums' contents is selected and opened in the
// collections tree.
TEST_F(shell, OpeningRowsOfTheItemListShowsThemWhereTheyLive) {
  mainRegisterCollections();
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(root);
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  chooseWhenShown(cmdOpen);
  rightClick(list, rows->index(0, 0));
  const QModelIndex catalog = tree->model()->index(0, 0, root);
  EXPECT_TRUE(until([&] { return tree->currentIndex() == catalog; })) << "the catalog selected in the tree";
  EXPECT_TRUE(until([&] { return rowNamed(rows, "beach.txt").isValid(); })) << "its contents listed";

  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(rows, "day one"));
  QTest::keyClick(list->details(), Qt::Key_Return);
  EXPECT_TRUE(until([&] { return rowNamed(rows, "notes.txt").isValid(); })) << "the folder's contents";
  EXPECT_EQ(rows->rowCount(), 1);

  const Token albums = tokenSpecial(tokenSpecialAlbums);
  strBlock name = strFromUtf8("Trips");
  const Token trips = sfNewGroup(albums, name);
  memFreeDA(&name);
  ASSERT_EQ(trips.kind, tokenKindAlbumGroup);
  name = strFromUtf8("Summer");
  ASSERT_EQ(sfNewAlbum(trips, name).kind, tokenKindAlbum);
  memFreeDA(&name);
  wmShowPane(paneCollections, true, true);
  const int64_t collections = wmPaneViewId(paneCollections);
  ASSERT_GT(collections, 0);
  Token shown = albums;
  ASSERT_EQ(amShowTokenInList(shown, true, false, false), 1);
  ASSERT_TRUE(until([&] { return rowNamed(rows, "Trips").isValid(); })) << namesIn(rows).join(",").toStdString();
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(rows, "Trips"));
  QTest::keyClick(list->details(), Qt::Key_Return);
  EXPECT_EQ(tokenCompare(ttvGetSelection(uint32_t(collections)), trips), 0);
  QTreeView* groups = ttvRecordOf(uint32_t(collections))->window;
  EXPECT_TRUE(groups->isExpanded(groups->currentIndex()));
  testui::saveScreenshot(w.get(), "itemListAlbumGroupOpenedInTheCollections");
}

// The shell's check before a list renames a row: "&Rename" renames in the
// catalog at once unless it renames an item's file too (option 449), which
// needs the item's volume, as "Rename item and original file" always does;
// without the volume, that one still edits while option 449 is on. Chosen
// from the list's menu, an answer of 0 opens the list's label editor and 1
// leaves the row alone.
TEST_F(shell, RenamingAListRowNeedsTheVolumeOnlyWhenTheFileIsRenamedToo) {
  auto w = started();
  const std::string folder = writeTree();
  const QModelIndex root = catalogOf(w.get(), folder);
  ASSERT_TRUE(root.isValid());
  QTreeView* tree = treeOf(w.get());
  tree->setCurrentIndex(tree->model()->index(0, 0, root));
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rowNamed(rows, "beach.txt").isValid(); }));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  const tlvRecord* record = tlvRecordOf(uint32_t(wmPaneViewId(paneItemList)));
  ASSERT_NE(record, nullptr);
  const Token beach = tlvTokenByIndex(*record, rowNamed(rows, "beach.txt").row(), Token{});
  ASSERT_EQ(beach.kind, tokenKindItem);
  const Token catalog{tokenKindCatalog, beach.id1, beach.id2, tokenNoId, 0};
  const auto selected = [](const Token& t) {
    tlvSelection s;
    s.first = t;
    s.count = 1;
    s.tokens = {t};
    return s;
  };
  const auto volumeHere = [&](bool here) {
    std::filesystem::rename(here ? folder + ".away" : folder, here ? folder : folder + ".away");
    dbGetCatPtr(beach.id2)->onlineState = -1;  // tested again
  };

  // From the list's menu with option 449 off: the row's label editor.
  const auto editorShown = [&] {
    for (QLineEdit* e : list->current()->viewport()->findChildren<QLineEdit*>())
      if (e->isVisible()) return true;
    return false;
  };
  optSetBool(prfAlwaysRenameLinkedFiles, 0);
  chooseWhenShown(cmdRename);
  rightClick(list, rowNamed(rows, "beach.txt"));
  ASSERT_TRUE(until(editorShown)) << "the label editor of the row";
  for (QLineEdit* e : list->current()->viewport()->findChildren<QLineEdit*>()) QTest::keyClick(e, Qt::Key_Escape);
  ASSERT_TRUE(until([&] { return !editorShown(); }));

  struct row {
    uint32_t command;
    bool always, online;
    uint8_t answer;
  };
  const row cases[] = {
      {cmdRename, false, true, 0},          {cmdRename, true, true, 0},         {cmdRenameWithFile, false, true, 0},
      {cmdRenameWithFile, true, true, 0},   {cmdRename, false, false, 0},       {cmdRename, true, false, 1},
      {cmdRenameWithFile, false, false, 1}, {cmdRenameWithFile, true, false, 0},
  };
  bool online = true;
  for (const row& c : cases) {
    if (c.online != online) volumeHere(online = c.online);
    optSetBool(prfAlwaysRenameLinkedFiles, c.always);
    EXPECT_EQ(amRenameCheck(c.command, selected(beach)), c.answer)
        << c.command << (c.always ? " always" : "") << (c.online ? " online" : " offline");
  }
  // A catalog row renames the catalog only, its volume or not.
  EXPECT_EQ(amRenameCheck(cmdRename, selected(catalog)), 0);

  // From the list's menu, offline with option 449 on: "&Rename" of the
  // file leaves the row.
  ASSERT_FALSE(online);
  optSetBool(prfAlwaysRenameLinkedFiles, 1);
  chooseWhenShown(cmdRename);
  rightClick(list, rowNamed(rows, "beach.txt"));  // the menu's loop ends with its command
  EXPECT_FALSE(editorShown());
  volumeHere(true);
}

}  // namespace
