/*
 * Checks the look-ups by field id, used sizes, UUIDs, summary records and totals on catalogs built
 * by the tests themselves. Each test opens a dbTestStorage first, adds headers and their texts
 * with dbTestAdd, then works by catalog id, reaching through dbGetCatPtr where it has to force a
 * state in the header. loadTwoTopItems stands in for reading a catalog's items, either installed
 * as a hook or called directly.
 */
#include "database/dbCatValues.h"

#include <gtest/gtest.h>

#include <set>

#include "core/conversion.h"
#include "database/dbCatNames.h"
#include "database/dbHooks.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// Sets the temp mark so that dbFindCatByUUID frees the string; the caller must not use or free it
// afterwards.
strBlock temp(const std::string& utf8) {
  strBlock b = strFromUtf8(utf8);
  strSetTempMark(&b);
  return b;
}

TEST(CatalogValues, ValuesByFieldId) {
  dbTestStorage storage;
  CatHeader h = dbTestHeader();
  h.fileCount = 0x100000005ull;
  h.folderCount = 7;
  h.itemCount = 0x10000000Cull;
  h.catFileSize = 0x180000000ull;
  h.mediumKind = mkAudioCd;
  // The four bytes read big-endian give the duration: 0x0E10 = 3600.
  const uint32_t id = dbTestAdd(h, {{ceDiscRecord, std::string("\0\0\x0e\x10", 4)}});
  struct row {
    uint16_t field;
    uint32_t value;
  };
  // The 64-bit counts come back as their low 32 bits: 0x10000000C items give 12, and a file size
  // of 0x180000000 gives 0x80000000.
  const row rows[] = {{fieldFileCount, 5},   {fieldFolderCount, 7}, {fieldCatFileSize, 0x80000000u},
                      {fieldItemCount, 12},  {fieldCdTracks, 5},    {fieldCdDuration, 3600},
                      {106, 0}};
  for (const row& r : rows) {
    EXPECT_EQ(dbCatValue(id, r.field), r.value) << r.field;
    EXPECT_EQ(dbCatValue(dbNoCatalog, r.field), 0u);
  }
}

// Loads a folder catalog's items as a catalog file would: two top-level
// items of 100 and 250 bytes, then an item inside the first.
statusCode loadTwoTopItems(uint32_t catId, int32_t, int32_t) {
  CatHeader* h = dbGetCatPtr(catId);
  memInitDA(&h->itemTable, sizeof(itemInfo), 4, true);
  // Item 3 has parent 1, and its 100 bytes are already in item 1's size, so the top-level sum is
  // 100 + 250 = 350, not 450.
  const itemInfo items[] = {{1, 0, 100, 0x80000000u, 1, 0, 0, 0}, {2, 0, 250, 0, 0, 0, 0, 0}, {3, 1, 100, 0, 0, 0, 0, 0}};
  for (const itemInfo& it : items) memAppendDA(&h->itemTable, &it);
  return stOk;
}

