// The commands that change files, with the real exiftool on copies of
// pictures ImageMagick made and movies ffmpeg made, read back with exiftool
// and our IIM parser; and with stand-in exiftools in child processes (the
// lookup is once per process).
#include <sys/stat.h>
#include <utime.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "byteReader.h"
#include "core/appEvents.h"
#include "core/token.h"
#include "core/upcalls.h"
#include "dbCatalogs.h"
#include "logCapture.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/IPTC_Reader.h"
#include "readers/image/gpsInfos.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/geotagWorkers.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::isChild;
using toolsTest::owned;
using toolsTest::tool;

// ---- files ------------------------------------------------------------------------------------

std::string value(const std::string& file, const std::string& tag) {
  std::string v = tool("exiftool", {"-s3", "-n", "-" + tag, file}).out;
  while (!v.empty() && (v.back() == '\n' || v.back() == '\r')) v.pop_back();
  return v;
}
std::string picture(const std::string& dir) {
  const std::string p = dir + "/photo.jpg";
  return tool("convert", {"-size", "64x48", "xc:red", p}).ok() ? p : std::string();
}
std::string movie(const std::string& dir, const std::string& name) {
  const std::string p = dir + "/" + name;
  return tool("ffmpeg", {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v",
                         "mpeg4", p})
                 .ok()
             ? p
             : std::string();
}
time_t modified(const std::string& file) {
  struct stat s{};
  ::stat(file.c_str(), &s);
  return s.st_mtime;
}
void setModified(const std::string& file, time_t t) {
  struct utimbuf u{t, t};
  ::utime(file.c_str(), &u);
}
constexpr time_t kOldTime = 1577880000;  // 2020-01-01 12:00 UTC

// ---- the catalog and the hooks ---------------------------------------------------------------

std::string g_file;            // the file the look-up finds
std::vector<Token> g_changed;  // app event 32771

class geotagTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ::setenv("XDG_CONFIG_HOME", testenv::freshDir("config").c_str(), 1);
    optReleaseRecord();
    cat_ = dbTestAdd(dbTestHeader());
    itemInfo item{};
    item.itemId = 1;
    dbTestLoadItems(cat_, {item});
    g_changed.clear();
    xftGeotagHooks h{};
    h.itemFile = [](const Token&, bool, uint16_t flags, statusCode* status) {
      EXPECT_EQ(flags, 0x4050);
      *status = g_file.empty() ? stSkipAll : stOk;
      return g_file.empty() ? strBlock{} : strFromFileName(g_file);
    };
    xftSetGeotagHooks(&h);
    shellUpcalls s{};
    s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
      if (ev == appEventObjectChanged) g_changed.push_back(*static_cast<Token*>(payload));
      return 0;
    };
    setShellUpcalls(&s);
  }
  void TearDown() override {
    setShellUpcalls(nullptr);
    xftSetGeotagHooks(nullptr);
    g_file.clear();
    optReleaseRecord();
  }
  Token item() const { return Token{tokenKindItem, 0, cat_, 1, 0}; }
  statusCode tag(const std::string& file, double lat, double lon, uint8_t touch = 0) {
    g_file = file;
    return tagToken(item(), xftSourceGiven, true, lon, lat, -12.5, 1500, 270, 45, touch, false);
  }
  geoPosition stored() {
    geoPosition p{};
    gpsGetItemPosition(item(), &p);
    return p;
  }
  dbTestStorage storage_;
  uint32_t cat_ = 0;
  logCapture log_{2};
};

