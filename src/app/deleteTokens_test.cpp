#include "app/tokenCommands.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "core/stringEngine.h"
#include "database/database.h"
#include "database/dbHooks.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/driveEngine.h"
#include "scannedCatalogs.h"

namespace {

std::vector<Token> tokensOf(const DA& items) {
  std::vector<Token> v;
  for (uint64_t i = 0; i < items.count; ++i) v.push_back(*static_cast<const Token*>(memAtDA(&items, i)));
  return v;
}

std::vector<std::string> namesIn(uint32_t card) {
  DA items = scannedCatalogs::topItems(card);
  std::vector<std::string> names;
  for (const Token& t : tokensOf(items)) {
    strBlock n = tokenGetText(t, 1, 255);
    names.push_back(strViewToUtf8(strView(n)));
    memFreeDA(&n);
  }
  memFreeDA(&items);
  std::sort(names.begin(), names.end());
  return names;
}

// The list's delete commands on a scanned card, without the question: one
// row and several rows leave the catalog and their files stay, the file
// command takes the file too; the found-items and album commands leave rows
// of other containers alone.
TEST(DeleteTokens, RowsLeaveTheCatalogAndOnlyTheFileCommandTakesTheirFiles) {
  scannedCatalogs lib;
  const uint32_t photos = lib.folder(0, "Photos");
  const uint32_t card =
      lib.scan("Card", photos, {{"a.txt", "a"}, {"b.txt", "b"}, {"c.txt", "c"}, {"d.txt", "d"}, {"e.txt", "e"}});
  ASSERT_NE(card, 0u);
  const std::string root = lib.lastRoot();
  optSetBool(prfConfirmDeletion, 0);
  const Token cat = dbCatToken(card);
  DA items = scannedCatalogs::topItems(card);
  const std::vector<Token> rows = tokensOf(items);
  memFreeDA(&items);
  ASSERT_EQ(rows.size(), 5u);
  auto byName = [&](const std::string& name) {
    for (const Token& t : rows) {
      strBlock n = tokenGetText(t, 1, 255);
      const bool same = strViewToUtf8(strView(n)) == name;
      memFreeDA(&n);
      if (same) return t;
    }
    return Token{};
  };

  // Neither the found-items nor the album command touches catalog rows.
  EXPECT_EQ(amDeleteTokens(40125, byName("a.txt"), {byName("a.txt")}, cat, 0), stOk);
  EXPECT_EQ(amDeleteTokens(40127, byName("a.txt"), {byName("a.txt")}, cat, 0), stOk);
  // A found item beside a catalog row: removing found items leaves both.
  const Token hit{tokenKindFoundItem, 1, 1, 1, 0};
  EXPECT_EQ(amDeleteTokens(40125, hit, {hit, byName("a.txt")}, cat, 0), stOk);
  EXPECT_EQ(namesIn(card).size(), 5u);

  EXPECT_EQ(amDeleteTokens(40010, byName("a.txt"), {byName("a.txt")}, cat, 0), stOk);
  EXPECT_EQ(amDeleteTokens(40010, Token{}, {byName("b.txt"), byName("c.txt")}, cat, 0), stOk);
  EXPECT_EQ(namesIn(card), (std::vector<std::string>{"d.txt", "e.txt"}));
  for (const char* f : {"a.txt", "b.txt", "c.txt"}) EXPECT_TRUE(std::filesystem::exists(root + "/" + f)) << f;

  // With its file: the row goes and the file goes to the trash.
  drveRegisterHooks();
  EXPECT_EQ(amDeleteTokens(40126, byName("d.txt"), {byName("d.txt")}, cat, 0), stOk);
  EXPECT_EQ(namesIn(card), (std::vector<std::string>{"e.txt"}));
  EXPECT_FALSE(std::filesystem::exists(root + "/d.txt"));
  EXPECT_TRUE(std::filesystem::exists(root + "/e.txt"));
  dbSetDriveHooks(nullptr);

  // One row without a current token goes the list's way.
  EXPECT_EQ(amDeleteTokens(40010, Token{}, {byName("e.txt")}, cat, 0), stOk);
  EXPECT_TRUE(namesIn(card).empty());
  EXPECT_TRUE(std::filesystem::exists(root + "/e.txt"));
}

}  // namespace

#include <QSignalSpy>
#include <cstring>

#include "shell_test.h"
#include "views/token/models/tokenRowModel.h"

