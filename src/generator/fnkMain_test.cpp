// The generator program driven from outside: its single-file report checked
// against exiftool and ffprobe, and its command loop driven by a small host
// built on the shared block, as the main program drives it.
#include "generator/fennick.h"
#include "generator/fnkOptions.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cctype>
#include <chrono>
#include <cstring>
#include <filesystem>
#include <functional>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "core/stringStores.h"
#include "generatorlink/sharedMemoryEngine.h"
#include "platform/process.h"
#include "platform/randomBytes.h"
#include "platform/sharedBlock.h"
#include "platform/thisProcess.h"
#include "platform/waitable.h"
#include "prefs/optionIds.h"
#include "system/debugFiles.h"
#include "system/utilityRegistry.h"
#include "readers/media/audioReaderFrame_test.h"
#include "testEnv.h"
#include "generator/dngBuilder_test.h"

namespace {

namespace fs = std::filesystem;
using clk = std::chrono::steady_clock;

// The tests start the built program as a process of its own, so they judge it by its printed
// report, exit code, log and files, and through the shared block, not by calling its functions.
const std::string kFennick = ORV_FENNICK_PATH;

// The program's own name does not belong in args: fnkMain copies its arguments from index 1, so
// {"/f", path} is exactly what the command-line parsing gets. An empty list is the case of a start
// without arguments.
pf::runResult runFennick(std::vector<std::string> args, uint32_t timeoutMs = 60000) {
  return pf::run({.program = kFennick, .args = std::move(args), .timeoutMs = timeoutMs});
}

// With -j exiftool prints a JSON array holding one object per file, and -n leaves numbers
// unformatted, so a size comes as 7958 and not as text with a unit. The exit status is not looked
// at: output that cannot be parsed gives an empty object, whose toInt() is 0, and the caller's
// comparison then fails instead of crashing.
QJsonObject exiftoolJson(const std::string& path, std::vector<std::string> tags) {
  std::vector<std::string> argv = {"exiftool", "-j", "-n"};
  argv.insert(argv.end(), tags.begin(), tags.end());
  argv.push_back(path);
  std::string out;
  testenv::run(argv, &out);
  QJsonArray a = QJsonDocument::fromJson(QByteArray::fromStdString(out)).array();
  return a.isEmpty() ? QJsonObject() : a.at(0).toObject();
}

// The value of a report line "<label> : <value>".
std::string reportValue(const std::string& out, const std::string& label) {
  // The label goes into the pattern as it is, so it must hold no character that is special in a
  // regular expression. The first match wins. The value is the rest of the line, trailing blanks
  // included, which is why callers compare with "640 px " for the width. A line that is absent and
  // one with an empty value both give an empty string.
  std::smatch m;
  if (!std::regex_search(out, m, std::regex("\\b" + label + " : ([^\\n]*)"))) return {};
  return m[1];
}

// A small JPEG with EXIF and IPTC, made by ImageMagick and exiftool.
std::string taggedJpeg(const std::string& dir, const std::string& name = "photo.jpg") {
  // An empty result means that one of the two tools failed, so callers assert that the path is not
  // empty before they use it. A second call with the same folder and name replaces the first
  // picture; a test that needs two of them passes another name.
  const std::string path = dir + "/" + name;
  if (testenv::run({"convert", "-size", "640x480", "gradient:red-blue", "-quality", "85", path}) != 0) return {};
  // Without -overwrite_original exiftool would leave a second file, the untouched picture, beside
  // this one.
  if (testenv::run({"exiftool", "-q", "-overwrite_original", "-EXIF:Make=Testcam", "-EXIF:Model=T1",
                    "-IPTC:Keywords=fixture", "-IPTC:ObjectName=Gradient", path}) != 0)
    return {};
  return path;
}

// 7958 as "7,958".
std::string grouped(int64_t v) {
  // Commas go in from the right, so an insertion never moves a position still to come: 1234567 has
  // 7 digits, i = 4 gives "1234,567" and i = 1 gives "1,234,567". With three digits i starts at 0
  // and nothing is inserted. The value must not be negative, as a sign would be counted as a
  // digit.
  std::string s = std::to_string(v);
  for (int i = static_cast<int>(s.size()) - 3; i > 0; i -= 3) s.insert(static_cast<size_t>(i), ",");
  return s;
}

// These are the two programs that taggedJpeg runs; a test that needs more, such as identify, asks
// for it separately.
bool haveFixtureTools() { return testenv::haveTool("convert") && testenv::haveTool("exiftool"); }

// ---- single-file mode -------------------------------------------------------------------------

TEST(SingleFile, CameraJpegAgreesWithExiftool) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "corpus or exiftool absent";
  // Corpus files may be missing one by one, so the comparisons are counted. With none made the
  // test reports itself as skipped, since a pass would claim an agreement that was never checked.
  int checked = 0;
  for (const char* name : {"exif-samples/jpg/Canon_40D.jpg", "exif-samples/jpg/Nikon_D70.jpg",
                           "exiftool-images/Canon.jpg"}) {
    const std::string path = corpus + "/" + name;
    if (!fs::exists(path)) continue;
    pf::runResult r = runFennick({"/f", path});
    ASSERT_EQ(r.status, pf::runStatus::exited) << path;
    // In single-file mode fnkMain returns 0 when the file was identified and 1 when it was not.
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
    EXPECT_NE(r.out.find("\nfound EXIF data."), std::string::npos) << r.out;
    QJsonObject j = exiftoolJson(path, {"-FileType", "-FileSize", "-ImageWidth", "-ImageHeight"});
    EXPECT_NE(reportValue(r.out, "filetype").find("; " + j["FileType"].toString().toStdString() + ")"),
              std::string::npos)
        << r.out;
    // toInteger() reads 64 bits, so a size beyond the range of int would still compare correctly.
    EXPECT_NE(reportValue(r.out, "fileSize").find("(" + grouped(j["FileSize"].toInteger()) + " bytes)"),
              std::string::npos)
        << r.out;
    // The comparison covers the whole rest of the line: the report has a blank after the width's
    // unit and none after the height's.
    EXPECT_EQ(reportValue(r.out, "width"), std::to_string(j["ImageWidth"].toInt()) + " px ") << path;
    EXPECT_EQ(reportValue(r.out, "height"), std::to_string(j["ImageHeight"].toInt()) + " px") << path;
    ++checked;
  }
  if (!checked) GTEST_SKIP() << "no camera JPEG in the corpus";
}