TEST(CatalogValues, UsedSizeOfVolumeAndFolderCatalogs) {
  dbTestStorage storage;
  CatHeader volume = dbTestHeader();
  volume.capacity = 1000;
  volume.freeBytes = 400;
  const uint32_t v = dbTestAdd(volume);
  EXPECT_EQ(dbCatUsedSize(v), 600u);
  dbGetCatPtr(v)->freeBytes = 100;
  EXPECT_EQ(dbCatUsedSize(v), 900u);  // follows capacity and free space

  CatHeader folder = dbTestHeader();
  folder.flags |= catFlagFolderCatalog;
  folder.fileCount = 2;
  folder.itemCount = 3;
  // The size is stored low byte first: 0x39 0x30 is 0x3039, or 12345.
  const std::string used570("\x39\x30\0\0\0\0\0\0\0\0\0\0\0\0\0\0", 16);
  const uint32_t stored = dbTestAdd(folder, {{ceUsedSize, used570}});
  EXPECT_EQ(dbCatUsedSize(stored), 12345u);

  dbCatFileHooks files{};
  files.loadCatData = loadTwoTopItems;
  dbSetCatFileHooks(&files);
  // A used-size entry too short to hold the size counts as missing.
  folder.catalogId = dbNextCatalogId();
  const uint32_t summed = dbTestAdd(folder, {{ceUsedSize, std::string(4, '\x7f')}});
  EXPECT_EQ(dbCatUsedSize(summed), 350u);
  EXPECT_EQ(dbGetCatPtr(summed)->itemTable.capacity, 0u);  // unloaded again
  dbGetCatPtr(summed)->fileCount = 99;
  EXPECT_EQ(dbCatUsedSize(summed), 350u);  // from the cache
  // A date record in entry 570, as earlier scans wrote, is summed instead.
  folder.catalogId = dbNextCatalogId();
  // This entry is 16 bytes long like the valid one above, so its length alone cannot rule it out.
  const uint32_t dated =
      dbTestAdd(folder, {{ceUsedSize, std::string("\xea\x07\x0c\0\0\0\x14\0\x0c\0\0\0\0\0\0\0", 16)}});
  EXPECT_EQ(dbCatUsedSize(dated), 350u);
  folder.fileCount = 0;
  folder.catalogId = dbNextCatalogId();
  // With no files the result is 0, although itemCount is still 3 and the installed loader would
  // supply 350 bytes.
  EXPECT_EQ(dbCatUsedSize(dbTestAdd(folder)), 0u);
  // The hooks point to a local of this test, so they are taken out before it ends.
  dbSetCatFileHooks(nullptr);
}

TEST(CatalogValues, UuidsAreMadeFoundInAnyCaseAndUnique) {
  dbTestStorage storage;
  logCapture log;
  std::set<std::string> made;
  std::vector<uint32_t> ids;
  for (int i = 0; i < 20; ++i) {
    ids.push_back(dbTestAdd(dbTestHeader()));
    std::string u = dbTestUtf8(dbCatUUID(ids.back()));
    // 32 hex digits, 4 hyphens and 2 braces make 38; the assertion also keeps front() off an empty
    // string.
    ASSERT_EQ(u.size(), 38u);
    EXPECT_EQ(u.front(), '{');
    made.insert(u);
  }
  EXPECT_EQ(made.size(), 20u);
  EXPECT_TRUE(log.has("assigned new catUUID!"));
  const uint32_t id = ids[7];
  const std::string uuid = dbTestUtf8(dbCatUUID(id));  // asked again: the same
  EXPECT_EQ(made.count(uuid), 1u);
  EXPECT_NE(dbCatUUIDSum(id), 0u);
  // Making a UUID marks the texts alone as changed, not the header.
  EXPECT_EQ(dbCatChangedFlags(id), catChangedTexts);

  std::string lower = uuid;
  // The cast to unsigned char is needed because tolower is undefined for negative char values.
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  // The stored checksum is not 0, so the texts are compared only if the lower-case text yields the
  // same checksum.
  EXPECT_EQ(dbFindCatByUUID(temp(lower)), id);
  EXPECT_EQ(dbFindCatByUUID(temp(uuid)), id);
  EXPECT_EQ(dbFindCatByUUID(temp("{00000000-0000-0000-0000-000000000000}")), dbNoCatalog);
  EXPECT_TRUE(dbCatUUIDIsUnique(id));

  // A copied catalog file: the same UUID in another catalog, in lower case.
  const uint32_t copy = dbTestAdd(dbTestHeader(), {{ceUuid, lower}});
  EXPECT_FALSE(dbCatUUIDIsUnique(id));
  EXPECT_FALSE(dbCatUUIDIsUnique(copy));
  EXPECT_TRUE(log.has("found double UUID!!"));

  // A read-only catalog without a UUID stays without one.
  CatHeader readOnly = dbTestHeader();
  readOnly.fileAccess = catAccessReadOnly;
  const uint32_t locked = dbTestAdd(readOnly);
  EXPECT_EQ(dbTestUtf8(dbCatUUID(locked)), "");
  // stOk does not mean that a UUID was assigned: a read-only catalog is passed over with the same
  // status.
  EXPECT_EQ(dbAssignCatUUID(locked, false), stOk);
  EXPECT_FALSE(dbCatHasEntry(locked, ceUuid));
  dbGetCatPtr(locked)->fileAccess = catAccessWritable;
  EXPECT_EQ(dbAssignCatUUID(locked, false), stOk);
  EXPECT_TRUE(dbCatHasEntry(locked, ceUuid));
  EXPECT_EQ(dbCatUUIDSum(dbNoCatalog), 0xFFFFFFFFu);
}

