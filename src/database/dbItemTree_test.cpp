/*
 * Exercises the tree walks and attribute tests on hand-built item tables, each held in a
 * dbTestStorage local to its test. One nested catalog serves the listing, depth and attribute
 * tests, while smaller tables cover wrong counts, parent cycles and the track count. Expected
 * values follow from the parent ids, flags and child counts in those tables, so changing a record
 * means reworking the expectations.
 */
#include "database/dbItemTree.h"

#include <gtest/gtest.h>

#include "core/conversion.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"
#include "logCapture.h"

namespace {

// Nested folders in the order a scan makes them (each folder's listing, then
// its subfolders depth first):
//   1 A/ (3)            2 B/ (1)            3 top.jpg
//   4 A/A1/ (2)  5 A/a.txt  6 A/z.zip/ (1, an archive)
//   7 A/A1/deep.jpg  8 A/A1/A1x/ (0)  9 A/z.zip/in.txt  10 B/b.mp4
uint32_t nestedCatalog() {
  CatHeader h = dbTestHeader();
  // The item() helper below writes the same 4 into its tokens, so the two must change together.
  h.parentFolderId = 4;
  const uint32_t id = dbTestAdd(h);
  // Both records have the 52 bytes the GPS test needs; only the second has a non-zero byte among
  // the last four, so only item 3 has attrGps.
  const std::string gps(52, '\0'), gpsSet = std::string(48, '\0') + std::string("\0\0\0\x01", 4);
  std::string tagged26 = std::string("\x04\0\x1a\0", 4) + std::string(4, '\x09');
  // The fifth value of a folder is its child count: item 1 has 3, for items 4, 5 and 6. Item 7
  // gets an IPTC entry of length zero, which must count as absent.
  dbTestLoadItems(id,
                  {
                      {1, 0, 0, itemFlagFolder, 3, 0, 0, 0},
                      {2, 0, 0, itemFlagFolder, 1, 0, 0, 0},
                      {3, 0, 0, itemFlagMetadata | itemFlagPreview | itemFlagDocText, 0, 0, 0, 0},
                      {4, 1, 0, itemFlagFolder, 2, 0, 0, 0},
                      {5, 1, 0, itemFlagMetadata | itemFlagTagged, 0, 0, 0, 0},
                      {6, 1, 0, itemFlagFolder | itemFlagArchive | 4, 1, 0, 0, 0},
                      {7, 4, 0, itemFlagPreview, 0, 0, 0, 0},
                      {8, 4, 0, itemFlagFolder, 0, 0, 0, 0},
                      {9, 6, 0, 0, 0, 0, 0, 0},
                      {10, 2, 0, 0, itemTypeCdTrack, 0, 0, 0},
                  },
                  {{3, ieExif, gpsSet}, {3, ieIptc, "ipt1"}, {5, ieExif, gps}, {5, ieTagged, tagged26},
                   {7, ieAudioTags, "BB"}, {7, ieIptc, ""}});
  return id;
}

std::vector<uint32_t> ids(const DA& tokens) {
  std::vector<uint32_t> v;
  for (uint64_t i = 0; i < tokens.count; ++i) v.push_back(static_cast<const Token*>(memAtDA(&tokens, i))->id3);
  return v;
}

// Frees the list after failures too, which works because the call initialises it first. Looking at
// one token is enough, since all tokens of a listing get the same kind, folder and catalog.
std::vector<uint32_t> children(uint32_t cat, uint32_t parent, uint32_t mode, statusCode* st = nullptr) {
  DA list{};
  statusCode s = dbListItemChildren(cat, parent, &list, mode);
  if (st) *st = s;
  std::vector<uint32_t> v = ids(list);
  if (list.count) {
    const Token* t = static_cast<const Token*>(memAtDA(&list, 0));
    EXPECT_EQ(t->kind, tokenKindItem);
    EXPECT_EQ(t->id1, dbGetCatPtr(cat)->parentFolderId);
    EXPECT_EQ(t->id2, cat);
  }
  memFreeDA(&list);
  return v;
}

Token item(uint32_t cat, uint32_t id) { return Token{tokenKindItem, 4, cat, id, 0}; }

TEST(ItemTree, ChildrenInTableOrder) {
  dbTestStorage storage;
  const uint32_t id = nestedCatalog();
  EXPECT_EQ(children(id, 0, childrenAll), (std::vector<uint32_t>{1, 2, 3}));
  EXPECT_EQ(children(id, 1, childrenAll), (std::vector<uint32_t>{4, 5, 6}));
  EXPECT_EQ(children(id, 1, childrenFolders), (std::vector<uint32_t>{4, 6}));
  EXPECT_EQ(children(id, 2, childrenFolders), (std::vector<uint32_t>{}));  // only a file
  EXPECT_EQ(children(id, 8, childrenAll), (std::vector<uint32_t>{}));
  // An unknown mode is no error; it gives an empty list.
  EXPECT_EQ(children(id, 1, 7), (std::vector<uint32_t>{}));
  statusCode st = stOk;
  children(id, 77, childrenAll, &st);
  EXPECT_EQ(st, stNotFound);
  children(999, 0, childrenAll, &st);
  EXPECT_EQ(st, 13);

  // A folder whose child count is 1 stops after its first child, though a
  // later record names it as parent too.
  const uint32_t other = dbTestAdd(dbTestHeader());
  // Record 3 also names folder 1, but the folder's count of 1 ends the scan at record 2.
  dbTestLoadItems(other, {{1, 0, 0, itemFlagFolder, 1, 0, 0, 0}, {2, 1, 0, 0, 0, 0, 0, 0}, {3, 1, 0, 0, 0, 0, 0, 0}});
  EXPECT_EQ(children(other, 1, childrenAll), (std::vector<uint32_t>{2}));
  // A table shorter than the header's item count.
  dbGetCatPtr(other)->itemCount = 5;
  // The header now claims 5 items for 3 records. Item 1 is listed, then index 3 lies beyond the
  // table and the call fails with that one child kept.
  EXPECT_EQ(children(other, 0, childrenAll, &st), (std::vector<uint32_t>{1}));
  EXPECT_EQ(st, stFail);
}

TEST(ItemTree, DepthsAndPathFolders) {
  dbTestStorage storage;
  const uint32_t id = nestedCatalog();
  struct row {
    uint32_t item;
    int32_t tokenDepth, itemDepth;
  };
  // Item 7 lies in folder 4 inside folder 1: two folder levels, but three items on the chain. For
  // a folder such as 8 both numbers agree, because it counts as a level itself. The missing item
  // 77 gives 0 in both.
  const row rows[] = {{3, 0, 1}, {1, 1, 1}, {5, 1, 2}, {4, 2, 2}, {7, 2, 3}, {8, 3, 3}, {0, 0, 0}, {77, 0, 0}};
  for (const row& r : rows) {
    Token t = item(id, r.item);
    EXPECT_EQ(dbTokenDepth(&t), r.tokenDepth) << r.item;
    EXPECT_EQ(dbItemDepth(id, r.item), r.itemDepth) << r.item;
  }
  EXPECT_EQ(dbItemDepth(id, dbNoItem), 0);
  EXPECT_EQ(dbItemDepth(999, 3), -1);
  // A catalog token cannot be turned into an item, which sets its -1 apart from the 0 of a
  // top-level file.
  Token catalog{tokenKindCatalog, 4, id, dbNoItem, 0};
  EXPECT_EQ(dbTokenDepth(&catalog), -1);

  auto path = [&](uint32_t itemId) {
    Token t = item(id, itemId);
    DA list{};
    dbTokenPathFolders(&t, &list);
    std::vector<uint32_t> v = ids(list);
    memFreeDA(&list);
    return v;
  };
  // A file two folders deep: the top-level folders, then those in A, then in A1.
  EXPECT_EQ(path(7), (std::vector<uint32_t>{1, 2, 4, 6, 8}));
  // A folder: ending with the folders inside it.
  EXPECT_EQ(path(4), (std::vector<uint32_t>{1, 2, 4, 6, 8}));
  EXPECT_EQ(path(5), (std::vector<uint32_t>{1, 2, 4, 6}));
  EXPECT_EQ(path(3), (std::vector<uint32_t>{}));
  EXPECT_EQ(path(dbNoItem), (std::vector<uint32_t>{}));
}

// Kept outside the test because the hook lambda captures nothing and still has to record its
// calls.
std::vector<uint32_t> g_blobQueries;

TEST(ItemTree, EveryAttributeOnATable) {
  dbTestStorage storage;
  const uint32_t id = nestedCatalog();
  dbGetCatPtr(id)->mediumKind = mkAudioCd;
  dbModuleHooks m{};
  // Items 3 and 7 have the preview flag and are asked once for each of the two kinds, which gives
  // the expected sequence 3, 7, 3, 7.
  m.hasBlob = [](uint32_t, uint32_t itemId, uint32_t kind) {
    g_blobQueries.push_back(itemId);
    return kind == 0x6B617465;  // photo previews only
  };
  dbSetModuleHooks(&m);
  struct row {
    uint32_t attribute;
    std::vector<uint32_t> trueFor;  // of items 1..10
  };
  // Item 6 counts as in an archive because it is one, and item 9 because it lies in it. Item 5 has
  // an EXIF record without GPS data. The last two numbers belong to no attribute and must be false
  // for every item.
  const row rows[] = {
      {attrFolder, {1, 2, 4, 6, 8}}, {attrInArchive, {6, 9}}, {attrArchive, {6}}, {attrMetadata, {3, 5}},
      {attrGps, {3}},                {attrExif, {3, 5}},      {attrIptc, {3}},    {attrAudioTags, {7}},
      {attrCdTrack, {10}},           {attrPreview, {3, 7}},   {attrDocText, {3}}, {attrPhotoPreview, {3, 7}},
      {attrAudioClip, {}},           {attrTagged, {5}},       {attrContainerItems, {5}}, {13776, {}},
      {13788, {}},
  };
  for (const row& r : rows) {
    std::vector<uint32_t> got;
    for (uint32_t i = 1; i <= 10; ++i)
      if (dbItemIsType(id, i, r.attribute)) got.push_back(i);
    EXPECT_EQ(got, r.trueFor) << r.attribute;
    EXPECT_FALSE(dbItemIsType(id, 0, r.attribute));
    EXPECT_FALSE(dbItemIsType(id, dbNoItem, r.attribute));
    EXPECT_FALSE(dbItemIsType(dbNoCatalog, 3, r.attribute));
    EXPECT_FALSE(dbItemIsType(id, 77, r.attribute));
  }
  // The BLOB index is asked only for items with their preview flag.
  EXPECT_EQ(g_blobQueries, (std::vector<uint32_t>{3, 7, 3, 7}));
  dbSetModuleHooks(nullptr);
}

TEST(ItemTree, ParentCyclesEndInBoundedTime) {
  dbTestStorage storage;
  logCapture log;
  const uint32_t id = dbTestAdd(dbTestHeader());
  // 1 and 2 name each other as parent; 3 lies in 2; 4 names a missing parent.
  dbTestLoadItems(id, {{1, 2, 0, itemFlagFolder, 1, 0, 0, 0},
                       {2, 1, 0, itemFlagFolder, 1, 0, 0, 0},
                       {3, 2, 0, 0, 0, 0, 0, 0},
                       {4, 9, 0, 0, 0, 0, 0, 0}});
  // With 4 records the walk may take at most 5 steps, one more than the table has items.
  EXPECT_LE(dbItemDepth(id, 3), 5);
  Token t = item(id, 3);
  EXPECT_LE(dbTokenDepth(&t), 5);
  // No record in the cycle has an archive flag, so the walk has to give up at its limit and answer
  // false.
  EXPECT_FALSE(dbItemIsType(id, 3, attrInArchive));
  DA list{};
  dbTokenPathFolders(&t, &list);
  // The chain holds at most 4 parents plus the top level, and each of these 5 listings can return
  // at most the 4 items: 20 in all.
  EXPECT_LE(list.count, 20u);
  memFreeDA(&list);
  // The item itself is counted before its missing parent ends the walk. dbTokenDepth starts at
  // that parent instead, so it finds no level.
  EXPECT_EQ(dbItemDepth(id, 4), 1);
  Token broken = item(id, 4);
  EXPECT_EQ(dbTokenDepth(&broken), 0);
}

TEST(ItemTree, TracksOfAnExtendedAudioCd) {
  dbTestStorage storage;
  CatHeader h = dbTestHeader();
  h.mediumKind = mkExtendedAudioCd;
  h.fileCount = 4;
  const uint32_t byCodes = dbTestAdd(h);
  // The lengths are explicit because both records begin with a zero byte.
  std::string media5("\0\x05", 2), media7("\0\x07", 2);
  // Counts 3: item 1 by its type code, item 2 by its creator, item 3 by media type 5. Item 4 has
  // another media type, and the single byte of item 5 is too short to hold one.
  dbTestLoadItems(byCodes,
                  {{1, 0, 0, 0, itemTypeCdTrack, 0, 0, 0},
                   {2, 0, 0, 0, 0, itemCreatorCdTrack, 0, 0},
                   {3, 0, 0, 0, 0, 0, 0, 0},
                   {4, 0, 0, 0, 0, 0, 0, 0},
                   {5, 0, 0, 0, 0, 0, 0, 0}},
                  {{3, ieMediaInfo, media5}, {4, ieMediaInfo, media7}, {5, ieMediaInfo, std::string("\0", 1)}});
  EXPECT_EQ(dbCatTrackCount(byCodes), 3u);
  EXPECT_EQ(dbGetCatPtr(byCodes)->trackCountCache, 3u);

  // An audio tag record that gives the count answers at once.
  h.catalogId = dbNextCatalogId();
  const uint32_t byTags = dbTestAdd(h);
  // The shortest record that can give a count, which sits in its last two bytes. The 23-byte
  // record of item 1 is one byte short and must be passed over.
  std::string tags(24, '\0');
  tags[22] = 0, tags[23] = 14;
  dbTestLoadItems(byTags, {{1, 0, 0, 0, 0, 0, 0, 0}, {2, 0, 0, 0, 0, 0, 0, 0}},
                  {{1, ieAudioTags, std::string(23, '\0')}, {2, ieAudioTags, tags}});
  EXPECT_EQ(dbCatTrackCount(byTags), 14u);

  // Not loadable: 0, not kept.
  h.catalogId = dbNextCatalogId();
  // The catalog is added without items, so loading them fails; the 0 returned then must not be
  // taken for a counted result.
  const uint32_t unloaded = dbTestAdd(h);
  EXPECT_EQ(dbCatTrackCount(unloaded), 0u);
  EXPECT_EQ(dbGetCatPtr(unloaded)->trackCountCache, 0u);
}

}  // namespace