namespace {

// Delete › Delete from catalog on a row of the item list: the row goes at
// once (the count drops, no blank row stays), the inspector and the list let
// go of it, Return on the row now current opens no missing-file box, and the
// token of the gone item resolves to nothing after Update Catalog, however
// the rescan numbered the items.
TEST_F(shell, ADeletedItemLeavesNoRowAndItsTokenNamesNoOtherItem) {
  optSetBool(prfConfirmDeletion, 0);
  auto w = started();
  const std::string folder = writeTree();
  testenv::writeFile(folder + "/crab.txt", "claws");
  auto* list = folderShown(w.get(), folder, 3);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  const QModelIndex beach = rowNamed(rows, "beach.txt");
  ASSERT_TRUE(beach.isValid());
  Token gone{};
  const QByteArray bytes = rows->data(beach, tokenRowModel::tokenRole).toByteArray();
  if (bytes.size() == sizeof(Token)) std::memcpy(&gone, bytes.constData(), sizeof(Token));
  ASSERT_EQ(gone.kind, tokenKindItem);
  QSignalSpy removed(rows, &QAbstractItemModel::rowsRemoved);
  chooseWhenShown(cmdDelete);
  rightClick(list, beach);
  ASSERT_TRUE(until([&] { return !removed.isEmpty(); })) << "no row removal";
  EXPECT_EQ(removed.size(), 1);
  EXPECT_EQ(namesIn(rows), (QStringList{"crab.txt", "day one"}));
  EXPECT_TRUE(w->findChild<dspStatusBar*>("223")->partText(1).startsWith("2 Items"));
  EXPECT_NE(tokenCompare(isp().shown, gone), 0) << "the inspector holds the gone item";
  testui::saveScreenshot(w.get(), "itemListAfterADelete");

  // Return on the row now current opens it; no box about a missing file.
  list->details()->setFocus();
  list->details()->setCurrentIndex(rowNamed(rows, "crab.txt"));
  const size_t boxes = g->boxes.size();
  QTest::keyClick(list->details(), Qt::Key_Return);
  testui::pumpUntil([] { return false; }, 100);
  EXPECT_EQ(g->boxes.size(), boxes);

  // Update Catalog: the gone item's token names no item of the new catalog.
  ASSERT_EQ(mainOnCommand(cmdUpdate), 1);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0; }));
  testui::pumpUntil([] { return false; }, 200);
  strBlock name = tokenGetText(gone, 1, 255);
  const std::string now = strViewToUtf8(strView(name));
  memFreeDA(&name);
  EXPECT_TRUE(now.empty() || now == "beach.txt") << now;
}

}  // namespace

#include "uiservices/prompts/prompts.h"

namespace {

// Delete › Delete from catalog and volume with the question on: the box says
// the file goes to the trash, not that it is deleted for good; Delete takes
// the row and the file goes to the trash.
TEST_F(shell, TheDeleteQuestionSaysTheFileGoesToTheTrash) {
  optSetBool(prfConfirmDeletion, 1);
  optSetBool(prfEnableFileDelete, 1);
  auto w = started();
  dspInstallPrompts();
  const std::string folder = writeTree();
  auto* list = folderShown(w.get(), folder, 2);
  ASSERT_NE(list, nullptr);
  QAbstractItemModel* rows = list->details()->model();
  QString said;
  testui::clickWhenShown("Dialog199", "delete", [&](QWidget* box) {
    if (auto* text = box->findChild<QLabel*>("1372")) said = text->text();
    testui::saveScreenshot(box, "deleteQuestionFromTheList");
  });
  chooseWhenShown(cmdDeleteWithFiles);
  rightClick(list, rowNamed(rows, "beach.txt"));
  ASSERT_TRUE(until([&] { return !said.isEmpty(); })) << "no question";
  EXPECT_TRUE(said.contains("trash")) << said.toStdString();
  EXPECT_FALSE(said.contains("physically")) << said.toStdString();
  EXPECT_TRUE(until([&] { return !rowNamed(rows, "beach.txt").isValid(); }));
  EXPECT_FALSE(std::filesystem::exists(folder + "/beach.txt"));
  EXPECT_TRUE(std::filesystem::exists(home_ + "/.local/share/Trash/files/beach.txt"));
}

}  // namespace

#include "database/dbItemTree.h"
#include "views/panes/paneTokens.h"

