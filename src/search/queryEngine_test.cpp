/*
 * Exercises the query model through its public functions: adding rows, copying and freeing
 * queries, name look-ups, shared compare images and query files. Most tests build a query with the
 * add operations, then read the stored row fields directly or send the query through text or a
 * file and compare what returns. A queryPtr frees the query at the end of a scope, so tests that
 * must choose the moment of release call queryFree themselves. The present time and the find
 * command are replaced through the global query hooks, which each test using them takes out again.
 * Leaked or shared texts are left for the address sanitizer to report.
 */
#include "search/queryEngine.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cmath>
#include <csignal>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

#include "dbCatalogs.h"
#include "core/stringSearch.h"
#include "database/dbCatValues.h"
#include "logCapture.h"
#include "testEnv.h"

namespace {

using u16 = std::u16string;

// The second argument marks the text as temporary, so the operation it is passed to releases it
// and the tests can write S(...) inline without freeing anything.
strBlock S(const char16_t* t) { return strFromView(t, true); }
std::string utf8(const strBlock& s) { return strViewToUtf8(strView(s)); }
// For texts the look-ups return, which belong to the caller: the bytes are copied out before the
// block is freed, so the block must not be used afterwards.
std::string take(strBlock s) {
  std::string t = utf8(s);
  memFreeDA(&s);
  return t;
}

// Reads the row in place, without a bounds check, so n must be below the count of the list. Fetch
// the reference after the last add, because a growing list may move its rows.
const findCriterion& row(const findQuery* q, uint32_t n) {
  return static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data))[n];
}

// Owns one query and releases its record too. It may hold null, as it does when a query file is
// refused, so queryFree has to accept null. The conversion lets it stand wherever a findQuery* is
// expected.
struct queryPtr {
  findQuery* q;
  explicit queryPtr(findQuery* p) : q(p) {}
  ~queryPtr() { queryFree(q, 1); }
  findQuery* operator->() const { return q; }
  operator findQuery*() const { return q; }
};

// The clock hook is a plain function pointer and cannot carry state, so the time it returns has to
// be a global.
rwTime g_now = 0;
rwTime fixedNow() { return g_now; }

// Fixes the present time for one scope, so relative dates come out as known numbers. Only localNow
// is set and runFind stays null, so queryRun does not belong inside such a scope.
class clockSet {
 public:
  explicit clockSet(rwTime now) {
    g_now = now;
    queryHooks h{};
    h.localNow = fixedNow;
    setQueryHooks(&h);
  }
  ~clockSet() { setQueryHooks(nullptr); }
};

// Opened in binary so that comparisons cover the exact bytes. A file that cannot be opened gives
// an empty string, not an error.
std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// ---- the add operations ---------------------------------------------------------------------------

TEST(QueryModel, AddStringFillsTheTextAndItsEightBitForm) {
  // The first case loses its CR and LF and is upper-cased. The second has 36 characters: the value
  // keeps them all, while the 8-bit form stops after 30 bytes, 26 letters and the digits 0123.
  struct textCase {
    const char16_t* text;
    const char* value;  // UTF-8
    const char* text8;
  } cases[] = {
      {u"a\r\nb", "ab", "AB"},
      {u"abcdefghijklmnopqrstuvwxyz0123456789", "abcdefghijklmnopqrstuvwxyz0123456789",
       "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123"},
      // Seven UTF-8 bytes against six in the code page: kept as it is.
      {u"M\u00fcller", "M\u00fcller", "M\u00fcller"},
  };
  for (const auto& c : cases) {
    queryPtr q(queryNew(0, 0, 0, 0, 1));
    ASSERT_EQ(queryAddString(q, faName, 0, S(c.text)), 0);
    EXPECT_EQ(q->rowCount, 1);
    const findCriterion& r = row(q, 0);
    EXPECT_EQ(r.valueClass, vcString);
    EXPECT_EQ(utf8(r.value), c.value);
    EXPECT_STREQ(r.text8, c.text8);
    // The text takes at most 30 of the 32 bytes, so the last byte is zero even for the
    // 36-character case, and text8 can be read as a C string.
    EXPECT_EQ(r.text8[31], 0);
  }
  // An unallocated text is no error: the row is still added, with both of its texts empty.
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  ASSERT_EQ(queryAddString(q, faName, 0, strBlock{}), 0);
  EXPECT_EQ(strLength(row(q, 0).value), 0u);
  EXPECT_EQ(row(q, 0).text8[0], 0);
}

TEST(QueryModel, AnnotationRowsNeedBothTextsAndRoom) {
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  // The two refusals have their own codes, -2 for the first text and -3 for the second. One is
  // tried with an empty text and the other with an unallocated one, and neither leaves a row
  // behind.
  EXPECT_EQ(queryAddStrings(q, faAnnotations, 6, S(u""), S(u"x")), -2);
  EXPECT_EQ(queryAddStrings(q, faAnnotations, 6, S(u"Field"), strBlock{}), -3);
  EXPECT_EQ(q->rowCount, 0);
  // The line feed stays in an annotation's field name, whereas queryAddString would remove it from
  // its text.
  ASSERT_EQ(queryAddStrings(q, faAnnotations, 6, S(u"Field\n"), S(u"wanted")), 0);
  EXPECT_EQ(utf8(row(q, 0).value), "Field\n");  // copied as it is
  EXPECT_EQ(utf8(row(q, 0).value2), "wanted");
  // Starts at 1 because the annotation row is already there: 15 more rows bring the query to 16,
  // the count at which queryAddStrings refuses.
  for (int i = 1; i < 16; ++i) ASSERT_EQ(queryAddBool(q, faName, 12), 0);
  EXPECT_EQ(queryAddStrings(q, faAnnotations, 6, S(u"F"), S(u"v")), -1);
  EXPECT_EQ(q->rowCount, 16);
  // The limit of 16 belongs to annotation rows alone, so a string row still goes in as the
  // seventeenth.
  EXPECT_EQ(queryAddString(q, faName, 0, S(u"x")), 0);
  EXPECT_EQ(q->rowCount, 17);
}

