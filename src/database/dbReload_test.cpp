/*
 * Checks dbDispose by putting recording lambdas in place of the services it calls, so that the
 * order of its steps can be compared as a list of strings. The fixture adds catalogs 40, 41 and
 * 42, marks 40 and 42 as changed and gives 41 an item. The tests then look at the normal order,
 * the handling of the folder option, a failing folder choice and the refusal while a worker's mark
 * is set. The list and the failure counter are shared by the whole process, so SetUp resets both,
 * and TearDown takes the hooks out again.
 */
#include "database/dbReload.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsRegistry.h"
#include "testEnv.h"

namespace {

// What the reload asked of the services, in order.
std::vector<std::string>& calls() {
  static std::vector<std::string> v;
  return v;
}
// How many of the next folder choices fail. With 1 the first call answers stFail and the second
// stOk, because the hook compares before it counts down.
int g_failingChoices = 0;

class Reload : public ::testing::Test {
 protected:
  void SetUp() override {
    calls().clear();
    g_failingChoices = 0;
    optSetBool(rtNoSave, 0);
    optSetBool(rtCatFolderFromCmdLine, 0);
    dbTestRootFolder(testenv::freshDir("library"));
    dbReloadHooks r{};
    r.abortSyncThread = [] { calls().push_back("stop"); };
    r.initRootFolder = [](bool ask) -> statusCode {
      calls().push_back(ask ? "choose asking" : "choose");
      return g_failingChoices-- > 0 ? stFail : stOk;
    };
    r.loadCatalogs = [](bool) -> statusCode {
      // The four lists are gone by now; the load makes them anew.
      calls().push_back("load " + std::to_string(dbCatCount()) + (dbCatFldNames() ? " names" : " freed"));
      // Both lists have to exist again before a catalog can be added. The single catalog 90 is
      // what makes the later step read "collections in 1".
      dbInitCatList();
      dbInitCatFldList();
      dbTestAdd(dbTestHeader(90));
      return stOk;
    };
    r.startSyncThread = [] { calls().push_back("start"); };
    // The albums are written while the catalogs they point to are still there.
    dbSetReloadHooks(&r);
    dbCollectionsReloadHooks c{};
    c.beforeReload = [] { calls().push_back("collections out " + std::to_string(dbCatCount())); };
    c.afterReload = [] { calls().push_back("collections in " + std::to_string(dbCatCount())); };
    dbSetCollectionsReloadHooks(&c);
    dbAutoUpdateHooks a{};
    a.init = [] { calls().push_back("aupd"); };
    dbSetAutoUpdateHooks(&a);
    // Every save first checks the catalog against its file.
    dbCatFileHooks f{};
    f.checkCatalog = [](CatHeader* h) -> statusCode {
      calls().push_back("save " + std::to_string(h->catalogId));
      return stOk;
    };
    dbSetCatFileHooks(&f);

    optSetBool(prfWriteExtendedCatalogs, 1);
    for (uint32_t id : {40u, 41u, 42u}) {
      CatHeader h = dbTestHeader(id);
      h.format = catFormatNew;
      // Catalog 41 stays unchanged, so the missing "save 41" in the expected calls shows that an
      // unchanged catalog is unloaded without a save.
      if (id != 41) h.changedFlags = catChangedNew;
      dbTestAdd(h, {{ceName, "C" + std::to_string(id)}});
    }
    // Only 41 holds items, which lets the tests tell freed items from kept ones through
    // dbCatDataCounts.
    dbTestLoadItems(41, {itemInfo{1, 0, 5, 0, 0, 0, 0, 0}});
    // With the stored option deleted, stored() reads empty until a reload writes it.
    optRegDelete(RootCatFolder);
  }
  void TearDown() override {
    dbSetReloadHooks(nullptr);
    dbSetCollectionsReloadHooks(nullptr);
    dbSetAutoUpdateHooks(nullptr);
    dbSetCatFileHooks(nullptr);
    optReleaseRecord();
  }
  static std::string stored() {
    strBlock s = optRegReadString(RootCatFolder);
    return dbTestUtf8(s);
  }
  static std::string inRecord() { return dbTestUtf8(optGetString(RootCatFolder, false)); }

