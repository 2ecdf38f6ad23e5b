#include "database/dbCatEvents.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "dbCatalogs.h"

namespace {

constexpr uint32_t kDate = 30000000;  // rwTime minutes

itemInfo item(uint32_t id, uint32_t parent, uint32_t created, uint32_t flags = 0, uint64_t size = 10) {
  return itemInfo{id, parent, size, flags, 0, 0, created, created};
}

class CatEvents : public ::testing::Test {
 protected:
  dbTestStorage storage_;
};

// Kept first: the first context of the process gets the counter's first id.
TEST_F(CatEvents, ContextLookUpsWithinAnHourEitherWay) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItems(cat,
                  {item(1, 0, kDate + 60), item(2, 0, kDate - 30), item(3, 0, kDate + 90), item(4, 0, kDate),
                   item(5, 0, kDate - 60)},
                  {{1, ieName, "later.jpg"}, {2, ieName, "half.jpg"}, {3, ieName, "ninety.jpg"},
                   {4, ieName, "same.jpg"}, {5, ieName, "earlier.jpg"}});
  catEventContext ctx{0};
  EXPECT_EQ(dbCatEvents(cat, u"later.jpg", kDate, &ctx, dbNoItem), 1u);
  EXPECT_EQ(ctx.contextId, catEventFirstContext);
  EXPECT_EQ(dbCatEvents(cat, u"earlier.jpg", kDate, &ctx, dbNoItem), 5u);
  EXPECT_EQ(dbCatEvents(cat, u"same.jpg", kDate, &ctx, dbNoItem), 4u);
  EXPECT_EQ(dbCatEvents(cat, u"half.jpg", kDate, &ctx, dbNoItem), dbNoItem);
  EXPECT_EQ(dbCatEvents(cat, u"ninety.jpg", kDate, &ctx, dbNoItem), dbNoItem);
  // Without a context the walk over the table answers the same.
  EXPECT_EQ(dbCatEvents(cat, u"later.jpg", kDate, nullptr, dbNoItem), 1u);
  EXPECT_EQ(dbCatEvents(cat, u"half.jpg", kDate, nullptr, dbNoItem), dbNoItem);
  EXPECT_TRUE(dbCatEventsUsesCatalog(cat));
  EXPECT_EQ(dbDeleteCatEvents(ctx.contextId), stOk);
  EXPECT_FALSE(dbCatEventsUsesCatalog(cat));
}

TEST_F(CatEvents, TheSortedCopyIsMadeOnceAndAnewAfterItIsDropped) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItems(cat, {item(1, 0, kDate)}, {{1, ieName, "a.jpg"}});
  catEventContext ctx{0};
  ASSERT_EQ(dbCatEvents(cat, u"a.jpg", kDate, &ctx, dbNoItem), 1u);
  const catEventRecord first = dbCatEventsRecord(cat, ctx.contextId);
  EXPECT_EQ(first.catalogId, cat);
  EXPECT_EQ(first.table.count, 1u);
  // The copy does not follow the catalog: a new item is not found ...
  dbTestLoadItems(cat, {item(1, 0, kDate), item(2, 0, kDate)}, {{1, ieName, "a.jpg"}, {2, ieName, "b.jpg"}});
  EXPECT_EQ(dbCatEvents(cat, u"b.jpg", kDate, &ctx, dbNoItem), dbNoItem);
  EXPECT_EQ(dbCatEventsRecord(cat, ctx.contextId).table.data, first.table.data);
  // ... until the context is dropped and the next look-up copies again.
  dbDeleteCatEvents(ctx.contextId);
  EXPECT_EQ(dbCatEventsRecord(cat, ctx.contextId).catalogId, 0u);
  EXPECT_EQ(dbCatEvents(cat, u"b.jpg", kDate, &ctx, dbNoItem), 2u);
  EXPECT_EQ(dbCatEventsRecord(cat, ctx.contextId).table.count, 2u);
  dbDeleteCatEvents(ctx.contextId);
}

