/*
 * Exercises the folder path cache against a bare item table, without running a scan. A fixture
 * supplies one root item, zeroed counters and an empty cache; the tests send paths through
 * fcFolderForPath and read back the item records, the stored names and the counts. Each test
 * builds its own fixture, so ids and counts start from the same point and can be checked as exact
 * sums. The remaining cases take the import look-up, a large number of folders and the depth
 * limit.
 */
#include "scan/folderCache.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/database.h"
#include "database/dbItemData.h"
#include "logCapture.h"
#include "scan/scan.h"

namespace {

// Differs from the 0 and 1 that the tests preload into their id variables, so a call that never
// writes its output cannot pass for one that returned the root.
constexpr uint32_t kRoot = 7;

// A scan record whose item table holds the root item alone.
struct scanFixture {
  // r.own points at this member, so a fixture has to stay where it was built.
  scanOwned own;
  ScanRecord r{};
  fcContext c;
  scanFixture() {
    memInitDA(&own.itemTable, sizeof(itemInfo), 64, false);
    memInitFDA(&own.itemData, 4096, false);
    r.own = &own;
    itemInfo root{};
    root.itemId = kRoot;
    memAppendDA(&own.itemTable, &root);
    // The count doubles as the newest item's id, so it starts at the root's id: after three
    // folders it stands at 10.
    r.itemCount = kRoot;
    fcInit(&c, kRoot, '/');
  }
  ~scanFixture() {
    fcFree(&c);
    scanOwnedFree(&own);
  }
  // The result points straight into the table's storage; use it before the next folder() call,
  // which may grow the table.
  const itemInfo* item(uint32_t id) {
    int64_t row = -1;
    if (memFindDA(&own.itemTable, id, &row) != stOk) return nullptr;
    return reinterpret_cast<const itemInfo*>(own.itemTable.data) + row;
  }
  // An id without a stored name gives "?", so a missing entry shows up as a failed comparison.
  std::string name(uint32_t id) {
    uint32_t len = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&own.itemData, id, ieName, &len, &d) != stOk) return "?";
    return std::string(reinterpret_cast<char*>(d), len);
  }
  // Flags 4 come out as 0x90000004 on the item. A failed status is reported with its path and the
  // test goes on.
  uint32_t folder(std::string_view path, rwTime date = 0) {
    uint32_t id = 0;
    EXPECT_EQ(fcFolderForPath(&r, &c, path, &id, 4, date), stOk) << path;
    return id;
  }
};

TEST(FolderCache, ChainsAreMadeOnceTopDownWithTheDateOnTheLastLevel) {
  scanFixture f;
  const uint32_t c = f.folder("a/b/c", 12345);
  EXPECT_EQ(f.r.itemCount, kRoot + 3);
  EXPECT_EQ(f.r.folderCount, 3u);
  const int64_t a = fcLookup(f.c, "a"), b = fcLookup(f.c, "a/b");
  ASSERT_GE(a, 0);
  ASSERT_GE(b, 0);
  EXPECT_EQ(fcLookup(f.c, "a/b/c"), int64_t(c));
  EXPECT_EQ(f.item(uint32_t(a))->parentId, kRoot);
  EXPECT_EQ(f.item(uint32_t(b))->parentId, uint32_t(a));
  EXPECT_EQ(f.item(c)->parentId, uint32_t(b));
  EXPECT_EQ(f.name(uint32_t(a)), "a");
  EXPECT_EQ(f.name(c), "c");
  EXPECT_EQ(f.item(c)->modified, 12345u);
  EXPECT_EQ(f.item(uint32_t(a))->modified, 0u);
  EXPECT_EQ(f.item(uint32_t(b))->modified, 0u);
  EXPECT_EQ(f.item(c)->flags, 0x90000004u);
  EXPECT_EQ(f.item(c)->size, 0u);

  // a/b/d finds a/b and makes d alone; every new folder counts in its parent.
  const uint32_t d = f.folder("a/b/d");
  EXPECT_EQ(f.r.itemCount, kRoot + 4);
  EXPECT_EQ(f.item(d)->parentId, uint32_t(b));
  // b holds c and d, a holds only b, and the root holds only a: grandchildren do not count.
  EXPECT_EQ(f.item(uint32_t(b))->typeCode, 2u);
  EXPECT_EQ(f.item(uint32_t(a))->typeCode, 1u);
  EXPECT_EQ(f.item(kRoot)->typeCode, 1u);
  // An existing folder keeps its times.
  EXPECT_EQ(f.folder("a/b/c", 999), c);
  EXPECT_EQ(f.item(c)->modified, 12345u);
}