  dbTestStorage storage_;
};

TEST_F(Reload, SavesChangedCatalogsFreesAndLoadsInOrder) {
  strBlock folder = strFromUtf8("/srv/other");
  ASSERT_EQ(dbDispose(false, &folder), stOk);
  // The counts inside the strings prove the order: 3 catalogs before the reload, 0 when the load
  // begins, and 1 after it.
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop", "collections out 3", "save 40", "save 42", "choose",
                                               "load 0 freed", "collections in 1", "aupd", "start"}));
  EXPECT_EQ(dbCatCount(), 1u);
  EXPECT_NE(dbFindCatPtr(90), nullptr);
  EXPECT_EQ(inRecord(), "/srv/other");
  EXPECT_EQ(stored(), "/srv/other");
  memFreeDA(&folder);
}

TEST_F(Reload, OptionThirtyFourByFlagAndSwitches) {
  strBlock folder = strFromUtf8("/srv/given");
  const std::string before = inRecord();
  ASSERT_EQ(dbDispose(true, &folder), stOk);  // reload only: neither changes
  EXPECT_EQ(inRecord(), before);
  EXPECT_EQ(stored(), "");

  // Each switch is set alone and cleared at the end of its turn. The record takes the new folder
  // both times, while the stored option stays empty.
  for (uint32_t sw : {uint32_t{rtCatFolderFromCmdLine}, uint32_t{rtNoSave}}) {
    SCOPED_TRACE(sw);
    optSetBool(sw, 1);
    ASSERT_EQ(dbDispose(false, &folder), stOk);
    EXPECT_EQ(inRecord(), "/srv/given");
    EXPECT_EQ(stored(), "");
    optSetBool(sw, 0);
  }
  memFreeDA(&folder);
}

TEST_F(Reload, AFailingChoiceIsAskedAgainAndKeepsTheLists) {
  logCapture log;
  g_failingChoices = 1;
  ASSERT_EQ(dbDispose(false, nullptr), stOk);
  EXPECT_EQ(calls(), (std::vector<std::string>{"stop", "collections out 3", "save 40", "save 42", "choose",
                                               "choose asking", "collections in 3", "aupd", "start"}));
  EXPECT_EQ(dbCatCount(), 3u);
  // Catalog 41 is still listed but was unloaded before the choice failed, and 40 has lost its
  // changed mark through the save.
  EXPECT_FALSE(dbCatDataCounts(dbGetCatPtr(41)));  // its items are freed
  EXPECT_EQ(dbCatChangedFlags(40), 0);
}

TEST_F(Reload, AWorkersMarkRefusesWithNothingChanged) {
  logCapture log;
  for (uint16_t mark : {catUseSearched, catUseItemStore, catUseScan, catUseImport}) {
    SCOPED_TRACE(mark);
    dbCatSetUse(41, true, mark);
    EXPECT_EQ(dbDispose(false, nullptr), stCatalogBusyEdited);
    EXPECT_TRUE(calls().empty());
    EXPECT_TRUE(dbCatDataCounts(dbGetCatPtr(41)));
    // Catalog 40 was added before 41 and is changed, so its remaining mark shows that no save ran
    // before the mark on 41 was found.
    EXPECT_EQ(dbCatChangedFlags(40), catChangedNew);
    dbCatSetUse(41, false, mark);
  }
  // Kept loaded and shown give way.
  dbCatSetUse(41, true, catUseKeepLoaded | catUseShown);
  // Neither of these two use flags is part of dbWorkerMarks, so the reload goes ahead although 41
  // carries both.
  EXPECT_EQ(dbDispose(false, nullptr), stOk);
}

}  // namespace