namespace {

// Edit › Delete on a selection of a catalog and one of its items in the item
// list: one question for them all, and Cancel keeps every row and object.
TEST_F(shell, AMixedSelectionAsksOnceFromTheEditMenuAndCancelKeepsEverything) {
  optSetBool(prfConfirmDeletion, 1);
  auto w = started();
  dspInstallPrompts();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  const uint32_t cat = dbLastCatalogId();
  // The root catalog folder's contents: the catalog, and beside it an item of it.
  treeOf(w.get())->setCurrentIndex(root);
  auto* list = w->findChild<tokenListWidget*>("itemList");
  QAbstractItemModel* rows = listOf(w.get());
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  const Token item = tokenListAt(&items, 0);
  memFreeDA(&items);
  wmShowTokenIn(item, paneItemList, true, false);
  ASSERT_EQ(rows->rowCount(), 2);
  list->details()->setFocus();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
  const auto trigger = [](uint32_t command) {
    QAction* a = uiCommandAction(command);
    ASSERT_NE(a, nullptr) << command;
    a->setEnabled(true);
    a->trigger();
  };
  trigger(dspCmdEditSelectAll);
  QApplication::processEvents();
  ASSERT_EQ(list->details()->selectionModel()->selectedRows().size(), 2);
  int questions = 0;
  testui::clickWhenShown("Dialog199", "cancel", [&](QWidget* box) {
    ++questions;
    testui::saveScreenshot(box, "deleteQuestionForCatalogAndItem");
  });
  trigger(cmdDelete);
  ASSERT_TRUE(until([&] { return questions == 1; })) << "no question";
  testui::pumpUntil([] { return testui::shownWindow("Dialog199") != nullptr; }, 500);
  EXPECT_EQ(testui::shownWindow("Dialog199"), nullptr) << "a second question";
  EXPECT_EQ(rows->rowCount(), 2);
  EXPECT_NE(dbGetCatPtr(cat), nullptr) << "the catalog is gone";
  strBlock name = tokenGetText(item, 1, 255);
  EXPECT_FALSE(strView(name).empty()) << "the item is gone";
  memFreeDA(&name);
}

}  // namespace

#include "catalogfiles/catalogFile.h"
#include "database/dbSave.h"

namespace {

// Edit › Delete on rows the item list shows of an album: they leave the
// album and then their catalog, their files stay. On a catalog shown in its
// catalog folder: its file goes to the trash as with "Delete from catalog
// and volume", the catalogs' sync thread held while the question is up and
// let go after.
TEST_F(shell, DeletingInAnAlbumAndInACatalogFolder) {
  optSetBool(prfConfirmDeletion, 0);
  mainRegisterCollections();
  auto w = started();
  dspInstallPrompts();
  const std::string folder = writeTree();
  const QModelIndex root = catalogOf(w.get(), folder);
  ASSERT_TRUE(root.isValid());
  const uint32_t cat = dbLastCatalogId();
  DA items{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &items, childrenAll), stOk);
  ASSERT_EQ(memCountDA(&items), 2u);
  strBlock name = strFromUtf8("Shore");
  const Token album = sfNewAlbum(tokenSpecial(tokenSpecialAlbums), name);
  memFreeDA(&name);
  ASSERT_EQ(album.kind, tokenKindAlbum);
  ASSERT_EQ(sfAlbumAddTokens(album, &items), stOk);
  memFreeDA(&items);

  auto* list = w->findChild<tokenListWidget*>("itemList");
  QAbstractItemModel* rows = listOf(w.get());
  Token shown = album;
  ASSERT_EQ(amShowTokenInList(shown, true, false, false), 1);
  ASSERT_TRUE(until([&] { return rows->rowCount() == 2; }));
  list->details()->setFocus();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
  list->details()->setCurrentIndex(rowNamed(rows, "beach.txt"));
  QAction* del = uiCommandAction(cmdDelete);
  ASSERT_NE(del, nullptr);
  del->setEnabled(true);
  del->trigger();
  EXPECT_TRUE(until([&] { return sfAlbumItemCount(album) == 1; })) << sfAlbumItemCount(album);
  DA left{};
  ASSERT_EQ(dbListItemChildren(cat, 0, &left, childrenAll), stOk);
  EXPECT_EQ(memCountDA(&left), 1u) << "beach.txt is still in its catalog";
  memFreeDA(&left);
  EXPECT_TRUE(std::filesystem::exists(folder + "/beach.txt"));

  // The catalog in the root catalog folder, with the question.
  optSetBool(prfConfirmDeletion, 1);
  strBlock file = dbCatFilePath(cat);
  const std::filesystem::path catalogFile = strToFileName(file);
  memFreeDA(&file);
  ASSERT_TRUE(std::filesystem::exists(catalogFile)) << catalogFile;
  treeOf(w.get())->setCurrentIndex(root);
  ASSERT_TRUE(until([&] { return rows->rowCount() == 1; }));
  list->details()->setFocus();
  ASSERT_EQ(wmActivateView(tlvListOfWidget(list)), stOk);
  list->details()->setCurrentIndex(rows->index(0, 0));
  const uint32_t before = lsSyncThreadPauses();
  uint32_t during = 0;
  bool asked = false;
  testui::clickWhenShown("Dialog199", "delete", [&](QWidget*) {
    during = lsSyncThreadPauses();
    asked = true;
  });
  del->setEnabled(true);
  del->trigger();
  ASSERT_TRUE(until([&] { return asked; })) << "no question";
  EXPECT_EQ(during, before + 1);
  EXPECT_TRUE(until([&] { return dbGetCatPtr(cat) == nullptr; }));
  EXPECT_EQ(lsSyncThreadPauses(), before);
  EXPECT_FALSE(std::filesystem::exists(catalogFile));
  EXPECT_TRUE(std::filesystem::exists(home_ + "/.local/share/Trash/files/" + catalogFile.filename().string()));
}

}  // namespace