TEST(SingleFile, MovieAgreesWithFfprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  const std::string dir = testenv::freshDir("mp4");
  const std::string mp4 = dir + "/clip.mp4";
  ASSERT_EQ(testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                          "-t", "3", "-c:v", "libx264", "-pix_fmt", "yuv420p", mp4}),
            0);
  pf::runResult r = runFennick({"/f", mp4});
  ASSERT_EQ(r.status, pf::runStatus::exited);
  // A build without a reader for this format cannot be compared with ffprobe, so that answer skips
  // the test instead of failing it.
  if (r.out.find("could not be identified") != std::string::npos) GTEST_SKIP() << "no MOV reader registered";
  std::string probe;
  // The nw=1 option drops the section headers, which leaves plain key=value lines for the look-up
  // below.
  testenv::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=width,height,codec_tag_string,avg_frame_rate:format=duration", "-of", "default=nw=1", mp4},
               &probe);
  auto field = [&](const std::string& k) {
    std::smatch m;
    return std::regex_search(probe, m, std::regex(k + "=([^\\n]*)")) ? std::string(m[1]) : std::string();
  };
  EXPECT_EQ(reportValue(r.out, "width"), field("width") + " px ") << r.out;
  EXPECT_EQ(reportValue(r.out, "height"), field("height") + " px");
  EXPECT_EQ(reportValue(r.out, "codec"), field("codec_tag_string"));
  // std::stod reads the leading number and ignores the text after it. It throws on an empty
  // string, so a report without this line fails the test as well.
  EXPECT_EQ(std::stod(reportValue(r.out, "framerate")), 25.0);
  // The running time is cut to whole seconds, not rounded: 3.04 is expected as "3 sec.".
  EXPECT_EQ(reportValue(r.out, "duration"), std::to_string(static_cast<int>(std::stod(field("duration")))) + " sec.");
}

TEST(SingleFile, MissingNamelessAndSwitchlessCommandLines) {
  // The clock covers the five runs of this test together. A run that waited for the space key
  // would use up its own time limit and break the bound at the end.
  const auto start = clk::now();
  pf::runResult missing = runFennick({"/f", testenv::root() + "/no such file.jpg"});
  EXPECT_NE(missing.out.find("file could not be found!"), std::string::npos) << missing.out;
  // A missing file is no start-up failure: fnkInit succeeds, the file is never marked as
  // identified, and fnkMain ends through the normal shutdown with 1.
  EXPECT_EQ(missing.exitCode, 1);
  // An empty value is no file either.
  pf::runResult empty = runFennick({"/F"});
  EXPECT_NE(empty.out.find("file could not be found!"), std::string::npos) << empty.out;
  EXPECT_EQ(empty.exitCode, 1);
  // No switch, or a transposed one: the usage and the failsafe exit.
  for (const char* sw : {"/fcs", "-f"}) {
    pf::runResult none = runFennick({sw, "/tmp/x.jpg"});
    EXPECT_NE(none.out.find("Fennick usage:"), std::string::npos) << sw;
    EXPECT_NE(none.out.find("Fennick: failsafe shutdown. bye."), std::string::npos) << sw;
    // fnkMain returns -1 here, and an exit status keeps the low eight bits, hence 255. That tells
    // a failed start apart from the 1 of a file that was not identified.
    EXPECT_EQ(none.exitCode, 255) << sw;
  }
  // No argument at all, standard input no terminal: the usage, and the end at once.
  pf::runResult bare = runFennick({});
  EXPECT_NE(bare.out.find("press SPACE to exit..."), std::string::npos) << bare.out;
  EXPECT_EQ(bare.exitCode, 255);
  EXPECT_LT(clk::now() - start, std::chrono::seconds(30));
}

// One file of each kind of the MP4, ADTS, FLAC, AIFF, Ogg and DSF readers: the
// running time and the channels that ffprobe reads.
TEST(SingleFile, AudioKindsAgreeWithFFprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  const std::vector<std::string> files = audioTest::audioKinds(testenv::freshDir("audio"), "Report", "Fennick");
  // Without this check a helper that made fewer files would shorten the loop, and the missing
  // kinds would pass unnoticed.
  ASSERT_EQ(files.size(), 9u);
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    pf::runResult r = runFennick({"/f", file});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
    const audioTest::probe p(file);
    const std::string duration = reportValue(r.out, "duration");
    // std::atof gives 0 for a missing line, so a report without a running time fails for a file
    // longer than the tolerance of one second.
    EXPECT_NEAR(std::atof(duration.c_str()), p.seconds(), 1.0) << duration;
    EXPECT_EQ(reportValue(r.out, "audio channels"), std::to_string(p.channels()));
  }
}

TEST(SingleFile, PathWithSwitchTextIsReadAsAFile) {
  if (!haveFixtureTools()) GTEST_SKIP() << "ImageMagick or exiftool absent";
  // Both folders are named so that the path contains "/i ", the text of the switch that starts the
  // command loop. A parser that looked for switches anywhere in the joined command line would take
  // this photo for a request from a host.
  const std::string dir = testenv::freshDir("i photos");
  fs::create_directories(dir + "/i photos");
  const std::string jpeg = taggedJpeg(dir + "/i photos", "a.jpg");
  ASSERT_FALSE(jpeg.empty());
  // This guards the test itself: if the folder naming changed, the run below would pass without
  // trying the case.
  ASSERT_NE(jpeg.find("/i "), std::string::npos);
  pf::runResult r = runFennick({"/f", jpeg});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\nfound IPTC data."), std::string::npos) << r.out;
}

// The position the readers keep in the EXIF record reaches the report.
TEST(SingleFile, GpsPositionOfAPhotoIsReported) {
  if (!haveFixtureTools()) GTEST_SKIP() << "ImageMagick or exiftool absent";
  const std::string dir = testenv::freshDir("gps");
  const std::string jpeg = taggedJpeg(dir);
  ASSERT_FALSE(jpeg.empty());
  // EXIF keeps the size of an angle and its direction in separate tags, so west is written as W
  // beside a positive 11.5.
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-GPSLatitude=48.125", "-GPSLatitudeRef=N",
                          "-GPSLongitude=11.5", "-GPSLongitudeRef=W", jpeg}),
            0);
  pf::runResult r = runFennick({"/f", jpeg});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  const std::string pos = reportValue(r.out, "found GPS");
  // 48.125 degrees are 48 degrees and 0.125 * 60 = 7.5 minutes, which is 7 minutes and 30 seconds.
  // In the same way 11.5 degrees west becomes 11 degrees and 30 minutes.
  EXPECT_NE(pos.find("N 48\u00b0 7' 30"), std::string::npos) << r.out;
  EXPECT_NE(pos.find("W 11\u00b0 30'"), std::string::npos) << r.out;

  // A photo without a position has no such line.
  pf::runResult plain = runFennick({"/f", taggedJpeg(dir, "plain.jpg")});
  EXPECT_EQ(plain.out.find("found GPS"), std::string::npos) << plain.out;
}