TEST(QueryModel, EachAddSetsExactlyItsFields) {
  const clockSet clock(30000000);
  // append and isAND get opposite values, so exchanging these two neighbouring arguments would
  // show.
  queryPtr q(queryNew(1, 0, 0, 1, 0));
  EXPECT_EQ(q->scope, 1);
  EXPECT_EQ(q->append, 1);
  EXPECT_EQ(q->isAND, 0);
  // Date 0 with 7 days means a period ending now: the start is 7 * 1,440 = 10,080 minutes before
  // the fixed clock. The next call has day count 0 and so makes a plain date row.
  queryAddDate(q, faCreated, 9, 0, 7);
  queryAddDate(q, faCreated, 0, 12345, 0);
  queryAddRational(q, faExif, 26, 1, 125);
  queryAddCoordinate(q, 48.0, 11.5, 5000);
  queryAddGeoRange(q, 50, 10, 40, 20);
  queryAddRating(q);
  queryAddKind(q, faKind, 0, kindFolder);
  queryAddKind(q, faLabel, 1, 3);
  queryAddNumber(q, faSize, 2, -1);
  ASSERT_EQ(q->rowCount, 9);

  // A relative row has the number class, not the date class: number keeps the day count, and
  // dateValue holds only the start worked out from it.
  EXPECT_EQ(row(q, 0).valueClass, vcNumber);
  EXPECT_EQ(row(q, 0).number, 7);
  EXPECT_EQ(row(q, 0).dateValue, 30000000u - 10080u);
  EXPECT_EQ(row(q, 1).valueClass, vcDate);
  EXPECT_EQ(row(q, 1).dateValue, 12345u);
  // Looks at the bytes in memory, since the ratio is stored big-endian whatever the machine: 1 is
  // 00 01 and 125 is 00 7D.
  const auto* ratio = reinterpret_cast<const uint8_t*>(&row(q, 2).ratioNum);
  EXPECT_EQ(ratio[0], 0x00);
  EXPECT_EQ(ratio[1], 0x01);
  const auto* den = reinterpret_cast<const uint8_t*>(&row(q, 2).ratioDen);
  EXPECT_EQ(den[0], 0x00);
  EXPECT_EQ(den[1], 0x7D);
  const findCriterion& near = row(q, 3);
  EXPECT_EQ(near.kind, faExif);
  EXPECT_EQ(near.op, opExifNearGps);
  EXPECT_EQ(near.valueClass, vcCoordinate);
  // Latitude goes to geoNorth and longitude to geoWest, both in radians: 48 * pi / 180 is about
  // 0.83776 and 11.5 * pi / 180 about 0.20071. The distance in metres goes to number.
  EXPECT_DOUBLE_EQ(near.geoNorth, 0.8377580409572782);
  EXPECT_DOUBLE_EQ(near.geoWest, 0.2007128639793479);
  EXPECT_EQ(near.number, 5000);
  // Unlike the position row above, a range keeps its degrees. The arguments run north, west,
  // south, east, and four different values show any exchange.
  const findCriterion& range = row(q, 4);
  EXPECT_EQ(range.op, opExifGpsRange);
  EXPECT_EQ(range.geoNorth, 50);
  EXPECT_EQ(range.geoWest, 10);
  EXPECT_EQ(range.geoSouth, 40);
  EXPECT_EQ(range.geoEast, 20);
  const findCriterion& rating = row(q, 5);
  EXPECT_EQ(rating.kind, faRating);
  EXPECT_EQ(rating.op, 2);
  EXPECT_EQ(rating.valueClass, vcLabelList);
  // The rating limit stands in both listValue and number, so a change to one of them has to be
  // made in the other.
  EXPECT_EQ(rating.listValue, 4);
  EXPECT_EQ(rating.number, 4);
  EXPECT_EQ(row(q, 6).valueClass, vcKindList);
  EXPECT_EQ(row(q, 7).valueClass, vcLabelList);
  EXPECT_EQ(row(q, 7).listValue, 3);
  // The working fields stay zero.
  for (uint32_t i = 0; i < q->rowCount; ++i) {
    const findCriterion& r = row(q, i);
    EXPECT_EQ(r.refImage, 0u);
    EXPECT_EQ(r.folderSet.data, nullptr);
    EXPECT_EQ(r.currentItem, 0u);
    EXPECT_EQ(r.dateParts.day, 0);
  }
}

