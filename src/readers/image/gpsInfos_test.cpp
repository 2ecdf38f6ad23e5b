#include "readers/image/gpsInfos.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "loopbackHttp.h"
#include "system/utilityRegistry.h"

namespace {

TEST(gpsInfos, Iso6709Texts) {
  struct row {
    const char16_t* text;
    double lat, lon, alt;
  };
  const row rows[] = {
      {u"+48.8577+002.2950+035.000/", 48.8577, 2.295, 35},
      {u"+48.8577+002.2950/", 48.8577, 2.295, 0},
      {u"+40.6892-074.0445/", 40.6892, -74.0445, 0},
      {u"+48.85772+002.29501/", 48.85772, 2.29501, 0},  // any number of decimals
      {u"-33.8688+151.2093-012.5/", -33.8688, 151.2093, -12.5},
      {u"+48.8577+002.2950+035.000/\n", 48.8577, 2.295, 35},
      {u" +1.5-2.25", 1.5, -2.25, 0},
      {u"+48.8577/", 0, 0, 0},  // no longitude: nothing
      {u"48.8577+002.2950/", 0, 0, 0},
      {u"", 0, 0, 0},
      {u"+-+/", 0, 0, 0},
  };
  for (const row& r : rows) {
    geoPosition p = gpsParseIso6709(strFromView(r.text, true));
    EXPECT_DOUBLE_EQ(p.latitude, r.lat) << std::string(r.text, r.text + std::char_traits<char16_t>::length(r.text));
    EXPECT_DOUBLE_EQ(p.longitude, r.lon);
    EXPECT_DOUBLE_EQ(p.altitude, r.alt);
    EXPECT_EQ(p.range, 0u);
  }
}


// ---- item positions ---------------------------------------------------------------------

// Found item 1 of find 9 stands for item 2 of the catalog; the find engine's
// copy of its record lives here.
constexpr uint32_t kFind = 9;
std::map<std::pair<uint32_t, uint32_t>, std::string> g_hitRecords;
Token g_hitItem{};

statusCode fakeHitData(uint32_t find, uint32_t hit, uint32_t type, uint8_t** copy, uint32_t* length) {
  auto it = g_hitRecords.find({find, hit});
  if (type != ieExif || it == g_hitRecords.end()) return stNotFound;
  *copy = static_cast<uint8_t*>(std::malloc(it->second.size() + 1));
  std::memcpy(*copy, it->second.data(), it->second.size());
  *length = static_cast<uint32_t>(it->second.size());
  return stOk;
}
statusCode fakeSetHitData(uint32_t find, uint32_t hit, uint32_t, const uint8_t* data, uint32_t length) {
  g_hitRecords[{find, hit}] = std::string(reinterpret_cast<const char*>(data), length);
  return stOk;
}
statusCode fakeHitRef(uint32_t find, uint32_t hit, Token* out) {
  if (find != kFind || hit != 1) return stNotFound;
  *out = g_hitItem;
  return stOk;
}

class Positions : public ::testing::Test {
 protected:
  void SetUp() override {
    cat_ = dbTestAdd(dbTestHeader());
    dbTestLoadItems(cat_, {item(1), item(2), item(3), item(4)});
    g_hitItem = token(2);
    g_hitRecords.clear();
    dbFindHooks f{};
    f.hitData = fakeHitData;
    f.setHitData = fakeSetHitData;
    f.hitRef = fakeHitRef;
    dbSetFindHooks(&f);
  }
  void TearDown() override { dbSetFindHooks(nullptr); }
  static itemInfo item(uint32_t id) {
    itemInfo r{};
    r.itemId = id;
    return r;
  }
  Token token(uint32_t id) const { return Token{tokenKindItem, 0, cat_, id, 0}; }
  std::string record(uint32_t id) const {
    uint8_t* copy = nullptr;
    uint32_t len = 0;
    if (dbItemData(cat_, id, ieExif, &copy, &len) != stOk) return {};
    std::string r(reinterpret_cast<char*>(copy), len);
    std::free(copy);
    return r;
  }
  static uint16_t be16(const std::string& r, size_t at) {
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
    EXPECT_EQ(rec.substr(48, 4), std::string("\x01\0\0\0", 4));
    EXPECT_EQ(be16(rec, 82), r.altNum);
    EXPECT_EQ(be16(rec, 84), r.altDen);
    EXPECT_EQ(uint8_t(rec[80]), r.below);
    EXPECT_EQ(gpsTokenHasPosition(token(1)), r.has);
    geoPosition out{};
    ASSERT_EQ(gpsGetItemPosition(token(1), &out), stOk);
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
  rec[7] = 120;
  rec[48] = 1;
  rec[53] = 10;   // latitude degrees denominator
  rec[78] = 'E';
  dbTestLoadItems(cat_, {item(1), item(2), item(3)}, {{1, ieExif, rec}, {3, ieExif, rec.substr(0, 100)}});
  EXPECT_FALSE(gpsTokenHasPosition(token(1)));
  geoPosition p{};
  p.longitude = 5;
  EXPECT_EQ(gpsGetItemPosition(token(1), &p), stOk);
  EXPECT_EQ(p.longitude, 0);
  // No record at all, a record too short for its group, another kind.
  p.longitude = 5;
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
  EXPECT_EQ(gpsGetItemPosition(token(1), &out), stFail);
  EXPECT_EQ(uint8_t(after[80]), 1);  // the below-sea reference stays
  for (size_t i = 0; i < after.size(); ++i) {
    const bool cleared = (i >= 48 && i < 80) || (i >= 82 && i < 86) || (i >= 108 && i < 112);
    EXPECT_EQ(after[i], cleared ? '\0' : before[i]) << "byte " << i;
  }
}

TEST_F(Positions, AFoundItemsPositionReachesItsCatalogItem) {
  const Token found{tokenKindFoundItem, tokenNoId, kFind, 1, 0};
  geoPosition in{};
  in.longitude = 10;
  in.latitude = 0;
  ASSERT_EQ(gpsSetItemPosition(found, in), stOk);
  EXPECT_TRUE(gpsTokenHasPosition(found));
  EXPECT_TRUE(gpsTokenHasPosition(token(2)));
  EXPECT_EQ(record(2), (g_hitRecords[{kFind, 1}]));
  geoPosition out{};
  ASSERT_EQ(gpsGetItemPosition(token(2), &out), stOk);
  EXPECT_NEAR(out.longitude, 10, 1e-6);
  ASSERT_EQ(gpsClearItemPosition(found), stOk);
  EXPECT_FALSE(gpsTokenHasPosition(found));
  EXPECT_FALSE(gpsTokenHasPosition(token(2)));
}

TEST_F(Positions, CommonPositionOfAList) {
  auto place = [&](uint32_t id, double lon, double lat, uint16_t tilt) {
    geoPosition p{};
    p.longitude = lon;
    p.latitude = lat;
    p.tilt = tilt;
    ASSERT_EQ(gpsSetItemPosition(token(id), p), stOk);
  };
  auto common = [&](std::initializer_list<uint32_t> ids, geoPosition* out) {
    DA list{};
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
  EXPECT_EQ(common({2, 1, 4, 3}, &out), stOk);  // items 2 and 4 have none
  EXPECT_NEAR(out.latitude, 48.5, 1e-6);
  EXPECT_EQ(out.tilt, 40);
  place(3, 2.5, 48.5, 41);
  EXPECT_EQ(common({1, 3}, &out), stFail);  // only the tilt differs
  out = geoPosition{};
  out.range = 7;
  EXPECT_EQ(common({2, 4}, &out), stOk);  // none has one: all zero
  EXPECT_EQ(out.range, 0u);
  EXPECT_EQ(common({}, &out), stFail);
  EXPECT_EQ(common({1}, nullptr), stFail);
}


// ---- place services ------------------------------------------------------------------------

class Places : public ::testing::Test {
 protected:
  static void set(const char16_t* name, const std::string& value) {
    strBlock v = strFromUtf8(value);
    std::u16string w(strView(v));
    memFreeDA(&v);
    ASSERT_EQ(uRegWrite(0, strFromWide(name, 0, true), regWide, w.c_str(),
                        static_cast<uint32_t>((w.size() + 1) * 2)),
              stOk);
  }
  void serve(std::function<testenv::httpReply(const std::string&)> answer) {
    server_ = std::make_unique<testenv::loopbackHttp>(
        [answer](const std::string& target, const std::string&) { return answer(target); });
    set(gpsSettingGeocoder, server_->url("/"));
    set(gpsSettingPlaceNameAddress, server_->url("/geo"));
    set(gpsSettingPlaceNameUser, "secret-account");
  }
  std::vector<std::string> targets() const {
    std::vector<std::string> t;
    for (const std::string& head : server_->requests()) t.push_back(head.substr(0, head.find("\r\n")));
    return t;
  }
  logCapture log_{2};
  std::unique_ptr<testenv::loopbackHttp> server_;
};

TEST_F(Places, APlaceTextGoesOutAsOneEscapedQueryValue) {
  serve([](const std::string&) {
    return testenv::httpReply{200,
                              "<?xml version=\"1.0\"?><searchresults><place place_id=\"1\" lat=\"48.8588897\" "
                              "lon=\"2.3200410\" display_name=\"Paris\"/><place lat=\"1\" lon=\"2\"/></searchresults>"};
  });
  double lon = 0, lat = 0;
  ASSERT_EQ(gpsFindPlace(strFromView(u"Rue de Rivoli Paris", true), &lon, &lat), stOk);
  EXPECT_DOUBLE_EQ(lon, 2.3200410);
  EXPECT_DOUBLE_EQ(lat, 48.8588897);
  ASSERT_EQ(gpsFindPlace(strFromView(u"a&format=json&x=1", true), &lon, &lat), stOk);
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "GET /search?q=Rue%20de%20Rivoli%20Paris&format=xml&addressdetails=1 HTTP/1.1");
  EXPECT_EQ(t[1], "GET /search?q=a%26format%3Djson%26x%3D1&format=xml&addressdetails=1 HTTP/1.1");
  EXPECT_EQ(log_.count("looking for place name on openStreetMap: Rue de Rivoli Paris"), 1u);
}

TEST_F(Places, FailedAndEmptyAnswersFindNothing) {
  serve([](const std::string& target) {
    if (target.find("missing") != std::string::npos) return testenv::httpReply{404, "gone"};
    return testenv::httpReply{200, ""};
  });
  double lon = 7, lat = 7;
  EXPECT_EQ(gpsFindPlace(strFromView(u"missing", true), &lon, &lat), stFail);
  EXPECT_EQ(gpsFindPlace(strFromView(u"empty", true), &lon, &lat), stFail);
  EXPECT_EQ(lon, 7);
  strBlock name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strLength(name), 0u);
  memFreeDA(&name);
}

TEST_F(Places, AnswersOfTheGeocoder) {
  struct row {
    const char16_t* answer;
    statusCode st;
    double lon, lat;
  };
  const row rows[] = {
      {u"<searchresults><place lat=\"-33.5\" lon=\"-70.25\">x</place></searchresults>", stOk, -70.25, -33.5},
      {u"<place lon=\"10\"/>", stOk, 10, 0},                   // no latitude: 0
      {u"<place lat=\"10\"/>", stFail, 0, 0},                  // no longitude
      {u"<searchresults></searchresults>", stFail, 0, 0},      // no place
      {u"<places lat=\"1\" lon=\"2\"/>", stFail, 0, 0},        // another element
      {u"<place lat=\"1\" lon=\"2", stFail, 0, 0},             // cut off
      {u"", stFail, 0, 0},
  };
  for (const row& r : rows) {
    double lon = 0, lat = 0;
    strBlock a = strFromView(r.answer);
    EXPECT_EQ(gpsReadPlaceAnswer(a, &lon, &lat), r.st) << strViewToUtf8(r.answer);
    EXPECT_DOUBLE_EQ(lon, r.lon);
    EXPECT_DOUBLE_EQ(lat, r.lat);
    memFreeDA(&a);
  }
}

TEST_F(Places, TheNearbyPlaceNameAndItsRequest) {
  serve([](const std::string& target) {
    if (target.find("lat=1.000000") != std::string::npos)
      return testenv::httpReply{200, "<geonames><geoname><name>Nowhere</name></geoname></geonames>"};
    return testenv::httpReply{200,
                              "<geonames><geoname><toponymName>x</toponymName><name>Paris</name>"
                              "<countryName>France</countryName></geoname></geonames>"};
  });
  strBlock name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strViewToUtf8(strView(name)), "Paris, France");
  memFreeDA(&name);
  name = gpsNearbyPlaceName(1, 1);
  EXPECT_EQ(strViewToUtf8(strView(name)), "Nowhere, ");  // no country
  memFreeDA(&name);
  const auto t = targets();
  ASSERT_EQ(t.size(), 2u);
  EXPECT_EQ(t[0], "GET /geo/findNearbyPlaceName?lat=48.858400&lng=2.294500&username=secret-account HTTP/1.1");
  EXPECT_EQ(log_.count("findNearbyPlaceName"), 2u);
  EXPECT_EQ(log_.count("secret-account"), 0u);  // the account stays out of the log
  // Without a user name no request is made.
  set(gpsSettingPlaceNameUser, "");
  name = gpsNearbyPlaceName(2.2945, 48.8584);
  EXPECT_EQ(strLength(name), 0u);
  memFreeDA(&name);
  EXPECT_EQ(targets().size(), 2u);
}

}  // namespace