TEST_F(CatEvents, CaseDecidesOnlyWithoutAContext) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItems(cat, {item(1, 0, kDate), item(2, 0, kDate)}, {{1, ieName, "Photo.JPG"}, {2, ieName, "photo.jpg"}});
  catEventContext ctx{0};
  EXPECT_EQ(dbCatEvents(cat, u"photo.jpg", kDate, &ctx, dbNoItem), 1u);  // the first of the sorted copy
  EXPECT_EQ(dbCatEvents(cat, u"photo.jpg", kDate, nullptr, dbNoItem), 2u);
  EXPECT_EQ(dbCatEvents(cat, u"PHOTO.JPG", kDate, nullptr, dbNoItem), dbNoItem);
  dbDeleteCatEvents(ctx.contextId);
}

TEST_F(CatEvents, NameOnlyWithTheParentFilterAndOriginalNames) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItems(cat,
                  {item(1, 0, kDate, itemFlagFolder), item(2, 0, kDate, itemFlagFolder), item(3, 1, 0),
                   item(4, 2, 0), item(5, 2, kDate, itemFlagOriginalName)},
                  {{1, ieName, "a"}, {2, ieName, "b"}, {3, ieName, "x.xmp"}, {4, ieName, "x.xmp"},
                   {5, ieName, "Shown"}, {5, ieOriginalName, "disk name.jpg"}});
  EXPECT_EQ(dbCatEvents(cat, u"x.xmp", 0xFFFFFFFFu, nullptr, dbNoItem), 3u);
  EXPECT_EQ(dbCatEvents(cat, u"x.xmp", 0xFFFFFFFFu, nullptr, 2), 4u);
  EXPECT_EQ(dbCatEvents(cat, u"x.xmp", 0xFFFFFFFFu, nullptr, 5), dbNoItem);
  EXPECT_EQ(dbCatEvents(cat, u"X.XMP", 0xFFFFFFFFu, nullptr, dbNoItem), dbNoItem);
  // The original file name, not the name shown, matches a context look-up.
  catEventContext ctx{0};
  EXPECT_EQ(dbCatEvents(cat, u"disk name.jpg", kDate, &ctx, dbNoItem), 5u);
  EXPECT_EQ(dbCatEvents(cat, u"Shown", kDate, &ctx, dbNoItem), dbNoItem);
  dbDeleteCatEvents(ctx.contextId);
}

TEST_F(CatEvents, OlderCatalogsAreSearchedInTheirOwnTextForm) {
  CatHeader h = dbTestHeader();
  h.flags = 0;  // Windows-1252 texts
  const uint32_t cat = dbTestAdd(h);
  dbTestLoadItems(cat, {item(1, 0, kDate)}, {{1, ieName, "Caf\xE9.jpg"}});
  catEventContext ctx{0};
  EXPECT_EQ(dbCatEvents(cat, u"Caf\u00E9.jpg", kDate, &ctx, dbNoItem), 1u);
  EXPECT_EQ(dbCatEvents(cat, u"Caf\u00E9.jpg", 0xFFFFFFFFu, nullptr, dbNoItem), 1u);
  dbDeleteCatEvents(ctx.contextId);
}