TEST(QueryModel, RelativeStartsSaturateInsteadOfWrapping) {
  // 24,000 days are 34,560,000 minutes, more than the reference of 30,000,000, so the start would
  // be negative and becomes 0.
  EXPECT_EQ(queryRelativeStart(30000000, 7), 30000000u - 10080u);
  // Sixty-six years and more before 2017 lie before 1960: 0, never the future.
  EXPECT_EQ(queryRelativeStart(30000000, 24000), 0u);
  // 3,000,000 days are 4,320,000,000 minutes, just past 32 bits. A 32-bit product would shrink to
  // 25,032,704 and give 4,967,296, a believable but wrong date, which is why the sum is done in 64
  // bits.
  EXPECT_EQ(queryRelativeStart(30000000, 3000000), 0u);
  // Here even the 64-bit product wraps, to 1,440 below 2^64, and subtracting that would land 1,440
  // minutes after the reference. The day count therefore has to be bounded before it is
  // multiplied.
  EXPECT_EQ(queryRelativeStart(30000000, UINT64_MAX), 0u);
  const clockSet clock(30000000);
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  queryAddDate(q, faCreated, 9, 0, 3000000);
  EXPECT_EQ(row(q, 0).dateValue, 0u);
}

TEST(QueryModel, CatalogListOnlyWithScopeOne) {
  queryPtr all(queryNew(0, 0, 0, 0, 1));
  DA ids{};
  memInitDA(&ids, 4, 2, false);
  const uint32_t one = 7;
  memAppendDA(&ids, &one);
  // A refusal must leave the list untouched, and the same list is then offered to a query with
  // scope 1.
  EXPECT_EQ(querySetCatalogs(all, &ids), -1);
  EXPECT_NE(ids.data, nullptr);  // still the caller's
  queryPtr chosen(queryNew(1, 0, 0, 0, 1));
  EXPECT_EQ(querySetCatalogs(chosen, &ids), 0);
  // Taking the list over empties the caller's variable, so only the query releases the ids, and
  // the test does not free them.
  EXPECT_EQ(ids.data, nullptr);
  EXPECT_EQ(chosen->catalogIds.count, 1u);
}

const findQuery* g_ran = nullptr;
// Records the query only when no token list came with it. The one comparison with g_ran in the
// next test therefore checks both the query pointer and the missing tokens.
statusCode recordRun(const findQuery* q, const DA* tokens) {
  g_ran = tokens ? nullptr : q;
  return stOk;
}

TEST(QueryModel, RunHandsTheQueryToTheFindCommand) {
  queryHooks h{};
  h.runFind = recordRun;
  setQueryHooks(&h);
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  EXPECT_EQ(queryRun(q), 0);
  EXPECT_EQ(g_ran, q.q);
  // Running no query also returns 0, so the result does not tell whether a find was started.
  EXPECT_EQ(queryRun(nullptr), 0);
  setQueryHooks(nullptr);
}

TEST(QueryModel, FreeGoesByTheRowsTheListHolds) {
  findQuery* q = queryNew(0, 0, 0, 0, 1);
  queryAddString(q, faName, 0, S(u"one"));
  queryAddString(q, faName, 0, S(u"two"));
  // rowCount now says 1 while the list holds two rows. queryFree has to go by the list's own
  // count, or the second row's text and image would stay behind.
  q->rowCount = 1;  // a caller that filled the list directly
  auto image = std::make_shared<int>(5);
  std::weak_ptr<int> watch = image;
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(q->rows.data));
  rows[1].refImage = queryShareImage(image);
  // From here on the handle in the second row is the only owner, so the weak pointer tells whether
  // queryFree released that row's image.
  image.reset();
  EXPECT_FALSE(watch.expired());
  queryFree(q, 1);  // ASan reports the second row's text if it stays
  EXPECT_TRUE(watch.expired());
}

// The copy a smart folder keeps: its own texts, catalog list and image reference.
TEST(QueryModel, ACopyOwnsEverythingItHolds) {
  EXPECT_EQ(findQueryNew(nullptr), nullptr);
  findQuery* q = queryNew(1, 0, 0, 1, 0);
  queryAddString(q, faName, 0, S(u"beach"));
  queryAddStrings(q, faAnnotations, 6, S(u"Mood"), S(u"calm"));
  auto image = std::make_shared<int>(9);
  std::weak_ptr<int> watch = image;
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(q->rows.data));
  rows[0].refImage = queryShareImage(image);
  image.reset();
  DA ids{};
  memInitDA(&ids, 4, 2, false);
  for (uint32_t id : {23u, 31u}) memAppendDA(&ids, &id);
  ASSERT_EQ(querySetCatalogs(q, &ids), 0);
  // Copied into a string now, because rows points into the original query, which is freed before
  // the comparison.
  const std::string text8 = rows[0].text8;
  findQuery* c = findQueryNew(q);
  ASSERT_NE(c, nullptr);
  // The original goes first on purpose: a text or list shared with the copy would now be read
  // after its release, and an image reference that was not retained would already be gone.
  queryFree(q, 1);  // the copy lives on alone
  EXPECT_FALSE(watch.expired());
  EXPECT_EQ(c->scope, 1);
  EXPECT_EQ(c->append, 1);
  EXPECT_EQ(c->isAND, 0);
  EXPECT_EQ(c->rowCount, 2u);
  ASSERT_EQ(c->rows.count, 2u);
  const auto* copied = static_cast<const findCriterion*>(static_cast<const void*>(c->rows.data));
  EXPECT_EQ(strView(copied[0].value), u"beach");
  EXPECT_EQ(copied[0].text8, text8);
  EXPECT_EQ(strView(copied[1].value2), u"calm");
  ASSERT_EQ(c->catalogIds.count, 2u);
  EXPECT_EQ(static_cast<const uint32_t*>(static_cast<const void*>(c->catalogIds.data))[1], 31u);
  queryFree(c, 1);
  EXPECT_TRUE(watch.expired());
}