TEST(geotagArgs, ReferencesAbsoluteValuesAndTheMovieCoordinates) {
  const std::vector<std::u16string> a = xftGeotagArgVector(-70.25, -33.5, -12.5, 1500, 270, 45, true);
  const std::vector<std::u16string> want = {u"-P",
                                            u"-overwrite_original_in_place",
                                            u"-GPSLatitude=33.500000",
                                            u"-GPSLatitudeRef=S",
                                            u"-GPSLongitude=70.250000",
                                            u"-GPSLongitudeRef=W",
                                            u"-GPSAltitude=12.500000",
                                            u"-GPSAltitudeRef#=1",
                                            u"-GPSSatellites=tilt:45",
                                            u"-GPSImgDirection=270",
                                            u"-GPSImgDirectionRef=T",
                                            u"-GPSDestDistance=1.500000",
                                            u"-GPSDestDistanceRef=K",
                                            u"-Keys:GPSCoordinates=-33.500000, -70.250000, -12.500000"};
  EXPECT_EQ(a, want);
  EXPECT_EQ(xftGeotagArgVector(10, 0, 0, 0, 0, 0, false).size(), 13u);
  EXPECT_EQ(xftGeotagArgVector(10, 0, 0, 0, 0, 0, false)[3], u"-GPSLatitudeRef=N");
  if (xftAvailable()) {
    owned s(xftGeotagArgs(-70.25, -33.5, -12.5, 1500, 270, 45, true));
    EXPECT_EQ(s.text().substr(0, 33), " -P -overwrite_original_in_place ");
    EXPECT_NE(s.text().find(" -Keys:GPSCoordinates=\"-33.500000, -70.250000, -12.500000\""), std::string::npos);
  }
}

TEST(geotagArgs, PositionsBySource) {
  logCapture log(2);
  const struct {
    const char* what;
    uint32_t source;
    double lat, lon;
    statusCode want;
  } rows[] = {
      {"on the equator", 0, 0, 10, stOk},
      {"on the prime meridian", 0, 51.5, 0, stOk},
      {"both zero", 0, 0, 0, stToolNoResult},
      {"not a number", 0, NAN, 10, stToolNoResult},
      {"infinite", 0, 10, INFINITY, stToolNoResult},
      {"beyond the pole", 0, 90.5, 10, stToolNoResult},
      {"beyond the date line", 0, 10, -180.5, stToolNoResult},
      {"an unknown source", 7, 10, 10, stToolNoResult},
      {"no map window", 2347, 10, 10, stNoMapPosition},
      {"no globe view", 2348, 10, 10, stNoEarthView},
  };
  for (const auto& r : rows) {
    SCOPED_TRACE(r.what);
    geoPosition given{};
    given.latitude = r.lat;
    given.longitude = r.lon;
    geoPosition out{};
    EXPECT_EQ(xftGeotagPosition(r.source, given, &out), r.want);
    if (r.want == stOk) {
      EXPECT_EQ(out.latitude, r.lat);
    }
  }
}

