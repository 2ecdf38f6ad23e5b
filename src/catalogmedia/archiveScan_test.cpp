// Archives scanned through the real scan thread: each archive item becomes
// a folder of its members, and the catalog is saved and read back.
#include "catalogmedia/archiveScan.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbSave.h"
#include "database/dbUnload.h"
#include "scan/scanHooks.h"
#include "platform/process.h"
#include "rarFixtures.h"
#include "scannedCatalogs.h"
#include "testEnv.h"

namespace {

// Holds copies of the items, so a result stays usable after its catalog is unloaded. Two items
// with the same path would share one entry, the later row winning.
struct catalogItems {
  std::map<std::string, itemInfo> byPath;  // '/' between the levels
};

// An item without a name shows up as "?" in its path, so a lookup by the expected path misses it
// instead of the helper failing.
std::string nameOf(CatHeader* h, uint32_t id) {
  uint32_t len = 0;
  uint8_t* d = nullptr;
  if (memGetFDA(&h->itemData, id, ieName, &len, &d) != stOk) return "?";
  return std::string(reinterpret_cast<char*>(d), len);
}

// The first pass indexes the rows by id, so that the second can climb from an item to its parents
// wherever they stand in the table. An unknown catalog gives an empty map.
catalogItems itemsOf(uint32_t catId) {
  catalogItems out;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return out;
  const auto* items = reinterpret_cast<const itemInfo*>(h->itemTable.data);
  std::map<uint32_t, const itemInfo*> byId;
  for (uint64_t i = 0; i < h->itemTable.count; ++i) byId[items[i].itemId] = &items[i];
  for (uint64_t i = 0; i < h->itemTable.count; ++i) {
    std::string path;
    // Climbs from the item to the top and puts each name in front: "b.txt", "a/b.txt",
    // "p.zip/a/b.txt", "photos/p.zip/a/b.txt". Parent id 0 or an id without a row ends the climb.
    for (uint32_t id = items[i].itemId; id && byId.count(id); id = byId[id]->parentId)
      path = nameOf(h, id) + (path.empty() ? "" : "/" + path);
    out.byPath[path] = items[i];
  }
  return out;
}

// Folder a has an entry of its own, whereas x and x/y exist only in the path of z.txt, so the scan
// has to make them itself. The three files hold 100 + 7 + 5 = 112 bytes.
std::string pythonZip() {
  const std::string zip = testenv::freshDir("src") + "/p.zip";
  const char* script = R"PY(
import sys, zipfile
with zipfile.ZipFile(sys.argv[1], 'w') as z:
    z.writestr(zipfile.ZipInfo('a/', (2021, 3, 4, 5, 6, 8)), b'')
    z.writestr('a/b.txt', b'x' * 100)
    z.writestr('x/y/z.txt', b'z' * 7)
    z.writestr('c.txt', b'hello')
    z.comment = b'about the photos'
)PY";
  std::string out;
  EXPECT_EQ(testenv::run({"python3", "-c", script, zip}, &out), 0) << out;
  return testenv::readFile(zip);
}

// An end record naming one member where no central header is.
std::string brokenZip() {
  // The filler is 46 bytes long, which is the directory size 0x2E that the end record claims. The
  // explicit length of 22 is needed because the record contains zero bytes, at which a plain
  // literal would be cut off.
  std::string s(46, 'j');
  s += std::string("PK\x05\x06\0\0\0\0\x01\0\x01\0\x2E\0\0\0\0\0\0\0\0\0", 22);
  return s;
}

// The hooks are shared by the whole process, so each test sets them and takes them away again, and
// tests outside this fixture do not meet them.
class archiveScan : public ::testing::Test {
 protected:
  void SetUp() override { arcRegisterScanHooks(); }
  void TearDown() override { scnSetArchiveHooks(nullptr); }
  scannedCatalogs catalogs;
};

TEST_F(archiveScan, ZipArchivesBecomeFoldersOfTheirMembers) {
  if (!testenv::haveTool("python3")) GTEST_SKIP() << "python3 absent";
  const std::string zip = pythonZip();
  const uint32_t first = catalogs.scan("volume", 0, {{"photos/p.zip", zip}, {"photos/plain.txt", "plain"},
                                                     {"broken.zip", brokenZip()}});
  ASSERT_NE(first, 0u);
  // The same expectations run twice, first on the tables the scan built and then on those read
  // back from the saved file, so a value lost in saving or loading shows in the second round.
  for (const bool reloaded : {false, true}) {
    SCOPED_TRACE(reloaded ? "loaded back" : "as scanned");
    if (reloaded) {
      ASSERT_EQ(dbUnloadCatalog(first, false, false, nullptr), stOk);
      ASSERT_EQ(lsLoadCatData(first, true, true), stOk);
    }
    const auto items = itemsOf(first).byPath;
    ASSERT_TRUE(items.count("photos/p.zip"));
    const itemInfo archive = items.at("photos/p.zip");
    EXPECT_EQ(archive.flags & (itemFlagFolder | itemFlagArchive), uint32_t(itemFlagFolder | itemFlagArchive));
    EXPECT_EQ(archive.flags & itemFlagComment, uint32_t(itemFlagComment));
    // The direct children are a, x and c.txt; the files deeper down count only for the size, which
    // is 100 + 7 + 5.
    EXPECT_EQ(archive.typeCode, 3u);
    EXPECT_EQ(archive.size, 112u);
    EXPECT_EQ(items.at("photos/p.zip/a/b.txt").size, 100u);
    // A member's flags join the member bit 0x10000000 with the format in the low byte, here 4. The
    // folder x below has the folder bit 0x80000000 as well, hence 0x90000004.
    EXPECT_EQ(items.at("photos/p.zip/a/b.txt").flags, 0x10000004u);
    EXPECT_EQ(items.at("photos/p.zip/x/y").size, 7u);
    EXPECT_EQ(items.at("photos/p.zip/x").flags, 0x90000004u);
    EXPECT_EQ(items.at("photos/p.zip/c.txt").parentId, archive.itemId);
    // An archive whose directory is broken stays a file.
    EXPECT_EQ(items.at("broken.zip").flags & itemFlagFolder, 0u);
  }
  strBlock path = dbCatFilePath(first);
  // The path block is the caller's to free, so its text is copied into a string first.
  const std::string file = strToFileName(path);
  memFreeDA(&path);
  std::string out;
  // A separate reader script checks the saved file, so the result does not rest on the program's
  // own loader alone.
  EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, file}, &out), 0) << out;

  // A second scan of the same volume counts from zero again.
  const uint32_t second = catalogs.scan("volume2", 0, {{"photos/p.zip", zip}, {"photos/plain.txt", "plain"},
                                                       {"broken.zip", brokenZip()}});
  ASSERT_NE(second, 0u);
  CatHeader* a = dbGetCatPtr(first);
  CatHeader* b = dbGetCatPtr(second);
  ASSERT_TRUE(a && b);
  EXPECT_EQ(a->itemCount, b->itemCount);
  EXPECT_EQ(a->folderCount, b->folderCount);
  // Equal counters could hide items with clashing paths, so the number of distinct paths is
  // compared too.
  EXPECT_EQ(itemsOf(second).byPath.size(), itemsOf(first).byPath.size());
}

