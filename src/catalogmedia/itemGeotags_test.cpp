// Geotags and GPS removal of catalogued items: the catalog's position first,
// then the file with exiftool.
#include "catalogmedia/itemGeotags.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "catalogmedia/geotagWorkers.h"
#include "catalogmedia/itemPositions.h"
#include "core/appEvents.h"
#include "core/upcalls.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "testEnv.h"
#include "tools/toolsFixtures_test.h"

namespace {

using toolsTest::isChild;
using toolsTest::tool;
using namespace toolsTest::files;

// ---- the catalog and the hooks ---------------------------------------------------------------

std::string g_file;            // the file the look-up finds
std::vector<Token> g_changed;  // app event 32771

// Sets up a catalog with the single item 1, a file look-up that answers with g_file, and a message
// hook that collects the changed tokens. The database, the options and exiftool are the real ones.
// A test has to set g_file before the call that looks the file up.
class geotagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    // Comes after the change of the configuration directory, so that options read from here on
    // belong to the fresh one.
    optReleaseRecord();
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo item{};
    item.itemId = 1;
    dbTestLoadItems(cat_, {item});
    g_changed.clear();
    itemGeotagHooks h{};
    // An empty g_file plays a look-up that the user ended with "Ignore All".
    h.itemFile = [](const Token&, bool, uint16_t flags, statusCode* status) {
      EXPECT_EQ(flags, 0x4050);
      *status = g_file.empty() ? stSkipAll : stOk;
      return g_file.empty() ? strBlock{} : strFromFileName(g_file);
    };
    setItemGeotagHooks(&h);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      // The token is copied, because the payload points to a local variable of the sender that is
      // gone after the call.
      if (ev == appEventObjectChanged) g_changed.push_back(*static_cast<Token*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    setItemGeotagHooks(nullptr);
    g_file.clear();
    optReleaseRecord();
  }
  Token item() const { return Token{tokenKindItem, 0, cat_, 1, 0}; }
  // Takes latitude before longitude, while tagToken wants longitude first. The altitude, range,
  // heading and tilt are fixed here, and the values expected of the files follow from them.
  statusCode tag(const std::string& file, double lat, double lon, uint8_t touch = 0) {
    g_file = file;
    return tagToken(item(), xftSourceGiven, true, lon, lat, -12.5, 1500, 270, 45, touch, false);
  }
  geoPosition stored() {
    geoPosition p{};
    // The status is ignored: without a position the coordinates read as 0.
    gpsGetItemPosition(item(), &p);
    return p;
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
  logCapture log_{2};
};

// The steps build on each other: the picture is tagged twice, and the refused calls afterwards
// must leave the second position, longitude 10, in place.
TEST_F(geotagTest, PictureAndMovieGetThePosition) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg absent";
  const std::string dir = testenv::freshDir("geo");
  const std::string jpg = picture(dir), mov = movie(dir, "clip.MOV"), mp4 = movie(dir, "clip.mp4");
  ASSERT_FALSE(jpg.empty() || mov.empty() || mp4.empty());
  // An old time makes it visible whether the write kept the file's date or set a new one.
  setModified(jpg, kOldTime);
  ASSERT_EQ(tag(jpg, -33.5, -70.25), stOk);
  // The file holds the coordinate without its sign, which moves into the reference letter: -33.5
  // becomes 33.5 and S.
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "33.5");
  EXPECT_EQ(value(jpg, "GPSLatitudeRef"), "S");
  EXPECT_EQ(value(jpg, "GPS:GPSLongitude"), "70.25");
  EXPECT_EQ(value(jpg, "GPSLongitudeRef"), "W");
  // The altitude is split the same way: -12.5 becomes 12.5 with the reference 1, below sea level.
  EXPECT_EQ(value(jpg, "GPS:GPSAltitude"), "12.5");
  EXPECT_EQ(value(jpg, "GPSAltitudeRef"), "1");
  EXPECT_EQ(value(jpg, "GPSSatellites"), "tilt:45");
  EXPECT_EQ(value(jpg, "GPSImgDirection"), "270");
  // The range of 1500 m is written in kilometres.
  EXPECT_EQ(value(jpg, "GPSDestDistance"), "1.5");
  EXPECT_EQ(modified(jpg), kOldTime) << "without touch the old time stays";
  const geoPosition p = stored();
  // The catalog keeps coordinates as fractions of 16-bit words, hence a tolerance instead of
  // equality.
  EXPECT_NEAR(p.latitude, -33.5, 1e-4);
  EXPECT_NEAR(p.longitude, -70.25, 1e-4);
  // Heading and tilt share one word in the catalog: 270 << 7 | 45 is 34605, and 34605 >> 7 gives
  // 270 again.
  EXPECT_EQ(p.heading, 270);
  ASSERT_EQ(g_changed.size(), 1u);
  EXPECT_EQ(g_changed[0].id3, 1u);
  for (const std::string& m : {mov, mp4}) {
    SCOPED_TRACE(m);
    ASSERT_EQ(tag(m, -33.5, -70.25), stOk);
    // A movie gets one text of latitude, longitude and altitude, with the signs kept.
    EXPECT_EQ(value(m, "Keys:GPSCoordinates"), "-33.5 -70.25 -12.5");
  }

  // With touch: now, to the minute.
  const time_t before = std::time(nullptr);
  // Latitude 0 with longitude 10 is a valid place on the equator; only both at 0 mean no position.
  ASSERT_EQ(tag(jpg, 0, 10, 1), stOk);
  // The expected time is cut to the full minute; the 60 seconds of leeway cover a minute that
  // turns during the write.
  EXPECT_LE(std::llabs(modified(jpg) - (before - before % 60)), 60) << "now to the minute";
  EXPECT_EQ(modified(jpg) % 60, 0);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "0");
  EXPECT_EQ(value(jpg, "GPS:GPSLongitude"), "10");
  EXPECT_NEAR(stored().longitude, 10, 1e-4);

  // Positions that cannot be meant change neither the catalog nor the file.
  const std::string bytes = testenv::readFile(jpg);
  g_changed.clear();
  // Both positions are refused before the catalog is written, so the record, the file and the
  // event list all stay as they were.
  EXPECT_EQ(tag(jpg, NAN, 10), stToolNoResult);
  EXPECT_EQ(tag(jpg, 0, 0), stToolNoResult);
  EXPECT_EQ(testenv::readFile(jpg), bytes);
  EXPECT_NEAR(stored().longitude, 10, 1e-4);
  EXPECT_TRUE(g_changed.empty());
  EXPECT_TRUE(log_.has("exiftool: tagToken: obtain coordinate failed!"));
  // Source 2347 without a map window, 2348 without a globe view.
  EXPECT_EQ(tagToken(item(), xftSourceMapWindow, true, 0, 0, 0, 0, 0, 0, 0, false), stNoMapPosition);
  EXPECT_EQ(tagToken(item(), xftSourceEarthView, true, 0, 0, 0, 0, 0, 0, 0, false), stNoEarthView);
  EXPECT_TRUE(g_changed.empty());

  // A file that cannot be reached: the catalog is changed all the same.
  g_file.clear();
  // The catalog is written before the file is looked up, so latitude 30 is stored and the event is
  // sent although the call returns the look-up's status.
  EXPECT_EQ(tagToken(item(), xftSourceGiven, true, 20, 30, 0, 0, 0, 0, 0, true), stSkipAll);
  EXPECT_NEAR(stored().latitude, 30, 1e-4);
  EXPECT_EQ(g_changed.size(), 1u);
}

