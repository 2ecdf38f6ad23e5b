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

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <iterator>
#include <random>
#include <thread>
#include <set>

namespace fs = std::filesystem;

namespace {

using toolsTest::isChild;
using toolsTest::owned;
using toolsTest::tool;
using namespace toolsTest::files;

TEST(geotagArgs, ReferencesAbsoluteValuesAndTheMovieCoordinates) {
  const std::vector<std::u16string> a = xftGeotagArgVector(-70.25, -33.5, -12.5, 1500, 270, 45, true);
  const std::vector<std::u16string> want = {u"-P",
                                            u"-overwrite_original",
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
    EXPECT_EQ(s.text().substr(0, 24), " -P -overwrite_original ");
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

// A removal from a picture without GPS tags and a recoding of a movie,
// which holds no IPTC block, leave the file byte-equal and say so
// (stUnchanged, not the failure 22037); a removal from a picture with GPS
// tags is a write.
TEST(iptcRecoding, NothingToChangeIsToldAsSuch) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert") || !testenv::haveTool("ffmpeg"))
    GTEST_SKIP() << "exiftool, ImageMagick or ffmpeg absent";
  logCapture log(2);
  const std::string dir = testenv::freshDir("unchanged");
  const std::string jpg = picture(dir), movie = dir + "/clip.mov";
  ASSERT_FALSE(jpg.empty());
  ASSERT_TRUE(tool("ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "color=c=red:s=64x48:d=1", movie}).ok());
  const std::string pictureBytes = testenv::readFile(jpg), movieBytes = testenv::readFile(movie);
  {
    owned p(jpg);
    EXPECT_EQ(xftRemoveGpsFile(p.s, true), stUnchanged);
    EXPECT_EQ(testenv::readFile(jpg), pictureBytes);
  }
  {
    owned p(movie);
    EXPECT_EQ(xftIptcToUtf8(p.s, 1, false), stUnchanged);
    EXPECT_EQ(xftIptcToUtf8(p.s, 1, true), stUnchanged);
    EXPECT_EQ(testenv::readFile(movie), movieBytes);
  }
  EXPECT_TRUE(log.has("exiftool: the file holds nothing the write changes and was left as it was: "));
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-GPSLatitude=59.9", "-GPSLatitudeRef=N", jpg}).ok());
  owned p(jpg);
  EXPECT_EQ(xftRemoveGpsFile(p.s, true), stOk);
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  EXPECT_EQ(names, (std::vector<std::string>{"clip.mov", fs::path(jpg).filename().string()}));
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


// ---- stopped writes ---------------------------------------------------------------------------
//
// Every writer, stopped at its time-out or killed from outside, leaves the
// user's file whole (the old one or the new one) and none of exiftool's
// temporaries.

// The names in the folder.
std::set<std::string> namesIn(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// Each writer on the file, as the program calls it, and whether the
// program gives it JPEGs only.
struct writer {
  const char* name;
  statusCode (*write)(const strBlock& path);
  bool jpegOnly;
};
const writer kWriters[] = {
    {"geotag", [](const strBlock& p) { return xftGeotagFile(p, 11.5, 48.1, 520, 0, 0, 0, false); }, false},
    {"GPS removal", [](const strBlock& p) { return xftRemoveGpsFile(p, true); }, false},
    {"IPTC recoding", [](const strBlock& p) { return xftIptcToUtf8(p, 1, false); }, false},
    {"rotation", [](const strBlock& p) { return xftSetOrientation(p, 6); }, false},
    {"repair", [](const strBlock& p) { return xftRepairFile(p, false); }, true},
};

TEST(exiftoolWriteChild, StoppedAndKilled) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of exiftoolWrite.StoppedWritesLeaveTheFileWhole";
  logCapture log(2);
  xftSetWriteTimeoutForTests(700);
  const std::string dir = std::getenv("ORV_GEOTAG_FILE");
  for (const writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string file = dir + "/photo.jpg";
    testenv::writeFile(file, "the user's picture, old and whole");
    owned p(file);
    const statusCode st = w.write(p.s);
    EXPECT_NE(st, stOk);
    EXPECT_EQ(testenv::readFile(file), "the user's picture, old and whole");
    EXPECT_EQ(namesIn(dir), std::set<std::string>{"photo.jpg"}) << "no temporary left";
    if (st == stTimedOut) {
      EXPECT_TRUE(log.has(", file left as it was: "));
    }
  }
  xftSetWriteTimeoutForTests(0);
}

TEST(exiftoolWrite, StoppedWritesLeaveTheFileWhole) {
  // A stand-in that writes as exiftool does: in place, it overwrites the
  // start of the file and then hangs (what a stop in its copy-back leaves);
  // otherwise it begins its temporary copy, then hangs or, with KILLED,
  // dies as a kill from outside ends it.
  const std::string body =
      "for a; do case \"$a\" in /*) f=\"$a\";; esac; done\n"
      "case \" $* \" in *' -overwrite_original_in_place '*)\n"
      "  printf 'NEW BYTES' | dd of=\"$f\" conv=notrunc 2>/dev/null; exec /bin/sleep 60;; esac\n"
      "printf 'half a new file' > \"${f}_exiftool_tmp\"\n"
      "[ -n \"$KILLED\" ] && kill -9 $$\n"
      "exec /bin/sleep 60\n";
  const std::string standIn = toolsTest::fakeTool("exiftool", body);
  for (const char* killed : {"", "1"}) {
    SCOPED_TRACE(*killed ? "killed from outside" : "stopped at its time-out");
    toolsTest::runChild("exiftoolWriteChild.StoppedAndKilled", standIn + ":/usr/bin:/bin",
                        {"ORV_GEOTAG_FILE=" + testenv::freshDir("stopped"), std::string("KILLED=") + killed});
  }
}

// The real exiftool on a TIFF (a JPEG for the repair) large enough that a
// write takes a while, killed from outside (SIGKILL) after delays drawn at
// random across the whole write (ORV_STOP_TRIALS per writer, 4 unless
// told): the file afterwards is byte-equal to the original or to what the
// whole write makes, and nothing is left beside it but what the writer
// keeps on purpose (the recoding's "_original", once it has written). The
// exiftool on PATH is a wrapper that tells its process id and becomes the
// real one.
TEST(exiftoolWriteChild, KilledAtRandomPoints) {
  if (!isChild()) GTEST_SKIP() << "runs as the child of exiftoolWrite.RealExiftoolKilledAtRandomPoints";
  logCapture log(2);
  const std::string dir = std::getenv("ORV_GEOTAG_FILE"), pidFile = std::getenv("ORV_PID_FILE");
  const char* env = std::getenv("ORV_STOP_TRIALS");
  const int trials = env && *env ? std::atoi(env) : 4;
  std::mt19937 random(std::random_device{}());
  for (const writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const std::string source = dir + (w.jpegOnly ? "/source.jpg" : "/source.tif");
    const std::string name = w.jpegOnly ? "photo.jpg" : "photo.tif";
    const std::string original = testenv::readFile(source);
    const std::string work = testenv::freshDir("writer");
    const std::string file = work + "/" + name;
    // The whole write, and how long it takes.
    fs::copy_file(source, file);
    owned p(file);
    const auto t0 = std::chrono::steady_clock::now();
    ASSERT_EQ(w.write(p.s), stOk);
    const int wholeMs = int(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
    const std::string written = testenv::readFile(file);
    ASSERT_NE(written, original);
    int asItWas = 0, replaced = 0;
    for (int t = 0; t < trials; ++t) {
      for (const auto& e : fs::directory_iterator(work)) fs::remove(e.path());
      fs::copy_file(source, file);
      fs::remove(pidFile);
      const int delay = int(random() % uint32_t(wholeMs + 1));
      SCOPED_TRACE("killed after " + std::to_string(delay) + " ms of " + std::to_string(wholeMs));
      std::thread killer([&] {
        const auto start = std::chrono::steady_clock::now();
        std::string pid;
        while ((pid = testenv::readFile(pidFile)).empty() || pid.back() != '\n') {
          if (std::chrono::steady_clock::now() - start > std::chrono::seconds(20)) return;
          std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        std::this_thread::sleep_until(start + std::chrono::milliseconds(delay));
        ::kill(std::atoi(pid.c_str()), SIGKILL);
      });
      const statusCode st = w.write(p.s);
      killer.join();
      const std::string now = testenv::readFile(file);
      const bool same = now == original, whole = now == written;
      EXPECT_TRUE(same || whole) << "a torn file of " << now.size() << " bytes";
      asItWas += same;
      replaced += whole;
      std::set<std::string> want = {name};
      if (whole && std::string(w.name) == "IPTC recoding") want.insert(name + "_original");
      EXPECT_EQ(namesIn(work), want);
      if (st == stOk) {
        EXPECT_TRUE(whole);
      }
    }
    std::printf("%s: %d kills within %d ms, %d left as they were, %d written whole\n", w.name, trials, wholeMs,
                asItWas, replaced);
  }
}

TEST(exiftoolWrite, RealExiftoolKilledAtRandomPoints) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick absent";
  const std::string dir = testenv::freshDir("stops");
  for (const std::string& f : {dir + "/source.tif", dir + "/source.jpg"}) {
    ASSERT_TRUE(tool("convert", {"-size", "5000x4000", "xc:gray", "+noise", "Random", "-quality", "95", f}, 120000).ok());
    ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-GPSLatitude=1", "-GPSLatitudeRef=N",
                                  "-IPTC:Caption-Abstract=caption", f})
                    .ok());
  }
  const std::string pidFile = dir + "/exiftool.pid";
  const std::string wrapper = toolsTest::fakeTool(
      "exiftool", "echo $$ > '" + pidFile + "'\nexec '" + pf::findProgram("exiftool") + "' \"$@\"\n");
  const char* trials = std::getenv("ORV_STOP_TRIALS");
  toolsTest::runChild("exiftoolWriteChild.KilledAtRandomPoints", wrapper + ":/usr/bin:/bin",
                      {"ORV_GEOTAG_FILE=" + dir, "ORV_PID_FILE=" + pidFile,
                       std::string("ORV_STOP_TRIALS=") + (trials ? trials : "")},
                      "", 20 * 60 * 1000);
}

// Files the user protected are refused by every writer before exiftool
// runs: a file without a write bit (by its mode bits: the suite may run as
// root, who could write it), a link to a file, and a folder, whose every
// file exiftool would rewrite.
TEST(exiftoolWrite, ProtectedFilesAreRefusedByEveryWriter) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick absent";
  logCapture log(2);
  const std::string dir = testenv::freshDir("protected");
  const std::string jpg = picture(dir);
  ASSERT_FALSE(jpg.empty());
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-GPSLatitude=1", "-GPSLatitudeRef=N",
                                "-IPTC:Caption-Abstract=caption", jpg})
                  .ok());
  const std::string bytes = testenv::readFile(jpg);
  const std::string link = dir + "/link.jpg", folder = dir + "/folder";
  fs::create_symlink(jpg, link);
  fs::create_directory(folder);
  fs::copy_file(jpg, folder + "/inside.jpg");
  for (const writer& w : kWriters) {
    SCOPED_TRACE(w.name);
    const size_t runs = log.count("-overwrite_original") + log.count("-codedcharacterset");
    ::chmod(jpg.c_str(), 0444);
    EXPECT_EQ(w.write(owned(jpg).s), stAccessDenied) << "read-only";
    ::chmod(jpg.c_str(), 0644);
    EXPECT_EQ(w.write(owned(link).s), stAccessDenied) << "a link";
    EXPECT_EQ(w.write(owned(folder).s), stAccessDenied) << "a folder";
    EXPECT_EQ(log.count("-overwrite_original") + log.count("-codedcharacterset"), runs) << "exiftool never ran";
    EXPECT_EQ(testenv::readFile(jpg), bytes);
    EXPECT_EQ(testenv::readFile(folder + "/inside.jpg"), bytes);
    EXPECT_TRUE(fs::is_symlink(link));
  }
  EXPECT_EQ(namesIn(dir), (std::set<std::string>{"photo.jpg", "link.jpg", "folder"}));
}