// A cabinet of gcab and a tar file of GNU tar, as bytes.
std::string toolArchive(const std::string& program, const std::vector<std::string>& args, const std::string& out) {
  // The two files hold 3 + 40 = 43 bytes, the total expected of both archives. The bytes are read
  // at once, since the next call asks for the same directory afresh.
  const std::string dir = testenv::freshDir("src");
  testenv::writeFile(dir + "/a.txt", "aaa");
  std::filesystem::create_directories(dir + "/d");
  testenv::writeFile(dir + "/d/b.jpg", std::string(40, 'b'));
  std::vector<std::string> a = args;
  // The archive's path goes behind the first argument, the tool's operation: {"-cf", "a.txt", "d"}
  // becomes -cf, dir/t.tar, a.txt, d. The argument list must therefore not be empty.
  a.insert(a.begin() + 1, dir + "/" + out);
  // Running in the source directory lets the members be given, and stored, by relative names.
  pf::runResult r = pf::run({.program = pf::findProgram(program), .args = a, .timeoutMs = 30000, .workDir = dir});
  EXPECT_TRUE(r.ok()) << r.out;
  return testenv::readFile(dir + "/" + out);
}

TEST_F(archiveScan, TarCabAndRarArchivesBecomeFoldersOfTheirMembers) {
  if (!testenv::haveTool("gcab") || !testenv::haveTool("tar")) GTEST_SKIP() << "gcab or tar absent";
  const std::string tar = toolArchive("tar", {"-cf", "a.txt", "d"}, "t.tar");
  const std::string cab = toolArchive("gcab", {"-c", "a.txt", "d/b.jpg"}, "t.cab");
  // The RAR bytes come from a fixture, so only gcab and tar have to be installed.
  const std::string rar = rartest::rar4({{"folder\\file.txt", "12345"}, {"file2.txt", "ab"}});
  const uint32_t id = catalogs.scan("kinds", 0, {{"t.tar", tar}, {"t.cab", cab}, {"t.rar", rar}});
  ASSERT_NE(id, 0u);
  for (const bool reloaded : {false, true}) {
    SCOPED_TRACE(reloaded ? "loaded back" : "as scanned");
    if (reloaded) {
      ASSERT_EQ(dbUnloadCatalog(id, false, false, nullptr), stOk);
      ASSERT_EQ(lsLoadCatData(id, true, true), stOk);
    }
    const auto items = itemsOf(id).byPath;
    struct row {
      const char* archive;
      uint32_t count;
      uint64_t total;
      const char* member;
      uint32_t flags;
    };
    // The tar counts a.txt and folder d. The cabinet also counts two, but its second child is a
    // file whose name keeps the backslash, as no folder is made of it. The RAR's backslash does
    // split, giving folder and file2.txt with 5 + 2 = 7 bytes. The low byte of the flags differs
    // by format: 8, 7 and 0x0A.
    for (const row& w : {row{"t.tar", 2, 43, "t.tar/d/b.jpg", 0x10000008u}, row{"t.cab", 2, 43, "t.cab/d\\b.jpg", 0x10000007u},
                         row{"t.rar", 2, 7, "t.rar/folder/file.txt", 0x1000000Au}}) {
      SCOPED_TRACE(w.archive);
      ASSERT_TRUE(items.count(w.archive));
      const itemInfo a = items.at(w.archive);
      EXPECT_EQ(a.flags & itemFlagFolder, uint32_t(itemFlagFolder));
      EXPECT_EQ(a.typeCode, w.count);
      EXPECT_EQ(a.size, w.total);
      ASSERT_TRUE(items.count(w.member));
      EXPECT_EQ(items.at(w.member).flags, w.flags);
    }
  }
  strBlock path = dbCatFilePath(id);
  std::string out;
  EXPECT_EQ(testenv::run({ORV_PYTHON, ORV_CATALOG_READER, strToFileName(path)}, &out), 0) << out;
  // Freed only here, because the path is still needed for the reader's argument above.
  memFreeDA(&path);
}

}  // namespace