// Fennick reads a RAW file through the exiftool it keeps running; that one
// ends with Fennick, also when Fennick is killed.
TEST(SingleFile, NoExiftoolOutlivesFennick) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("outlive");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=60x40", "-frames:v", "1",
                          dir + "/p.jpg"}),
            0);
  const std::string dng =
      testenv::writeFile(dir + "/shot.dng", dngtest::build(testenv::readFile(dir + "/p.jpg"), 60, 40, 96, 64));
  // A started process inherits its parent's environment, so the random marker is found in an
  // exiftool that Fennick started and in none that something else on the machine runs.
  const std::string marker = "ORV_KEPT_MARK=" + pf::randomName(16);

  pf::runResult r = pf::run({.program = kFennick, .args = {"/f", dng}, .timeoutMs = 60000, .envAdd = {marker}});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  // shutdown() kills exiftool but leaves its reaping to the system once Fennick has ended, so the
  // process may still be listed for a moment after the run returns.
  EXPECT_EQ(testenv::processesWithAfterAWhile("exiftool", marker), 0);

  // Killed while its exiftool runs. A Fennick that ends before the exiftool
  // it started is seen (a loaded machine) is started again.
  int seen = 0;
  for (int attempt = 0; attempt < 20 && !seen; ++attempt) {
    pf::startedProcess p = pf::start({.program = kFennick, .args = {"/f", dng}, .envAdd = {marker}});
    ASSERT_NE(p.process, 0u);
    // The assignment inside the condition ends the loop as soon as an exiftool is seen. Otherwise
    // it polls 3000 times with pauses of 10 ms, about 30 s, unless Fennick ends first; the outer
    // loop then tries again, up to 20 times.
    for (int i = 0; i < 3000 && !(seen = testenv::processesWith("exiftool", marker)); ++i) {
      unsigned which = 0;
      // A wait time of 0 makes this a plain question whether the process has ended.
      if (pf::waitAny(&p.process, 1, 0, &which) == pf::waitResult::signalled) break;  // it ended
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    pf::processKill(p.process, p.pid);
    pf::processClose(p.process);
    // A killed Fennick never reaches shutdown() and its xftEndKept(), so this covers a different
    // way for exiftool to end than the run above.
    EXPECT_EQ(testenv::processesWithAfterAWhile("exiftool", marker), 0);
  }
  // Zero means that no attempt caught the exiftool running, and the check after the kill has then
  // proved nothing. Two would mean that one report runs two of them at once.
  EXPECT_EQ(seen, 1);
}

// The exiftool of a RAW file's report is the one that Fennick's starter
// started before the generator program ran; with exiftool switched off the
// starter's one is ended unused and the report reads without it.
TEST(SingleFile, RawReportTakesTheStartersExiftool) {
  if (!testenv::haveTool("exiftool") || !testenv::haveTool("ffmpeg")) GTEST_SKIP() << "exiftool or ffmpeg absent";
  const std::string dir = testenv::freshDir("starter");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=60x40", "-frames:v", "1",
                          dir + "/p.jpg"}),
            0);
  const std::string dng =
      testenv::writeFile(dir + "/shot.dng", dngtest::build(testenv::readFile(dir + "/p.jpg"), 60, 40, 96, 64));
  const uint32_t level = 2;
  // The level must be stored before the program starts, because fnkMain reads it while starting
  // and the log is what shows which exiftool was used.
  ASSERT_EQ(uRegWrite(0, strFromAnsi("prfLoggingLevel", 0, true), regDword, &level, 4), stOk);
  const std::string logPath = logFiles::defaultFolder() + "/FennickEvents.log";
  const std::string marker = "ORV_KEPT_MARK=" + pf::randomName(16);
  auto report = [&] {
    // The old log goes first, so text found afterwards was written by this run. fs::remove does
    // not mind a file that is not there.
    fs::remove(logPath);
    pf::runResult r = pf::run({.program = kFennick, .args = {"/f", dng}, .timeoutMs = 60000, .envAdd = {marker}});
    EXPECT_EQ(r.exitCode, 0) << r.out;
    EXPECT_NE(r.out.find("metadata generation completed."), std::string::npos) << r.out;
    EXPECT_EQ(testenv::processesWithAfterAWhile("exiftool", marker), 0);
    return std::make_pair(r.out, testenv::readFile(logPath));
  };
  const auto [withTool, log] = report();
  // The two messages tell the cases apart: this one must appear because the exiftool handed over
  // was taken, and the next must not, because it would mean that the generator started one of its
  // own.
  EXPECT_NE(log.find("the exiftool started with the program kept running"), std::string::npos) << log;
  EXPECT_EQ(log.find("XFT: exiftool kept running for reads."), std::string::npos) << log;

  uint32_t kind = 0;
  // The option's stored name and its value type come from the option table, so the write below
  // uses the form under which the program looks the option up.
  strBlock name = fnkOptionName(prfDisarmXFT, &kind);
  strSetTempMark(&name);
  const uint8_t off = 1;
  ASSERT_EQ(uRegWrite(0, name, kind, &off, 1), stOk);
  const auto [without, quiet] = report();
  // The searched words are the part that both messages above have in common, so neither exiftool
  // may have been kept.
  EXPECT_EQ(quiet.find("kept running"), std::string::npos) << quiet;
}

TEST(SingleFile, SavedPreviewNeverReplacesTheUsersFile) {
  if (!haveFixtureTools() || !testenv::haveTool("identify")) GTEST_SKIP() << "ImageMagick or exiftool absent";
  const std::string jpeg = taggedJpeg(testenv::freshDir("fs"));
  ASSERT_FALSE(jpeg.empty());
  const std::string desktop = testenv::freshDir("home") + "/Desktop";
  fs::create_directories(desktop);
  // The file takes the name that the saved preview would have, so the program has to choose
  // another one.
  const std::string mine = testenv::writeFile(desktop + "/preview.jpg", "the user's own file");
  // HOME moves the Desktop into the test's own folder. By the XDG convention the user's folder
  // list lies under XDG_CONFIG_HOME, so that is moved too; otherwise a real user's setting could
  // send the picture to the real Desktop.
  pf::runResult r = pf::run({.program = kFennick,
                             .args = {"/fs", jpeg},
                             .timeoutMs = 60000,
                             .envAdd = {"HOME=" + fs::path(desktop).parent_path().string(),
                                        "XDG_CONFIG_HOME=" + fs::path(desktop).parent_path().string() + "/cfg"}});
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(testenv::readFile(mine), "the user's own file");
  // The match keeps iterators into r.out instead of a copy, so r must stay alive and unchanged
  // while m and size are in use.
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("generated preview saved as \\.\\.Desktop/'([^']+)'")))
      << r.out;
  EXPECT_NE(m[1], "preview.jpg");
  std::smatch size;
  ASSERT_TRUE(std::regex_search(r.out, size, std::regex("thumbnail generated\\. \\((\\d+)x(\\d+) px\\)")));
  std::string identified;
  testenv::run({"identify", "-format", "%wx%h", desktop + "/" + std::string(m[1])}, &identified);
  // The size printed in the report is compared with the saved picture itself, so a preview scaled
  // again or cut off while being saved would show.
  EXPECT_EQ(identified, std::string(size[1]) + "x" + std::string(size[2]));
}