// ---- metadata repair -------------------------------------------------------------------------

// exiftool's lines of every tag of the file (-a -G1 -s), sorted, without
// the file system's, exiftool's own, the derived ones and the offsets a
// rewrite moves.
std::multiset<std::string> tagLines(const std::string& file) {
  std::multiset<std::string> lines;
  std::string out = tool("exiftool", {"-a", "-G1", "-s", file}).out;
  for (size_t at = 0; at < out.size();) {
    size_t end = out.find('\n', at);
    if (end == std::string::npos) end = out.size();
    const std::string line = out.substr(at, end - at);
    at = end + 1;
    if (line.rfind("[System]", 0) == 0 || line.rfind("[File]", 0) == 0 || line.rfind("[ExifTool]", 0) == 0 ||
        line.rfind("[Composite]", 0) == 0 || line.find("Offset ") != std::string::npos ||
        line.find("IPTCDigest") != std::string::npos)
      continue;
    lines.insert(line);
  }
  return lines;
}

// A repaired camera JPEG keeps what exiftool cannot write again: its EXIF
// thumbnail (byte-equal), the Photoshop resources, a FlashPix preview and
// every other tag (a made file; the corpus's FlashPix and camera files when
// present).
TEST(repair, KeepsTheEmbeddedPreviewsAndEveryTag) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("convert")) GTEST_SKIP() << "exiftool or ImageMagick absent";
  logCapture log(2);
  const std::string dir = testenv::freshDir("repair");
  const std::string made = dir + "/made.jpg", thumb = dir + "/thumb.jpg";
  ASSERT_TRUE(tool("convert", {"-size", "640x480", "gradient:red-blue", made}).ok());
  ASSERT_TRUE(tool("convert", {"-size", "160x120", "xc:green", thumb}).ok());
  ASSERT_TRUE(tool("exiftool", {"-q", "-overwrite_original", "-Make=Camera", "-Model=One", "-ThumbnailImage<=" + thumb,
                                "-IPTC:Keywords=kw", "-Photoshop:URL=https://example.org", "-XMP-dc:Title=t", made})
                  .ok());
  std::vector<std::string> files = {made};
  for (const char* c : {"exiftool-images/Kodak.jpg", "exiftool-images/Canon1DmkIII.jpg", "exif-samples/jpg/Canon_40D.jpg"}) {
    const std::string corpus = testenv::corpusDir();
    const std::string f = corpus.empty() ? std::string() : corpus + "/" + c;
    if (!f.empty() && fs::exists(f)) {
      files.push_back(dir + "/" + fs::path(f).filename().string());
      fs::copy_file(f, files.back());
      fs::permissions(files.back(), fs::perms::owner_read | fs::perms::owner_write);
    }
  }
  for (const std::string& f : files) {
    SCOPED_TRACE(f);
    const auto before = tagLines(f);
    const std::string thumbnail = tool("exiftool", {"-b", "-ThumbnailImage", f}).out;
    ASSERT_EQ(xftRepairFile(owned(f).s, false), stOk);
    const auto after = tagLines(f);
    // By group and name: exiftool may write a rational back a digit
    // shorter (FocalPlaneYResolution 4445.969125 as 4445.96914).
    const auto names = [](const std::multiset<std::string>& lines) {
      std::multiset<std::string> n;
      for (const std::string& l : lines) n.insert(l.substr(0, l.find(" : ")));
      return n;
    };
    const auto had = names(before), has = names(after);
    std::vector<std::string> lost;
    std::set_difference(had.begin(), had.end(), has.begin(), has.end(), std::back_inserter(lost));
    // The maker notes' pointer to the camera's decision data is rewritten.
    std::erase_if(lost, [](const std::string& l) { return l.find("OriginalDecisionData") != std::string::npos; });
    EXPECT_EQ(lost, std::vector<std::string>{});
    EXPECT_EQ(tool("exiftool", {"-b", "-ThumbnailImage", f}).out, thumbnail);
    EXPECT_FALSE(fs::exists(f + "_original"));
  }
}

}  // namespace
