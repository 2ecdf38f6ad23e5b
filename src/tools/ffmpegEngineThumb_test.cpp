// The frame grab with ffmpeg: real movies made here, with a wrapper that
// records ffmpeg's arguments, and fake ffmpegs that fail fast or slowly.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <clocale>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "imaging/picture.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "system/fileEngine.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"
#include "tools/ffmpegEngine.h"
#include "toolsFixtures_test.h"

namespace {

using toolsTest::owned;

// Both are needed: ffmpeg makes the test movies, while ffprobe goes into the tool folder and
// serves videoStream. The tests skip when either is absent.
bool haveFFmpeg() { return testenv::haveTool("ffmpeg") && testenv::haveTool("ffprobe"); }

// The tool folder: ffprobe is the real one, ffmpeg the body given (which
// finds the real one as $REAL) after it noted its arguments in args.log.
struct toolFolder {
  std::string dir;
  explicit toolFolder(const std::string& ffmpegBody = "exec \"$REAL\" \"$@\"\n") {
    dir = testenv::freshDir("tools");
    const std::string real = pf::findProgram("ffmpeg");
    // The arguments are noted before the body runs, so a body that exits with 1 still leaves its
    // line. echo joins them with spaces, which loses the borders between arguments, and >> keeps
    // the runs in order.
    testenv::writeFile(dir + "/ffmpeg", "#!/bin/sh\nREAL='" + real + "'\necho \"$@\" >> '" + dir +
                                            "/args.log'\n" + ffmpegBody);
    testenv::writeFile(dir + "/ffprobe", "#!/bin/sh\nexec '" + pf::findProgram("ffprobe") + "' \"$@\"\n");
    ::chmod((dir + "/ffmpeg").c_str(), 0755);
    ::chmod((dir + "/ffprobe").c_str(), 0755);
  }
  // Gives the grabs in the order they ran, one string of space-joined arguments for each run.
  std::vector<std::string> runs() const {
    std::string all = testenv::readFile(dir + "/args.log");
    std::vector<std::string> lines;
    size_t at = 0;
    // Only the grabs: the presence check runs ffmpeg too.
    for (size_t nl; (nl = all.find('\n', at)) != std::string::npos; at = nl + 1)
      if (all.compare(at, nl - at, "-version") != 0 && all.substr(at, nl - at).find("-frames:v") != std::string::npos)
        lines.push_back(all.substr(at, nl - at));
    return lines;
  }
};

// Points the folder option at the tool folder and forces a new look, because the engine keeps the
// result of its last look and each test brings its own folder. Declare it after the toolFolder
// whose scripts it uses.
struct session {
  logPrefs prefs{0};
  explicit session(const toolFolder& tools) {
    optionsRecord* r = optRecord();
    // The record owns this string, so the old one is freed before the new one takes its place.
    memFreeDA(&r->prfScnFFmpegPath);
    r->prfScnFFmpegPath = strFromFileName(tools.dir);
    EXPECT_TRUE(ffeAvailable(true, false, true));
  }
  ~session() { optReleaseRecord(); }
};

std::string makeMovie(const std::string& name, const std::vector<std::string>& args) {
  std::string file = testenv::freshDir("movie") + "/" + name;
  std::vector<std::string> a = {"-v", "error", "-y"};
  a.insert(a.end(), args.begin(), args.end());
  // ffmpeg applies options to the output named after them, so the file must come last.
  a.push_back(file);
  pf::runResult r = toolsTest::tool("ffmpeg", a);
  EXPECT_TRUE(r.ok()) << r.out;
  return file;
}

// 100 s at five frames a second, small.
std::string hundredSeconds() {
  // With a length of 100 s a percentage and its second are the same number, so 50 % must show as
  // -ss 50.000000. A key frame at least every 25 frames, which is 5 s here, keeps the seeks short.
  return makeMovie("long.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=5:duration=100", "-c:v", "libx264",
                                "-g", "25"});
}