TEST(SingleFile, ContactSheetOfAMovieBesideTheUsersFile) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("identify")) GTEST_SKIP() << "ffmpeg or ImageMagick absent";
  const std::string mp4 = testenv::freshDir("fsc") + "/clip.mp4";
  ASSERT_EQ(testenv::run({"ffmpeg", "-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:rate=25",
                          "-t", "2", "-c:v", "libx264", "-pix_fmt", "yuv420p", mp4}),
            0);
  const std::string home = testenv::freshDir("home");
  const std::string desktop = home + "/Desktop";
  fs::create_directories(desktop);
  const std::string mine = testenv::writeFile(desktop + "/movieContactSheet.jpg", "the user's own sheet");
  // The switch is written in capitals here and in small letters elsewhere; both forms have to
  // work.
  pf::runResult r = pf::run({.program = kFennick,
                             .args = {"/FSC", mp4},
                             .timeoutMs = 120000,
                             .envAdd = {"HOME=" + home, "XDG_CONFIG_HOME=" + home + "/cfg"}});
  if (r.out.find("could not be identified") != std::string::npos) GTEST_SKIP() << "no MOV reader registered";
  EXPECT_EQ(r.exitCode, 0) << r.out;
  EXPECT_EQ(testenv::readFile(mine), "the user's own sheet");
  EXPECT_NE(r.out.find("\ngenerating movie contact sheet...\n"), std::string::npos) << r.out;
  EXPECT_NE(r.out.find("\ncontact sheet generation completed.\n"), std::string::npos) << r.out;
  std::smatch m;
  ASSERT_TRUE(std::regex_search(r.out, m, std::regex("generated contactSheet saved as \\.\\.Desktop/'([^']+)'")))
      << r.out;
  EXPECT_NE(m[1], "movieContactSheet.jpg");
  // The stored layout's defaults: 3 columns and 12 rows of 320 x 240 frames
  // (the frames fit the edge of 320), a 10-pixel margin, the caption band.
  std::string identified;
  testenv::run({"identify", "-format", "%m %wx%h", desktop + "/" + std::string(m[1])}, &identified);
  // The width is 3 * 320 + 20 = 980 and the height 12 * 240 + 72 + 20 = 2972. The 20 is the margin
  // on both sides, the 72 the caption band, so "JPEG 980x2972" is expected.
  EXPECT_EQ(identified, "JPEG " + std::to_string(3 * 320 + 20) + "x" + std::to_string(12 * 240 + 72 + 20));
}

// ---- a host for the command loop ---------------------------------------------------------------

// Offsets in the init block that the damaged cases change.
constexpr size_t kGuard2At = 34, kCommandSizeAt = 112;

// The host side of one generator: the block, both events and the process,
// started as the main program starts it.
struct testHost {
  uint32_t block = 0;
  // The names follow the generator's view: the host sets in to wake it, and the generator sets out
  // when it has dealt with a command.
  uHandle in = 0, out = 0;
  pf::startedProcess child{};
  // A copy of the init block as the generator wrote it back. It is zero until handshake() has
  // filled it, and command() takes the thread id from it, so the handshake has to come first.
  smdInitData answer{};

  // Makes the block and the events and writes the init block; edit changes
  // its bytes before it goes out; inputFd, when set, is handed over in place
  // of the input event.
  explicit testHost(std::function<void(uint8_t*)> edit = {}, int inputFd = -1) {
    static int serial = 0;
    // The process id keeps test programs running side by side apart, and the serial number does
    // the same for several hosts within one program.
    const std::string name = "QORSMA" + std::to_string(pf::processId()) + "t" + std::to_string(++serial);
    block = smeCreate(4 << 20, name.c_str());
    in = pf::eventCreate();
    out = pf::eventCreate();
    smdTasks tasks{};
    tasks.scnImgInfos = tasks.scnImgPreviews = 1;
    tasks.imgPreviewSize = 320;
    // The largest possible value, so the size limit leaves no file out.
    tasks.scnMaxFileSize = ~uint64_t{0};
    smdInitData init = smdHostInit(static_cast<uint32_t>(pf::threadId()), tasks);
    uint8_t bytes[sizeof init];
    std::memcpy(bytes, &init, sizeof init);
    // The change is made on a copy before anything is written, so the generator finds the damage
    // at its first look; it is not started until the block is complete.
    if (edit) edit(bytes);
    smeWrite(block, bytes, sizeof bytes);
    // fnkCommsInit resets this event once it has read the init block, so commandLoop does not take
    // this signal for a first command.
    pf::eventSet(in);
    // The three descriptors arrive in the child under fixed numbers. The command line therefore
    // carries nothing but the host's process id and the block's name.
    child = pf::start({.program = kFennick,
                       .args = {"/i", std::to_string(pf::processId()) + ":0:" + name},
                       .handOver = {{smeMappingFd(block), pf::sharedBlockChildFd},
                                    {inputFd >= 0 ? inputFd : pf::fdOf(in), smdInputEventFd},
                                    {pf::fdOf(out), smdOutputEventFd}}});
  }
  ~testHost() {
    // A test that stops at a failed assertion would otherwise leave its generator running. After a
    // successful exitWithin() the handle is 0 and nothing is left to kill.
    if (child.process) {
      pf::processKill(child.process, child.pid);
      pf::processClose(child.process);
    }
    smeClose(block);
    pf::eventClose(in);
    pf::eventClose(out);
  }

