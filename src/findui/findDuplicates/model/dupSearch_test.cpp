// The search's run, its results and the last-used file.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <tuple>

#include "core/appEvents.h"
#include "database/dbCatHeader.h"
#include "dupTesting_test.h"
#include "findui/findDuplicates/model/dupResults.h"
#include "findui/findDuplicates/model/dupSearch.h"
#include "golden.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"

namespace {

class DuplicateSearch : public ::testing::Test {
 protected:
  dbTestStorage storage;
  void TearDown() override { lastDupQuery() = dupQuery{}; }
  static dupQuery sizesAndNames() {
    dupQuery q;
    q.cmpSizes = q.cmpNames = 1;
    q.findDup = q.fndUniques = q.inclSame = 1;
    return q;
  }
};

const uint32_t T = 40000000;

TEST_F(DuplicateSearch, OneCatalogWithItselfKeepsOnePairOfTwoEqualItems) {
  const uint32_t c = dupTestCatalog({{1, 0, 7, 0, T, T, "a.jpg"}, {2, 0, 7, 0, T, T, "A.jpg"}, {3, 0, 9, 0, T, T, "u.jpg"}},
                                    false);
  dupQuery q = sizesAndNames();
  q.srcCats = {dupCatToken(c)};
  q.trgSearchSource = 1;
  dupRecordingView v;
  ASSERT_EQ(fdRunSearch(&q, v), stOk);
  ASSERT_EQ(q.dupList.size(), 1u);
  EXPECT_EQ(q.dupItemCount, 1u);
  EXPECT_EQ(q.dupList[0].itemA, 2u);  // target 1 found source 2 first
  EXPECT_EQ(q.uniqueCount, 1u);
  EXPECT_EQ(q.uniqueList[0].itemId, 3u);
  EXPECT_EQ(v.under(tokenKindDupResults), 1u);
  EXPECT_EQ(v.under(tokenKindUniques), 1u);
  EXPECT_TRUE(v.posted(appEventWaitCursor, 1) && v.posted(appEventWaitCursor, 0) && v.posted(appEventBeep, 0));
  EXPECT_NE(v.nodeTexts[tokenKindDupPane].find(u"Find Duplicates Results... (2 Items"), std::u16string::npos)
      << std::string(v.nodeTexts[tokenKindDupPane].begin(), v.nodeTexts[tokenKindDupPane].end());
}

TEST_F(DuplicateSearch, GroupsAndTheirBytes) {
  // Source item 1 matches two targets: the first pair opens the group, the second is linked.
  const uint32_t s = dupTestCatalog({{1, 0, 100, 0, T, T, "a.jpg"}}, false);
  const uint32_t t = dupTestCatalog({{5, 0, 100, 0, T, T, "a.jpg"}, {6, 0, 100, 0, T, T, "A.JPG"}}, false);
  dupQuery q = sizesAndNames();
  q.srcCats = {dupCatToken(s)};
  q.trgCats = {dupCatToken(t)};
  dupRecordingView v;
  fdRunSearch(&q, v);
  EXPECT_EQ(q.dupList.size(), 2u);
  EXPECT_EQ(q.dupItemBytes, 100u);
  EXPECT_EQ(q.dupBytes, 200u);
  EXPECT_EQ(q.dupItemCount, 1u);
  EXPECT_EQ(q.uniqueCount, 0u);
  // A single source catalog shows no position part in the progress label.
  ASSERT_FALSE(v.labels.empty());
  EXPECT_EQ(v.labels[0].find(u"1/1"), std::u16string::npos);
}

TEST_F(DuplicateSearch, RunCasesOfTheReport) {
  const std::vector<dupTestItem> items = {{1, 0, 7, 0, T, T, "a.jpg"}, {2, 0, 7, 0, T, T, "a.jpg"}};
  {  // findDup off, uniques on: no pairs, no duplicates node, the uniques listed.
    const uint32_t c = dupTestCatalog({{1, 0, 7, 0, T, T, "a.jpg"}, {2, 0, 8, 0, T, T, "b.jpg"}}, false);
    dupQuery q = sizesAndNames();
    q.findDup = 0;
    q.srcCats = {dupCatToken(c)};
    q.trgSearchSource = 1;
    dupRecordingView v;
    fdRunSearch(&q, v);
    EXPECT_TRUE(q.dupList.empty());
    EXPECT_EQ(v.under(tokenKindDupResults), 0u);
    EXPECT_EQ(q.uniqueCount, 2u);
  }
  {  // Three sources among themselves without uniques: each leaves the targets.
    const uint32_t a = dupTestCatalog(items, false), b = dupTestCatalog(items, false), c = dupTestCatalog(items, false);
    dupQuery q = sizesAndNames();
    q.fndUniques = 0;
    q.trgSearchSource = 1;
    q.srcCats = {dupCatToken(a), dupCatToken(b), dupCatToken(c)};
    dupRecordingView v;
    fdRunSearch(&q, v);
    const std::u16string r = fdReport(q);
    EXPECT_EQ(r.rfind(u"find duplicates completed. compared 3 with 0|1 catalogs in ", 0), 0u)
        << std::string(r.begin(), r.end());
    // The last of several sources shows no position part; the first does.
    bool first = false, last = false;
    for (const auto& l : v.labels) {
      first |= l.find(u"(1/3, ") != std::u16string::npos;
      last |= l.find(u"3/3") != std::u16string::npos;
    }
    EXPECT_TRUE(first);
    EXPECT_FALSE(last);
  }
  {  // Filters that exclude every item: 22057, a root text of 0 items.
    const uint32_t c = dupTestCatalog(items, false);
    dupQuery q = sizesAndNames();
    q.limitSize = 1;
    q.sizeOperator = 2;
    q.size = 1000;
    q.srcCats = {dupCatToken(c)};
    q.trgSearchSource = 1;
    dupRecordingView v;
    fdRunSearch(&q, v);
    EXPECT_TRUE(v.posted(appEventCouldNotSave, 22057));
    EXPECT_EQ(v.nodeTexts[tokenKindDupPane].rfind(u"Find Duplicates Results... (0 Items", 0), 0u);
    const std::u16string r = fdReport(q);
    EXPECT_EQ(r.find(u"|"), std::u16string::npos);  // every target compared
  }
  {  // Stopped at once: nothing shown, the end of the run still made.
    const uint32_t c = dupTestCatalog(items, false);
    dupQuery q = sizesAndNames();
    q.srcCats = {dupCatToken(c)};
    q.trgSearchSource = 1;
    dupRecordingView v;
    v.stop = true;
    fdRunSearch(&q, v);
    EXPECT_EQ(v.under(tokenKindDupResults), 0u);
    EXPECT_TRUE(v.posted(appEventWaitCursor, 0));
    EXPECT_FALSE(v.nodeTexts[tokenKindDupPane].empty());
  }
}

TEST_F(DuplicateSearch, AShownCatalogWithUnsavedChangesKeepsItsTables) {
  const uint32_t c = dupTestCatalog({{1, 0, 7, 0, T, T, "a.jpg"}, {2, 0, 7, 0, T, T, "a.jpg"}}, false);
  dbCatMarkChanged(c, catChangedItems);
  CatHeader* h = dbGetCatPtr(c);
  const uint64_t used = h->itemData.used;
  dupQuery q = sizesAndNames();
  q.srcCats = {dupCatToken(c)};
  q.trgSearchSource = 1;
  dupRecordingView v;
  fdRunSearch(&q, v);
  EXPECT_EQ(q.dupList.size(), 1u);
  h = dbGetCatPtr(c);
  EXPECT_EQ(memCountDA(&h->itemTable), 2u);
  EXPECT_EQ(h->itemData.used, used);
  EXPECT_TRUE(h->changedFlags & catChangedItems);
  EXPECT_EQ(dbCatMarkCounts(c).compared, 0u);
}

TEST_F(DuplicateSearch, ResultListsRemovalsAndSummary) {
  dupQuery& last = lastDupQuery();
  // (A1, B1), (A1, B2), (A2, B3) of catalog 0 (tokens only compare ids).
  last.dupList = {{0, 9, 1, 9, 11}, {1, 9, 1, 9, 12}, {2, 9, 2, 9, 13}};
  last.dupCount = 3;
  last.dupItemCount = 2;
  const auto ids = [](DA l) {
    std::vector<uint32_t> out;
    for (uint64_t i = 0; i < memCountDA(&l); ++i) out.push_back(static_cast<Token*>(memAtDA(&l, i))->id3);
    memFreeDA(&l);
    return out;
  };
  EXPECT_EQ(ids(fdDuplicatesList(true, false)), (std::vector<uint32_t>{1, 2}));
  EXPECT_EQ(ids(fdDuplicatesList(false, true)), (std::vector<uint32_t>{11, 12, 13}));
  EXPECT_EQ(ids(fdDuplicatesList(true, true)), (std::vector<uint32_t>{1, 11, 12, 2, 13}));
  fdRemoveFromDuplicates(Token{tokenKindItem, 0, 9, 77, 0});  // held by no record
  EXPECT_EQ(last.dupCount, 3u);
  fdRemoveFromDuplicates(Token{tokenKindItem, 0, 9, 12, 0});  // a B side
  EXPECT_EQ(last.dupCount, 2u);
  EXPECT_EQ(last.dupItemCount, 2u);
  fdRemoveFromDuplicates(Token{tokenKindItem, 0, 9, 1, 0});  // the A side of what is left of A1
  EXPECT_EQ(last.dupCount, 1u);
  EXPECT_EQ(last.dupItemCount, 1u);
  last.dupList = {{0, 9, 1, 9, 11}, {1, 9, 1, 9, 12}, {2, 9, 1, 9, 13}};
  last.dupCount = 3;
  last.dupItemCount = 1;
  fdRemoveFromDuplicates(Token{tokenKindItem, 0, 9, 1, 0});  // the A side of three records
  EXPECT_EQ(last.dupCount, 0u);
  EXPECT_EQ(last.dupItemCount, 0u);
  EXPECT_FALSE(fdHasResults());
  dupSummary s;
  last.queryId = 37650;
  fdResultSummary(&s, nullptr);
  EXPECT_EQ(s.queryId, 0u);
  EXPECT_EQ(s.dupCount, 0u);
}

TEST_F(DuplicateSearch, TheLastUsedFileRoundTripAndDefaults) {
  const uint32_t c = dupTestCatalog({}, false);
  strBlock uuid = strFromView(u"{11111111-2222-3333-4444-555555555555}");
  dbSetCatText(c, ceUuid, uuid, false);
  memFreeDA(&uuid);
  dupQuery q;
  fdDefaults(&q);
  testenv::expectGolden(fdLastQueryText(q), std::string(ORV_TEST_SOURCE_DIR) + "/dupQuery_defaults.golden");
  for (const std::u16string path : {u"a & b", u"x<y", u"</pathText><limitKind>5", u"<b>", u"é"}) {
    dupQuery w;
    fdDefaults(&w);
    w.pathContains = 1;
    w.pathText = path;
    w.limitLevel = 1;
    w.level = 7;
    w.onlySrc = 1;
    w.limitDate = 1;
    w.dateOperator = -1;
    w.date = 30000000;
    w.trgSearchSource = 1;
    w.trgCats = {dupCatToken(c)};
    dupQuery r;
    ASSERT_EQ(fdQueryFromText(fdLastQueryText(w), &r), stOk);
    EXPECT_EQ(r.pathText, path);
    EXPECT_EQ(r.kind, 4);  // the limit kind of the defaults, not the text's
    EXPECT_EQ(r.level, 7);
    EXPECT_EQ(r.onlySrc, 1);
    EXPECT_EQ(r.dateOperator, 255);  // -1 written wide reads back as its low byte
    EXPECT_EQ(r.date, 30000000u);
    EXPECT_TRUE(r.trgCats.empty());  // not written in the "among themselves" mode
    EXPECT_EQ(r.size, dupDefaultSize);
    EXPECT_EQ(r.cmpNames, 1);
  }
  // An old file that wrote its path text raw still reads.
  dupQuery old;
  ASSERT_EQ(fdQueryFromText("<OrvistoFindDuplicatesQuery>\n<pathContains>a&b</pathContains>\n"
                            "<limitLevel>3</limitLevel>\n</OrvistoFindDuplicatesQuery>\n",
                            &old),
            stOk);
  EXPECT_EQ(old.pathText, u"a&b");
  EXPECT_EQ(old.level, 3);
  EXPECT_EQ(old.onlySrc, 0);
  EXPECT_EQ(old.limitKind, 0);
  // A switch holding another number than 0 or 1 (here 2 and 256) is on, as
  // the next write of the query says.
  dupQuery odd;
  ASSERT_EQ(fdQueryFromText("<OrvistoFindDuplicatesQuery>\n<findDup>2</findDup>\n<ignFld>256</ignFld>\n"
                            "<trgSearchSource>3</trgSearchSource>\n<cmpISRC>0</cmpISRC>\n"
                            "</OrvistoFindDuplicatesQuery>\n",
                            &odd),
            stOk);
  EXPECT_EQ(odd.findDup, 1);
  EXPECT_EQ(odd.ignFld, 1);
  EXPECT_EQ(odd.trgSearchSource, 1);
  EXPECT_EQ(odd.cmpISRC, 0);
  dupQuery again;
  ASSERT_EQ(fdQueryFromText(fdLastQueryText(odd), &again), stOk);
  EXPECT_EQ(std::make_tuple(again.findDup, again.ignFld, again.trgSearchSource), std::make_tuple(1, 1, 1));
  // Missing and empty files; the written file read back with a fresh id.
  dupQuery untouched;
  untouched.level = 42;
  EXPECT_EQ(fdReadLastQuery(&untouched), stFileNotFound);
  EXPECT_EQ(untouched.level, 42);
  EXPECT_FALSE(fdEnsureLastQuery());
  strBlock data{};
  ASSERT_EQ(feSpecialFolder(feFolderAppData, &data, true), stOk);  // the program makes it at its start
  memFreeDA(&data);
  dupQuery w;
  fdDefaults(&w);
  w.srcCats = w.trgCats = {dupCatToken(c)};
  ASSERT_EQ(fdWriteLastQuery(w), stOk);
  const uint32_t next = nextDupQueryId();
  ASSERT_TRUE(fdEnsureLastQuery());
  EXPECT_EQ(lastDupQuery().queryId, next + 1);
  ASSERT_EQ(lastDupQuery().srcCats.size(), 1u);
  EXPECT_EQ(lastDupQuery().srcCats[0].id2, c);
  strBlock path = fdLastQueryPath();
  std::ofstream(strViewToUtf8(strView(path)), std::ios::trunc).flush();
  memFreeDA(&path);
  EXPECT_EQ(fdReadLastQuery(&untouched), stFail);
}

}  // namespace