TEST_F(geotagTest, RemovalClearsFileAndCatalog) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg absent";
  const std::string dir = testenv::freshDir("geo");
  const std::string jpg = picture(dir), mov = movie(dir, "clip.mov");
  ASSERT_FALSE(jpg.empty() || mov.empty());
  for (const std::string& f : {jpg, mov}) {
    SCOPED_TRACE(f);
    ASSERT_EQ(tag(f, 48.1, 11.5), stOk);
    // Set after the geotag has rewritten the file, so that the check below measures the removal
    // alone.
    setModified(f, kOldTime);
    g_file = f;
    // A keepDates of 1 restores the date whatever the option says.
    ASSERT_EQ(xftRemoveGps(item(), true, 1, false), stOk);
    EXPECT_EQ(tool("exiftool", {"-s", "-gps:all", "-Keys:GPSCoordinates", f}).out, "");
    EXPECT_EQ(modified(f), kOldTime) << "keep dates";
    geoPosition p{};
    // The removal zeroes the GPS version in the catalog's record, and without it the position
    // counts as absent.
    EXPECT_NE(gpsGetItemPosition(item(), &p), stOk);
  }
  // Two files, each with one geotag and one removal, make four events.
  EXPECT_EQ(g_changed.size(), 4u);
  // The list runs, headless: each item in turn on a thread of their own.
  ASSERT_EQ(tag(jpg, 48.1, 11.5), stOk);
  DA list{};
  memInitDA(&list, sizeof(Token), 1, false);
  const Token t = item();
  memAppendDA(&list, &t);
  g_file = jpg;
  // Longitude comes first here, so the latitude expected in the file is 47.25. The file is read
  // straight after, which relies on the run being finished when the call returns.
  EXPECT_EQ(tagTokenList(&list, xftSourceGiven, 7.5, 47.25, 0, 0, 0, 0), stOk);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "47.25");
  EXPECT_EQ(dspRemoveGeotag(&list), stOk);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "");
  g_file.clear();
  // The list call reports only that the run was handed over; the item whose file is not found
  // shows up as the one error in the log line.
  EXPECT_EQ(tagTokenList(&list, xftSourceGiven, 7.5, 47.25, 0, 0, 0, 0), stOk);
  EXPECT_TRUE(log_.has("geotagging tokenList with dialog not complete... (#Files, #Errors) : 1 : 1"));
  memFreeDA(&list);
}