struct grab {
  imgBlob b{};
  movieInfoRecord info{};
  ~grab() { memFreeDA(&b); }
  // A JPEG starts with FF D8. The size is checked first so that an empty grab is not read.
  bool isJpeg() const { return b.count > 3 && b.data[0] == 0xFF && b.data[1] == 0xD8; }
};

// The percentage and the seconds are alternatives: the tests pass -1 for the one that is not
// meant.
void grabAt(grab* g, const std::string& file, int16_t percent, double seconds, uint16_t edge, bool cover = false,
            bool retry = true) {
  owned p(file);
  // Zero would name stream 0 as the cover, so -1 stands for no cover known.
  g->info.coverArtStream = -1;
  g->b = ffeThumbnail(p.s, percent, seconds, edge, &g->info, retry, false, nullptr, cover, nullptr, 6000);
}

// The reference values come from the ffprobe on PATH, run directly and not through the engine or
// the tool folder.
QJsonObject videoStream(const std::string& file) {
  std::string out;
  testenv::run({"ffprobe", "-v", "error", "-of", "json", "-show_streams", "-select_streams", "v:0", file}, &out);
  return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object()["streams"].toArray()[0].toObject();
}

}  // namespace

TEST(ffmpegThumbnail, TimeOutTiers) {
  // V in the remarks is kbps × seconds / 8, the movie's size in kilobytes: 8000 × 300 / 8 =
  // 300,000 stays in the 16000 tier, and one second more gives 301,000 and 22000. Codec and bit
  // rate can raise the result on their own: the ProRes row has a V of only 12.5.
  struct {
    const char* codec;
    uint32_t kbps;
    double seconds;
    uint32_t expect;
  } const cases[] = {
      {"avc1", 1000, 10, 6000},        // V = 1,250
      {"avc1", 10000, 60, 16000},      // V = 75,000
      {"avc1", 13000, 10, 11000},      // the bit-rate floor; V = 16,250
      {"apch", 100, 1, 11000},         // ProRes 422 HQ of any size
      {"avc1", 8000, 300, 16000},      // V = 300,000 exactly: not above the second tier
      {"avc1", 8000, 301, 22000},      // V = 301,000
      {"avc1", 8000, 1000, 28000},     // V = 1,000,000
      {"avc1", 20000, 1000, 36000},    // V = 2,500,000
      {"avc1", 80000, 1000, 49000},    // V = 10,000,000
      {"avc1", 1000, -1, 6000},        // no duration
  };
  for (const auto& c : cases)
    EXPECT_EQ(ffeThumbnailTimeout(ftCode(c.codec), c.kbps, c.seconds, 6000), c.expect) << c.kbps << " " << c.seconds;
}

TEST(ffmpegThumbnail, ArgumentVectorInTheCLocale) {
  owned movie("/m/a b.mov"), png("/t/x.png");
  const char* had = std::setlocale(LC_NUMERIC, nullptr);
  // A null locale only asks for the current one. The answer is copied because a later setlocale
  // may overwrite the text it points to.
  std::string saved = had ? had : "C";
  const bool german = std::setlocale(LC_NUMERIC, "de_DE.UTF-8") != nullptr;
  // Under a German locale plain number formatting would give 99,600000, which ffmpeg does not take
  // as 99.6 s. The path with a space stays one element and needs no quoting.
  auto a = ffeThumbnailArguments(movie.s, 99.6, false, -1, false, png.s);
  std::vector<std::u16string> expect = {u"-ss",     u"99.600000", u"-i", u"/m/a b.mov", u"-f", u"image2", u"-update",
                                        u"1",       u"-frames:v", u"1",  u"/t/x.png"};
  EXPECT_EQ(a, expect);
  // For a cover the time 3 produces no -ss, and -map 0:2 picks the stream instead. The fifth
  // argument adds the scale filter.
  a = ffeThumbnailArguments(movie.s, 3, true, 2, true, png.s);
  expect = {u"-i", u"/m/a b.mov", u"-map", u"0:2", u"-f", u"image2", u"-update", u"1", u"-frames:v", u"1",
            u"-vf", u"scale=iw*sar:ih", u"/t/x.png"};
  EXPECT_EQ(a, expect);
  // Restored before GTEST_SKIP, which returns from the test: the locale belongs to the process and
  // would reach later tests.
  std::setlocale(LC_NUMERIC, saved.c_str());
  if (!german) GTEST_SKIP() << "no German locale to check the decimal point under";
}

