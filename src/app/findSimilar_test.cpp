#include "app/findSimilar.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/conversion.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/tokenEngine.h"
#include "dbCatalogs.h"
#include "itemRecords.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "search/queryEngine.h"

namespace {

// A plain copy of one criterion. The default comparison covers all seven fields, so take must give
// fixed values to those that do not apply to a row's class.
struct row {
  int16_t attribute, op, valueClass;
  std::u16string text;
  int64_t number;
  uint32_t date;
  uint16_t kindValue;
  bool operator==(const row&) const = default;
};

// Lets GoogleTest print a differing row in readable form instead of as raw bytes.
std::ostream& operator<<(std::ostream& o, const row& r) {
  return o << "{" << r.attribute << ", " << r.op << ", class " << r.valueClass << ", \"" << strViewToUtf8(r.text)
           << "\", " << r.number << ", date " << r.date << ", kind " << r.kindValue << "}";
}

// The query's rows (an absent query: no rows), its scope and switch; frees it.
struct built {
  // The defaults describe "no query": a scope of -1 fails any scope check, and made tells an
  // absent query from one without rows.
  std::vector<row> rows;
  int32_t scope = -1;
  bool isAnd = false;
  bool made = false;
};
// Takes ownership of the query. The texts are copied into strings before queryFree, so nothing in
// the result points into the freed rows.
built take(findQuery* q) {
  built b;
  if (!q) return b;
  b.made = true;
  b.scope = q->scope;
  b.isAnd = q->isAND != 0;
  const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(q->rows.data));
  for (uint16_t i = 0; i < q->rowCount; ++i) {
    const findCriterion& c = rows[i];
    // Date and kind are read only from rows of class 236 and 240. Elsewhere they are set to 0, so
    // leftover values in unused fields cannot fail a comparison.
    b.rows.push_back({c.kind, c.op, c.valueClass, std::u16string(strView(c.value)), c.number,
                      c.valueClass == 236 ? c.dateValue : 0, c.valueClass == 240 ? c.listValue : uint16_t(0)});
  }
  queryFree(q, 1);
  return b;
}

// The three helpers build expected rows with the value class that belongs to each type: 234 for
// text, 236 for a date, 240 for a kind.
row text(int16_t a, int16_t op, std::u16string v) { return {a, op, 234, std::move(v), 0, 0, 0}; }
row date(int16_t a, int16_t op, rwTime v) { return {a, op, 236, u"", 0, v, 0}; }
row kind(int16_t op, uint16_t code) { return {1, op, 240, u"", 0, 0, code}; }

// Fills only what the cases search for or the record needs; the ISO value 200 returns in the "iso"
// case, and the date in the dated ones.
std::string exifRecord(rwTime taken) {
  exifInfoRecord i{};
  i.version = 0x30323331;
  i.iso = 200;
  i.fNumber = {28, 10};
  i.dateTimeOriginal = taken;
  return testExifRecord(i);
}

// Media-info stand-ins: the record's first byte says video ('v') or picture
// ('p'), the next two its width and height in units of 10 pixels.
bool isVideo(const uint8_t* r, uint32_t n) { return n >= 3 && r[0] == 'v'; }
bool isImage(const uint8_t* r, uint32_t n) { return n >= 3 && r[0] == 'p'; }
double videoValue(const uint8_t* r, uint32_t n, uint32_t code) {
  if (!isVideo(r, n)) return 0;
  // The bytes are read unsigned: 0x80 and 0x48 are 128 and 72, which gives 1280 x 720.
  return code == 322 ? r[1] * 10.0 : code == 323 ? r[2] * 10.0 : 0;
}
uint32_t imageValue(const uint8_t* r, uint32_t n, uint32_t code) {
  if (!isImage(r, n)) return 0;
  // Pictures count in steps of 100 pixels, so that one byte reaches the megapixel classes: 0x28
  // and 0x1e are 40 and 30, giving 4000 x 3000.
  return code == 221 ? r[1] * 100u : code == 222 ? r[2] * 100u : 0;
}

