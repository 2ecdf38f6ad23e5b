// "&Open" and a double click (Return) on rows of the docked item list: each
// row opens where it lives.
#include "app/listOpen.h"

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

}  // namespace
