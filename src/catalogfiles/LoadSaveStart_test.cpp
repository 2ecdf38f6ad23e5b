#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogfiles/LoadSave.h"
#include "catalogfiles/startFixtures_test.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbReload.h"
#include "catalogfiles/LoadSaveSync.h"
#include "logCapture.h"
#include "prefs/optionsSave.h"

namespace fs = std::filesystem;
using starttest::now;

namespace {

class Rcf : public starttest::world {};

// The catalog folder of "/db": the next argument as it came, for this run only.
TEST_F(Rcf, TheCommandLineFolderIsUsedForThisRunOnly) {
  const std::string storedFolder = testenv::freshDir("stored");
  const std::string odd = testenv::freshDir("cmd") + "/My \"Cat\" Lib/with/slashes";
  fs::create_directories(odd);
  ::setenv("ORV_START_TEST", odd.c_str(), 1);
  struct row {
    std::vector<std::string> args;
    std::string rcf;  // expected; empty: the stored folder
  };
  const row rows[] = {
      {{"/db", odd}, odd + "/"},
      {{"-x", "/db", odd + "/", "/x"}, odd + "/"},
      {{"/db", "%ORV_START_TEST%"}, odd + "/"},
      {{"/DB", odd}, ""},
      {{"/db ", odd}, ""},
      {{odd, "/db"}, ""},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.args[0] + " " + r.args[1]);
    optReleaseRecord();
    store(storedFolder);
    lsSetArguments(r.args);
    ASSERT_EQ(lsInitRCF(true), stOk);
    const bool fromCmd = !r.rcf.empty();
    EXPECT_EQ(rcf(), fromCmd ? r.rcf : storedFolder + "/");
    EXPECT_EQ(optGetBool(rtCatFolderFromCmdLine), fromCmd);
    EXPECT_EQ(inMemory(), fromCmd ? r.rcf : storedFolder);
    optSave();
    EXPECT_EQ(stored(), storedFolder);
  }
  ::unsetenv("ORV_START_TEST");

  // A switch of the catalog folder later in the run reads the options only.
  ASSERT_EQ(lsInitRCF(false), stOk);
  EXPECT_EQ(rcf(), storedFolder + "/");
}

TEST_F(Rcf, ACommandLineFolderKeepsTheCacheAsItWas) {
  const std::string storedFolder = testenv::freshDir("stored"), cmd = testenv::freshDir("cmd");
  store(storedFolder);
  lsSetArguments({"/db", cmd});
  ASSERT_EQ(lsInitRCF(true), stOk);
  optSetBool(prfUseQlc, 1);
  ASSERT_EQ(initCatalogStorage(), stOk);
  EXPECT_EQ(lsStoreQlc(), stOk);
  EXPECT_FALSE(fs::exists(cachePath()));
}

TEST_F(Rcf, AMissingCommandLineFolderFallsBackToTheStoredOneWithoutReplacingIt) {
  const std::string storedFolder = testenv::freshDir("stored");
  store(storedFolder);
  lsSetArguments({"/db", storedFolder + "/gone"});
  ASSERT_EQ(lsInitRCF(true), stOk);
  EXPECT_EQ(posted(appEventCouldNotSave, stCatalogFolderSwitched), 1u);
  EXPECT_EQ(rcf(), storedFolder + "/");
  EXPECT_FALSE(optGetBool(rtCatFolderFromCmdLine));
  EXPECT_TRUE(now().questions.empty());
  optSave();
  EXPECT_EQ(stored(), storedFolder);
}

// A stored folder that is empty or "/" is no catalog folder: the default is
// made (or reused: 22100 counts as success), saved and put on the recent list.
TEST_F(Rcf, TheDefaultFolderIsMadeOrReusedAndSaved) {
  for (const char* value : {"/", "", "/"}) {
    SCOPED_TRACE(value);
    optReleaseRecord();
    now().recent.clear();
    store(value);
    ASSERT_EQ(lsInitRCF(true), stOk);
    EXPECT_EQ(rcf(), defaultFolder());
    EXPECT_TRUE(fs::is_directory(defaultFolder()));
    EXPECT_EQ(stored(), defaultFolder());
    ASSERT_FALSE(now().recent.empty());
    EXPECT_EQ(now().recent.back(), std::make_pair(defaultFolder(), prefsRecentCatalogFolders));
    EXPECT_TRUE(now().events.empty());
  }
}