TEST(QueryModel, CompareImagesLiveWhileAHandleIsHeld) {
  const uint64_t h = queryShareImage(std::make_shared<int>(42));
  ASSERT_NE(h, 0u);
  // The count goes from 1 to 2 and back to 1, so the image must still be found. The next release
  // brings it to 0, and the handle then gives an empty pointer.
  queryRetainImage(h);
  queryReleaseImage(h);
  ASSERT_NE(queryImageOf(h), nullptr);
  EXPECT_EQ(*static_cast<const int*>(queryImageOf(h).get()), 42);
  queryReleaseImage(h);
  EXPECT_EQ(queryImageOf(h), nullptr);
  queryReleaseImage(h);  // harmless
  EXPECT_EQ(queryShareImage(nullptr), 0u);
}

// ---- look-ups and the tables ---------------------------------------------------------------------------

TEST(QueryTables, LookUps) {
  // This name is marked temporary and the look-up releases it. The names below are not marked, so
  // they survive the call and are freed by hand.
  EXPECT_EQ(queryOperatorCode(4, strFromAnsi("less", 0, true)), 2);
  strBlock caps = strFromAnsi("LESS");
  EXPECT_EQ(queryOperatorCode(4, caps), 2);
  memFreeDA(&caps);
  strBlock is = strFromAnsi("is");
  EXPECT_EQ(queryOperatorCode(3, is), 0);  // attribute 3 has no table
  memFreeDA(&is);
  EXPECT_EQ(take(queryOperatorName(9, 15)), "iptcDateIsAnyYear");
  EXPECT_EQ(take(queryOperatorName(3, 0)), "");
  EXPECT_EQ(take(queryOperatorName(4, 4)), "");
  strBlock folder = strFromAnsi("Folder"), video = strFromAnsi("video");
  EXPECT_EQ(queryKindValueCode(folder), kindFolder);
  // kindMedia is 0, which is also the answer for an unknown name, so a caller cannot tell the two
  // apart from the result alone.
  EXPECT_EQ(queryKindValueCode(video), kindMedia);
  memFreeDA(&folder);
  memFreeDA(&video);
  EXPECT_EQ(take(queryKindValueName(15)), "archive");
  EXPECT_EQ(take(queryKindValueName(7)), "");
}

TEST(QueryTables, EveryTableAsTranscribed) {
  // Sizes of the operator tables, by attribute; 3, 12 and 24 have none.
  const std::pair<int16_t, uint32_t> sizes[] = {
      {0, 7},   {1, 2},   {2, 8},  {3, 0},   {4, 5},   {5, 25},  {6, 3},  {7, 18}, {8, 21}, {9, 26},
      {10, 43}, {11, 16}, {12, 0}, {13, 8},  {14, 4},  {15, 3},  {16, 18}, {17, 18}, {18, 8}, {19, 10},
      {20, 2},  {21, 6},  {22, 6}, {23, 11}, {24, 0},  {25, 3},  {26, 2}, {27, 2}};
  for (auto [attribute, n] : sizes) EXPECT_EQ(queryOperatorTable(attribute).count, n) << attribute;
  // The scopes run from 0 to 23, and 4 and 21 have no name, which leaves 22. Likewise the
  // attributes run from 0 to 27 without 3, 12 and 24, which leaves 25.
  EXPECT_EQ(queryScopeTable().count, 22u);
  EXPECT_EQ(queryAttributeTable().count, 25u);
  EXPECT_EQ(queryValueClassTable().count, 8u);
  EXPECT_EQ(queryKindTable().count, 17u);
  // Every name reads back as its code, in capitals too, and every code gives
  // the first name of its rows.
  for (int16_t a = 0; a <= 27; ++a) {
    const queryTable t = queryOperatorTable(a);
    for (uint32_t i = 0; i < t.count; ++i) {
      std::string upper = t.rows[i].name;
      for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      strBlock n = strFromAnsi(upper.c_str());
      // The look-up takes the first match, so this also fails if two rows of one table share a
      // name but differ in code.
      EXPECT_EQ(queryOperatorCode(a, n), t.rows[i].code) << a << " " << t.rows[i].name;
      memFreeDA(&n);
      // Finds the first row with this code, which is the one whose name queryOperatorName must
      // give. The search ends at row i at the latest, so it needs no bound.
      uint32_t first = 0;
      while (t.rows[first].code != t.rows[i].code) ++first;
      EXPECT_EQ(take(queryOperatorName(a, t.rows[i].code)), t.rows[first].name);
    }
  }
  EXPECT_EQ(queryScopeCode(u"WITHOUTFILECHECK"), 23);
  EXPECT_EQ(queryScopeCode(u"label15"), 20);
  EXPECT_STREQ(queryScopeName(4), nullptr);
  EXPECT_STREQ(queryScopeName(21), nullptr);
  EXPECT_EQ(queryAttributeCode(u"creator"), 27);
  EXPECT_STREQ(queryAttributeName(12), nullptr);
  EXPECT_EQ(queryValueClassCode(u"LabelList"), vcLabelList);
  EXPECT_STREQ(queryValueClassName(vcSimilarPhoto), nullptr);
  // A few rows spelled out, so that a slip of the transcription shows.
  EXPECT_EQ(take(queryOperatorName(10, 5350)), "exifCreatedIsAutumn");
  EXPECT_EQ(take(queryOperatorName(14, 999)), "contentRegex");
  EXPECT_EQ(take(queryOperatorName(16, 12)), "CreatedIsNotModified");
  EXPECT_EQ(take(queryOperatorName(23, 7)), "oneIsNOT");
  EXPECT_EQ(take(queryOperatorName(2, 6)), "nameOrPathContains");
}