class findSimilar : public ::testing::Test {
 protected:
  void SetUp() override {
    dbMediaReaderHooks h{};
    h.miIsVideo = isVideo;
    h.miIsImage = isImage;
    h.miVideoValue = videoValue;
    h.miImageValue = imageValue;
    dbSetMediaReaderHooks(&h);
    cat_ = dbTestAdd(dbTestHeader(), {{1, "Holidays"}});
    // Must be set before the items are loaded, because the EXIF record of item 1 is built from it.
    taken_ = cnvFields2RwTime(2024, 7, 14, 18, 30, 0);
    // Item 1 carries all the photo records and item 2 nothing but a name, which makes it the item
    // for missing data. Items 4 to 7 hold sizes on and between the resolution bounds.
    dbTestLoadItems(cat_,
                    {item(1, itemFlagMetadata | itemFlagTagged), item(2, 0), item(3, itemFlagFolder),
                     item(4, itemFlagMetadata), item(5, itemFlagMetadata), item(6, itemFlagMetadata),
                     item(7, itemFlagMetadata), item(8, 0)},
                    {{1, ieName, "beach.jpg"},
                     {1, ieExif, exifRecord(taken_)},
                     {1, ieIptc, testIptcWithCity(u"Paris")},
                     {1, ieTagged, testRecordingDate(2024, 7, 14, 18, 30)},
                     {2, ieName, "README"},
                     {3, ieName, "Photos"},
                     {4, ieName, "uhd.mp4"},
                     {4, ieMediaInfo, std::string("v\x80\x48", 3)},    // 1280 x 720
                     {5, ieName, "small.avi"},
                     {5, ieMediaInfo, std::string("v\x1e\x14", 3)},    // 300 x 200
                     {6, ieName, "wide.jpg"},
                     {6, ieMediaInfo, std::string("p\x1e\x0a", 3)},    // 3000 x 1000
                     {7, ieName, "exact.jpg"},
                     {7, ieMediaInfo, std::string("p\x28\x1e", 3)},    // 4000 x 3000
                     {8, ieName, "book.epub"}});
  }
  void TearDown() override { dbSetMediaReaderHooks(nullptr); }
  static itemInfo item(uint32_t id, uint32_t flags) {
    itemInfo r{};
    r.itemId = id;
    r.flags = flags;
    return r;
  }
  Token itemToken(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }

  dbTestStorage storage_;
  uint32_t cat_ = 0;
  rwTime taken_ = 0;
};

TEST_F(findSimilar, EachCommandReadsItsValueIntoItsRows) {
  // The date most dated searches are expected to hold: 14 July 2024 at 00:00, without the 18:30 of
  // the recording.
  const rwTime day = cnvRwTimeDayStart(taken_);
  struct rowCase {
    const char* what;
    Token token;
    uint32_t command;
    std::vector<row> rows;
    bool isAnd;
  };
  const rowCase cases[] = {
      {"name", itemToken(1), 45001, {text(2, 3, u"beach.jpg")}, false},
      {"base name", itemToken(1), 45002, {text(2, 1, u"beach.")}, false},
      // A name without an extension: names beginning with it and a dot.
      {"no extension", itemToken(2), 45002, {text(2, 1, u"README.")}, false},
      {"extension", itemToken(1), 45003, {text(2, 2, u".jpg")}, false},
      {"city", itemToken(1), 45251, {text(9, 19, u"Paris")}, false},
      {"iso", itemToken(1), 45169, {{10, 9, 237, u"", 200, 0, 0}}, false},
      // Taken on that day, a photo by its type.
      {"taken on", itemToken(1), 45171, {kind(0, 4), date(10, 13, day)}, true},
      // The exact time keeps the minute; any year takes the day.
      {"exact", itemToken(1), 45173, {kind(0, 4), date(10, 100, taken_)}, true},
      {"any year", itemToken(1), 45174, {kind(0, 4), date(10, 14, day)}, true},
      // Resolution classes: each boundary belongs to the higher class.
      {"1280 video", itemToken(4), 45153, {{11, 13, 237, u"", 45910, 0, 0}}, false},
      {"300 video", itemToken(5), 45153, {{11, 0, 237, u"", 45910, 0, 0}}, false},
      {"3000x1000 picture", itemToken(6), 45153, {{11, 0, 235, u"", 0, 0, 0}}, false},
      {"4000x3000 picture", itemToken(7), 45153, {{11, 5, 235, u"", 0, 0, 0}}, false},
      {"video width", itemToken(4), 45155, {{7, 9, 237, u"", 1280, 0, 0}, kind(0, 6)}, true},
      {"picture height", itemToken(6), 45156, {{7, 5, 237, u"", 1000, 0, 0}, kind(0, 4)}, true},
      {"catalog named", Token{tokenKindCatalog, 0, cat_, tokenNoId, 0}, 45501, {text(2, 3, u"Holidays")}, false},
  };
  for (const rowCase& c : cases) {
    SCOPED_TRACE(c.what);
    const built b = take(amFindSimilarQuery(c.token, c.command));
    // Stops at a missing query, whose empty row list would otherwise only show up as a confusing
    // difference.
    ASSERT_TRUE(b.made);
    EXPECT_EQ(b.rows, c.rows);
    EXPECT_EQ(b.isAnd, c.isAnd);
    // Catalog searches run in scope 3 and the others in this table in scope 0. A command with
    // scope 1 would not fit this line and belongs in the selection test.
    EXPECT_EQ(b.scope, c.command >= 45501 ? 3 : 0);
  }
}