TEST_F(geotagTest, PictureAndMovieGetThePosition) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg absent";
  const std::string dir = testenv::freshDir("geo");
  const std::string jpg = picture(dir), mov = movie(dir, "clip.MOV"), mp4 = movie(dir, "clip.mp4");
  ASSERT_FALSE(jpg.empty() || mov.empty() || mp4.empty());
  setModified(jpg, kOldTime);
  ASSERT_EQ(tag(jpg, -33.5, -70.25), stOk);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "33.5");
  EXPECT_EQ(value(jpg, "GPSLatitudeRef"), "S");
  EXPECT_EQ(value(jpg, "GPS:GPSLongitude"), "70.25");
  EXPECT_EQ(value(jpg, "GPSLongitudeRef"), "W");
  EXPECT_EQ(value(jpg, "GPS:GPSAltitude"), "12.5");
  EXPECT_EQ(value(jpg, "GPSAltitudeRef"), "1");
  EXPECT_EQ(value(jpg, "GPSSatellites"), "tilt:45");
  EXPECT_EQ(value(jpg, "GPSImgDirection"), "270");
  EXPECT_EQ(value(jpg, "GPSDestDistance"), "1.5");
  EXPECT_EQ(modified(jpg), kOldTime) << "without touch the old time stays";
  const geoPosition p = stored();
  EXPECT_NEAR(p.latitude, -33.5, 1e-4);
  EXPECT_NEAR(p.longitude, -70.25, 1e-4);
  EXPECT_EQ(p.heading, 270);
  ASSERT_EQ(g_changed.size(), 1u);
  EXPECT_EQ(g_changed[0].id3, 1u);
  for (const std::string& m : {mov, mp4}) {
    SCOPED_TRACE(m);
    ASSERT_EQ(tag(m, -33.5, -70.25), stOk);
    EXPECT_EQ(value(m, "Keys:GPSCoordinates"), "-33.5 -70.25 -12.5");
  }

  // With touch: now, to the minute.
  const time_t before = std::time(nullptr);
  ASSERT_EQ(tag(jpg, 0, 10, 1), stOk);
  EXPECT_LE(std::llabs(modified(jpg) - (before - before % 60)), 60) << "now to the minute";
  EXPECT_EQ(modified(jpg) % 60, 0);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "0");
  EXPECT_EQ(value(jpg, "GPS:GPSLongitude"), "10");
  EXPECT_NEAR(stored().longitude, 10, 1e-4);

  // Positions that cannot be meant change neither the catalog nor the file.
  const std::string bytes = testenv::readFile(jpg);
  g_changed.clear();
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
    setModified(f, kOldTime);
    g_file = f;
    ASSERT_EQ(xftRemoveGps(item(), true, 1, false), stOk);
    EXPECT_EQ(tool("exiftool", {"-s", "-gps:all", "-Keys:GPSCoordinates", f}).out, "");
    EXPECT_EQ(modified(f), kOldTime) << "keep dates";
    geoPosition p{};
    EXPECT_NE(gpsGetItemPosition(item(), &p), stOk);
  }
  EXPECT_EQ(g_changed.size(), 4u);
  // The list runs, headless: each item in turn on a thread of their own.
  ASSERT_EQ(tag(jpg, 48.1, 11.5), stOk);
  DA list{};
  memInitDA(&list, sizeof(Token), 1, false);
  const Token t = item();
  memAppendDA(&list, &t);
  g_file = jpg;
  EXPECT_EQ(tagTokenList(&list, xftSourceGiven, 7.5, 47.25, 0, 0, 0, 0), stOk);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "47.25");
  EXPECT_EQ(dspRemoveGeotag(&list), stOk);
  EXPECT_EQ(value(jpg, "GPS:GPSLatitude"), "");
  g_file.clear();
  EXPECT_EQ(tagTokenList(&list, xftSourceGiven, 7.5, 47.25, 0, 0, 0, 0), stOk);
  EXPECT_TRUE(log_.has("geotagging tokenList with dialog not complete... (#Files, #Errors) : 1 : 1"));
  memFreeDA(&list);
}

// ---- IPTC recoding ---------------------------------------------------------------------------

// The caption (2:120) as our IIM parser reads it from the file, and whether
// the file carries the UTF-8 mark (1:90).
std::string parsedCaption(const std::string& file, bool* marked) {
  const std::string bytes = testenv::readFile(file);
  const size_t at = bytes.find(std::string("\x1C\x01", 2)) != std::string::npos ? bytes.find(std::string("\x1C\x01", 2))
                                                                                  : bytes.find(std::string("\x1C\x02", 2));
  *marked = bytes.find(std::string("\x1C\x01\x5A\x00\x03\x1B%G", 8)) != std::string::npos;
  if (at == std::string::npos) return "<none>";
  byteReader r(bytes);
  iptcStrings s{};
  iptcParse(r.get(), at, bytes.size() - at, &s);
  std::string caption = strViewToUtf8(strView(s.texts[iptcCaption]));
  iptcFreeParsed(&s);
  for (strBlock& b : s.texts) memFreeDA(&b);
  return caption;
}

TEST(iptcRecoding, FullAndMarkOnly) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick absent";
  logCapture log(2);
  const std::string dir = testenv::freshDir("iptc");
  for (const bool markOnly : {false, true}) {
    SCOPED_TRACE(markOnly ? "mark only" : "full");
    const std::string jpg = picture(dir);
    ASSERT_FALSE(jpg.empty());
    fs::remove(jpg + "_original");
    ASSERT_TRUE(tool("exiftool", {"-overwrite_original", "-charset", "iptc=Latin", "-IPTC:Caption-Abstract=M\xC3\xBCller",
                                  jpg})
                    .ok());
    bool marked = true;
    EXPECT_EQ(parsedCaption(jpg, &marked), "M\xC3\xBCller") << "Latin-1 read as Windows-1252";
    EXPECT_FALSE(marked);
    const std::string latin = testenv::readFile(jpg);
    ASSERT_NE(latin.find("M\xFCller"), std::string::npos);
    owned p(jpg);
    EXPECT_EQ(xftIptcToUtf8(p.s, 1, markOnly), stOk);
    const std::string after = testenv::readFile(jpg);
    if (markOnly) {
      EXPECT_NE(after.find("M\xFCller"), std::string::npos) << "the texts stay";
      parsedCaption(jpg, &marked);
    } else {
      EXPECT_EQ(parsedCaption(jpg, &marked), "M\xC3\xBCller");
      EXPECT_NE(after.find("M\xC3\xBCller"), std::string::npos);
    }
    EXPECT_TRUE(marked);
    EXPECT_TRUE(fs::exists(jpg + "_original"));
  }
}