// ---- query files -------------------------------------------------------------------------------------

class QueryFiles : public ::testing::Test {
 protected:
  std::string path(const char* name) { return testenv::freshDir("queries") + "/" + name; }
  static strBlock P(const std::string& p) { return strFromFileName(p); }

  // Writes the query and reads it back from the file.
  findQuery* roundTrip(const findQuery* q) {
    const std::string p = path("q.query");
    // The write releases its marked path, so the read below needs a block of its own made from the
    // same string. The query returned belongs to the caller.
    strBlock w = P(p);
    strSetTempMark(&w);
    EXPECT_EQ(queryWriteXML(q, w), stOk);
    strBlock r = P(p);
    strSetTempMark(&r);
    return queryReadXML(r, 0);
  }

  // The text is not marked temporary, so it stays with this helper and is freed here once the
  // query has been built. The result is null when the text is refused.
  findQuery* fromText(const std::string& text, uint8_t ignoreCatalogs = 0) {
    strBlock t = strFromUtf8(text);
    findQuery* q = queryFromXMLText(t, ignoreCatalogs);
    memFreeDA(&t);
    return q;
  }
};

TEST_F(QueryFiles, TheExampleIsWrittenByteForByte) {
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  queryAddString(q, faName, 0, S(u"abc"));
  // The row stores radians while the file holds degrees, so the comparison also covers the
  // conversion back and the way the numbers are printed.
  queryAddCoordinate(q, 48.1, 11.6, 5000);
  const std::string p = path("example.query");
  strBlock w = P(p);
  strSetTempMark(&w);
  ASSERT_EQ(queryWriteXML(q, w), stOk);
  EXPECT_EQ(readFile(p), readFile(std::string(ORV_TEST_SOURCE_DIR) + "/queryEngine_example.golden"));
}

TEST_F(QueryFiles, EveryValueClassRoundTrips) {
  queryPtr q(queryNew(1, 0, 0, 1, 0));
  queryAddBool(q, faComment, 7);
  queryAddString(q, faName, 3, S(u"Stra\u00dfe \u0130 e\u0301"));
  queryAddStrings(q, faAnnotations, 6, S(u"Field"), S(u"wanted"));
  queryAddDate(q, faModified, 2, 29000000, 0);
  // Too large for 32 bits, and the next row is negative, so number has to keep its full width and
  // its sign pattern through the text.
  queryAddNumber(q, faSize, 2, 5000000000LL);
  queryAddNumber(q, faSize, 0, -1);
  queryAddRational(q, faExif, 26, 1, 125);
  queryAddCoordinate(q, 48.1, 11.6, 5000);
  queryAddGeoRange(q, 50.5, -10.25, 40.125, 20.0);
  queryAddKind(q, faKind, 1, kindArchive);
  queryAddKind(q, faLabel, 0, 7);
  // Operator 20 carries the season in number, here 5347 + 1 = 5348. The file has only the season's
  // operator name, so the row returns with op 5348 instead of 20.
  queryAddNumber(q, faExif, opExifInSeason, opExifWinter + 1);
  queryPtr back(roundTrip(q));
  ASSERT_NE(back.q, nullptr);
  EXPECT_EQ(back->scope, 1);
  EXPECT_EQ(back->append, 1);
  EXPECT_EQ(back->isAND, 0);
  ASSERT_EQ(back->rowCount, q->rowCount);
  // Stops before the last row, the season row, whose operator differs after reading and is checked
  // separately below.
  for (uint32_t i = 0; i + 1 < q->rowCount; ++i) {
    const findCriterion &a = row(q, i), &b = row(back, i);
    EXPECT_EQ(a.kind, b.kind) << i;
    EXPECT_EQ(a.op, b.op) << i;
    EXPECT_EQ(a.valueClass, b.valueClass) << i;
    EXPECT_EQ(a.dateValue, b.dateValue) << i;
    EXPECT_EQ(a.number, b.number) << i;
    EXPECT_EQ(a.listValue, b.listValue) << i;
    EXPECT_EQ(a.ratioNum, b.ratioNum) << i;
    EXPECT_EQ(a.ratioDen, b.ratioDen) << i;
    // Positions are written with six decimals, so up to half a millionth is lost and exact
    // equality cannot be asked for.
    EXPECT_NEAR(a.geoNorth, b.geoNorth, 1e-6) << i;
    EXPECT_NEAR(a.geoWest, b.geoWest, 1e-6) << i;
    EXPECT_NEAR(a.geoSouth, b.geoSouth, 1e-6) << i;
    EXPECT_NEAR(a.geoEast, b.geoEast, 1e-6) << i;
    EXPECT_EQ(utf8(a.value), utf8(b.value)) << i;
    EXPECT_EQ(utf8(a.value2), utf8(b.value2)) << i;
    EXPECT_STREQ(a.text8, b.text8) << i;
  }
  // The season row is written under the season's own name and read back as
  // the season code.
  const findCriterion& season = row(back, q->rowCount - 1);
  EXPECT_EQ(season.op, opExifWinter + 1);
  EXPECT_EQ(take(queryValueText(q, 6)), "1,125");
  // The order in the text is north, west, then south, east after the @, the same as the arguments
  // of queryAddGeoRange.
  EXPECT_EQ(take(queryValueText(q, 8)), "50.500000 -10.250000 @ 40.125000 20.000000");
  EXPECT_EQ(take(queryValueText(q, 9)), "archive");
  EXPECT_EQ(take(queryValueText(q, 99)), "");
  EXPECT_EQ(take(querySecondValueText(q, 2)), "wanted");
  EXPECT_EQ(take(querySecondValueText(q, 1)), "");
}