TEST(itemGeotagsChild, Absent) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of itemGeotags.WithoutExiftool";
  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader());
  itemInfo it{};
  it.itemId = 1;
  dbTestLoadItems(cat, {it});
  // Read only past the isChild check, because the parent test supplies the variable.
  g_file = std::getenv("ORV_GEOTAG_FILE");
  itemGeotagHooks h{};
  h.itemFile = [](const Token&, bool, uint16_t, statusCode* status) {
    *status = stOk;
    return strFromFileName(g_file);
  };
  setItemGeotagHooks(&h);
  shellUpcalls s{};
  s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
    if (ev == appEventObjectChanged) g_changed.push_back(*static_cast<Token*>(payload));
    return 0;
  };
  setShellUpcalls(&s);
  const Token t{tokenKindItem, 0, cat, 1, 0};
  EXPECT_FALSE(xftAvailable());
  // The file part fails without exiftool, but the position was stored before it, and the event
  // still follows.
  EXPECT_EQ(tagToken(t, xftSourceGiven, true, 11.5, 48.1, 0, 0, 0, 0, 0, false), stFail);
  geoPosition p{};
  EXPECT_EQ(gpsGetItemPosition(t, &p), stOk);
  EXPECT_NEAR(p.latitude, 48.1, 1e-4);
  EXPECT_EQ(g_changed.size(), 1u);
  setShellUpcalls(nullptr);
  setItemGeotagHooks(nullptr);
}

// Runs the test above in a process of its own, where exiftool must not be found, and then checks
// here that the failed write left the file's bytes alone.
TEST(itemGeotags, WithoutExiftoolTheCatalogStillGetsThePosition) {
  const std::string file = testenv::freshDir("files") + "/photo.jpg";
  testenv::writeFile(file, "the user's picture");
  toolsTest::runChild("itemGeotagsChild.Absent", testenv::freshDir("nopath"), {"ORV_GEOTAG_FILE=" + file});
  EXPECT_EQ(testenv::readFile(file), "the user's picture");
}

}  // namespace
