/*
 * Checks the fixed layout of an item record, the accessors that read and change it, loading on
 * demand and the archive kind codes. The accessor tests build the same five-item catalog in their
 * own storage and address it by item id or table index. A table of calls then runs the accessors
 * against the top level, the invalid id, a missing item and an unknown catalog. The loading test
 * puts its own loader hook in place and takes it out again before it ends.
 */
#include "database/dbItems.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// Two lowercase digits for each byte in memory order, so a little-endian number shows its lowest
// byte first.
std::string hex(const void* p, size_t n) {
  std::string s;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02x", static_cast<const uint8_t*>(p)[i]);
    s += b;
  }
  return s;
}

TEST(ItemTable, RecordIsThe36BytesOfTheFile) {
  // The expected groups add up to 4+4+8+4+4+4+4+4 = 36 bytes. Since hex covers sizeof r, padding
  // at the end would fail the comparison too: aligned to its 8-byte size field the record would
  // take 40.
  const itemInfo r{0x01020304, 5, 0x1122334455667788ull, 0x80000F00u, 3, 0x41424344, 0x0A0B0C0D, 0x10};
  EXPECT_EQ(hex(&r, sizeof r),
            "04030201" "05000000" "8877665544332211" "000f0080" "03000000" "44434241" "0d0c0b0a" "10000000");
}

// A catalog of two folders and a file at the top, an archive and its entry.
uint32_t smallCatalog(uint32_t mediumKind = 0) {
  CatHeader h = dbTestHeader();
  h.mediumKind = mediumKind;
  const uint32_t id = dbTestAdd(h);
  // Ids 1 to 5 stand at indexes 0 to 4, in ascending order and with each folder ahead of its item.
  // The fifth value of a folder is its number of direct children, here 1 for both. The label 2
  // becomes 0x200 in the flags, and the 4 in the low byte of item 2 is the ZIP archive kind.
  dbTestLoadItems(id, {
                          {1, 0, 300, itemFlagFolder | 2u << itemFlagLabelShift, 1, 0, 100, 200},
                          {2, 0, 50, itemFlagFolder | itemFlagArchive | 4, 1, 0, 0, 0},
                          {3, 0, 7, 0, itemTypeCdTrack, itemCreatorCdTrack, 11, 12},
                          {4, 1, 300, 0, 0x2E4A5047, 0, 21, 22},
                          {5, 2, 50, itemFlagInArchive, 0, 0, 0, 0},
                      });
  return id;
}

TEST(ItemTable, AccessorsReadAndWriteTheRecord) {
  dbTestStorage storage;
  // The medium kind matters for item 3: its type code alone does not make it an audio-CD track.
  const uint32_t id = smallCatalog(mkAudioCd);
  EXPECT_EQ(dbItemParent(id, 4), 1u);
  EXPECT_EQ(dbItemFlags(id, 1), itemFlagFolder | 0x200);
  EXPECT_EQ(dbItemSize(id, 4), 300u);
  EXPECT_EQ(dbItemDate1(id, 4), 21u);
  EXPECT_EQ(dbItemDate2(id, 4), 22u);
  uint32_t type = 0xDEAD;
  EXPECT_EQ(dbItemFolderInfo(id, 1, &type), stOk);
  EXPECT_EQ(type, 0xDEADu);  // a folder writes nothing
  EXPECT_EQ(dbItemFolderInfo(id, 4, &type), stOk);
  EXPECT_EQ(type, 0x2E4A5047u);
  EXPECT_TRUE(dbItemIsArchive(id, 2));
  EXPECT_FALSE(dbItemIsArchive(id, 1));
  EXPECT_TRUE(dbItemIsAudioCdTrack(id, 3));
  uint32_t index = 0, at = 0;
  EXPECT_EQ(ciifID(id, 4, &index), stOk);
  // Id and index differ by one here: item 4 is the fourth record, index 3, and index 4 holds item
  // 5.
  EXPECT_EQ(index, 3u);
  EXPECT_EQ(dbItemIdAt(id, 4, &at), stOk);
  EXPECT_EQ(at, 5u);
  itemInfo* rec = nullptr;
  EXPECT_EQ(dbItemIndex(id, 0, &rec, 1), stOk);  // by index, whatever the id
  EXPECT_EQ(rec->itemId, 2u);

  // Starting from 0 tells the two writers apart: dbSetItemFlags leaves the word at 0, and
  // dbSetItemRecord below makes it exactly catChangedItems.
  dbGetCatPtr(id)->changedFlags = 0;
  EXPECT_EQ(dbSetItemFlags(id, 4, 0x1234), stOk);
  EXPECT_EQ(dbItemFlags(id, 4), 0x1234u);
  EXPECT_EQ(dbCatChangedFlags(id), 0);

  itemSummary s{};
  ASSERT_EQ(dbItemRecord(id, 1, &s), stOk);
  EXPECT_EQ(s.label, 2u);
  EXPECT_EQ(s.size, 300u);
  s.label = 9;  // ignored on writing: the label comes from the flags
  s.size = 301;
  s.created = 99;
  ASSERT_EQ(dbSetItemRecord(s), stOk);
  EXPECT_EQ(dbItemFlags(id, 1), itemFlagFolder | 0x200);
  EXPECT_EQ(dbItemSize(id, 1), 301u);
  EXPECT_EQ(dbItemDate1(id, 1), 99u);
  EXPECT_EQ(dbCatChangedFlags(id), catChangedItems);
}

