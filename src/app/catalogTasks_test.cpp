#include "app/catalogTasks.h"

#include "app/shell_test.h"

#include "database/database.h"
#include "database/dbCatValues.h"
#include "database/tokenEngine.h"
#include "qtAnswers.h"
#include "uiservices/display.h"
#include "uiservices/progress.h"

namespace {

// "Export to New Catalog" from the item list's menu on a folder with two
// levels below it: a new catalog of the folder's items joins the library
// and shows in the catalog tree; on a file it only beeps.
TEST_F(shell, ExportToNewCatalogFromTheListsMenuAddsTheFoldersCatalog) {
  const std::string root = testenv::freshDir("Card");
  std::filesystem::create_directories(root + "/Trip/2019/May");
  testenv::writeFile(root + "/Trip/a.txt", "a");
  testenv::writeFile(root + "/Trip/2019/b.txt", "b");
  testenv::writeFile(root + "/Trip/2019/May/c.txt", "c");
  testenv::writeFile(root + "/top.txt", "top");
  auto w = started();
  const QModelIndex cat = catalogOf(w.get(), root);
  ASSERT_TRUE(cat.isValid());
  treeOf(w.get())->setCurrentIndex(cat.model()->index(0, 0, cat));
  auto* list = w->findChild<tokenListWidget*>("itemList");
  ASSERT_TRUE(until([&] { return listOf(w.get())->rowCount() == 2; }));
  const uint32_t before = dbCatCount();

  chooseWhenShown(cmdExportToCatalog);
  rightClick(list, rowNamed(listOf(w.get()), "Trip"));
  ASSERT_TRUE(until([&] { return dbCatCount() == before + 1 && dspPrgOpenWindows() == 0; }, 120000));
  const std::vector<CatHeader*> all = dbCatSnapshot();
  ASSERT_FALSE(all.empty());
  EXPECT_EQ(dbCatValue(all.back()->catalogId, 1101), 5u) << "Trip's items: a.txt, 2019, b.txt, May, c.txt";
  EXPECT_TRUE(until([&] { return cat.model()->rowCount(cat) == 2; })) << "the tree shows the new catalog";

  const size_t beeps = dspBeepsRequested().size();
  EXPECT_FALSE(amExportToNewCatalog(tokenCatFolder(0))) << "a catalog folder is no folder of a catalog";
  EXPECT_EQ(dspBeepsRequested().size(), beeps + 1);
}

}  // namespace