TEST(FolderCache, PathsAreComparedByTheirBytesAndTidiedBeforeTheLookUp) {
  struct row {
    const char* path;
    const char* sameAs;  // nullptr: a folder of its own
  };
  // The order matters: "a/b" must come first, because the rows that name it in sameAs look it up
  // and expect no new item.
  const row rows[] = {
      {"a/b", nullptr},     {"a//b", "a/b"},  {"a/b/", "a/b"},     {"/a/b", "a/b"},  {"a///b//", "a/b"},
      {"A/b", nullptr},     {"a/B", nullptr}, {"a/b2", nullptr},   {"a/b02", nullptr}, {"Fot\xC3\xB3", nullptr},
      {"Foto\xCC\x81", nullptr},
  };
  scanFixture f;
  std::vector<uint32_t> ids;
  for (const row& w : rows) {
    const uint32_t before = f.r.itemCount;
    const uint32_t id = f.folder(w.path);
    if (w.sameAs) {
      EXPECT_EQ(id, uint32_t(fcLookup(f.c, w.sameAs))) << w.path;
      EXPECT_EQ(f.r.itemCount, before) << w.path;
    } else {
      // Greater, not before + 1: "A/b" makes A as well as the b inside it.
      EXPECT_GT(id, before) << w.path;
      for (uint32_t seen : ids) EXPECT_NE(seen, id) << w.path;
      ids.push_back(id);
    }
  }
  // No folder named like its parent was made inside it ("a/b/b").
  EXPECT_EQ(fcLookup(f.c, "a/b/b"), -1);
  EXPECT_EQ(f.item(uint32_t(fcLookup(f.c, "a")))->typeCode, 4u);  // b, B, b2, b02
}

TEST(FolderCache, EmptyPathsAndTheImportLookUp) {
  scanFixture f;
  uint32_t id = 1;
  EXPECT_EQ(fcFolderForPath(&f.r, &f.c, "", &id, 4, 0), stOk);
  EXPECT_EQ(id, kRoot);
  EXPECT_EQ(fcFolderForPath(&f.r, &f.c, "///", &id, 4, 0), stOk);
  EXPECT_EQ(id, kRoot);
  EXPECT_EQ(f.r.itemCount, kRoot);

  const uint32_t x = f.folder("x");
  struct row {
    const char* path;
    statusCode st;
    uint32_t id;
  };
  const row rows[] = {
      {"", stFail, kRoot},         {"/", stOk, kRoot},   {"x", stOk, x},          {"/y", stOk, kRoot},
      {"y", stFail, 0},            {"x/z", stOk, x},     {"q/z", stOk, fcNotFound},
  };
  for (const row& w : rows) {
    uint32_t got = 1;
    EXPECT_EQ(fcFolderIdForPath(f.c, w.path, &got), w.st) << w.path;
    EXPECT_EQ(got, w.id) << w.path;
  }
  // Paths an import remembers itself are found by it.
  EXPECT_EQ(fcRemember(&f.c, "q", 4242), stOk);
  uint32_t got = 0;
  EXPECT_EQ(fcFolderIdForPath(f.c, "q/z", &got), stOk);
  EXPECT_EQ(got, 4242u);
}

TEST(FolderCache, AHundredThousandFolders) {
  scanFixture f;
  constexpr uint32_t n = 100000;
  // The remainder spreads the paths over d0 to d999 with 100 folders in each, so 100,000 leaves
  // and 1,000 parents are made.
  for (uint32_t i = 0; i < n; ++i) f.folder("d" + std::to_string(i % 1000) + "/f" + std::to_string(i));
  EXPECT_EQ(f.r.folderCount, n + 1000);
  // A step of 997 lands in a different parent at each of the 101 samples: d0, d997, d994 and so
  // on.
  for (uint32_t i = 0; i < n; i += 997) {
    const int64_t id = fcLookup(f.c, "d" + std::to_string(i % 1000) + "/f" + std::to_string(i));
    ASSERT_GE(id, 0);
    EXPECT_EQ(f.name(uint32_t(id)), "f" + std::to_string(i));
    EXPECT_EQ(f.item(uint32_t(id))->parentId, uint32_t(fcLookup(f.c, "d" + std::to_string(i % 1000))));
  }
  EXPECT_EQ(f.item(uint32_t(fcLookup(f.c, "d5")))->typeCode, n / 1000);
}

TEST(FolderCache, AVeryDeepPathEndsAtTheDepthLimit) {
  scanFixture f;
  logCapture log;
  std::string deep;
  for (int i = 0; i < 30000; ++i) deep += i ? "/x" : "x";
  const uint32_t id = f.folder(deep, 77);
  EXPECT_EQ(f.r.folderCount, fcMaxDepth);
  // The 1,024th folder stands in for the path's own folder, so it receives the date.
  EXPECT_EQ(f.item(id)->modified, 77u);
  // A second path below the limit's folder lands in the same folder, logged once.
  EXPECT_EQ(f.folder(deep + "/y"), id);
  EXPECT_EQ(f.r.folderCount, fcMaxDepth);
  EXPECT_EQ(log.count("folder path too deep"), 1u);
}

}  // namespace