TEST(ItemTable, TopLevelInvalidAndMissingItemsOnEveryAccessor) {
  dbTestStorage storage;
  logCapture log;
  const uint32_t id = smallCatalog();
  // One row gives a call and its results for item 0, item 0xFFFFFFFF and a missing item. The
  // results are int64_t so that a status of -1 stays apart from an unsigned 0xFFFFFFFF, which
  // widens to 4294967295.
  struct row {
    const char* what;
    std::function<int64_t(uint32_t cat, uint32_t item)> ask;
    int64_t top, invalid, missing;
  };
  itemSummary s{};
  uint32_t out = 0;
  const row rows[] = {
      {"ciifID", [&](uint32_t c, uint32_t i) { return ciifID(c, i, &out); }, stNotFound, stNotFound, stNotFound},
      {"index", [](uint32_t c, uint32_t i) { itemInfo* r; return dbItemIndex(c, i, &r, -1); }, stNotFound,
       stNotFound, stNotFound},
      {"valid", [](uint32_t c, uint32_t i) { return dbInvalidCatItem(c, i); }, 0, 0, 0},
      {"parent", [](uint32_t c, uint32_t i) { return dbItemParent(c, i); }, 0, 0xFFFFFFFF, 0xFFFFFFFF},
      {"flags", [](uint32_t c, uint32_t i) { return dbItemFlags(c, i); }, 0, 0, 0},
      {"set flags", [](uint32_t c, uint32_t i) { return dbSetItemFlags(c, i, 1); }, -1, -1, -1},
      {"size", [](uint32_t c, uint32_t i) { return dbItemSize(c, i); }, 0, 0, 0},
      {"date1", [](uint32_t c, uint32_t i) { return dbItemDate1(c, i); }, 0, 0, 0xFFFFFFFF},
      {"date2", [](uint32_t c, uint32_t i) { return dbItemDate2(c, i); }, 0, 0, 0xFFFFFFFF},
      {"folder info", [&](uint32_t c, uint32_t i) { return dbItemFolderInfo(c, i, &out); }, stNotFound, 0,
       stNotFound},
      {"archive", [](uint32_t c, uint32_t i) { return dbItemIsArchive(c, i); }, 0, 0, 0},
      {"cd track", [](uint32_t c, uint32_t i) { return dbItemIsAudioCdTrack(c, i); }, 0, 0, 0},
      {"record", [&](uint32_t c, uint32_t i) { return dbItemRecord(c, i, &s); }, stNotFound, stNotFound,
       stNotFound},
  };
  for (const row& r : rows) {
    SCOPED_TRACE(r.what);
    EXPECT_EQ(r.ask(id, 0), r.top);
    EXPECT_EQ(r.ask(id, dbNoItem), r.invalid);
    EXPECT_EQ(r.ask(id, 77), r.missing);
    EXPECT_EQ(r.ask(999, 4), r.missing);  // an unknown catalog
  }
  // Item 0 asks for the top level without a line.
  const size_t lines = log.count("ciifID");
  // The count is taken after the loop, so the lines already logged for item 77 and catalog 999 do
  // not disturb the comparison.
  ciifID(id, 0, &out);
  EXPECT_EQ(log.count("ciifID"), lines);
  EXPECT_TRUE(log.has("dbGetCatItemPtr fehlgeschlagen"));
  EXPECT_TRUE(log.has("dbInvalidCatItem! "));
  EXPECT_TRUE(log.has("ciifID: CatIndex nicht gefunden!"));
}

// Counts the loader's runs. It lives outside the test because the hook is a lambda without
// captures.
int g_loads = 0;

TEST(ItemTable, ItemsAreLoadedOnDemand) {
  dbTestStorage storage;
  // The catalog is added without items, so the first access has to load them.
  const uint32_t id = dbTestAdd(dbTestHeader());
  dbCatFileHooks files{};
  files.loadCatData = [](uint32_t catId, int32_t, int32_t) -> statusCode {
    ++g_loads;
    if (g_loads == 1) return 22101;  // the first load fails
    dbTestLoadItems(catId, {{1, 0, 5, 0, 0, 0, 0, 0}});
    return stOk;
  };
  dbSetCatFileHooks(&files);
  uint32_t index = 0;
  EXPECT_EQ(ciifID(id, 1, &index), 22101);
  // A failed load leaves the table without capacity, so the next access tries again instead of
  // treating the catalog as empty.
  EXPECT_EQ(dbGetCatPtr(id)->itemTable.capacity, 0u);
  EXPECT_EQ(dbItemSize(id, 1), 5u);
  EXPECT_EQ(dbItemSize(id, 1), 5u);
  // One failed load from ciifID and one good load from the first dbItemSize; the second dbItemSize
  // finds the table in memory.
  EXPECT_EQ(g_loads, 2);
  // The hooks are a local of this test, so they are taken out before it goes out of scope.
  dbSetCatFileHooks(nullptr);
}

TEST(ItemTable, ArchiveKindCodes) {
  // The position in the array is the kind. Kind 0 and kind 13, just outside 1 to 12, give 0.
  const uint32_t codes[] = {0,          0x00544953, 0x00545043, 0x00474B50, 0x0050495A, 0x004A5241, 0x0041484C,
                            0x00424143, 0x46524154, 0x004F5349, 0x00524152, 0x44544953, 0x00007A37, 0};
  for (uint32_t kind = 0; kind < std::size(codes); ++kind) EXPECT_EQ(dbArchiveKindCode(kind), codes[kind]) << kind;
  const uint32_t zip = dbArchiveKindCode(4);
  // The four bytes compared include the terminating zero: 0x0050495A lies in memory as 5A 49 50
  // 00.
  EXPECT_EQ(std::memcmp(&zip, "ZIP", 4), 0);
  EXPECT_EQ(dbArchiveKindCode(0xFFFFFFFF), 0u);
}

}  // namespace