TEST_F(QueryFiles, EveryNameRoundTripsAsItsFirstCode) {
  for (int16_t a = 0; a <= 27; ++a) {
    const queryTable t = queryOperatorTable(a);
    for (uint32_t i = 0; i < t.count; ++i) {
      // Runs through the scopes 0 to 23 alongside the operators. 4 and 21 have no name to write,
      // so they must come back as scope 0.
      queryPtr q(queryNew(static_cast<int16_t>(i % 24), 0, 0, 0, 1));
      // A row without a value suits every operator here, since only the attribute and operator
      // names are under test.
      queryAddBool(q, a, t.rows[i].code);
      queryPtr back(roundTrip(q));
      ASSERT_NE(back.q, nullptr);
      ASSERT_EQ(back->rowCount, 1);
      EXPECT_EQ(row(back, 0).kind, a);
      EXPECT_EQ(row(back, 0).op, t.rows[i].code) << t.rows[i].name;
      const char* scope = queryScopeName(q->scope);
      EXPECT_EQ(back->scope, scope ? q->scope : 0);
    }
  }
}

TEST_F(QueryFiles, ValuesThatLookLikeMarkupReadBackAsTyped) {
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  queryAddString(q, faName, 0, S(u"</value></row><row>&amp; x<y"));
  queryAddString(q, faName, 1, S(u"second"));
  const std::string text = take(queryXMLText(q));
  EXPECT_EQ(text.find("</value></row><row>&amp;"), std::string::npos);
  queryPtr back(roundTrip(q));
  ASSERT_EQ(back->rowCount, 2);
  // The typed &amp;amp; is encoded once more on writing and decoded exactly once on reading.
  // Decoding twice would turn it into a bare ampersand.
  EXPECT_EQ(utf8(row(back, 0).value), "</value></row><row>&amp; x<y");
  EXPECT_EQ(utf8(row(back, 1).value), "second");
}

TEST_F(QueryFiles, FilesOfEarlierVersionsReadAsBefore) {
  // Written without entities; numbers and names as the writer gives them.
  queryPtr q(fromText(
      "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TilvanQuery>\n<numParams>3</numParams>\n"
      "<isAND>1</isAND>\n<source>label3</source>\n<append>0</append>\n"
      "<row>\n<kind>name</kind>\n<operator>BEGINSWITH</operator>\n<valueClass>string</valueClass>\n"
      "<value>Tom's \"best\"</value>\n</row>\n"
      "<row>\n<kind>Rating</kind>\n<operator>less</operator>\n<valueClass>labellist</valueClass>\n"
      "<value>4</value>\n</row>\n</TilvanQuery>\n"));
  ASSERT_NE(q.q, nullptr);
  // Label n is scope 5 + n, so label3 is 8.
  EXPECT_EQ(q->scope, 8);
  EXPECT_EQ(q->isAND, 1);
  ASSERT_EQ(q->rowCount, 2);  // numParams 3, two rows
  EXPECT_EQ(row(q, 0).kind, faName);
  EXPECT_EQ(row(q, 0).op, 1);
  EXPECT_EQ(utf8(row(q, 0).value), "Tom's \"best\"");
  EXPECT_EQ(row(q, 1).listValue, 4);
}

TEST_F(QueryFiles, HeaderAndRowEdgeCases) {
  const std::string head = "<TilvanQuery>\n";
  // Builds one row element in the writer's layout. The value2 element is left out altogether
  // unless a second text is given.
  auto rowText = [](const char* kind, const char* op, const char* cls, const char* value,
                    const char* value2 = nullptr) {
    std::string r = std::string("<row>\n<kind>") + kind + "</kind>\n<operator>" + op + "</operator>\n<valueClass>" +
                    cls + "</valueClass>\n<value>" + value + "</value>\n";
    if (value2) r += std::string("<value2>") + value2 + "</value2>\n";
    return r + "</row>\n";
  };
  // No numParams: no rows, whatever rows stand there; no isAND: OR.
  queryPtr none(fromText(head + rowText("Name", "is", "string", "a") + "</TilvanQuery>"));
  ASSERT_NE(none.q, nullptr);
  EXPECT_EQ(none->rowCount, 0);
  EXPECT_EQ(none->isAND, 0);
  // String rows with empty values; a class-242 row and unknown classes are skipped.
  queryPtr rows(fromText(head + "<numParams>6</numParams>\n" + rowText("Name", "is", "string", "") +
                         rowText("Annotations", "oneIs", "string", "", "x") + rowText("Photo", "", "", "") +
                         rowText("EXIF", "exifHiddenNearGPS", "coordinate", "48.5 11") +
                         rowText("Bogus", "bogus", "rational", "3,4") + "</TilvanQuery>"));
  ASSERT_NE(rows.q, nullptr);
  // Five rows stand under a count of 6 and three are kept. The annotation row falls out because
  // its first text is empty, and the photo row because it names no value class.
  ASSERT_EQ(rows->rowCount, 3);
  EXPECT_EQ(row(rows, 0).valueClass, vcString);
  EXPECT_EQ(strLength(row(rows, 0).value), 0u);
  // A coordinate without " @ ": the first number only.
  EXPECT_NEAR(row(rows, 1).geoNorth, 48.5 * 0.017453292519943295, 1e-12);
  EXPECT_EQ(row(rows, 1).geoWest, 0);
  EXPECT_EQ(row(rows, 1).number, 0);
  EXPECT_EQ(row(rows, 2).kind, faAnyText);  // unknown names fall back to 0
  EXPECT_EQ(row(rows, 2).op, 0);
  // The stored bytes are 00 04, which a little-endian machine reads as 0x0400.
  EXPECT_EQ(row(rows, 2).ratioDen, 0x0400);  // big-endian 4
  // Missing root, empty root, missing end tag: none.
  EXPECT_EQ(fromText("<Other></Other>"), nullptr);
  EXPECT_EQ(fromText("<TilvanQuery></TilvanQuery>"), nullptr);
  EXPECT_EQ(fromText("<TilvanQuery><numParams>1</numParams>"), nullptr);
  strBlock missing = P(path("absent.query"));
  // The path is marked, so it is released by the read even though there is no file.
  strSetTempMark(&missing);
  EXPECT_EQ(queryReadXML(missing, 0), nullptr);
}

