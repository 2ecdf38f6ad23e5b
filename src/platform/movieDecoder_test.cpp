/*
 * Runs the movie decoder on a small H.264 clip that the ffmpeg program makes for the test at hand;
 * where no clip can be made, the test is skipped. The clip, or oddly named and shortened copies of
 * it, then goes through movieOpen and the calls on the source it returns. Library loading can be
 * observed only in a process that has opened no movie yet, so the last test starts this binary
 * again and hands the clip to the child test in ORV_MOVIE_CHILD.
 */
#include "platform/movieDecoder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/process.h"
#include "testEnv.h"

namespace {

// Returns the path again on success and an empty string when ffmpeg is missing, fails or times
// out, which callers take as the sign to skip. The expectations below depend on these arguments: 4
// s at 25 frames per second gives 100 frames, 0.04 s apart.
std::string makeMovie(const std::string& path) {
  std::string ffmpeg = pf::findProgram("ffmpeg");
  if (ffmpeg.empty()) return {};
  pf::runResult r = pf::run({.program = ffmpeg,
                             .args = {"-v", "error", "-y", "-f", "lavfi", "-i", "testsrc=size=160x120:rate=25", "-t", "4",
                                      "-c:v", "libx264", "-pix_fmt", "yuv420p", "-metadata", "title=Über", "-f", "mp4",
                                      path},
                             .timeoutMs = 60000});
  return r.ok() ? path : std::string();
}

TEST(MovieDecoder, FactsTagsAndFrames) {
  std::string path = makeMovie(testenv::freshDir("mv") + "/m.mp4");
  if (path.empty()) GTEST_SKIP() << "ffmpeg is needed";
  pf::movieSource* m = pf::movieOpen(path);
  ASSERT_TRUE(m);
  pf::movieFacts f = pf::movieFactsOf(m);
  EXPECT_NEAR(f.duration, 4.0, 0.05);
  EXPECT_EQ(f.width, 160u);
  EXPECT_EQ(f.height, 120u);
  EXPECT_FLOAT_EQ(f.frameRate, 25.0f);
  EXPECT_EQ(f.codec, 0x61766331u);  // avc1
  EXPECT_EQ(f.videoStreams, 1u);
  EXPECT_FALSE(f.hasCover);
  bool titled = false;
  // The non-ASCII letter shows that the value comes back as the same UTF-8 bytes.
  for (const auto& [k, v] : pf::movieTags(m)) titled = titled || (k == "title" && v == "Über");
  EXPECT_TRUE(titled);

  pf::movieFrame frame;
  ASSERT_TRUE(pf::movieFrameAt(m, 2.5, false, 1 << 20, &frame));
  EXPECT_EQ(frame.width, 160u);
  EXPECT_EQ(frame.rgb.size(), 160u * 120 * 3);
  // Frames lie at multiples of 0.04 s, so the first one at or after 2.5 is number 63 at 2.52; the
  // tolerance is just over one frame.
  EXPECT_NEAR(frame.seconds, 2.5, 0.05);
  // Backwards, past the end (the last frame) and the first frame.
  ASSERT_TRUE(pf::movieFrameAt(m, 1.0, false, 1 << 20, &frame));
  EXPECT_NEAR(frame.seconds, 1.0, 0.05);
  ASSERT_TRUE(pf::movieFrameAt(m, 60.0, false, 1 << 20, &frame));
  // The last of the 100 frames starts at 99 × 0.04 = 3.96 s.
  EXPECT_GT(frame.seconds, 3.8);
  ASSERT_TRUE(pf::movieFrameAt(m, 3.0, true, 1 << 20, &frame));
  EXPECT_NEAR(frame.seconds, 0.0, 0.05);
  // The frame needs 160 × 120 × 3 = 57600 bytes, which fits in 1 << 20 but not in 1000.
  EXPECT_FALSE(pf::movieFrameAt(m, 1.0, false, 1000, &frame)) << "beyond the byte limit";
  pf::movieClose(m);
}

TEST(MovieDecoder, NamesAreFilesAndNothingElseIsOpened) {
  std::string dir = testenv::freshDir("names");
  std::string real = makeMovie(dir + "/real.mp4");
  if (real.empty()) GTEST_SKIP() << "ffmpeg is needed";
  // Names that FFmpeg would read as protocols are only file names.
  for (std::string name : {"concat:real.mp4|real.mp4", "file:real.mp4", "subfile,,0,100,:real.mp4"}) {
    std::ifstream in(real, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    testenv::writeFile(dir + "/" + name, bytes.str());
    pf::movieSource* m = pf::movieOpen(dir + "/" + name);
    EXPECT_TRUE(m) << name;
    pf::movieClose(m);
  }
  // Taken as a file name this leads into a folder that does not exist, so only a protocol reading
  // could open it.
  EXPECT_EQ(pf::movieOpen("concat:" + real + "|" + real), nullptr);
  // A playlist that names another file opens nothing behind it.
  testenv::writeFile(dir + "/list.m3u8", "#EXTM3U\n#EXT-X-TARGETDURATION:4\n#EXTINF:4,\n" + real + "\n#EXT-X-ENDLIST\n");
  pf::movieSource* m = pf::movieOpen(dir + "/list.m3u8");
  pf::movieFrame frame;
  // Either outcome passes: the open is refused, or a source is returned that yields no frame.
  EXPECT_FALSE(m && pf::movieFrameAt(m, 1, false, 1 << 20, &frame));
  pf::movieClose(m);
}

TEST(MovieDecoder, DamagedFiles) {
  std::string dir = testenv::freshDir("dmg");
  std::string real = makeMovie(dir + "/real.mp4");
  if (real.empty()) GTEST_SKIP() << "ffmpeg is needed";
  std::ifstream in(real, std::ios::binary);
  std::ostringstream os;
  os << in.rdbuf();
  const std::string bytes = os.str();
  std::string why;
  EXPECT_EQ(pf::movieOpen(testenv::writeFile(dir + "/empty.mp4", ""), &why), nullptr);
  EXPECT_FALSE(why.empty());
  EXPECT_EQ(pf::movieOpen(dir + "/missing.mp4"), nullptr);
  // The cuts leave a bare start, a third of the file, and all but its last 100 bytes. No result is
  // expected of them; the calls only have to return without crashing.
  for (size_t cut : {size_t(16), bytes.size() / 3, bytes.size() - 100}) {
    std::string p = testenv::writeFile(dir + "/cut" + std::to_string(cut) + ".mp4", bytes.substr(0, cut));
    pf::movieSource* m = pf::movieOpen(p);
    pf::movieFrame frame;
    if (m) pf::movieFrameAt(m, 1, false, 1 << 20, &frame);
    pf::movieClose(m);
  }
}

// ---- FFmpeg's libraries come with the first open, not with the program ------------------------------

TEST(MovieDecoderChild, LoadsAtTheFirstOpen) {
  // Without the variable, as in a normal run of the whole binary, the test skips, because earlier
  // tests may already have loaded the libraries.
  const char* movie = std::getenv("ORV_MOVIE_CHILD");
  if (!movie) GTEST_SKIP() << "runs as the child of MovieDecoder.LibrariesComeWithTheFirstOpen";
  EXPECT_FALSE(testenv::libraryMapped("libavformat.so"));
  // Asking for the version does not load them either.
  const uint32_t built = pf::movieLibraryVersion();
  EXPECT_GT(built >> 16, 0u);
  pf::movieSetLogSink(nullptr);
  EXPECT_FALSE(testenv::libraryMapped("libavformat.so"));
  pf::movieSource* m = pf::movieOpen(movie);
  ASSERT_TRUE(m);
  EXPECT_TRUE(testenv::libraryMapped("libavformat.so"));
  // The loaded library's own version, of the same major.
  EXPECT_EQ(pf::movieLibraryVersion() >> 16, built >> 16);
  EXPECT_EQ(pf::movieFactsOf(m).width, 160u);
  pf::movieClose(m);
}

TEST(MovieDecoder, LibrariesComeWithTheFirstOpen) {
  std::string path = makeMovie(testenv::freshDir("lazy") + "/m.mp4");
  if (path.empty()) GTEST_SKIP() << "ffmpeg is needed";
  const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
  pf::runResult r = pf::run({.program = self,
                             .args = {"--gtest_filter=MovieDecoderChild.LoadsAtTheFirstOpen"},
                             .timeoutMs = 60000,
                             .envAdd = {"ORV_MOVIE_CHILD=" + path}});
  EXPECT_TRUE(r.ok()) << r.out;
  // A skipped child test also exits with success, so the exit code alone would not prove that the
  // checks ran; the summary has to count one passed test.
  EXPECT_NE(r.out.find("[  PASSED  ] 1 test"), std::string::npos) << r.out;
}

}  // namespace