// ---- stand-ins -----------------------------------------------------------------------------------

// Runs exiftoolWriteChild.<test> with a PATH of the folder and the file.
void runChild(const std::string& test, const std::string& folder, const std::string& file) {
  toolsTest::runChild("exiftoolWriteChild." + test, folder, {"ORV_GEOTAG_FILE=" + file});
}

TEST(exiftoolWriteChild, Absent) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of exiftoolWrite.StandIns";
  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader());
  itemInfo it{};
  it.itemId = 1;
  dbTestLoadItems(cat, {it});
  g_file = std::getenv("ORV_GEOTAG_FILE");
  xftGeotagHooks h{};
  h.itemFile = [](const Token&, bool, uint16_t, statusCode* status) {
    *status = stOk;
    return strFromFileName(g_file);
  };
  xftSetGeotagHooks(&h);
  shellUpcalls s{};
  s.postMessage = [](uint32_t ev, void* payload, int64_t) -> uint16_t {
    if (ev == appEventObjectChanged) g_changed.push_back(*static_cast<Token*>(payload));
    return 0;
  };
  setShellUpcalls(&s);
  const Token t{tokenKindItem, 0, cat, 1, 0};
  EXPECT_FALSE(xftAvailable());
  EXPECT_EQ(tagToken(t, xftSourceGiven, true, 11.5, 48.1, 0, 0, 0, 0, 0, false), stFail);
  geoPosition p{};
  EXPECT_EQ(gpsGetItemPosition(t, &p), stOk);
  EXPECT_NEAR(p.latitude, 48.1, 1e-4);
  EXPECT_EQ(g_changed.size(), 1u);
  setShellUpcalls(nullptr);
  xftSetGeotagHooks(nullptr);
}

TEST(exiftoolWriteChild, Sleeps) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of exiftoolWrite.StandIns";
  logCapture log(2);
  owned p(std::string(std::getenv("ORV_GEOTAG_FILE")));
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(xftGeotagFile(p.s, 11.5, 48.1, 0, 0, 0, 0, true), stTimedOut);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  EXPECT_GT(s, 9.5) << "the scaled time-out";
  EXPECT_TRUE(log.has("exiftool: geotag write ran out of time, file left as it was: "));
}

TEST(exiftoolWriteChild, UpdatesNothing) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of exiftoolWrite.StandIns";
  owned p(std::string(std::getenv("ORV_GEOTAG_FILE")));
  EXPECT_EQ(xftRemoveGpsFile(p.s, true), stToolNoResult);
}

TEST(exiftoolWrite, StandIns) {
  const std::string dir = testenv::freshDir("files");
  const std::string file = dir + "/photo.jpg";
  testenv::writeFile(file, "the user's picture");
  // No exiftool: the catalog still gets the position.
  runChild("Absent", testenv::freshDir("nopath"), file);
  // One that never ends: 22108 after the scaled time-out, the file as it
  // was, the copy it began removed.
  const std::string sleeper =
      toolsTest::fakeTool("exiftool", "for last; do :; done\necho partial > \"${last}_exiftool_tmp\"\nexec /bin/sleep 60\n");
  runChild("Sleeps", sleeper, file);
  EXPECT_EQ(testenv::readFile(file), "the user's picture");
  EXPECT_EQ(std::vector<std::string>{"photo.jpg"}, [&] {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
    return names;
  }());
  // One that reports no updated file after touching it: no time is set back.
  setModified(file, kOldTime);
  const std::string idle = toolsTest::fakeTool(
      "exiftool", "for last; do :; done\n/usr/bin/touch \"$last\"\necho '    0 image files updated'\n");
  runChild("UpdatesNothing", idle, file);
  EXPECT_NE(modified(file), kOldTime);
}

}  // namespace