TEST_F(QueryFiles, ALargeRowCountWithFewRowsReadsInOneWalk) {
  std::string text = "<TilvanQuery>\n<numParams>32767</numParams>\n<row>\n<kind>Name</kind>\n"
                     "<operator>contains</operator>\n<valueClass>string</valueClass>\n<value>";
  text += std::string(200000, 'x');
  text += "</value>\n</row>\n</TilvanQuery>\n";
  queryPtr q(fromText(text));
  ASSERT_NE(q.q, nullptr);
  // numParams is only an upper limit: the rows found decide rowCount, and reading has to stop when
  // no further row follows.
  EXPECT_EQ(q->rowCount, 1);
  EXPECT_EQ(strLength(row(q, 0).value), 200000u);
}

// Row counts of the whole width the file writes: above 32,767 the rows are
// read; beyond what a query holds the file is refused with a line.
TEST_F(QueryFiles, RowCountsAboveTheSignedRangeAreReadAndTooLargeOnesRefused) {
  const std::string rows =
      "<row>\n<kind>Name</kind>\n<operator>contains</operator>\n<valueClass>string</valueClass>\n<value>a</value>\n"
      "</row>\n<row>\n<kind>Name</kind>\n<operator>contains</operator>\n<valueClass>string</valueClass>\n"
      "<value>b</value>\n</row>\n</TilvanQuery>\n";
  // Hides the row() helper inside this test, so the results are checked through rowCount only.
  struct row {
    const char* count;
    int rows;  // -1: refused
  } cases[] = {{"32768", 2}, {"65535", 2}, {"65536", -1}, {"4294967295", -1}, {"99999999999", -1}, {"-1", -1}};
  // 65535 is the largest value the 16-bit rowCount can hold. A negative count is refused with the
  // same message as one that is too large.
  for (const auto& c : cases) {
    // A fresh capture for each case, so a line logged by an earlier case cannot satisfy the check.
    logCapture log(1);
    queryPtr q(fromText(std::string("<TilvanQuery>\n<numParams>") + c.count + "</numParams>\n" + rows));
    if (c.rows < 0) {
      EXPECT_EQ(q.q, nullptr) << c.count;
      EXPECT_TRUE(log.has("query file refused: its row count (numParams) is beyond 65535")) << c.count;
    } else {
      ASSERT_NE(q.q, nullptr) << c.count;
      EXPECT_EQ(q->rowCount, c.rows) << c.count;
    }
  }
}