TEST(ffmpegThumbnail, PercentagesWithTheEndsPulledIn) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg absent";
  const std::string file = hundredSeconds();
  toolFolder tools;
  session s(tools);
  const char* had = std::setlocale(LC_ALL, nullptr);
  std::string saved = had ? had : "C";
  std::setlocale(LC_ALL, "de_DE.UTF-8");  // the time point reads the same
  // In the 100 s movie 0 % becomes 0.4 s and 100 % becomes 99.6 s, since at the very end no frame
  // is left to grab.
  for (int16_t percent : {0, 50, 100}) {
    grab g;
    grabAt(&g, file, percent, -1.0, 64);
    ASSERT_TRUE(g.isJpeg()) << percent;
    EXPECT_LE(std::max(g.info.previewWidth, g.info.previewHeight), 64) << percent;
    // 160x120 fitted into an edge of 64 gives 64x48, while info.width keeps the movie's own 160.
    EXPECT_EQ(g.info.previewWidth, 64);
    EXPECT_EQ(g.info.width, 160u);
    EXPECT_GT(g.info.grabMs, 0u);
  }
  std::setlocale(LC_ALL, saved.c_str());
  auto runs = tools.runs();
  ASSERT_EQ(runs.size(), 3u);
  const char* points[] = {"-ss 0.400000 -i ", "-ss 50.000000 -i ", "-ss 99.600000 -i "};
  for (size_t i = 0; i < 3; ++i) {
    // rfind with position 0 can match only at the start, so this checks that the line begins with
    // the time point, ahead of the input. Placed there, ffmpeg seeks in the input instead of
    // decoding up to the point.
    EXPECT_EQ(runs[i].rfind(points[i], 0), 0u) << runs[i];
    EXPECT_EQ(runs[i].find("-vf"), std::string::npos) << "square pixels from a percentage: no filter";
    EXPECT_NE(runs[i].find(" -f image2 -update 1 -frames:v 1 "), std::string::npos);
  }
  // Explicit seconds always carry the filter.
  grab g;
  grabAt(&g, file, -1, 10.0, 64);
  EXPECT_TRUE(g.isJpeg());
  EXPECT_NE(tools.runs().back().find("-ss 10.000000 -i "), std::string::npos);
  EXPECT_NE(tools.runs().back().find("-vf scale=iw*sar:ih"), std::string::npos);
  // No PNG stays behind.
  strBlock tmp = ffeTempFolder();
  // Other files may lie in the temporary folder, so only names that begin with the engine's prefix
  // count.
  for (const auto& e : std::filesystem::directory_iterator(strToFileName(tmp)))
    EXPECT_EQ(e.path().filename().string().rfind("hlvFFEthumb-", 0), std::string::npos) << e.path();
  memFreeDA(&tmp);
}