TEST_F(Rcf, AMissingStoredFolderIsAskedForUntilItIsThereOrCancelled) {
  const std::string there = testenv::freshDir("net") + "/Share";
  store(there);
  now().answers = {uiAnswerRetry, uiAnswerRetry};
  now().onQuestion = [&](size_t n) {
    if (n == 1) fs::create_directories(there);
  };
  ASSERT_EQ(lsInitRCF(true), stOk);
  EXPECT_EQ(now().questions, (std::vector<std::string>{there + "/", there + "/"}));
  EXPECT_EQ(rcf(), there + "/");
  EXPECT_TRUE(now().events.empty());

  // Cancel: the default folder, with the notice; not interactive: no question, no notice.
  for (bool interactive : {true, false}) {
    SCOPED_TRACE(interactive);
    optReleaseRecord();
    now() = starttest::script{};
    store(there + "/gone");
    ASSERT_EQ(lsInitRCF(interactive), stOk);
    EXPECT_EQ(now().questions.size(), interactive ? 1u : 0u);
    EXPECT_EQ(posted(appEventCouldNotSave, stCatalogFolderSwitched), interactive ? 1u : 0u);
    EXPECT_EQ(rcf(), defaultFolder());
  }
}

// The default cannot be made (a file holds the Documents folder's name): the
// user chooses, even when the call is not interactive.
TEST_F(Rcf, TheUserChoosesWhenTheDefaultCannotBeMade) {
  testenv::writeFile(docs_, "a file, not a folder");
  store("");
  ASSERT_EQ(lsInitRCF(true), stNoCatalogFolder);
  EXPECT_EQ(now().choosers, 1);
  ASSERT_EQ(now().boxTexts.size(), 1u);
  EXPECT_NE(now().boxTexts[0].find("cannot locate your chosen database folder"), std::string::npos);
  EXPECT_EQ(rcf(), "");

  ASSERT_EQ(lsInitRCF(false), stNoCatalogFolder);
  EXPECT_EQ(now().choosers, 2);
  EXPECT_EQ(now().boxTexts.size(), 1u);

  now().chosen = testenv::freshDir("chosen") + "/missing";
  EXPECT_EQ(lsInitRCF(false), stNoCatalogFolder);
  now().chosen = testenv::freshDir("chosen");
  ASSERT_EQ(lsInitRCF(false), stOk);
  EXPECT_EQ(rcf(), now().chosen + "/");
  EXPECT_EQ(stored(), now().chosen + "/");
  EXPECT_EQ(now().recent.back().first, now().chosen + "/");
}

TEST_F(Rcf, TheSharedInformationFolder) {
  const std::string root = testenv::freshDir("rcf");
  store(root);
  ASSERT_EQ(lsInitRCF(false), stOk);
  const std::string shared = root + "/Shared.Database.Information/";
  strBlock none = lsGlbDbInfo(false);
  EXPECT_EQ(starttest::text(none), "");
  EXPECT_FALSE(fs::exists(shared));
  strBlock made = lsGlbDbInfo(true);
  EXPECT_EQ(starttest::text(made), shared);
  EXPECT_TRUE(fs::is_directory(shared));
  strBlock again = lsGlbDbInfo(false);
  EXPECT_EQ(starttest::text(again), shared);
  // A catalog folder that is gone gives its own path.
  fs::remove_all(root);
  strBlock gone = lsGlbDbInfo(true);
  EXPECT_EQ(starttest::text(gone), root + "/");
  EXPECT_FALSE(fs::exists(root));
  for (strBlock* s : {&none, &made, &again, &gone}) memFreeDA(s);
}

