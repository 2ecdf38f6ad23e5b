#include "app/tokenCommands.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMenu>
#include <memory>

#include "database/dbCodes.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "uiservices/menus.h"

namespace {

// -1 when the command is not in the menu, else whether it is enabled.
int state(QMenu* m, uint32_t command) {
  QAction* a = uiMenuFind(m, command);
  return a ? int(a->isEnabled()) : -1;
}

class treeMenu : public ::testing::Test {
 protected:
  void SetUp() override {
    dbTestRootFolder(testDir_);
    folder_ = dbTestFolder(0, "Discs");
    cat_ = dbTestAddIn(folder_, "Summer");
    itemInfo plain{}, packed{};
    plain.itemId = 1;
    plain.flags = itemFlagFolder;
    packed.itemId = 2;
    packed.flags = itemFlagFolder | itemFlagInArchive;
    dbTestLoadItems(cat_, {plain, packed}, {{1, ieName, "Trip"}, {2, ieName, "inner"}});
  }
  dbTestStorage storage_;
  std::string testDir_ = "/tmp/treeMenuLibrary";
  uint32_t folder_ = 0, cat_ = 0;
};

TEST_F(treeMenu, TheCatalogTreeMenuFitsTheNodesToken) {
  // The root catalog folder: the library sort, checked by the option; no rename, delete or copy.
  for (const bool sorted : {false, true}) {
    SCOPED_TRACE(sorted);
    optSetBool(prfSortTreeView, sorted ? 1 : 0);
    std::unique_ptr<QMenu> root(amTreeMenu(tokenCatFolder(0)));
    ASSERT_NE(root, nullptr);
    ASSERT_EQ(state(root.get(), 40167), 1);
    EXPECT_EQ(uiMenuFind(root.get(), 40167)->isChecked(), sorted);
    for (uint32_t c : {40007u, 40010u, 40036u}) EXPECT_EQ(state(root.get(), c), 0) << c;
    EXPECT_EQ(state(root.get(), 40108), -1);
    EXPECT_EQ(state(root.get(), 39922), 1) << "a folder keeps find in selection";
  }
  // Another catalog folder keeps its name and loses the sort.
  std::unique_ptr<QMenu> folder(amTreeMenu(tokenCatFolder(folder_)));
  EXPECT_EQ(state(folder.get(), 40167), -1);
  EXPECT_EQ(state(folder.get(), 40007), 1);

  // A catalog: its file and stored settings, the Find popup in place of 39922.
  std::unique_ptr<QMenu> catalog(amTreeMenu(dbCatToken(cat_)));
  ASSERT_NE(catalog, nullptr);
  EXPECT_EQ(state(catalog.get(), 40123), 1);
  EXPECT_EQ(state(catalog.get(), 44351), 1);
  EXPECT_EQ(state(catalog.get(), 40035), 0) << "no FileCheck data in this catalog";
  EXPECT_EQ(state(catalog.get(), 39922), -1);
  EXPECT_EQ(state(catalog.get(), 45501), 1) << "catalogs named ...";
  EXPECT_EQ(state(catalog.get(), 44103), -1) << "the Copy popup stands in its place";
  EXPECT_EQ(state(catalog.get(), 44002), 1);
  EXPECT_NE(uiMenuFind(catalog.get(), 1101), nullptr) << "the Label popup";

  // Folder items: the Delete popup with its two deletions; FileCheck greyed
  // inside an archive and gone outside one on a catalog without its data.
  std::unique_ptr<QMenu> item(amTreeMenu(tokenItem(cat_, 1)));
  EXPECT_EQ(state(item.get(), 40035), -1);
  EXPECT_EQ(state(item.get(), 40010), 1);
  EXPECT_EQ(state(item.get(), 40126) >= 0, true);
  EXPECT_EQ(state(item.get(), 40005), 0);
  EXPECT_EQ(state(item.get(), 45301), 1) << "the folder searches";
  std::unique_ptr<QMenu> inner(amTreeMenu(tokenItem(cat_, 2)));
  EXPECT_EQ(state(inner.get(), 40035), 0);

  // Never in a tree: the view modes, Show Parent, Select All, the placeholder.
  for (QMenu* m : {catalog.get(), item.get()})
    for (uint32_t c : {40027u, 40016u, 40040u, 65115u, 40050u, 40041u, 40011u}) EXPECT_EQ(state(m, c), -1) << c;
}

}  // namespace
