/*
 * Stores, reads, compares and clears item positions against an in-memory catalog, then checks the
 * KML handed to the globe's opener. The Positions fixture loads four items without records and
 * installs fake find hooks, so that a write through a found item can be followed into g_hitRecords
 * and on to the catalog item named by g_hitItem. Raw record bytes are checked beside the values
 * read back, because a writer and a reader that share one mistake would still agree with each
 * other. The globe fixture builds on earthtest::opener, whose g_opened shows whether anything was
 * opened.
 */
#include "catalogmedia/itemPositions.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "platform/files.h"
#include "readers/image/earthOpener_test.h"
#include "readers/image/gpsEarth.h"

namespace {

// ---- item positions ---------------------------------------------------------------------

// Found item 1 of find 9 stands for item 2 of the catalog; the find engine's
// copy of its record lives here.
constexpr uint32_t kFind = 9;
// Keyed by find, then hit; the value is the raw record. The fakes take no context argument, so
// their state is global and SetUp has to reset it for each test.
std::map<std::pair<uint32_t, uint32_t>, std::string> g_hitRecords;
Token g_hitItem{};

// Hands out a malloc'ed copy that the receiver frees. The one extra byte keeps the allocation
// non-empty even for an empty record; the reported length leaves it out.
statusCode fakeHitData(uint32_t find, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length) {
  auto it = g_hitRecords.find({find, hit});
  if (type != ieExif || it == g_hitRecords.end()) return stNotFound;
  *copy = static_cast<uint8_t*>(std::malloc(it->second.size() + 1));
  std::memcpy(*copy, it->second.data(), it->second.size());
  *length = static_cast<uint32_t>(it->second.size());
  return stOk;
}
statusCode fakeSetHitData(uint32_t find, uint32_t hit, uint32_t, const uint8_t* data, uint32_t length) {
  // Creates the entry when the hit has none yet, so a first store on a found item works without a
  // prepared record.
  g_hitRecords[{find, hit}] = std::string(reinterpret_cast<const char*>(data), length);
  return stOk;
}
statusCode fakeHitRef(uint32_t find, uint32_t hit, Token* out) {
  // Hit 1 of find 9 is the one pair that leads to a catalog item.
  if (find != kFind || hit != 1) return stNotFound;
  *out = g_hitItem;
  return stOk;
}

class Positions : public ::testing::Test {
 protected:
  void SetUp() override {
    cat_ = dbTestAdd(dbTestHeader());
    dbTestLoadItems(cat_, {item(1), item(2), item(3), item(4)});
    // Needs cat_, so it must come after dbTestAdd; token() would otherwise name catalog 0.
    g_hitItem = token(2);
    g_hitRecords.clear();
    dbFindHooks f{};
    f.hitData = fakeHitData;
    f.setHitData = fakeSetHitData;
    f.hitRef = fakeHitRef;
    dbSetFindHooks(&f);
  }
  // The hooks outlive the fixture, so they are taken out before another test can reach the fakes.
  void TearDown() override { dbSetFindHooks(nullptr); }
  static itemInfo item(uint32_t id) {
    itemInfo r{};
    r.itemId = id;
    return r;
  }
  Token token(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }
  // The item's raw EXIF record. A failing lookup gives an empty string, which is how a test sees
  // that no record exists.
  std::string record(uint32_t id) const {
    uint8_t* copy = nullptr;
    uint32_t len = 0;
    if (dbItemData(cat_, id, ieExif, &copy, &len) != stOk) return {};
    std::string r(reinterpret_cast<char*>(copy), len);
    std::free(copy);
    return r;
  }
  static uint16_t be16(const std::string& r, size_t at) {
    // The casts come before the shift because char may be signed: the bytes 0D AC must give 3500,
    // and a sign-extended AC would spoil the high byte.
    return static_cast<uint16_t>(uint8_t(r[at]) << 8 | uint8_t(r[at + 1]));
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(Positions, StoredAndReadBack) {
  struct row {
    double lon, lat, alt;
    uint32_t range;
    uint16_t heading, tilt;
    bool has;                   // gpsTokenHasPosition afterwards
    uint16_t altNum, altDen;    // as stored
    uint8_t below;
    double altBack;
    uint32_t rangeBack;
  };
  // The altitude keeps the finest denominator whose numerator fits 16 bits. 35 becomes 3500/100;
  // 4321.5 would need 432150 at 100, so it becomes 43215/10; 8848.86 is too large even at 10
  // (88488), so it becomes 8848/1 and loses its fraction. The range is cut to whole tens, 223 to
  // 220, and stops at 65535 tens, which is 655350.
  const row rows[] = {
      {2.2945, 48.8584, 35, 1000, 90, 30, true, 3500, 100, 0, 35, 1000},
      {0, 10, 0, 0, 0, 0, true, 0, 100, 0, 0, 0},             // on the prime meridian: a position
      {10, 0, 0, 0, 0, 0, true, 0, 100, 0, 0, 0},             // on the equator
      {-70.25, -33.5, -12.5, 0, 0, 0, true, 1250, 100, 1, -12.5, 0},
      {1, 1, 4321.5, 0, 0, 0, true, 43215, 10, 0, 4321.5, 0},
      {1, 1, 8848.86, 0, 0, 0, true, 8848, 1, 0, 8848, 0},
      {1, 1, 0, 223, 359, 127, true, 0, 100, 0, 0, 220},      // range in tens of metres
      {1, 1, 0, 700000, 0, 0, true, 0, 100, 0, 0, 655350},    // beyond the word: its top
      {0, 0, 0, 0, 0, 0, false, 0, 100, 0, 0, 0},             // both 0: no position
  };
  for (const row& r : rows) {
    SCOPED_TRACE(testing::Message() << r.lon << "," << r.lat << "," << r.alt << " range " << r.range);
    dbTestLoadItems(cat_, {item(1)});  // no record yet: a bare one is made
    geoPosition in{};
    in.longitude = r.lon;
    in.latitude = r.lat;
    in.altitude = r.alt;
    in.range = r.range;
    in.heading = r.heading;
    in.tilt = r.tilt;
    ASSERT_EQ(gpsSetItemPosition(token(1), in), stOk);
    const std::string rec = record(1);
    ASSERT_EQ(rec.size(), 120u);
    EXPECT_EQ(rec.substr(0, 4), "exi1");
    EXPECT_EQ(be16(rec, 6), 120);
    // The explicit length is needed: without it the string would end at the first zero byte and
    // compare one byte only.
    EXPECT_EQ(rec.substr(48, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(be16(rec, 82), r.altNum);
    EXPECT_EQ(be16(rec, 84), r.altDen);
    EXPECT_EQ(uint8_t(rec[80]), r.below);
    EXPECT_EQ(gpsTokenHasPosition(token(1)), r.has);
    geoPosition out{};
    // Reading succeeds for the 0,0 row too. Its GPS version is set, which is enough to read,
    // though not enough to count as a position.
    ASSERT_EQ(gpsGetItemPosition(token(1), &out), stOk);
    // Coordinates pass through stored fractions and need a tolerance; the altitude is compared as
    // float because it comes back in single precision.
    EXPECT_NEAR(out.longitude, r.lon, 1e-4);
    EXPECT_NEAR(out.latitude, r.lat, 1e-4);
    EXPECT_FLOAT_EQ(float(out.altitude), float(r.altBack));
    EXPECT_EQ(out.range, r.rangeBack);
    EXPECT_EQ(out.heading, r.heading);
    EXPECT_EQ(out.tilt, r.tilt);
  }
}

TEST_F(Positions, RecordsWithoutAUsablePosition) {
  // GPS version set, longitude denominators 0: no position, yet it reads.
  std::string rec(120, '\0');
  rec.replace(0, 4, "exi1");
  // Low byte of the big-endian size word at offset 6; the high byte stays 0.
  rec[7] = 120;
  rec[48] = 1;
  rec[53] = 10;   // latitude degrees denominator
  rec[78] = 'E';
  // Item 3's record is cut to 100 bytes while its size word still says 120; item 2 gets none.
  dbTestLoadItems(cat_, {item(1), item(2), item(3)}, {{1, ieExif, rec}, {3, ieExif, rec.substr(0, 100)}});
  EXPECT_FALSE(gpsTokenHasPosition(token(1)));
  geoPosition p{};
  // A value other than 0 beforehand, so that the 0 below proves the call wrote it.
  p.longitude = 5;
  EXPECT_EQ(gpsGetItemPosition(token(1), &p), stOk);
  EXPECT_EQ(p.longitude, 0);
  // No record at all, a record too short for its group, another kind.
  p.longitude = 5;
  // A missing record passes on the lookup's stNotFound, while a truncated one gives stFail. The
  // longitude is zeroed even though the call fails.
  EXPECT_EQ(gpsGetItemPosition(token(2), &p), stNotFound);
  EXPECT_EQ(p.longitude, 0);
  EXPECT_EQ(gpsGetItemPosition(token(3), &p), stFail);
  EXPECT_FALSE(gpsTokenHasPosition(token(3)));
  const Token album{tokenKindAlbum, 1, 2, tokenNoId, 0};
  EXPECT_FALSE(gpsTokenHasPosition(album));
  EXPECT_EQ(gpsGetItemPosition(album, &p), stFail);
  EXPECT_EQ(gpsSetItemPosition(album, p), stFail);
  EXPECT_EQ(gpsClearItemPosition(album), stFail);
  EXPECT_EQ(gpsClearItemPosition(token(2)), stOk);  // nothing to clear
  EXPECT_EQ(record(2), "");
}

TEST_F(Positions, ClearKeepsTheRestOfTheRecord) {
  geoPosition in{};
  in.longitude = -70.25;
  in.latitude = -33.5;
  in.altitude = -12.5;
  in.range = 500;
  in.heading = 10;
  in.tilt = 20;
  ASSERT_EQ(gpsSetItemPosition(token(1), in), stOk);
  std::string before = record(1);
  ASSERT_EQ(gpsClearItemPosition(token(1)), stOk);
  std::string after = record(1);
  EXPECT_FALSE(gpsTokenHasPosition(token(1)));
  geoPosition out{};
  // With the version cleared the record no longer counts as GPS data, so the read fails instead of
  // returning zeros with stOk.
  EXPECT_EQ(gpsGetItemPosition(token(1), &out), stFail);
  EXPECT_EQ(uint8_t(after[80]), 1);  // the below-sea reference stays
  for (size_t i = 0; i < after.size(); ++i) {
    // Bytes 48 to 79 hold the version and both coordinates with their letters, 82 to 85 the
    // altitude fraction, 108 to 111 the view fields. Everything outside these ranges, byte 80
    // included, must match the copy taken before.
    const bool cleared = (i >= 48 && i < 80) || (i >= 82 && i < 86) || (i >= 108 && i < 112);
    EXPECT_EQ(after[i], cleared ? '\0' : before[i]) << "byte " << i;
  }
}

TEST_F(Positions, AFoundItemsPositionReachesItsCatalogItem) {
  // For a found item the ids are the find and the hit, not a catalog and an item; fakeHitRef turns
  // this pair into token(2).
  const Token found{tokenKindFoundItem, tokenNoId, kFind, 1, 0};
  geoPosition in{};
  in.longitude = 10;
  in.latitude = 0;
  ASSERT_EQ(gpsSetItemPosition(found, in), stOk);
  EXPECT_TRUE(gpsTokenHasPosition(found));
  EXPECT_TRUE(gpsTokenHasPosition(token(2)));
  // Byte equality shows that the catalog item receives the same record as the find engine's copy,
  // not merely an equal position.
  EXPECT_EQ(record(2), (g_hitRecords[{kFind, 1}]));
  geoPosition out{};
  ASSERT_EQ(gpsGetItemPosition(token(2), &out), stOk);
  EXPECT_NEAR(out.longitude, 10, 1e-6);
  ASSERT_EQ(gpsClearItemPosition(found), stOk);
  EXPECT_FALSE(gpsTokenHasPosition(found));
  EXPECT_FALSE(gpsTokenHasPosition(token(2)));
}

TEST_F(Positions, CommonPositionOfAList) {
  // Returns nothing because ASSERT_EQ needs a void function. A failed assertion leaves this lambda
  // only, and the test goes on.
  auto place = [&](uint32_t id, double lon, double lat, uint16_t tilt) {
    geoPosition p{};
    p.longitude = lon;
    p.latitude = lat;
    p.tilt = tilt;
    ASSERT_EQ(gpsSetItemPosition(token(id), p), stOk);
  };
  auto common = [&](std::initializer_list<uint32_t> ids, geoPosition* out) {
    DA list{};
    // Initialised before the loop, so an empty id list still gives a valid DA with no elements.
    memInitDA(&list, sizeof(Token), 4, false);
    for (uint32_t id : ids) {
      Token t = token(id);
      memAppendDA(&list, &t);
    }
    statusCode st = gpsCommonPosition(&list, out);
    memFreeDA(&list);
    return st;
  };
  place(1, 2.5, 48.5, 40);
  place(3, 2.5, 48.5, 40);
  geoPosition out{};
  // Item 2 comes first on purpose: an item without a position must not become the reference, or
  // items 1 and 3 would differ from it.
  EXPECT_EQ(common({2, 1, 4, 3}, &out), stOk);  // items 2 and 4 have none
  EXPECT_NEAR(out.latitude, 48.5, 1e-6);
  EXPECT_EQ(out.tilt, 40);
  place(3, 2.5, 48.5, 41);
  EXPECT_EQ(common({1, 3}, &out), stFail);  // only the tilt differs
  out = geoPosition{};
  // Set beforehand so that the 0 shows the result was written, not left alone.
  out.range = 7;
  EXPECT_EQ(common({2, 4}, &out), stOk);  // none has one: all zero
  EXPECT_EQ(out.range, 0u);
  EXPECT_EQ(common({}, &out), stFail);
  EXPECT_EQ(common({1}, nullptr), stFail);
}

// ---- an item on the globe -----------------------------------------------------------------

using earthtest::g_openAnswer;
using earthtest::g_opened;

class ItemOnTheGlobe : public earthtest::opener {
 protected:
  void SetUp() override {
    // The override replaces the base SetUp, so the opener's own preparation has to be called
    // explicitly.
    earthtest::opener::SetUp();
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo a{}, b{};
    a.itemId = 1;
    b.itemId = 2;
    // Entry type 1 supplies the name shown on the globe. Item 1's name holds characters that XML
    // must escape; item 2 has a name but never gets a position.
    dbTestLoadItems(cat_, {a, b}, {{1, 1, "Tom & Jerry's <Best>"}, {2, 1, "nowhere"}});
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(ItemOnTheGlobe, AnItemIsShownAtItsPositionUnderItsName) {
  geoPosition p{};
  p.longitude = -70.25;
  p.latitude = -33.5;
  ASSERT_EQ(gpsSetItemPosition(Token{tokenKindItem, 0, cat_, 1, 0}, p), stOk);
  ASSERT_EQ(gpsShowInGoogleEarth(Token{tokenKindItem, 0, cat_, 1, 0}), stOk);
  const std::string kml = opened();
  EXPECT_TRUE(wellFormed(g_opened[0]));
  EXPECT_NE(kml.find("<name>Tom &amp; Jerry&apos;s &lt;Best&gt;</name>"), std::string::npos) << kml;
  // KML puts the longitude before the latitude. The trailing comma ends the match before the
  // altitude, which is not checked here.
  EXPECT_NE(kml.find("<coordinates>-70.250000,-33.500000,"), std::string::npos);
}

TEST_F(ItemOnTheGlobe, NothingIsOpenedWithoutAPositionOrWhenTheOpenerFails) {
  EXPECT_EQ(gpsShowInGoogleEarth(Token{tokenKindItem, 0, cat_, 2, 0}), stFail);
  EXPECT_EQ(gpsShowInGoogleEarth(Token{tokenKindAlbum, 1, 1, tokenNoId, 0}), stFail);
  EXPECT_TRUE(g_opened.empty());
  // The calls above fail before the opener is reached; from here the opener itself refuses, and
  // its status must come back to the caller.
  g_openAnswer = stFail;
  geoPosition view{};
  view.latitude = 1;
  EXPECT_EQ(gpsSetGoogleEarthView(&view), stFail);
}

}  // namespace
