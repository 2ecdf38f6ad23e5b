#include "readers/image/gpsEarth.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "database/dbItemData.h"
#include "dbCatalogs.h"
#include "platform/files.h"

namespace {

std::vector<std::string> g_opened;
statusCode g_openAnswer = stOk;

statusCode recordOpen(const strBlock& path) {
  g_opened.push_back(strToFileName(path));
  return g_openAnswer;
}

class Earth : public ::testing::Test {
 protected:
  void SetUp() override {
    g_opened.clear();
    g_openAnswer = stOk;
    gpsEarthHooks h{};
    h.openFile = recordOpen;
    setGpsEarthHooks(&h);
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo a{}, b{};
    a.itemId = 1;
    b.itemId = 2;
    dbTestLoadItems(cat_, {a, b}, {{1, 1, "Tom & Jerry's <Best>"}, {2, 1, "nowhere"}});
  }
  void TearDown() override { setGpsEarthHooks(nullptr); }
  static std::string opened() {
    EXPECT_EQ(g_opened.size(), 1u);
    return g_opened.empty() ? std::string() : pf::readSmallFile(g_opened[0].c_str());
  }
  static bool wellFormed(const std::string& path) {
    const std::string cmd = "python3 -c 'import sys, xml.dom.minidom; xml.dom.minidom.parse(sys.argv[1])' '" + path + "'";
    return std::system(cmd.c_str()) == 0;
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
};

TEST_F(Earth, AViewIsShownThroughAKmlFileWithTheViewDefaults) {
  geoPosition view{};
  view.longitude = 2.2945;
  view.latitude = 48.8584;
  ASSERT_EQ(gpsSetGoogleEarthView(&view), stOk);
  EXPECT_EQ(view.range, 223u);  // the defaults are the caller's afterwards
  EXPECT_EQ(view.tilt, 40);
  EXPECT_EQ(view.heading, 0);  // north, inside the 0..360 degrees KML allows
  const std::string kml = opened();
  EXPECT_TRUE(wellFormed(g_opened[0]));
  EXPECT_NE(g_opened[0].find(".kml"), std::string::npos);
  EXPECT_NE(kml.find("<range>223</range><tilt>40</tilt><heading>0</heading>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<longitude>2.294500</longitude><latitude>48.858400</latitude>"), std::string::npos);
  EXPECT_NE(kml.find("<coordinates>2.294500,48.858400,"), std::string::npos);
  // A view of its own keeps its fields.
  g_opened.clear();
  view.range = 5000;
  view.tilt = 10;
  view.heading = 270;
  ASSERT_EQ(gpsSetGoogleEarthView(&view), stOk);
  EXPECT_NE(opened().find("<range>5000</range><tilt>10</tilt><heading>270</heading>"), std::string::npos);
}

TEST_F(Earth, ReadingAViewFailsAtOnce) {
  geoPosition view{};
  view.range = 9;
  EXPECT_EQ(gpsGetGoogleEarthView(&view), stFail);
  EXPECT_EQ(view.range, 9u);
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(Earth, AnItemIsShownAtItsPositionUnderItsName) {
  geoPosition p{};
  p.longitude = -70.25;
  p.latitude = -33.5;
  ASSERT_EQ(gpsSetItemPosition(Token{tokenKindItem, 0, cat_, 1, 0}, p), stOk);
  ASSERT_EQ(gpsShowInGoogleEarth(Token{tokenKindItem, 0, cat_, 1, 0}), stOk);
  const std::string kml = opened();
  EXPECT_TRUE(wellFormed(g_opened[0]));
  EXPECT_NE(kml.find("<name>Tom &amp; Jerry&apos;s &lt;Best&gt;</name>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<coordinates>-70.250000,-33.500000,"), std::string::npos);
}

TEST_F(Earth, NothingIsOpenedWithoutAPositionOrWhenTheOpenerFails) {
  EXPECT_EQ(gpsShowInGoogleEarth(Token{tokenKindItem, 0, cat_, 2, 0}), stFail);
  EXPECT_EQ(gpsShowInGoogleEarth(Token{tokenKindAlbum, 1, 1, tokenNoId, 0}), stFail);
  EXPECT_TRUE(g_opened.empty());
  g_openAnswer = stFail;
  geoPosition view{};
  view.latitude = 1;
  EXPECT_EQ(gpsSetGoogleEarthView(&view), stFail);
}

TEST_F(Earth, TempFilesAreMadeExclusivelyWithDistinctNames) {
  std::string a, b;
  const int fa = gpsCreateTempFile("t-", ".kmz", &a);
  const int fb = gpsCreateTempFile("t-", ".kmz", &b);
  ASSERT_GE(fa, 0);
  ASSERT_GE(fb, 0);
  EXPECT_NE(a, b);
  EXPECT_EQ(a.substr(a.size() - 4), ".kmz");
  pf::closeFile(fa);
  pf::closeFile(fb);
}

}  // namespace