TEST_F(CatEvents, QuickUpdateFiltersByFlagsSizeAndModifiedDate) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  const uint32_t archive = itemFlagFolder | itemFlagArchive | 4;
  dbTestLoadItems(cat,
                  {item(1, 0, kDate, archive, 500), item(2, 1, kDate, itemFlagInArchive, 40),
                   item(3, 0, kDate, 0, 40)},
                  {{1, ieName, "pack.zip"}, {2, ieName, "Inner.txt"}, {3, ieName, "inner.txt"}});
  DA sorted{};
  ASSERT_EQ(dbCatEventsSortedTable(cat, &sorted), stOk);
  FDA* store = &dbGetCatPtr(cat)->itemData;
  struct row {
    const char16_t* name;
    catEventFilter filter;
    uint32_t expected;
  };
  const row rows[] = {
      {u"pack.zip", {true, archive, false, 0, 0}, 1},               // an archive file by its own word
      {u"pack.zip", {true, itemFlagFolder, false, 0, 0}, dbNoItem}, // a plain folder is no archive
      {u"Inner.txt", {true, itemFlagInArchive, true, 40, kDate + 60}, 2},
      {u"inner.txt", {true, itemFlagInArchive, true, 40, kDate}, dbNoItem},  // exact case inside archives
      {u"Inner.txt", {true, itemFlagInArchive, true, 41, kDate}, dbNoItem},  // another size
      {u"Inner.txt", {true, itemFlagInArchive, true, 40, kDate + 30}, dbNoItem},
      {u"INNER.TXT", {true, 0, true, 999, 0}, 3},  // outside archives: any case, sizes not compared
  };
  for (const row& r : rows)
    EXPECT_EQ(dbCatEventsSearch(sorted, cat, kDate, r.name, store, &r.filter), r.expected)
        << std::string(r.name, r.name + std::char_traits<char16_t>::length(r.name));
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, kDate, u"inner.txt", store, nullptr), 2u);  // no word: any case
  memFreeDA(&sorted);
}

TEST_F(CatEvents, OnlyTheThreeDatesMatchAmongManyRecords) {
  // A record a minute for four hours, each named after its minute, and
  // files of one name at the edges of the hours around kDate.
  std::vector<itemInfo> items;
  std::vector<dbTestEntry> names;
  uint32_t id = 0;
  for (uint32_t m = kDate - 120; m <= kDate + 120; ++m) {
    items.push_back(item(++id, 0, m));
    names.push_back({id, ieName, "minute" + std::to_string(m) + ".jpg"});
  }
  const uint32_t first = id + 1;
  for (int32_t shift : {-61, -60, -59, 59, 60, 61}) {
    items.push_back(item(++id, 0, uint32_t(int64_t(kDate) + shift)));
    names.push_back({id, ieName, "edge" + std::to_string(shift + 200) + ".jpg"});  // three digits: one length
  }
  // Several of one date: the first in the table's order that matches wins.
  items.push_back(item(++id, 0, kDate + 60));
  names.push_back({id, ieName, "Caf\xC3\xA9.jpg"});
  items.push_back(item(++id, 0, kDate + 60));
  names.push_back({id, ieName, "caf\xC3\xA9.JPG"});
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItemsOf(cat, items, names);
  DA sorted{};
  ASSERT_EQ(dbCatEventsSortedTable(cat, &sorted), stOk);
  FDA* store = &dbGetCatPtr(cat)->itemData;
  struct row {
    std::u16string name;
    uint32_t date;
    uint32_t expected;
  };
  const row rows[] = {
      {u"edge139.jpg", kDate, dbNoItem},     // 61 minutes before
      {u"edge140.jpg", kDate, first + 1},    // 60 before
      {u"edge141.jpg", kDate, dbNoItem},     // 59 before
      {u"edge259.jpg", kDate, dbNoItem},
      {u"edge260.jpg", kDate, first + 4},
      {u"EDGE260.JPG", kDate, first + 4},    // any case
      {u"edge261.jpg", kDate, dbNoItem},
      {u"edge140.jpg", kDate - 60, first + 1},   // the date itself
      {u"edge140.jpg", kDate - 120, first + 1},  // an hour later
      {u"edge140.jpg", kDate - 121, dbNoItem},
      {u"minute30000000.jpg", kDate, 121},
      {u"minute30000060.jpg", kDate, 181},
      {u"minute30000061.jpg", kDate, dbNoItem},
      {u"minute29999940.jpg", kDate, 61},
      {u"CAF\u00C9.JPG", kDate, first + 6},  // converted names, the first of the date
      {u"caf\u00E9.jpg", kDate + 120, first + 6},
      {u"cafe.jpg", kDate, dbNoItem},
  };
  for (const row& r : rows)
    EXPECT_EQ(dbCatEventsSearch(sorted, cat, r.date, r.name, store), r.expected)
        << std::string(r.name.begin(), r.name.end()) << " at " << r.date;
  // Exact case where the filter asks for it: the later record of the date.
  const catEventFilter folderCase{true, 0, false, 0, 0};
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, kDate, u"caf\u00E9.JPG", store, &folderCase), first + 6);
  const catEventFilter inArchive{true, itemFlagInArchive, false, 0, 0};
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, kDate, u"caf\u00E9.JPG", store, &inArchive), dbNoItem);
  memFreeDA(&sorted);
}