TEST(CatalogValues, SummaryOfACatalogBeyond4GiBRoundTrips) {
  dbTestStorage storage;
  logCapture log;
  CatHeader h = dbTestHeader();
  h.catFileSize = 5ull << 30;
  h.fileCount = 0x100000001ull;
  h.folderCount = 0x200000002ull;
  h.capacity = 8ull << 40;
  h.flags |= 2u << catFlagLabelShift | catFlagFolderCatalog;
  const uint32_t id = dbTestAdd(h);

  catSummary s{};
  ASSERT_EQ(dbCatSummary(id, &s), stOk);
  EXPECT_EQ(s.fileSize, 5ull << 30);
  EXPECT_EQ(s.fileCount, 0x100000001ull);
  EXPECT_EQ(s.label, 2);
  // The label field wins over bits 8-11 of flags. Label 5 must replace the old 2, giving 0x500;
  // merging the two would give 0x700.
  s.label = 5;
  s.flags |= 0x4;  // another flag bit goes back as it is
  s.fileSize += 1;
  ASSERT_EQ(dbSetCatSummary(s), stOk);
  CatHeader* back = dbGetCatPtr(id);
  EXPECT_EQ(back->catFileSize, (5ull << 30) + 1);
  EXPECT_EQ(back->folderCount, 0x200000002ull);
  EXPECT_EQ(back->flags, (5u << catFlagLabelShift) | catFlagFolderCatalog | catFlagUtf8Texts | 0x4);
  // Writing a summary back leaves the catalog unmarked, so a caller who wants the change saved has
  // to mark it.
  EXPECT_EQ(back->changedFlags, 0);

  dbCatSetUse(id, true, catUseSaving);
  s.capacity = 1;
  EXPECT_EQ(dbSetCatSummary(s), stFail);
  // A refused call must leave the header untouched: the capacity of 1 was not written.
  EXPECT_EQ(back->capacity, 8ull << 40);
  s.catalogId = 99;
  EXPECT_EQ(dbSetCatSummary(s), stNotFound);
  EXPECT_EQ(dbCatSummary(99, &s), stNotFound);
  EXPECT_TRUE(log.has("CatID nicht gefunden !"));
}

TEST(CatalogValues, TotalsCountLoadedCatalogs) {
  dbTestStorage storage;
  CatHeader h = dbTestHeader();
  h.catFileSize = 1000;
  dbTestAdd(h);
  h.catalogId = dbNextCatalogId();
  const uint32_t loaded = dbTestAdd(h);
  // Filling the item table directly is enough for this catalog to count as loaded; the first one
  // stays without items.
  loadTwoTopItems(loaded, 0, 0);
  catTotals t{};
  // Used bytes follow the 3 records present, while allocatedItems below reports the table's
  // capacity of 4.
  EXPECT_EQ(dbCatTotals(&t), 3 * sizeof(itemInfo));
  EXPECT_EQ(t.catalogs, 2u);
  EXPECT_EQ(t.loaded, 1u);
  EXPECT_EQ(t.allocatedItems, 4u);
  EXPECT_EQ(t.fileBytes, 2000u);
  EXPECT_EQ(t.namesBytes, 0u);
}

}  // namespace