TEST(ffmpegThumbnail, CoverArtModeMapsTheCoverStream) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg absent";
  // Stream 1 holds a single PNG of 48x64 marked attached_pic. Its shape differs from the 160x120
  // frames, so the preview's size tells which stream was grabbed.
  const std::string file =
      makeMovie("cover.mp4", {"-f", "lavfi", "-i", "testsrc=size=160x120:rate=25:duration=2", "-f", "lavfi", "-i",
                              "color=red:size=48x64:duration=1", "-map", "0:v", "-map", "1:v", "-c:v:0", "libx264",
                              "-c:v:1", "png", "-disposition:v:1", "attached_pic", "-frames:v:1", "1"});
  toolFolder tools;
  session s(tools);
  grab cover;
  grabAt(&cover, file, 50, -1.0, 320, true);
  ASSERT_TRUE(cover.isJpeg());
  EXPECT_EQ(cover.info.previewIsCoverArt, 1);
  EXPECT_EQ(cover.info.previewWidth, 48);  // the cover, not a frame
  EXPECT_EQ(cover.info.previewHeight, 64);
  std::string run = tools.runs().back();
  // The 50 % passed above must leave no trace, because a cover has no time point.
  EXPECT_EQ(run.find("-ss"), std::string::npos) << run;
  EXPECT_NE(run.find(" -map 0:1 "), std::string::npos) << run;

  // Cover art asked of a movie without a cover: a frame at the point.
  const std::string plain = hundredSeconds();
  grab frame;
  grabAt(&frame, plain, 50, -1.0, 320, true);
  EXPECT_TRUE(frame.isJpeg());
  EXPECT_EQ(frame.info.previewIsCoverArt, 0);
  EXPECT_EQ(tools.runs().back().rfind("-ss 50.000000 -i ", 0), 0u);
}

TEST(ffmpegThumbnail, AnamorphicMovieTakesItsDisplayWidth) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg absent";
  const std::string file = makeMovie(
      "sar.mp4", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-vf", "setsar=4/3", "-c:v", "libx264"});
  toolFolder tools;
  session s(tools);
  grab g;
  grabAt(&g, file, 50, -1.0, 1000);
  ASSERT_TRUE(g.isJpeg());
  QJsonObject v = videoStream(file);
  QStringList dar = v["display_aspect_ratio"].toString().split(':');
  ASSERT_EQ(dar.size(), 2);
  // 320x240 with 4:3 pixels has a display aspect of 16:9, so the width is 240 × 16 / 9 = 426.67,
  // rounded to 427.
  const uint32_t displayWidth = uint32_t(v["height"].toInt() * dar[0].toDouble() / dar[1].toDouble() + 0.5);
  EXPECT_EQ(g.info.nonSquarePixels, 1);
  EXPECT_NEAR(g.info.width, displayWidth, 1);  // 320 × 4/3, as the scale filter rounds it
  EXPECT_EQ(g.info.height, uint32_t(v["height"].toInt()));
  EXPECT_NE(tools.runs().back().find("-vf scale=iw*sar:ih"), std::string::npos);
}

TEST(ffmpegThumbnail, EarlyFrameRetry) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg absent";
  const std::string file = hundredSeconds();
  struct {
    const char* body;
    int16_t percent;
    bool special;
    std::vector<std::string> expect;  // the -ss of each run
  } const cases[] = {
      {"exit 1\n", 50, false, {"-ss 50.000000", "-ss 4.000000"}},  // quick failure: early frame
      {"exit 1\n", 30, false, {"-ss 30.000000"}},                   // not above 40 %
      {"exit 1\n", 50, true, {"-ss 50.000000"}},                    // the special mode
      {"sleep 5.3; exit 1\n", 50, false, {"-ss 50.000000"}},        // a slow failure is not repeated
  };
  for (const auto& c : cases) {
    toolFolder tools(c.body);
    session s(tools);
    s.prefs.setBool(prfScnFFmpegFFFF, c.special);
    grab g;
    grabAt(&g, file, c.percent, -1.0, 64);
    EXPECT_FALSE(imgBlobHasData(g.b));
    auto runs = tools.runs();
    // Stops the test before the loop indexes runs and c.expect with different lengths.
    ASSERT_EQ(runs.size(), c.expect.size()) << c.body << c.percent;
    for (size_t i = 0; i < runs.size(); ++i) EXPECT_EQ(runs[i].rfind(c.expect[i] + " -i ", 0), 0u) << runs[i];
    // The repeat asks for a fixed second, so it carries the filter that a percentage run on square
    // pixels leaves out.
    if (runs.size() == 2) { EXPECT_NE(runs[1].find("-vf scale=iw*sar:ih"), std::string::npos); }
  }
}