TEST_F(QueryFiles, CatalogListsAsUuids) {
  dbTestStorage storage;
  const uint32_t a = dbTestAdd(dbTestHeader());
  const uint32_t b = dbTestAdd(dbTestHeader());
  ASSERT_NE(a, dbNoCatalog);
  strBlock ua = dbCatUUID(a);
  ASSERT_GT(strLength(ua), 0u);
  const std::string uuidA = take(ua);
  // Written: the UUIDs of the listed catalogs; an unknown id is left out.
  queryPtr q(queryNew(1, 0, 0, 0, 1));
  DA ids{};
  memInitDA(&ids, 4, 4, true);
  // The unknown id stands between the two real ones, so leaving it out must neither end the list
  // nor disturb the order of the others.
  for (uint32_t id : {a, 999u, b}) memAppendDA(&ids, &id);
  ASSERT_EQ(querySetCatalogs(q, &ids), 0);
  queryPtr back(roundTrip(q));
  ASSERT_EQ(back->catalogIds.count, 2u);
  const auto* got = reinterpret_cast<const uint32_t*>(back->catalogIds.data);
  EXPECT_EQ(got[0], a);
  EXPECT_EQ(got[1], b);
  // Read: the scope name in capitals, one UUID of no catalog dropped.
  const std::string text = "<TilvanQuery>\n<numParams>0</numParams>\n<source>CURRENTSELECTION</source>\n"
                           "<catIDList>\n<catID>" + uuidA + "</catID>\n<catID>{00000000-0000-0000-0000-000000000000}</catID>\n"
                           "</catIDList>\n</TilvanQuery>\n";
  queryPtr read(fromText(text));
  EXPECT_EQ(read->scope, 1);
  ASSERT_EQ(read->catalogIds.count, 1u);
  EXPECT_EQ(*reinterpret_cast<const uint32_t*>(read->catalogIds.data), a);
  queryPtr ignored(fromText(text, 1));
  EXPECT_EQ(ignored->catalogIds.count, 0u);
  // Another scope reads the list and drops it.
  std::string other = text;
  other.replace(other.find("CURRENTSELECTION"), 16, "all");
  queryPtr all(fromText(other));
  EXPECT_EQ(all->scope, 0);
  // Only scope 1 may hold catalogs, so the list that was read is not attached and the query keeps
  // none.
  EXPECT_EQ(all->catalogIds.data, nullptr);
  // Token mode: catalog and item tokens count; catalog tokens come back.
  DA tokens{};
  memInitDA(&tokens, sizeof(Token), 4, false);
  // The item token stands for its catalog b, while the folder token is of a kind that does not
  // count, so a must not appear in the fragment.
  const Token t1{tokenKindItem, 0, b, 5, 0}, t2{tokenKindCatFolder, 0, a, 0, 0};
  memAppendDA(&tokens, &t1);
  memAppendDA(&tokens, &t2);
  strBlock fragment{};
  catIDListWrite(&fragment, &tokens, 1);
  DA readBack{};
  memInitDA(&readBack, sizeof(Token), 4, false);
  catIDListRead(fragment, &readBack, 1);
  ASSERT_EQ(readBack.count, 1u);
  Token t;
  std::memcpy(&t, readBack.data, sizeof t);
  // The fragment holds only catalog UUIDs, so the item token returns as a token for the whole
  // catalog: its item number 5 is gone and id3 has all its bits set.
  EXPECT_EQ(t.kind, tokenKindCatalog);
  EXPECT_EQ(t.id2, b);
  EXPECT_EQ(t.id3, 0xFFFFFFFFu);
  memFreeDA(&fragment);
  memFreeDA(&tokens);
  memFreeDA(&readBack);
}

TEST_F(QueryFiles, RelativeRowsStayRelative) {
  const clockSet clock(30000000);
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  // In memory this row starts at 30,000,000 - 10,080 = 29,989,920, but only the 7 days go into the
  // file, so a saved search moves along with the calendar.
  queryAddDate(q, faCreated, 9, 0, 7);
  queryPtr back(roundTrip(q));
  ASSERT_EQ(back->rowCount, 1);
  EXPECT_EQ(row(back, 0).valueClass, vcNumber);
  EXPECT_EQ(row(back, 0).number, 7);
  EXPECT_EQ(row(back, 0).dateValue, 0u);  // computed afresh at the next find
}

TEST_F(QueryFiles, SimilarPhotoRowsAreWrittenEmptyAndSkipped) {
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  findCriterion r;
  // No add operation makes this value class, so the row is built by hand. Clearing the whole
  // record first gives the texts, handles and working fields the zeros that queryFree and the
  // writer rely on.
  std::memset(&r, 0, sizeof r);
  r.kind = faPhoto;
  r.op = 24;
  r.valueClass = vcSimilarPhoto;
  r.number = 1222;
  memAppendDA(&q->rows, &r);
  // Appending to the list directly does not touch rowCount, so it is raised here to keep the two
  // in step.
  ++q->rowCount;
  const std::string text = take(queryXMLText(q));
  EXPECT_NE(text.find("<valueClass></valueClass>\n<value></value>\n"), std::string::npos);
  queryPtr back(roundTrip(q));
  EXPECT_EQ(back->rowCount, 0);
}

// Saving over a query file: a write that fails half-way (the file size
// limit, which binds root too) leaves the old file as it was.
TEST_F(QueryFiles, AFailedWriteOverAQueryFileLeavesTheOldOne) {
  queryPtr old(queryNew(0, 0, 0, 0, 1));
  queryAddString(old, faName, 0, S(u"abc"));
  const std::string p = path("saved.query");
  strBlock w = P(p);
  strSetTempMark(&w);
  ASSERT_EQ(queryWriteXML(old, w), stOk);
  const std::string before = readFile(p);
  queryPtr q(queryNew(0, 0, 0, 0, 1));
  // Forty long rows make the new text many times the size of the old file, so it is sure to run
  // into the limit set below.
  for (int i = 0; i < 40; ++i) queryAddString(q, faName, 0, S(u"a much longer value than the old file held"));
  rlimit was{};
  ::getrlimit(RLIMIT_FSIZE, &was);
  // By default this signal ends the process when a write passes the size limit. Ignored, it lets
  // the write fail with an error that queryWriteXML can report.
  auto handler = ::signal(SIGXFSZ, SIG_IGN);
  // Only the soft limit is lowered. The hard limit keeps its value, because an unprivileged
  // process could not raise it again afterwards.
  const rlimit small{rlim_t(before.size() + 16), was.rlim_max};
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
  // The first save released the earlier path block, so a new one is made from the same string.
  w = P(p);
  strSetTempMark(&w);
  // The status is kept and examined only after the limit and the signal handler are restored, so
  // that the test's own output is not cut off by the limit.
  const statusCode st = queryWriteXML(q, w);
  ::setrlimit(RLIMIT_FSIZE, &was);
  ::signal(SIGXFSZ, handler);
  EXPECT_NE(st, stOk);
  EXPECT_EQ(readFile(p), before);
}

}  // namespace
