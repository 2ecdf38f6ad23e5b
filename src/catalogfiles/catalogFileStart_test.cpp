#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/startFixtures_test.h"
#include "database/dbCatFolders.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbReload.h"
#include "database/dbRename.h"
#include "catalogfiles/catalogFileSync.h"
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

// A catalog folder of one good catalog and a damaged one of each kind,
// started four times as the program meets it: the start-up load lists the
// catalogs, each is loaded and verified, the damaged ones get an edit, and
// the exit saves what changed. Each damaged catalog stays one listed
// catalog; where a save or a mend rewrote it, one copy of the damaged
// original is kept beside it, byte for byte, and never becomes a catalog;
// where the damage is refused, the file stays as it was. The good catalog is
// never written.
TEST_F(Rcf, DamagedCatalogsStayOneCatalogOverFourStarts) {
  lsRegisterHooks();
  blobRegisterHooks();
  using cftest::catalogSpec;
  auto spec = [](const std::string& name) {
    catalogSpec s;
    s.h.flags = catFlagUtf8Texts;
    cftest::addItems(&s, 3);
    s.items[1].flags = s.items[2].flags = itemFlagPreview;
    s.h.fileCount = 3;
    s.h.folderCount = 0;
    s.texts = {{1, ceName, name}, {1, ceComment, "comment of " + name}};
    return s;
  };
  const std::string section = cftest::previewSection({{2, "\xFF\xD8\xFF\xE0 two"}, {3, "\xFF\xD8\xFF\xE0 three"}});
  auto withSection = [&](const std::string& name, size_t at, const std::string& bytes) {
    catalogSpec s = spec(name);
    s.blobZone = section;
    s.blobZone.replace(at, bytes.size(), bytes);
    return cftest::catalogBytes(s);
  };
  auto le32 = [](uint32_t v) {
    std::string b(4, '\0');
    putLE32(reinterpret_cast<uint8_t*>(b.data()), v);
    return b;
  };
  auto withItems = [&](const std::string& name, void (*damage)(catalogSpec*)) {
    catalogSpec s = spec(name);
    s.blobZone = section;
    damage(&s);
    return cftest::catalogBytes(s);
  };
  auto withHeader64 = [&](const std::string& name, size_t at) {
    std::string b = withItems(name, [](catalogSpec*) {});
    putLE64(reinterpret_cast<uint8_t*>(b.data()) + at, uint64_t(1) << 63);
    return b;
  };
  constexpr size_t indexHeader = 32 + 0x4000;
  enum outcome { keptOnce, refused, notListed };
  const struct {
    std::string name, bytes;
    outcome out;
  } files[] = {
      {"Section magic", withSection("Section magic", 0, "DAEX"), keptOnce},
      {"Index magic", withSection("Index magic", indexHeader, "TAEX"), keptOnce},
      {"Previews total", withSection("Previews total", 20, std::string(8, '\xFF')), keptOnce},
      {"Preview count plus one", withSection("Preview count plus one", 16, le32(3)), keptOnce},
      {"Preview count all ones", withSection("Preview count all ones", 16, le32(0xFFFFFFFF)), keptOnce},
      {"File counts", withItems("File counts", [](catalogSpec* s) { s->h.fileCount = 7; }), keptOnce},
      {"Own parent", withItems("Own parent", [](catalogSpec* s) {
         s->items[0].flags = itemFlagFolder;
         s->items[0].parentId = 1;
       }), refused},
      {"Each other's parent", withItems("Each other's parent", [](catalogSpec* s) {
         s->items[0].flags = s->items[1].flags = itemFlagFolder;
         s->items[0].parentId = 2;
         s->items[1].parentId = 1;
       }), refused},
      {"File as parent", withItems("File as parent", [](catalogSpec* s) { s->items[2].parentId = 1; }), refused},
      {"Item of 2^63 bytes", withItems("Item of 2^63 bytes", [](catalogSpec* s) { s->items[0].size = uint64_t(1) << 63; }),
       refused},
      {"Item data of 2^63 bytes", withHeader64("Item data of 2^63 bytes", 96), notListed},
      {"Previews of 2^63 bytes", withHeader64("Previews of 2^63 bytes", 104), notListed},
  };
  const std::string folder = testenv::freshDir("damaged");
  testenv::writeFile(folder + "/Good.orvisto7", withItems("Good", [](catalogSpec*) {}));
  const std::string good = testenv::readFile(folder + "/Good.orvisto7");
  for (const auto& f : files) testenv::writeFile(folder + "/" + f.name + ".orvisto7", f.bytes);
  size_t listedFiles = 1;
  for (const auto& f : files) listedFiles += f.out != notListed;

  for (int start = 1; start <= 4; ++start) {
    SCOPED_TRACE("start " + std::to_string(start));
    store(folder);
    ASSERT_EQ(lsInitRCF(false), stOk);
    ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
    EXPECT_EQ(dbCatCount(), listedFiles);
    for (CatHeader* h : dbCatSnapshot()) {
      const uint32_t id = h->catalogId;
      strBlock name = dbCatText(id, ceName);
      const bool isGood = starttest::text(name) == "Good";
      memFreeDA(&name);
      if (lsLoadCatData(id, true, true) != stOk || isGood) continue;
      strBlock edited = strFromView(u"edited");
      EXPECT_EQ(dbRenameItemFile(dbCatToken(id), ceComment, edited, true), stOk);
      memFreeDA(&edited);
    }
    dbSaveAllChanged();
    lsReleaseStorage();
  }

  std::vector<std::string> kept;
  for (const auto& e : fs::directory_iterator(folder))
    if (e.path().filename().string().find(".orvisto7.damaged-") != std::string::npos)
      kept.push_back(e.path().filename().string());
  for (const auto& f : files) {
    SCOPED_TRACE(f.name);
    const std::string path = folder + "/" + f.name + ".orvisto7";
    size_t copies = 0;
    for (const std::string& k : kept) {
      if (k.rfind(f.name + ".orvisto7.damaged-", 0) != 0) continue;
      ++copies;
      EXPECT_EQ(testenv::readFile(folder + "/" + k), f.bytes);
    }
    EXPECT_EQ(copies, f.out == keptOnce ? 1u : 0u);
    if (f.out == keptOnce)
      EXPECT_NE(testenv::readFile(path), f.bytes);
    else
      EXPECT_EQ(testenv::readFile(path), f.bytes);
  }
  EXPECT_EQ(testenv::readFile(folder + "/Good.orvisto7"), good);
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