TEST(ffmpegThumbnail, FailedGrabOfARotatedMovieKeepsTheRecordedSize) {
  if (!haveFFmpeg() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ffmpeg or exiftool absent";
  const std::string flat =
      makeMovie("flat.mov", {"-f", "lavfi", "-i", "testsrc=size=320x240:rate=25:duration=2", "-c:v", "libx264"});
  const std::string file = std::filesystem::path(flat).parent_path().string() + "/r90.mov";
  // exiftool writes the rotated copy to a new file and leaves flat.mov as it was.
  ASSERT_TRUE(toolsTest::tool("exiftool", {"-q", "-rotation=90", "-o", file, flat}).ok());
  toolFolder tools("exit 1\n");
  session s(tools);
  grab g;
  // 20 % is below the limit for the early-frame repeat, so the grab fails after one run.
  grabAt(&g, file, 20, -1.0, 64);
  EXPECT_FALSE(imgBlobHasData(g.b));
  EXPECT_EQ(g.info.rotationPresent, 1);
  // The size stays as stored, 320x240, and is not turned to 240x320 when no picture came out.
  EXPECT_EQ(g.info.width, 320u);
  EXPECT_EQ(g.info.height, 240u);
  EXPECT_EQ(g.info.previewWidth, 0);
}

// The debug preview on the desktop, shown by a fake opener that notes its
// argument; run in a child so that the opener is found on its PATH.
TEST(ffmpegThumbnail, DebugPreviewOnTheDesktop) {
  if (!haveFFmpeg()) GTEST_SKIP() << "ffmpeg absent";
  // The parent prepares the environment and starts this same test again in a child, where isChild
  // holds and the part below the block runs.
  if (!toolsTest::isChild()) {
    std::string opener = toolsTest::fakeTool("xdg-open", "echo \"$1\" >> \"$OPENED\"\n");
    std::string opened = testenv::freshDir("opened") + "/log";
    // The opener's folder comes first on PATH so that the fake wins over a real xdg-open. The rest
    // of PATH stays, because the child still has to find ffmpeg.
    toolsTest::runChild("ffmpegThumbnail.DebugPreviewOnTheDesktop", opener + ":" + std::getenv("PATH"),
                        {"OPENED=" + opened, "MOVIE=" + hundredSeconds()});
    std::string log = testenv::readFile(opened);
    // The child asks for a preview twice, and the second one fails, so a single line also shows
    // that the failure opened nothing.
    EXPECT_EQ(std::count(log.begin(), log.end(), '\n'), 1) << "opened once, for the picture written: " << log;
    EXPECT_NE(log.find("/ffmpegPreview.jpeg"), std::string::npos) << log;
    return;
  }
  toolFolder tools;
  session s(tools);
  optSetInt(prfScnMoviePrvPrcnt, 50);
  optSetInt(prfScnMoviePrvSize, 64);
  std::filesystem::create_directories(std::string(std::getenv("HOME")) + "/Desktop");
  strBlock desk{};
  ASSERT_EQ(feSpecialFolder(feFolderDesktop, &desk, false), stOk);
  const std::string target = strToFileName(desk) + "/ffmpegPreview.jpeg";
  memFreeDA(&desk);
  // Ends the test before a picture is written if the desktop lies outside HOME.
  ASSERT_EQ(target.rfind(std::getenv("HOME"), 0), 0u) << target << " HOME " << std::getenv("HOME");

  owned movie(std::getenv("MOVIE"));
  EXPECT_TRUE(ffeDebugPreview(movie.s));
  std::string jpeg = testenv::readFile(target);
  ASSERT_GT(jpeg.size(), 3u);
  // char may be signed, and 0xFF would then compare as -1.
  EXPECT_EQ(uint8_t(jpeg[0]), 0xFF);
  // A grab that makes nothing deletes the older picture and opens nothing.
  owned missing("/nonexistent/movie.mov");
  EXPECT_FALSE(ffeDebugPreview(missing.s));
  // The first call left a picture here, so its absence shows that the failed call deleted it.
  EXPECT_FALSE(std::filesystem::exists(target));
}