TEST_F(CatEvents, ContextLookUpsAnswerAsTheSearchOfTheSortedTable) {
  // Runs of one date longer than the blocks a context's columns are read
  // in, single dates and gaps, original names among them: every name at its
  // own date, an hour either way and a minute off, the same from the
  // context as from the table.
  std::vector<itemInfo> items;
  std::vector<dbTestEntry> names;
  uint32_t id = 0, date = kDate;
  for (uint32_t run = 0; run < 60; ++run) {
    const uint32_t length = run % 7 == 3 ? 37 : run % 5 == 0 ? 3 : 1;
    for (uint32_t k = 0; k < length; ++k) {
      const bool original = id % 11 == 4;
      items.push_back(item(++id, 0, date, original ? uint32_t(itemFlagOriginalName) : 0u));
      names.push_back({id, ieName, "shown" + std::to_string(id) + ".jpg"});
      if (original) names.push_back({id, ieOriginalName, "disk" + std::to_string(id) + ".jpg"});
    }
    date += run % 4 == 1 ? 60 : run % 3 == 0 ? 1 : 13;
  }
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItemsOf(cat, items, names);
  DA sorted{};
  ASSERT_EQ(dbCatEventsSortedTable(cat, &sorted), stOk);
  FDA* store = &dbGetCatPtr(cat)->itemData;
  catEventContext ctx{0};
  uint32_t found = 0;
  for (const dbTestEntry& n : names) {
    const std::u16string name(n.bytes.begin(), n.bytes.end());
    const uint32_t created = items[n.itemId - 1].created;
    for (int64_t shift : {-61, -60, -1, 0, 1, 60, 61}) {
      const uint32_t at = uint32_t(int64_t(created) + shift);
      const uint32_t expected = dbCatEventsSearch(sorted, cat, at, name, store);
      EXPECT_EQ(dbCatEvents(cat, name, at, &ctx, dbNoItem), expected) << n.bytes << " at " << shift;
      found += expected != dbNoItem;
    }
  }
  EXPECT_GT(found, names.size());  // the dates themselves and some hours either way
  EXPECT_EQ(dbCatEventsRecord(cat, ctx.contextId).table.count, items.size());
  dbDeleteCatEvents(ctx.contextId);
  memFreeDA(&sorted);
}

TEST_F(CatEvents, EdgesOfTheDateRangeAndMissingCatalogs) {
  const uint32_t cat = dbTestAdd(dbTestHeader());
  dbTestLoadItems(cat, {item(1, 0, 0), item(2, 0, 60), item(3, 0, 0xFFFFFFFFu)},
                  {{1, ieName, "zero"}, {2, ieName, "sixty"}, {3, ieName, "last"}});
  DA sorted{};
  ASSERT_EQ(dbCatEventsSortedTable(cat, &sorted), stOk);
  FDA* store = &dbGetCatPtr(cat)->itemData;
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, 60, u"zero", store), 1u);
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, 30, u"zero", store), dbNoItem);
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, 0xFFFFFFFFu - 60, u"last", store), 3u);
  EXPECT_EQ(dbCatEventsSearch(sorted, cat, 0xFFFFFFFFu, u"last", store), 3u);
  EXPECT_EQ(dbCatEventsSearch(DA{}, cat, 60, u"zero", store), dbNoItem);
  memFreeDA(&sorted);
  catEventContext ctx{0};
  EXPECT_EQ(dbCatEvents(9999, u"zero", 60, &ctx, dbNoItem), dbNoItem);
  EXPECT_EQ(dbCatEvents(dbNoCatalog, u"zero", 60, &ctx, dbNoItem), dbNoItem);
  EXPECT_EQ(ctx.contextId, 0u);
}

}  // namespace
