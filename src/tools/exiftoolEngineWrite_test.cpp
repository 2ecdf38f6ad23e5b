// The commands that change files, with the real exiftool on copies of
// pictures ImageMagick made and movies ffmpeg made, read back with exiftool
// and our IIM parser; and with stand-in exiftools in child processes (the
// lookup is once per process).
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

#include "byteReader.h"
#include "logCapture.h"
#include "platform/process.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/iptcReader.h"
#include "readers/image/gpsInfos.h"
#include "testEnv.h"
#include "tools/exiftoolEngine.h"
#include "tools/toolsFixtures_test.h"

namespace fs = std::filesystem;

namespace {

using toolsTest::isChild;
using toolsTest::owned;
using toolsTest::tool;
using namespace toolsTest::files;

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
  owned p(std::string(std::getenv("ORV_GEOTAG_FILE")));
  EXPECT_FALSE(xftAvailable());
  EXPECT_EQ(xftGeotagFile(p.s, 11.5, 48.1, 0, 0, 0, 0, false), stFail);
  EXPECT_EQ(xftRemoveGpsFile(p.s, true), stFail);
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
  // No exiftool: the file parts fail at once.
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