  // Waits for the output event (false when the generator ended first or the
  // time ran out); the event is reset.
  bool awaitAnswer(uint32_t ms = 30000) {
    // Waiting for the process as well ends the wait at once when the generator gives up, instead
    // of after the full time. The start value 9 of which is no valid index, so it cannot pass for
    // an answer.
    const uHandle both[] = {out, child.process};
    unsigned which = 9;
    const bool ok = pf::waitAny(both, 2, ms, &which) == pf::waitResult::signalled && which == 0;
    if (ok) pf::eventReset(out);
    return ok;
  }
  // True says that the generator answered, not that it agreed: a refused command block size is
  // answered too, and the caller has to look at the fields.
  bool handshake() {
    if (!awaitAnswer()) return false;
    uint8_t* data = smeLock(block);
    if (data) std::memcpy(&answer, data, sizeof answer);
    smeUnlock(block);
    return data != nullptr;
  }
  // Sends the command and returns the block's record after the answer.
  // The command's arrays are freed.
  smdCommandRecord send(smdCommandRecord cmd) {
    EXPECT_EQ(smdPutCommandData(block, cmd), stOk);
    smdFreeResult(&cmd.result);
    // A signal left over from an earlier command would end the wait below before this one has run,
    // so out is cleared before in is set. The generator sets out after fnkDoCommand has returned,
    // so the record read at the end is complete.
    pf::eventReset(out);
    pf::eventSet(in);
    EXPECT_TRUE(awaitAnswer()) << std::hex << cmd.code;
    return smdGetCommandData(block);
  }
  // Without a path the record's path stays empty, which the tests also use for a read that names
  // no file.
  smdCommandRecord command(uint32_t code, const std::string& path = {}) const {
    smdCommandRecord c = smdCommandStart(code, answer.threadId);
    if (!path.empty()) c.result.path = strFromFileName(path);
    return c;
  }
  // The exit code once the generator ended within the time; -100 otherwise.
  int exitWithin(uint32_t ms) {
    unsigned which = 0;
    if (pf::waitAny(&child.process, 1, ms, &which) != pf::waitResult::signalled) return -100;
    siginfo_t si{};
    ::waitid(P_PIDFD, static_cast<id_t>(pf::fdOf(child.process)), &si, WEXITED);
    pf::processClose(child.process);
    child.process = 0;
    return si.si_code == CLD_EXITED ? si.si_status : -si.si_status;
  }
};

// The count is in bytes and the text in UTF-16 units, hence the division by 2.
std::string textOfArray(const DA& a) {
  return a.data ? strToFileName(std::u16string_view(reinterpret_cast<const char16_t*>(a.data), a.count / 2)) : "";
}
DA textArray(const std::u16string& s) {
  strBlock b = strFromView(s);
  b.cacheIndex = 0;
  return b;
}

TEST(CommandLoop, HandshakeCapabilitiesAndReadingJpeg) {
  if (!haveFixtureTools()) GTEST_SKIP() << "ImageMagick or exiftool absent";
  const std::string jpeg = taggedJpeg(testenv::freshDir("ipc"));
  ASSERT_FALSE(jpeg.empty());
  const uint32_t level = 1;  // the generator's log, read at the end
  ASSERT_EQ(uRegWrite(0, strFromAnsi("prfLoggingLevel", 0, true), regDword, &level, 4), stOk);
  testHost h;
  ASSERT_NE(h.child.process, 0u);
  ASSERT_TRUE(h.handshake());
  EXPECT_TRUE(smdCheckInitData(h.answer));
  EXPECT_EQ(h.answer.version, smdVersion);
  EXPECT_NE(h.answer.threadId, static_cast<uint32_t>(pf::threadId()));
  EXPECT_EQ(h.answer.capabilities.size, smdCapabilitiesSize);
  EXPECT_EQ(h.answer.capabilities.movieLayer, 1);
  EXPECT_NE(h.answer.capabilities.movieLayerVersion, 0u);
  // fnkCommsInit fills both fields from one load of the library, so they are either both set or
  // both zero.
  EXPECT_EQ(h.answer.capabilities.libRaw != 0, h.answer.capabilities.libRawValue != 0);

  // 03 on a JPEG: its facts, EXIF and IPTC entries and a preview.
  smdCommandRecord first = h.command(smdCmdReadFile, jpeg);
  first.result.item.itemId = 7;
  first.result.item.parentId = 3;
  // This is deliberately not the size of the picture: the log check at the end looks for exactly
  // this number, which shows that the logged size comes from the command and not from the disk.
  first.result.item.size = 123456789;
  smdCommandRecord reply = h.send(first);
  EXPECT_EQ(reply.done, 1);
  EXPECT_EQ(reply.result.facts.mediaType, 1001u);
  EXPECT_EQ(reply.result.facts.width, 640u);
  EXPECT_EQ(reply.result.facts.height, 480u);
  EXPECT_EQ(reply.result.facts.gotExif, 1);
  EXPECT_EQ(reply.result.facts.gotIptc, 1);
  EXPECT_GT(reply.result.metadata.used, 0u);
  // The check has to stop the test, since the comparison below reads three bytes of the preview.
  ASSERT_GT(reply.result.preview.count, 3u);
  EXPECT_EQ(std::memcmp(reply.result.preview.data, "\xFF\xD8\xFF", 3), 0);
  // The picture is 640 pixels wide, so 320 shows that the edge length from the init block's task
  // set was applied.
  EXPECT_EQ(reply.result.facts.previewWidth, 320);
  EXPECT_EQ(textOfArray(reply.result.path), jpeg);
  smdFreeResult(&reply.result);

  // An attached task set without previews holds for its one command.
  smdCommandRecord noPreviews = h.command(smdCmdReadFile, jpeg);
  noPreviews.hasTasks = 1;
  noPreviews.tasks = h.answer.tasks;
  noPreviews.tasks.scnImgPreviews = 0;
  reply = h.send(noPreviews);
  EXPECT_EQ(reply.done, 1);
  EXPECT_EQ(reply.result.preview.count, 0u);
  smdFreeResult(&reply.result);
  // This command attaches no task set, so a preview must come back: the set of the command before
  // it has not replaced the one from the handshake.
  reply = h.send(h.command(smdCmdReadFile, jpeg));
  EXPECT_GT(reply.result.preview.count, 0u);
  smdFreeResult(&reply.result);

  // 02 replaces the task set for good.
  smdCommandRecord tasks = h.command(smdCmdSetTasks);
  tasks.tasks = h.answer.tasks;
  tasks.tasks.scnImgPreviews = 0;
  reply = h.send(tasks);
  EXPECT_EQ(reply.done, 1);
  smdFreeResult(&reply.result);
  reply = h.send(h.command(smdCmdReadFile, jpeg));
  EXPECT_EQ(reply.done, 1);
  EXPECT_EQ(reply.result.preview.count, 0u);
  smdFreeResult(&reply.result);

  // 01 counts the files read.
  reply = h.send(h.command(smdCmdCapabilities));
  EXPECT_EQ(reply.done, 1);
  smdCapabilities c;
  std::memcpy(&c, reply.answer01, sizeof c);
  // Four read commands have been sent so far: the first, the one without previews, the one after
  // it, and the one after the task set was replaced. Setting tasks and this query do not count.
  EXPECT_EQ(c.reserved4, 4u);
  EXPECT_EQ(c.movieLayer, 1);
  smdFreeResult(&reply.result);

  // 04 and 05: no Google Earth here.
  for (uint32_t code : {smdCmdGetGeView, smdCmdSetGeView}) {
    smdCommandRecord ge = h.command(code);
    // The record goes out with done already set, so the 0 in the reply must have been written by
    // the generator.
    ge.done = 1;
    reply = h.send(ge);
    EXPECT_EQ(reply.done, 0) << code;
    EXPECT_EQ(static_cast<int32_t>(reply.errorCode), -1) << code;
    smdFreeResult(&reply.result);
  }

  // Codes beside the range get no answer and count no fault.
  for (int i = 0; i < 7; ++i) {
    smdCommandRecord odd = h.command(i % 2 ? 0x0C5D000C : 0x0C5D0000);
    reply = h.send(odd);
    EXPECT_EQ(reply.done, 0);
    smdFreeResult(&reply.result);
  }
  // A read of a missing path is not answered either.
  reply = h.send(h.command(smdCmdReadFile));
  EXPECT_EQ(reply.done, 0);
  smdFreeResult(&reply.result);

  // The terminate text ends it with a normal shutdown.
  smdCommandRecord bye = h.command(smdCmdReadFile, "hlvFennickTERMINATE");
  reply = h.send(bye);
  EXPECT_EQ(reply.done, 0);
  smdFreeResult(&reply.result);
  EXPECT_EQ(h.exitWithin(10000), 0);

  // The generator's line of each file read names the file's size.
  const std::string log = testenv::readFile(logFiles::defaultFolder() + "/FennickEvents.log");
  const size_t line = log.find(":-------- ");
  ASSERT_NE(line, std::string::npos) << log;
  EXPECT_NE(log.substr(line, log.find('\n', line) - line).find("123.456.789"), std::string::npos) << log;
}