TEST_F(findSimilar, MissingDataBuildsNoQuery) {
  struct none {
    const char* what;
    Token token;
    uint32_t command;
  };
  // The cases fail at different points: an empty extension, absent records, a catalog command on
  // an item, and a number that itemQuery does not know.
  const none cases[] = {
      {"no extension", itemToken(2), 45003},   {"no IPTC", itemToken(2), 45251},
      {"no EXIF", itemToken(2), 45169},        {"no date", itemToken(2), 45171},
      {"catalog search on an item", itemToken(1), 45501},
      {"not a find command", itemToken(1), 40010},
  };
  for (const none& c : cases) {
    SCOPED_TRACE(c.what);
    EXPECT_FALSE(take(amFindSimilarQuery(c.token, c.command)).made);
  }
  // A token of another kind ends the call before any query is made.
  EXPECT_EQ(amFindSimilar(Token{tokenKindAlbum, 1, 2, tokenNoId, 0}, 45001, nullptr), 0);
  // The kind is accepted, but no catalog with this id is loaded, so the call ends before a query
  // is built.
  EXPECT_EQ(amFindSimilar(Token{tokenKindCatalog, 0, cat_ + 100, tokenNoId, 0}, 45501, nullptr), 0);
}

// Records of catalogs made elsewhere may be cut short: the dates are read
// through the records' readers, and a record too short for its date gives
// no find (not a find of day 0).
TEST_F(findSimilar, ARecordTooShortForItsDateGivesNoFind) {
  const std::string exif = exifRecord(taken_), iptc = testIptcWithCity(u"Paris");
  // Makes sure that the cuts below really shorten the records. If a record were no longer than its
  // cut, substr would return it whole and the test would prove nothing.
  ASSERT_GT(exif.size(), 28u);
  ASSERT_GT(iptc.size(), 18u);
  const uint32_t other = dbTestAdd(dbTestHeader(), {{1, "Elsewhere"}});
  // Item 1 has both records cut, item 2 an EXIF record one byte longer than that, and item 3 both
  // records whole as the counter-check.
  dbTestLoadItems(other, {item(1, itemFlagMetadata), item(2, itemFlagMetadata), item(3, itemFlagMetadata)},
                  {{1, ieName, "cut.jpg"},
                   {1, ieExif, exif.substr(0, 27)},
                   {1, ieIptc, iptc.substr(0, 17)},
                   {2, ieName, "header.jpg"},
                   {2, ieExif, exif.substr(0, 28)},
                   {3, ieName, "whole.jpg"},
                   {3, ieExif, exif},
                   {3, ieIptc, iptc}});
  const auto at = [other](uint32_t id) { return Token{tokenKindItem, 0, other, id, 0}; };
  // All four are asked of item 1, where the records exist but end too early, a different path from
  // the absent records of the test before.
  for (const uint32_t command : {45203u, 45204u, 45254u, 45255u}) {
    SCOPED_TRACE(command);
    EXPECT_FALSE(take(amFindSimilarQuery(at(1), command)).made);
  }
  EXPECT_FALSE(take(amFindSimilarQuery(at(2), 45204)).made);
  // The same command on the whole record must give a date; otherwise the refusals above could come
  // from a command that never works.
  const built whole = take(amFindSimilarQuery(at(3), 45204));
  ASSERT_TRUE(whole.made);
  EXPECT_EQ(whole.rows.back(), date(10, 14, cnvRwTimeDayStart(taken_)));
}

TEST_F(findSimilar, FindInSelectionScopesTheSelection) {
  // A folder: its name as folder name, and an any-name row.
  const built folder = take(amFindSimilarQuery(itemToken(3), 39922));
  ASSERT_TRUE(folder.made);
  EXPECT_EQ(folder.scope, 1);
  EXPECT_TRUE(folder.isAnd);
  // Stops the test before the rows are indexed, as a shorter list would be read past its end.
  ASSERT_EQ(folder.rows.size(), 2u);
  EXPECT_EQ(folder.rows[0], text(19, 0, u"Photos"));
  EXPECT_EQ(folder.rows[1].attribute, 2);
  // -1 is the number set by hand on the row with the empty text; only it and the attribute are
  // checked for this row.
  EXPECT_EQ(folder.rows[1].number, -1);
  // A file: the find window with no rows, scoped to the selection.
  const built file = take(amFindSimilarQuery(itemToken(1), 39921));
  // An empty query and no query both have no rows, so made has to be checked as well.
  ASSERT_TRUE(file.made);
  EXPECT_EQ(file.scope, 1);
  EXPECT_TRUE(file.rows.empty());
  // Files without FileCheck: three rows with and.
  const built noCheck = take(amFindSimilarQuery(itemToken(1), 45005));
  // Also shows that a query was made at all, since built starts with a scope of -1.
  EXPECT_EQ(noCheck.scope, 1);
  EXPECT_TRUE(noCheck.isAnd);
  ASSERT_EQ(noCheck.rows.size(), 3u);
  // The folder kind stands in the middle row with op 1, while the kind rows of the other searches
  // use op 0.
  EXPECT_EQ(noCheck.rows[1], kind(1, 14));
}

}  // namespace
