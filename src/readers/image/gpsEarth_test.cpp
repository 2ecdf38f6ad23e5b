/*
 * These tests drive the globe link with the desktop's opener replaced by the fixture's: g_opened
 * collects the paths handed over, and g_openAnswer is the status the opener gives back. A test
 * shows a view or a place, then reads the written KML through opened() and looks for exact
 * fragments of it. The remaining cases check that reading a view changes nothing and that temp
 * files get distinct names.
 */
#include "readers/image/gpsEarth.h"

#include <gtest/gtest.h>

#include <string>

#include "platform/files.h"
#include "readers/image/earthOpener_test.h"

namespace {

using earthtest::g_openAnswer;
using earthtest::g_opened;
using Earth = earthtest::opener;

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
  // The record still holds the 223 and 40 written by the first call. The new values are non-zero,
  // so the defaults must leave them alone.
  view.range = 5000;
  view.tilt = 10;
  view.heading = 270;
  ASSERT_EQ(gpsSetGoogleEarthView(&view), stOk);
  EXPECT_NE(opened().find("<range>5000</range><tilt>10</tilt><heading>270</heading>"), std::string::npos);
}

TEST_F(Earth, ReadingAViewFailsAtOnce) {
  geoPosition view{};
  // The 9 is a marker: it shows that the failing read neither clears the record nor applies the
  // default range.
  view.range = 9;
  EXPECT_EQ(gpsGetGoogleEarthView(&view), stFail);
  EXPECT_EQ(view.range, 9u);
  EXPECT_TRUE(g_opened.empty());
}

TEST_F(Earth, APlaceIsShownUnderItsEncodedNameAndNotWhenTheOpenerFails) {
  geoPosition view{};
  view.longitude = -70.25;
  view.latitude = -33.5;
  strBlock name = strFromView(u"Tom & Jerry's <Best>");
  const statusCode shown = gpsShowPlace(&view, name);
  memFreeDA(&name);
  ASSERT_EQ(shown, stOk);
  const std::string kml = opened();
  EXPECT_TRUE(wellFormed(g_opened[0]));
  EXPECT_NE(kml.find("<name>Tom &amp; Jerry&apos;s &lt;Best&gt;</name>"), std::string::npos) << kml;
  EXPECT_NE(kml.find("<coordinates>-70.250000,-33.500000,"), std::string::npos);
  // The file can still be written, so the failure comes from the opener's status alone.
  g_openAnswer = stFail;
  EXPECT_EQ(gpsSetGoogleEarthView(&view), stFail);
}

TEST_F(Earth, TempFilesAreMadeExclusivelyWithDistinctNames) {
  std::string a, b;
  // Prefix and suffix are the same in both calls, so only the running number can tell the names
  // apart.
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