TEST(CommandLoop, XmpEditsReachTheFile) {
  if (!haveFixtureTools()) GTEST_SKIP() << "ImageMagick or exiftool absent";
  const std::string jpeg = taggedJpeg(testenv::freshDir("xmp"));
  ASSERT_FALSE(jpeg.empty());
  testHost h;
  ASSERT_TRUE(h.handshake());

  smdCommandRecord rating = h.command(smdCmdSetRating, jpeg);
  rating.result.facts.rating = 4;
  smdCommandRecord reply = h.send(rating);
  EXPECT_EQ(reply.done, 1);
  smdFreeResult(&reply.result);

  smdCommandRecord city = h.command(smdCmdSetXmpString, jpeg);
  city.tasks.paramWord = 91;  // the city
  // The text of an edit travels in the array that carries the preview picture in the answer to a
  // read command.
  city.result.preview = textArray(u"Wien");
  reply = h.send(city);
  EXPECT_EQ(reply.done, 1);
  smdFreeResult(&reply.result);

  smdCommandRecord keywords = h.command(smdCmdEditKeywords, jpeg);
  keywords.tasks.paramWord = 2;  // add
  // A carriage return separates the entries and a bar the levels within one: the list holds
  // "alpha" and the entry "Wien" below "Places".
  keywords.result.preview = textArray(u"alpha\rPlaces|Wien");
  reply = h.send(keywords);
  EXPECT_EQ(reply.done, 1) << static_cast<int32_t>(reply.errorCode);
  EXPECT_NE(textOfArray(reply.result.preview).find("alpha"), std::string::npos);
  // The hierarchical form comes back in the metadata array, apart from the plain list in the
  // preview array. The string is the caller's to free.
  strBlock hierarchy = fdaGetString(&reply.result.metadata, 0, 2138);
  EXPECT_NE(strToFileName(hierarchy).find("Places|Wien"), std::string::npos);
  memFreeDA(&hierarchy);
  smdFreeResult(&reply.result);

  smdCommandRecord people = h.command(smdCmdEditPeople, jpeg);
  people.tasks.paramWord = 3;  // replace
  people.result.preview = textArray(u"Ann\rBen");
  reply = h.send(people);
  EXPECT_EQ(reply.done, 1) << static_cast<int32_t>(reply.errorCode);
  smdFreeResult(&reply.result);

  smdCommandRecord notes = h.command(smdCmdEditAnnotations, jpeg);
  notes.result.preview = textArray(u"colour=blue");
  reply = h.send(notes);
  EXPECT_EQ(reply.done, 1);
  EXPECT_NE(textOfArray(reply.result.preview).find("colour=blue"), std::string::npos);
  smdFreeResult(&reply.result);

  // 0B: a normal shutdown.
  pf::eventReset(h.out);
  // Here the event alone is awaited and the answered record is not read, unlike in send().
  smdCommandRecord terminate = h.command(smdCmdTerminate);
  EXPECT_EQ(smdPutCommandData(h.block, terminate), stOk);
  pf::eventSet(h.in);
  EXPECT_TRUE(h.awaitAnswer());
  EXPECT_EQ(h.exitWithin(10000), 0);

  // exiftool reads the finished file after the generator has ended, so the edits are confirmed by
  // a second program and not just by the generator's own replies.
  QJsonObject j = exiftoolJson(jpeg, {"-XMP:Rating", "-XMP:City", "-XMP:Subject", "-XMP:PersonInImage"});
  EXPECT_EQ(j["Rating"].toInt(), 4);
  EXPECT_EQ(j["City"].toString(), "Wien");
  // exiftool gives several values as a JSON array but a single one as plain text; going through a
  // variant turns both into a list. The picture already had a keyword, so the test asks whether
  // "alpha" is contained, while the people were replaced and must match exactly.
  EXPECT_TRUE(j["Subject"].toVariant().toStringList().contains("alpha"));
  EXPECT_EQ(j["PersonInImage"].toVariant().toStringList(), QStringList({"Ann", "Ben"}));
}