TEST_F(Rcf, TheStorageHoldsTheRootRecordOfTheCatalogFolder) {
  const std::string root = testenv::freshDir("rcf");
  store(root);
  ASSERT_EQ(lsInitRCF(false), stOk);
  ASSERT_EQ(initCatalogStorage(), stOk);
  EXPECT_EQ(dbLastCatalogId(), 22u);
  EXPECT_EQ(dbLastCatFldId(), 0u);
  ASSERT_EQ(dbCatFldCount(), 1u);
  const catFld r = dbCatFldRecords()[0];
  EXPECT_EQ(r.folderId, 0u);
  EXPECT_EQ(r.parentId, dbNoFolder);
  EXPECT_EQ(r.editable, 1u);
  struct stat st{};
  ASSERT_EQ(::stat(root.c_str(), &st), 0);
  EXPECT_EQ(r.modified, lsLocalRwTime(st.st_mtim));
  EXPECT_NE(r.created, 0u);
  strBlock name = dbCatFldText(0, cfName);
  EXPECT_EQ(starttest::text(name), root);
  memFreeDA(&name);

  lsReleaseStorage();
  EXPECT_EQ(dbCatFldCount(), 0u);
  EXPECT_EQ(rcf(), "");
  // Without a known folder nothing is made.
  strBlock empty = strFromView(u"");
  optSetString(RootCatFolder, empty, 0);
  memFreeDA(&empty);
  EXPECT_EQ(initCatalogStorage(), stFail);
}

// A new user: the default catalog folder in Documents and an empty tree; after
// catalogs were added, the second start comes from the cache with the same tree.
TEST_F(Rcf, ANewUserStartsEmptyAndTheSecondStartUsesTheCache) {
  lsRegisterHooks();
  // The storage log's write test would touch the catalog folder, whose date the dumps compare.
  lsStorageHooks storage{};
  storage.canWriteIn = [](const strBlock&) { return true; };
  lsSetStorageHooks(&storage);
  optRecord();
  optSetBool(prfUseQlc, 1);
  {
    logCapture log(2);
    ASSERT_EQ(lsInitRCF(true), stOk);
    EXPECT_EQ(rcf(), defaultFolder());
    lsStartupLoad();
    const char* order[] = {"MEMORY: physical", "cfs: RCF: ", "loading HolmvaneQuickLaunchCache", "loading catalogs...",
                           "catalogs loaded...", "storing HolmvaneQuickLaunchCache", "dbSettings XML not found."};
    size_t at = 0;
    const auto lines = log.all();
    for (const char* step : order) {
      while (at < lines.size() && lines[at].find(step) == std::string::npos) ++at;
      EXPECT_LT(at, lines.size()) << step << " missing or out of order";
    }
  }
  EXPECT_TRUE(fs::is_directory(docs_ + "/Orvisto Catalog Library"));
  EXPECT_EQ(dbCatFldCount(), 1u);
  EXPECT_EQ(dbCatCount(), 0u);

  const std::string lib = defaultFolder();
  starttest::catalogFile(lib + "Holiday.orvisto7", "Holiday");
  starttest::catalogFile(lib + "Work/Disc 1.orvisto7", "Disc 1");
  starttest::catalogFile(lib + "Work/Old/Disc 2.orvisto7", "Disc 2");
  // The first scan gives the new folders their folder-info files, which
  // changes their dates; the second reads them as they stay.
  ASSERT_EQ(lsLoadCatalogs(false, true), stOk);
  ASSERT_EQ(lsLoadCatalogs(false, true), stOk);
  ASSERT_EQ(dbCatCount(), 3u);
  const std::string first = starttest::registryDump();
  ASSERT_TRUE(fs::exists(cachePath()));
  lsReleaseStorage();
  optReleaseRecord();

  logCapture log(2);
  optSetBool(prfUseQlc, 1);
  ASSERT_EQ(lsInitRCF(true), stOk);
  lsStartupLoad();
  EXPECT_TRUE(log.has("QuickLaunchCache loaded"));
  EXPECT_FALSE(log.has("loading catalogs..."));
  EXPECT_EQ(starttest::registryDump(), first);
}

