/*
 * Takes the quick-launch cache through its whole life: catalogs on disk are scanned into the
 * database registries, stored as one cache file, released, and read back for comparison with the
 * scan. A round trip depends on its order: choose the folder, load, release the storage, choose
 * the folder again, and only then load the cache. The byte checks work without a file, on contents
 * converted to bytes and back. The remaining tests compare the cache file byte for byte to show
 * when it must stay untouched. The options and the injected write failure live outside the test
 * objects, so tests set them and put them back.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/startFixtures_test.h"
#include "core/byteOrder.h"
#include "database/dbCatNames.h"
#include "database/dbCodes.h"
#include "logCapture.h"

namespace fs = std::filesystem;
using starttest::now;

namespace {

// Each test starts with a fresh library folder stored as the catalog folder and with the cache
// switched on; a test that needs the cache off switches it itself.
class Qlc : public starttest::world {
 protected:
  void SetUp() override {
    world::SetUp();
    lsRegisterHooks();
    lib_ = testenv::freshDir("lib");
    store(lib_);
    optRecord();
    optSetBool(prfUseQlc, 1);
  }
  void TearDown() override {
    // The injected failure is global state. A test that stops at a failed ASSERT before resetting
    // it would otherwise make the stores of the next test fail too.
    lsInjectQlcWriteFailure(stOk);
    world::TearDown();
  }
  // The catalog folder chosen anew, as a start does.
  void start() { ASSERT_EQ(lsInitRCF(false), stOk); }
  std::string lib_;
};

// 500 catalogs in nested folders: the cache gives the registries back as
// the header scan made them, field by field, with the counters.
TEST_F(Qlc, FiveHundredCatalogsComeBackFieldByField) {
  // 5 top folders with 20 catalogs each, plus 4 subfolders of 20 in each, give 5 * (20 + 80) = 500
  // catalogs. The folders are 5 + 20 and the root, so 26.
  for (int f = 0; f < 5; ++f) {
    const std::string top = lib_ + "/Folder " + std::to_string(f);
    for (int i = 0; i < 20; ++i) starttest::catalogFile(top + "/top" + std::to_string(i) + ".orvisto7", "T" + std::to_string(i));
    for (int s = 0; s < 4; ++s)
      for (int i = 0; i < 20; ++i)
        starttest::catalogFile(top + "/Sub " + std::to_string(s) + "/c" + std::to_string(i) + ".orvisto7",
                               "C" + std::to_string(f) + "." + std::to_string(s) + "." + std::to_string(i));
  }
  start();
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);  // writes the folder-info files
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  ASSERT_EQ(dbCatCount(), 500u);
  ASSERT_EQ(dbCatFldCount(), 26u);
  // Taken before the release, which empties the registries. It is a string, so it outlives them.
  const std::string scanned = starttest::registryDump();
  lsReleaseStorage();
  ASSERT_EQ(dbCatCount(), 0u);

  start();
  logCapture log(1);
  ASSERT_EQ(lsLoadQlc(), stOk);
  EXPECT_TRUE(log.has("QuickLaunchCache loaded"));
  EXPECT_EQ(starttest::registryDump(), scanned);
  // The next catalog and folder ids continue where the scan left them.
  EXPECT_EQ(dbNextCatalogId(), 22u + 500u + 1u);
  EXPECT_EQ(dbNextCatFldId(), 26u);
}

// The folders' dates come from the disk; a folder renamed since keeps the
// name the cache holds (and its dates, having no path) until the next scan.
TEST_F(Qlc, FolderDatesAreRefreshedAndNamesKept) {
  starttest::catalogFile(lib_ + "/Kept/A.orvisto7", "A");
  starttest::catalogFile(lib_ + "/Renamed/B.orvisto7", "B");
  start();
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  // A vector of its own, since the registry's records are gone after the release below. The three
  // records are the root, Kept and Renamed.
  const std::vector<catFld> before = dbCatFldRecords();
  ASSERT_EQ(before.size(), 3u);
  lsReleaseStorage();
  const auto later = fs::last_write_time(lib_ + "/Kept") + std::chrono::hours(30);
  fs::last_write_time(lib_ + "/Kept", later);
  // Renamed only after the cache was written, so the cache still names a folder that the disk no
  // longer has.
  fs::rename(lib_ + "/Renamed", lib_ + "/Other");

  start();
  ASSERT_EQ(lsLoadQlc(), stOk);
  ASSERT_EQ(dbCatFldCount(), 3u);
  for (const catFld& r : dbCatFldRecords()) {
    strBlock name = dbCatFldText(r.folderId, cfName);
    const std::string n = starttest::text(name);
    memFreeDA(&name);
    // Folder ids are dense from 0 and come back unchanged, so the id serves as the index into the
    // earlier records.
    const catFld& old = before[r.folderId];
    if (n == "Kept") { EXPECT_GT(r.modified, old.modified + 29 * 60); }
    if (n == "Renamed") { EXPECT_EQ(r.modified, old.modified); }
    EXPECT_NE(n, "Other");
  }
}

// A catalog that was loaded at the last exit is loaded again with
// prfKeepCatsLoaded; one that fails to load is logged and costs the cache nothing.
TEST_F(Qlc, KeptCatalogsAreLoadedAgainAndAFailureKeepsTheCache) {
  for (const char* name : {"A", "B", "C"}) {
    cftest::catalogSpec spec;
    spec.texts = {{1, ceName, name}};
    cftest::addItems(&spec, 3);
    testenv::writeFile(lib_ + "/" + name + ".orvisto7", cftest::catalogBytes(spec));
  }
  start();
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  std::vector<uint32_t> ids;
  std::string fileOfC;
  for (const CatHeader* h : dbCatSnapshot()) {
    ids.push_back(h->catalogId);
    strBlock name = dbCatText(h->catalogId, ceName);
    // C is found by its name, because the order of the snapshot need not be that of the files.
    if (starttest::text(name) == "C") fileOfC = cftest::pathOf(h->catalogId);
    memFreeDA(&name);
  }
  ASSERT_EQ(ids.size(), 3u);
  ASSERT_FALSE(fileOfC.empty());
  for (uint32_t id : ids) ASSERT_EQ(lsLoadCatData(id, true, false), stOk);
  // Stored after the data of all three is loaded, so that the cache records them as loaded at
  // exit. C's file goes only afterwards: the cache still lists it, but loading it again must fail.
  ASSERT_EQ(lsStoreQlc(), stOk);
  lsReleaseStorage();
  fs::remove(fileOfC);

  start();
  // Must be set before lsLoadQlc, which loads the kept catalogs as part of reading the cache.
  optSetBool(prfKeepCatsLoaded, 1);
  logCapture log(1);
  ASSERT_EQ(lsLoadQlc(), stOk);
  EXPECT_EQ(log.count("kept loaded could not be loaded again"), 1u);
  int loaded = 0;
  for (const CatHeader* h : dbCatSnapshot()) {
    const bool has = dbCatDataCounts(h);
    loaded += has;
    // The keep-loaded mark has to agree with the data in memory: A and B carry it, while C stays
    // in the list without data and without the mark.
    EXPECT_EQ((dbCatUseFlags(h->catalogId) & catUseKeepLoaded) != 0, has);
    EXPECT_EQ(h->onlineState, -1);
  }
  EXPECT_EQ(loaded, 2);

  // Without the option nothing is loaded.
  lsReleaseStorage();
  start();
  optSetBool(prfKeepCatsLoaded, 0);
  ASSERT_EQ(lsLoadQlc(), stOk);
  for (const CatHeader* h : dbCatSnapshot()) EXPECT_FALSE(dbCatDataCounts(h));
}

// The checks of a cache's bytes, each on a copy of one valid cache changed in one place.
TEST_F(Qlc, EveryCheckRejectsItsFault) {
  // Joins one entry block per pair in the order given, without sorting, so that rows below can
  // also build texts in a forbidden order.
  auto texts = [](std::initializer_list<std::pair<uint32_t, std::string>> entries) {
    std::string b;
    for (const auto& [id, t] : entries) b += cftest::entryBlock({{id, 1, t}});
    return b;
  };
  // The smallest contents that use every section: a root, one subfolder and two catalogs. The
  // counters equal the highest ids in use, 1 and 24, and records and texts ascend by id.
  qlcContents good;
  good.rcfPath = u"/cats/";
  good.fldIdCounter = 1;
  good.catIdCounter = 24;
  catFld root{};
  root.parentId = dbNoFolder;
  catFld sub{};
  sub.folderId = 1;
  good.folders = {root, sub};
  good.folderTexts = texts({{0, "/cats"}, {1, "Sub"}});
  CatHeader a = lsEmptyHeader(), b = lsEmptyHeader();
  a.catalogId = 23;
  b.catalogId = 24;
  good.headers = {a, b};
  good.catalogTexts = texts({{23, "A"}, {24, "B"}});

  // A row changes the contents when sizes and counts should still agree, so that the fault reaches
  // the later checks, and the bytes when the layout itself is to be broken. A null function means
  // no change of that kind.
  struct row {
    const char* what;
    std::function<void(qlcContents&)> contents;  // a change before the bytes are made
    std::function<void(std::string&)> bytes;     // a change of the bytes
    statusCode expected;
    const char* logged;
  };
  // Makes a change that overwrites four bytes at an offset, little-endian: word(40, 3) claims
  // three headers where the bytes hold two.
  auto word = [](size_t at, uint32_t v) { return [=](std::string& s) { putLE32(reinterpret_cast<uint8_t*>(&s[at]), v); }; };
  // The file header takes 4156 bytes, so a cut at 4000 falls inside it. Its path field starts at
  // 60 and holds 2048 UTF-16 units; setting the low byte of each leaves no zero unit to end the
  // path. The last text entry is 13 bytes, 12 before the single letter B, and the 99 written at
  // its offset 4 reaches past the block.
  const row rows[] = {
      {"valid", nullptr, nullptr, stOk, "QuickLaunchCache"},
      {"cut in the header", nullptr, [](std::string& s) { s.resize(4000); }, stFail, "qlc is invalid"},
      {"cut behind the header", nullptr, [](std::string& s) { s.pop_back(); }, stInvalid, "qlc is corrupt"},
      {"longer", nullptr, [](std::string& s) { s += '\0'; }, stInvalid, "qlc is corrupt"},
      {"magic", nullptr, [](std::string& s) { s[0] = 'X'; }, stFail, "qlc is invalid"},
      {"first check value", nullptr, word(20, 0), stFail, "qlc is invalid"},
      {"second check value", nullptr, word(56, 0), stFail, "qlc is invalid"},
      {"header size", nullptr, [](std::string& s) { s[18] = 0; }, stFail, "qlc is invalid"},
      {"another stamp", nullptr, word(8, 0x57070806), stFail, "qlc has wrong version"},
      {"another build", nullptr, word(12, 715), stFail, "qlc has wrong version"},
      {"32-bit", nullptr, [](std::string& s) { s[16] = 32; }, stFail, "qlc has wrong version"},
      {"folder record size", nullptr, word(32, 48), stFail, "incompatible data"},
      {"header size of 404", nullptr, word(48, 404), stFail, "incompatible data"},
      {"another folder", [](qlcContents& c) { c.rcfPath = u"/cats2/"; }, nullptr, stFail, "qlc is for wrong folder"},
      {"no terminator", nullptr, [](std::string& s) { for (size_t i = 60; i < 4156; i += 2) s[i] = 'a'; }, stFail,
       "qlc is for wrong folder"},
      {"folder count past the file", nullptr, word(24, 0xFFFFFFFF), stInvalid, "qlc is corrupt"},
      {"header count past the file", nullptr, word(40, 3), stInvalid, "qlc is corrupt"},
      {"text entry past its block", nullptr, [](std::string& s) { putLE32(reinterpret_cast<uint8_t*>(&s[s.size() - 13 + 4]), 99); },
       stFdaLength, "qlc is corrupt"},
      {"no catalogs", [](qlcContents& c) { c.headers.clear(); c.catalogTexts.clear(); }, nullptr, stInvalid,
       "catNames FDA ID check"},
      {"texts of a later catalog", [&](qlcContents& c) { c.catalogTexts = texts({{23, "A"}, {25, "X"}}); }, nullptr,
       stInvalid, "qlc is corrupt"},
      {"catalogs out of order", [](qlcContents& c) { std::swap(c.headers[0], c.headers[1]); }, nullptr, stInvalid,
       "qlc is corrupt"},
      {"no root first", [](qlcContents& c) { std::swap(c.folders[0], c.folders[1]); }, nullptr, stInvalid,
       "qlc is corrupt"},
      {"folder texts out of order", [&](qlcContents& c) { c.folderTexts = texts({{1, "Sub"}, {0, "/cats"}}); }, nullptr,
       stFdaIdOrder, "qlc is corrupt"},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    qlcContents c = good;
    if (r.contents) r.contents(c);
    std::string bytes;
    ASSERT_TRUE(lsQlcToBytes(c, &bytes));
    if (r.bytes) r.bytes(bytes);
    logCapture log(1);
    qlcContents out;
    // The expected folder is always that of the valid contents, so a row that changes rcfPath
    // makes the two differ.
    EXPECT_EQ(lsQlcFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), good.rcfPath, &out),
              r.expected);
    if (r.expected != stOk) {
      EXPECT_TRUE(log.has(r.logged)) << r.logged;
      // A rejected cache must hand over nothing, not even the sections that were read before the
      // fault was found.
      EXPECT_TRUE(out.headers.empty() && out.folders.empty());
    } else {
      EXPECT_EQ(out.headers.size(), 2u);
      EXPECT_EQ(out.folderTexts, good.folderTexts);
    }
  }
  // Folders are told apart by their names alone: "Cat01" is not "Cat1".
  qlcContents c = good;
  c.rcfPath = u"/Cat01/";
  std::string bytes;
  ASSERT_TRUE(lsQlcToBytes(c, &bytes));
  qlcContents out;
  EXPECT_EQ(lsQlcFromBytes(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), u"/Cat1/", &out), stFail);
  // No pointer of the running program reaches the file: the descriptors are zero.
  c = good;
  // These values stand for a catalog in use, with a live address and marks that mean nothing to
  // the next run.
  c.headers[0].itemTable.elementSize = 36;
  c.headers[0].itemTable.capacity = 8;
  c.headers[0].itemTable.count = 5;
  c.headers[0].itemData.data = reinterpret_cast<uint8_t*>(&c);
  c.headers[0].mark = 77;
  c.headers[0].useFlags = 3;
  ASSERT_TRUE(lsQlcToBytes(c, &bytes));
  // The first catalog header follows the file header, two folder records of 44 bytes and the
  // folder texts, and is 400 bytes long.
  const std::string first = bytes.substr(4156 + 2 * 44 + good.folderTexts.size(), 400);
  EXPECT_EQ(getLE32(reinterpret_cast<const uint8_t*>(&first[136])), 36u);
  EXPECT_EQ(getLE64(reinterpret_cast<const uint8_t*>(&first[140])), 8u);
  EXPECT_EQ(first.substr(156, 120), std::string(120, '\0'));  // the rest of the item table, the item data store
  EXPECT_EQ(first.substr(280, 2), std::string(2, '\0'));
  EXPECT_EQ(first.substr(298, 68), std::string(68, '\0'));  // mark, BLOB index
}

// A store that fails leaves the previous cache as it was, with nothing beside it.
TEST_F(Qlc, AFailedWriteLeavesThePreviousCacheWhole) {
  starttest::catalogFile(lib_ + "/A.orvisto7", "A");
  start();
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  const std::string before = testenv::readFile(cachePath());
  ASSERT_GT(before.size(), lsQlcHeaderSize);
  // Without a second catalog a successful write could produce the same bytes, and the comparison
  // below would prove nothing.
  starttest::catalogFile(lib_ + "/B.orvisto7", "B");
  lsInjectQlcWriteFailure(stDiskFull);
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  // The caller gets the general stFail, not the injected stDiskFull. The scan above still
  // succeeds, as it does not depend on the cache being written.
  EXPECT_EQ(lsStoreQlc(), stFail);
  EXPECT_EQ(testenv::readFile(cachePath()), before);
  size_t entries = 0;
  // Each entry that is not a folder adds one, so a temporary file left beside the cache would make
  // this 2.
  for (const auto& e : fs::directory_iterator(fs::path(cachePath()).parent_path())) entries += !e.is_directory();
  EXPECT_EQ(entries, 1u);
  lsInjectQlcWriteFailure(stOk);
  ASSERT_EQ(lsStoreQlc(), stOk);
  EXPECT_NE(testenv::readFile(cachePath()), before);

  EXPECT_EQ(lsRemoveQlc(), stOk);
  EXPECT_FALSE(fs::exists(cachePath()));
  EXPECT_EQ(lsRemoveQlc(), stFileNotFound);
}

// When the cache is neither read nor written: the option off, a command-line
// folder, a catalog folder path too long for the header.
TEST_F(Qlc, WhenTheCacheIsLeftAlone) {
  starttest::catalogFile(lib_ + "/A.orvisto7", "A");
  start();
  ASSERT_EQ(lsLoadCatalogs(false, false), stOk);
  const std::string cache = testenv::readFile(cachePath());
  ASSERT_FALSE(cache.empty());
  lsReleaseStorage();

  {
    optSetBool(prfUseQlc, 0);
    start();
    logCapture log(1);
    lsStartupLoad();
    EXPECT_FALSE(log.has("HolmvaneQuickLaunchCache"));
    EXPECT_EQ(dbCatCount(), 1u);
    // With the option off a store reports success without writing; the comparison at the end of
    // the test shows that the file did not change.
    EXPECT_EQ(lsStoreQlc(), stOk);
    lsReleaseStorage();
    optSetBool(prfUseQlc, 1);
  }
  {
    const std::string other = testenv::freshDir("other");
    lsSetArguments({"/db", other});
    start();
    logCapture log(1);
    lsStartupLoad();
    EXPECT_TRUE(log.has("qlc is for wrong folder - ignored"));
    EXPECT_EQ(lsStoreQlc(), stOk);
    lsReleaseStorage();
    // Cleared by hand, as the mark of a command-line folder would otherwise still hold in the next
    // block.
    optSetBool(rtCatFolderFromCmdLine, 0);
  }
  {
    // Each step adds 201 characters until the path has at least 2100, more than the 2048 units the
    // cache header has for it.
    std::string deep = testenv::freshDir("deep");
    while (deep.size() < 2100) deep += "/" + std::string(200, 'd');
    fs::create_directories(deep);
    // Chosen by the user: the options keep no path that long.
    testenv::writeFile(docs_, "no Documents folder");
    store("");
    now().chosen = deep;
    optReleaseRecord();
    optSetBool(prfUseQlc, 1);
    start();
    ASSERT_EQ(initCatalogStorage(), stOk);
    // One longer than the folder chosen, for the separator at its end.
    ASSERT_EQ(rcf().size(), deep.size() + 1);
    logCapture log(1);
    // Unlike the two cases before, this one is reported as a failure.
    EXPECT_EQ(lsStoreQlc(), stFail);
    EXPECT_TRUE(log.has("path too long for the cache"));
  }
  EXPECT_EQ(testenv::readFile(cachePath()), cache);
}

}  // namespace