TEST(CommandLoop, DamagedBlocksAndForeignIdsEndIt) {
  {
    testHost h;
    ASSERT_TRUE(h.handshake());
    // Six damaged guards, with sound commands between them.
    for (int i = 0; i < 6; ++i) {
      // The sound commands show two things: commandLoop never sets its fault count back, and the
      // generator still works after five faults, as the sixth round begins with a good answer.
      smdCommandRecord good = h.send(h.command(smdCmdCapabilities));
      EXPECT_EQ(good.done, 1);
      smdFreeResult(&good.result);
      uint8_t* data = smeLock(h.block);
      ASSERT_NE(data, nullptr);
      const uint32_t bad = 7;
      std::memcpy(data + offsetof(smeCommandData, guard2), &bad, sizeof bad);
      smeUnlock(h.block);
      pf::eventReset(h.out);
      pf::eventSet(h.in);
      // commandLoop sets the output event before it compares the count with the limit, so even the
      // fault that ends it is signalled.
      EXPECT_TRUE(h.awaitAnswer()) << i;  // answered by the event alone
    }
    // Giving up after too many faults still leads through the normal shutdown, and fnkMain returns
    // 0 whenever the command loop was entered.
    EXPECT_EQ(h.exitWithin(10000), 0);
  }
  {
    testHost h;
    ASSERT_TRUE(h.handshake());
    // One command with another thread id ends the generator at once, unlike a damaged guard, which
    // has to be repeated.
    smdCommandRecord foreign = smdCommandStart(smdCmdCapabilities, h.answer.threadId + 1);
    EXPECT_EQ(smdPutCommandData(h.block, foreign), stOk);
    pf::eventSet(h.in);
    EXPECT_EQ(h.exitWithin(10000), 0);
    // The host made the block and still holds it, so it can be read after the generator has gone.
    // An untouched done shows that the command was not carried out.
    smdCommandRecord left = smdGetCommandData(h.block);
    EXPECT_EQ(left.done, 0);
    smdFreeResult(&left.result);
  }
}

TEST(CommandLoop, HandshakeRefusals) {
  // Sound guards, but a command block size it does not speak: the
  // incompatible answer.
  {
    testHost h([](uint8_t* b) {
      const uint32_t v = 400;
      std::memcpy(b + kCommandSizeAt, &v, sizeof v);
    });
    ASSERT_TRUE(h.handshake());
    EXPECT_EQ(h.answer.commandSize, smdIncompatibleCommandSize);
    EXPECT_EQ(h.answer.incompatible, smdIncompatible);
    EXPECT_EQ(h.answer.version, smdVersion);
    // The refusal makes fnkCommsInit fail, so the program leaves through the failsafe exit with
    // -1, seen here as 255, and the command loop is never entered.
    EXPECT_EQ(h.exitWithin(10000), 255);
  }
  // A broken guard at 34: no answer at all.
  {
    // Flipping the bits of one byte is sure to change the guard, whatever its value is.
    testHost h([](uint8_t* b) { b[kGuard2At] ^= 0xFF; });
    // The wait normally ends early, because the end of the process is noticed as well.
    EXPECT_FALSE(h.awaitAnswer(10000));
    EXPECT_EQ(h.exitWithin(10000), 255);
  }
  // A descriptor at 22 that is no eventfd is refused.
  {
    int p[2];
    ASSERT_EQ(::pipe2(p, O_CLOEXEC), 0);
    // The read end of a pipe is a valid, open descriptor, so the refusal has to come from its kind
    // and not from its absence.
    testHost h({}, p[0]);
    EXPECT_FALSE(h.awaitAnswer(10000));
    EXPECT_EQ(h.exitWithin(10000), 255);
    ::close(p[0]);
    ::close(p[1]);
  }
}

// The host side of the killed-host case: started by the test below, it
// starts a generator, writes its process id and waits to be killed.
TEST(KilledHost, Serve) {
  // The variable is set by the test that starts this one. In an ordinary run of the whole program
  // it is missing, and the case must not wait here for ever.
  const char* pidFile = std::getenv("ORV_FNK_PID_FILE");
  if (!pidFile) GTEST_SKIP() << "run by CommandLoop.KilledHostEndsTheGenerator";
  ::prctl(PR_SET_PDEATHSIG, SIGKILL);
  // It is never deleted, as the destructor would kill the generator itself; the point is that the
  // generator notices the host's death on its own.
  testHost* h = new testHost;  // left to the kill
  if (!h->handshake()) std::_Exit(3);
  // The parent waits for the file to exist and reads it at once. Writing under another name and
  // renaming makes it appear complete, so a half-written number is never read.
  testenv::writeFile(std::string(pidFile) + ".tmp", std::to_string(h->child.pid));
  fs::rename(std::string(pidFile) + ".tmp", pidFile);
  for (;;) ::pause();
}

TEST(CommandLoop, KilledHostEndsTheGenerator) {
  const std::string pidFile = testenv::freshDir("killed") + "/pid";
  // The host is this same test program, limited to one case. The link is resolved here because
  // /proc/self names whichever process looks at it.
  pf::startedProcess host = pf::start({.program = fs::read_symlink("/proc/self/exe").string(),
                                       .args = {"--gtest_filter=KilledHost.Serve"},
                                       .envAdd = {"ORV_FNK_PID_FILE=" + pidFile}});
  ASSERT_NE(host.process, 0u);
  const auto deadline = clk::now() + std::chrono::seconds(60);
  while (!fs::exists(pidFile) && clk::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ASSERT_TRUE(fs::exists(pidFile));
  const int generator = std::stoi(testenv::readFile(pidFile));
  // The generator is the killed host's child, not this process's, so it is opened by its id. That
  // happens before the kill, while the id surely still belongs to it.
  uHandle g = pf::processOpen(generator);
  ASSERT_NE(g, 0u);
  ::kill(host.pid, SIGKILL);
  pf::processClose(host.process);
  const auto killed = clk::now();
  unsigned which = 0;
  // The wait is longer than the limit checked next, so a slow end shows up as too late and not
  // just as missing. Ending within a second means that commandLoop was woken by the host's process
  // handle; its idle wait alone takes 15 s unless it is shortened.
  EXPECT_EQ(pf::waitAny(&g, 1, 5000, &which), pf::waitResult::signalled);
  EXPECT_LT(clk::now() - killed, std::chrono::milliseconds(1000));
  pf::processClose(g);
}

}  // namespace

