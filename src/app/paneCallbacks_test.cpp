// Drops on the main window's catalog tree, as the tree hands them to the app
// manager: a folder catalogued into the catalog folder under the cursor, a
// catalog moved into the folder that holds the catalog it was dropped on,
// and a drop the target refuses with the error beep and the tree unchanged.
#include "shell_test.h"

#include "database/dbCatFolders.h"
#include "database/dbTokenLists.h"
#include "uiservices/display.h"
#include "views/token/tokenTreeWidget.h"

namespace {

QStringList childNames(QAbstractItemModel* m, const QModelIndex& parent) {
  QStringList names;
  for (int r = 0; r < m->rowCount(parent); ++r) names << m->index(r, 0, parent).data().toString();
  names.sort();
  return names;
}

TEST_F(shell, DropsOnTheCatalogTreeCatalogueFoldersMoveCatalogsAndBeepWhenRefused) {
  mainRegisterToolbar();
  auto w = started();
  const QModelIndex root = catalogOf(w.get(), writeTree());
  ASSERT_TRUE(root.isValid());
  auto* tree = w->findChild<tokenTreeWidget*>("catalogTree");
  ASSERT_NE(tree, nullptr);
  QAbstractItemModel* model = tree->model();
  const QString first = model->index(0, 0, root).data().toString();

  // A folder dropped on the root catalog folder's node: catalogued into it.
  const std::string volume = testenv::freshDir("dropped") + "/Summer";
  std::filesystem::create_directories(volume);
  testenv::writeFile(volume + "/sun.txt", "hot");
  viewNotice n;
  n.dropTarget = tokenCatFolder(0);
  emit tree->dropTested(n);
  EXPECT_EQ(n.answer, 1);
  n.kind = vnDropFile;
  n.path = strFromFileName(volume);
  emit tree->dropped(n);
  memFreeDA(&n.path);
  ASSERT_TRUE(until([&] { return scnRunningScans() == 0 && model->rowCount(root) == 2; }));
  QStringList both{first, "Summer"};
  both.sort();
  EXPECT_EQ(childNames(model, root), both);

  // A catalog folder below the root, the first catalog moved into it, and
  // the new catalog dropped onto that catalog: it goes into the folder that
  // holds it.
  Token place = tokenCatFolder(0);
  uint32_t photos = 0;
  ASSERT_EQ(dbNewCatFld(&place, &photos), stOk);
  Token summer{}, holiday{};
  DA catalogs{};
  ASSERT_EQ(dbListCatalogTokens(&catalogs, false), stOk);
  for (uint64_t i = 0; i < memCountDA(&catalogs); ++i) {
    const Token t = *static_cast<const Token*>(memAtDA(&catalogs, i));
    strBlock name = tokenGetText(t, 1, 0, 0);
    (strToFileName(name) == "Summer" ? summer : holiday) = t;
    memFreeDA(&name);
  }
  memFreeDA(&catalogs);
  ASSERT_EQ(summer.kind, tokenKindCatalog);
  viewNotice into;
  into.kind = vnDropToken;
  into.token = holiday;
  into.dropTarget = tokenCatFolder(photos);
  emit tree->dropped(into);
  uint32_t folder = 0;
  ASSERT_EQ(dbCatParentFolder(holiday.id2, &folder), stOk);
  ASSERT_EQ(folder, photos);
  viewNotice onCatalog;
  onCatalog.dropTarget = dbCatToken(holiday.id2);
  emit tree->dropTested(onCatalog);
  EXPECT_EQ(onCatalog.answer, 1);
  EXPECT_EQ(onCatalog.dropTarget.kind, tokenKindCatFolder);
  EXPECT_EQ(onCatalog.dropTarget.id1, photos) << "the catalog's folder takes the drop";
  onCatalog.kind = vnDropToken;
  onCatalog.token = summer;
  dspClearBeeps();
  emit tree->dropped(onCatalog);
  ASSERT_EQ(dbCatParentFolder(summer.id2, &folder), stOk);
  EXPECT_EQ(folder, photos);
  EXPECT_TRUE(dspBeepsRequested().empty());
  // The tree shows both under the new folder's node.
  QModelIndex photosNode;
  for (int r = 0; r < model->rowCount(root); ++r)
    if (model->index(r, 0, root).data().toString() == "New Catalog Folder") photosNode = model->index(r, 0, root);
  ASSERT_TRUE(photosNode.isValid());
  tree->expand(photosNode);
  EXPECT_EQ(childNames(model, photosNode), both);
  EXPECT_EQ(childNames(model, root), QStringList{"New Catalog Folder"});

  // Onto a catalog folder that is not there: refused, the error beep, the tree as it was.
  QApplication::processEvents();
  const QStringList before = childNames(model, root);
  viewNotice refused;
  refused.kind = vnDropToken;
  refused.token = dbCatToken(summer.id2);
  refused.dropTarget = Token{tokenKindCatFolder, 9999, tokenNoId, tokenNoId, 0};
  emit tree->dropped(refused);
  EXPECT_EQ(dspBeepsRequested(), std::vector<uint32_t>{dspSystemSoundAsterisk});
  ASSERT_EQ(dbCatParentFolder(summer.id2, &folder), stOk);
  EXPECT_EQ(folder, photos);
  QApplication::processEvents();
  EXPECT_EQ(childNames(model, root), before);
  testui::saveScreenshot(w.get(), "catalogTreeAfterDrops");
}

}  // namespace