// A catalog folder of damaged catalog files beside a good one: each damaged
// file is named once at level 1 with its reason and counted; a file that is
// no catalog is not; the good catalog is listed and left as it was.
TEST_F(Rcf, DamagedCatalogFilesAreNamedAndCounted) {
  lsRegisterHooks();
  const std::string a = testenv::freshDir("hostile");
  starttest::catalogFile(a + "/Good.orvisto7", "Good");
  const std::string good = testenv::readFile(a + "/Good.orvisto7");
  ASSERT_GT(good.size(), 220u);
  auto flipped = [&](size_t at, uint8_t bits) {
    std::string b = good;
    b[at] = static_cast<char>(b[at] ^ bits);
    return b;
  };
  std::vector<std::pair<std::string, std::string>> damaged;
  for (size_t cut : {size_t{0}, size_t{1}, size_t{100}, size_t{199}, size_t{200}, good.size() - 6, good.size() - 1})
    damaged.emplace_back("cut" + std::to_string(cut) + ".orvisto7", good.substr(0, cut));
  damaged.emplace_back("magic.orvisto7", flipped(0, 0x01));
  damaged.emplace_back("guard.orvisto7", flipped(80, 0x10));
  damaged.emplace_back("headerSize.orvisto7", flipped(84, 0x08));
  damaged.emplace_back("count.orvisto7", flipped(56 + 5, 0x80));      // an item count of 2^47
  damaged.emplace_back("itemData.orvisto7", flipped(96 + 1, 0x01));   // 256 bytes more item data
  damaged.emplace_back("previews.orvisto7", flipped(104 + 4, 0x01));  // 4 GiB more previews
  damaged.emplace_back("entries.dat", flipped(good.size() - 20, 0xFF));  // a catalog by its header alone
  for (const auto& [name, bytes] : damaged) testenv::writeFile(a + "/" + name, bytes);
  testenv::writeFile(a + "/notes.txt", "shopping list\n");
  store(a);
  ASSERT_EQ(lsInitRCF(false), stOk);
  logCapture log(1);
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  EXPECT_EQ(dbCatCount(), 1u);
  size_t named = 0;
  for (const std::string& line : log.all()) {
    if (line.find("damaged catalog file ignored (") == std::string::npos) continue;
    ++named;
    EXPECT_EQ(line.find("notes.txt"), std::string::npos) << line;
    EXPECT_EQ(line.find("Good.orvisto7"), std::string::npos) << line;
  }
  for (const auto& [name, bytes] : damaged) {
    size_t lines = 0;
    for (const std::string& line : log.all())
      lines += line.find("damaged catalog file ignored (") != std::string::npos && line.find("/" + name) != std::string::npos;
    EXPECT_EQ(lines, 1u) << name;
  }
  EXPECT_EQ(named, damaged.size());
  EXPECT_EQ(lsDamagedCatalogCount(), named);
  EXPECT_TRUE(log.has("damaged catalog files ignored: " + std::to_string(named)));
  EXPECT_EQ(testenv::readFile(a + "/Good.orvisto7"), good);
}

// The database's reload, through the hooks the catalog files fill: the new
// catalog folder is chosen and read.
TEST_F(Rcf, AReloadSwitchesToTheNewCatalogFolder) {
  lsRegisterHooks();
  const std::string a = testenv::freshDir("a"), b = testenv::freshDir("b");
  starttest::catalogFile(a + "/A.orvisto7", "A");
  starttest::catalogFile(b + "/B1.orvisto7", "B1");
  starttest::catalogFile(b + "/sub/B2.orvisto7", "B2");
  store(a);
  ASSERT_EQ(lsInitRCF(false), stOk);
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  EXPECT_EQ(dbCatCount(), 1u);
  // The sync thread is stopped and a new one started over the new folder.
  lsSyncThreadPause();
  ASSERT_EQ(lsStartSyncThread(false), stOk);
  const uint32_t before = lsCurrentSyncId();
  strBlock folder = strFromFileName(b);
  ASSERT_EQ(dbDispose(false, &folder), stOk);
  memFreeDA(&folder);
  EXPECT_EQ(lsCurrentSyncId(), before + 1);
  EXPECT_EQ(lsSyncThreadCount(), 1u);
  EXPECT_TRUE(lsStopSyncThread(10000));
  lsSyncThreadResume();
  EXPECT_EQ(rcf(), b + "/");
  EXPECT_EQ(dbCatCount(), 2u);
  EXPECT_EQ(dbCatFldCount(), 2u);
  dbSetReloadHooks(nullptr);
}

}  // namespace