// One file of each video kind (and a BMP picture): identified, with the
// size, frame rate and running time ffprobe gives.
// Fennick's report of a movie against ffprobe: size, frame rate, running
// time within a second. The report.
std::string expectReportLikeFfprobe(const std::string& file) {
  // The checks here are of the EXPECT kind because the function returns a value, and gtest's
  // ASSERT macros need a void function. A failed check therefore still lets the rest run.
  pf::runResult r = runFennick({"/f", file});
  EXPECT_EQ(r.status, pf::runStatus::exited);
  EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
  std::string probe;
  testenv::run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                "stream=width,height,r_frame_rate:format=duration", "-of", "default=nw=1", file},
               &probe);
  auto field = [&](const std::string& k) {
    std::smatch m;
    return std::regex_search(probe, m, std::regex(k + "=([^\\n]*)")) ? std::string(m[1]) : std::string();
  };
  // What ffprobe does not find (a file without a video stream, no running
  // time) the report has no line for either.
  const std::string width = field("width"), rate = field("r_frame_rate"), duration = field("duration");
  EXPECT_EQ(reportValue(r.out, "width"), width.empty() ? "" : width + " px ") << r.out;
  EXPECT_EQ(reportValue(r.out, "height"), width.empty() ? "" : field("height") + " px");
  // ffprobe writes N/A for a value it does not know. Testing for a leading digit rejects that and
  // an empty string, on both of which std::stod would throw.
  const auto number = [](const std::string& t) { return !t.empty() && std::isdigit(static_cast<unsigned char>(t[0])); };
  // The rate comes as a fraction: for "30000/1001" the first stod stops at the slash, and 30000 /
  // 1001 gives about 29.97. For "0/0" the division gives no number, the comparison below is false
  // and the rate is not checked.
  const double fps = number(rate) ? std::stod(rate) / std::stod(rate.substr(rate.find('/') + 1)) : 0;
  if (fps > 0) {
    EXPECT_NEAR(std::stod(reportValue(r.out, "framerate") + "0"), fps, 0.01) << r.out;
  }
  if (number(duration) && std::stod(duration) >= 1) {
    // The added 0 makes a missing line read as 0, so it fails the comparison instead of throwing.
    // After "3 sec." it changes nothing, as the number ends at the blank. Clips shorter than a
    // second are left out because the tolerance would cover them anyway.
    EXPECT_NEAR(std::stod(reportValue(r.out, "duration") + "0"), std::stod(duration), 1.0) << r.out;
  }
  return r.out;
}

TEST(SingleFile, VideoKindsAgreeWithFfprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  const std::string dir = testenv::freshDir("kinds");
  struct row {
    const char* name;
    std::vector<std::string> args;
    // A null pointer means that the codec line is not compared for this kind.
    const char* codec;  // the codec line, when the kind reports one
  } rows[] = {
      {"a.avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "libmp3lame"}, "XVID"},
      // ffmpeg's frame came with the facts: its codec name.
      {"f.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, "flv1"},
      {"p.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}, nullptr},
      {"t.ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}, nullptr},
      {"w.wmv", {"-c:v", "wmv2", "-c:a", "wmav2"}, nullptr},
      {"d.dv", {"-c:v", "dvvideo", "-s", "720x576", "-r", "25", "-pix_fmt", "yuv420p", "-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2"},
       nullptr},
      {"m.m2ts", {"-c:v", "mpeg2video", "-c:a", "mp2", "-f", "mpegts", "-mpegts_m2ts_mode", "1"}, nullptr},
      {"k.mkv", {"-c:v", "libx264", "-c:a", "aac"}, nullptr},
      {"b.webm", {"-c:v", "libvpx", "-b:v", "200k", "-c:a", "libvorbis"}, nullptr},
      {"g.3gp", {"-c:v", "h263", "-s", "352x288", "-c:a", "aac", "-ar", "8000", "-ac", "1"}, nullptr},
      {"x.mxf", {"-c:v", "mpeg2video", "-r", "25", "-c:a", "pcm_s16le", "-ar", "48000"}, nullptr},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    // The row's arguments follow both inputs, so ffmpeg applies them to the output, and they may
    // override the source's 320 x 240. The DV and 3GP rows do so, since those encoders accept just
    // certain picture sizes. Unless a row names a format with -f, the file name's ending chooses
    // the container.
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i",
                                  "testsrc=size=320x240:rate=25:duration=4", "-f", "lavfi", "-i", "sine=duration=4"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0);
    const std::string out = expectReportLikeFfprobe(file);
    if (c.codec) {
      EXPECT_EQ(reportValue(out, "codec"), c.codec);
    }
  }
}

// The corpus's movies and bitmap against exiftool (skipped when absent).
TEST(SingleFile, CorpusMoviesAndBitmapAgreeWithExiftool) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "corpus or exiftool absent";
  int checked = 0;
  for (const char* name : {"exiftool-images/MXF.mxf", "exiftool-images/Matroska.mkv"}) {
    const std::string path = corpus + "/" + name;
    if (!fs::exists(path)) continue;
    SCOPED_TRACE(name);
    // exiftool's header samples, cut short: ffprobe reads nothing of them,
    // so exiftool's reading of the header is the reference.
    pf::runResult r = runFennick({"/f", path});
    EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
    QJsonObject j = exiftoolJson(path, {"-ImageWidth", "-ImageHeight", "-VideoFrameRate", "-Duration"});
    // A tag that exiftool does not give reads as 0, and the report is then expected to have no
    // size lines at all.
    const int width = j["ImageWidth"].toInt();
    EXPECT_EQ(reportValue(r.out, "width"), width ? std::to_string(width) + " px " : "") << r.out;
    EXPECT_EQ(reportValue(r.out, "height"), width ? std::to_string(j["ImageHeight"].toInt()) + " px" : "") << r.out;
    // The frame rate of the cut Matroska sample comes from its track's
    // default duration, which only exiftool reads without frames.
    if (j["VideoFrameRate"].toDouble() > 0) {
      // An absent frame rate stops the test with the report's text, which says more than a
      // comparison with 0.
      ASSERT_FALSE(reportValue(r.out, "framerate").empty()) << r.out;
      EXPECT_NEAR(std::stod(reportValue(r.out, "framerate") + "0"), j["VideoFrameRate"].toDouble(), 0.01) << r.out;
    }
    if (j["Duration"].toDouble() >= 1) {
      EXPECT_NEAR(std::stod(reportValue(r.out, "duration") + "0"), j["Duration"].toDouble(), 1.0) << r.out;
    }
    ++checked;
  }
  const std::string bmp = corpus + "/exiftool-images/BMP.bmp";
  if (fs::exists(bmp)) {
    pf::runResult r = runFennick({"/f", bmp});
    EXPECT_NE(r.out.find("file scanned and identified."), std::string::npos) << r.out;
    QJsonObject j = exiftoolJson(bmp, {"-ImageWidth", "-ImageHeight"});
    EXPECT_EQ(reportValue(r.out, "width"), std::to_string(j["ImageWidth"].toInt()) + " px ") << r.out;
    EXPECT_EQ(reportValue(r.out, "height"), std::to_string(j["ImageHeight"].toInt()) + " px") << r.out;
    ++checked;
  }
  // As with the camera pictures, a run that found no file to compare counts as skipped and not as
  // passed.
  if (!checked) GTEST_SKIP() << "none of the files in the corpus";
}
