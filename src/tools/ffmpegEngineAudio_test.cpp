// The sound track of a movie as an MP3 with the real ffmpeg on movies it
// made, with a stand-in that sleeps, and the output extensions.
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "logCapture.h"
#include "logPrefs.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "testEnv.h"
#include "tools/ffmpegEngine.h"

namespace {

// Frees the string it is given, so a new string from the engine can be passed straight into an
// expectation.
std::string text(strBlock s) {
  std::string t = strToFileName(s);
  memFreeDA(&s);
  return t;
}

// The ffmpeg folder option for the test's lifetime, checked anew.
struct toolFolder {
  // The recheck is needed because the tool code is kept for the whole process; without it a test
  // would go on with the result of an earlier folder. An empty folder selects the ffmpeg found
  // through PATH.
  explicit toolFolder(const std::string& folder) {
    optionsRecord* r = optRecord();
    memFreeDA(&r->prfScnFFmpegPath);
    r->prfScnFFmpegPath = strFromFileName(folder);
    ffeAvailable(true, false, true);
  }
  // Drops the tool folders and the options record, so the folder set here does not reach the next
  // test.
  ~toolFolder() {
    ffeRelease();
    optReleaseRecord();
  }
  // As members, the capture and the log options are set up before the constructor body runs the
  // check and are torn down after the destructor body.
  logCapture log{2};
  logPrefs prefs{2};
};

statusCode extract(const std::string& movie) {
  strBlock p = strFromFileName(movie);
  const statusCode st = ffeExtractAudio(p);
  memFreeDA(&p);
  return st;
}

TEST(ffmpegAudio, OutputNamesPathsAndTimeOuts) {
  const struct {
    uint32_t kind, audio;
    const char* want;
  } rows[] = {{1110, 0, "mov"}, {1111, 0, "mp4"}, {1112, 0, "mkv"}, {1113, 0, "avi"}, {1114, 0, "srt"},
              {1115, 7431, "mp3"}, {1115, 7432, "aac"}, {1115, 1, "mp3"}, {1116, 7432, ""}, {0, 0, ""}};
  // The last rows go past the known kinds: 1116 and 0 give an empty string even with a valid audio
  // kind, while audio kind 1 still falls back to "mp3".
  for (const auto& r : rows) EXPECT_EQ(text(ffeOutputName(r.kind, r.audio)), r.want) << r.kind << "/" << r.audio;
  const struct {
    const char* movie;
    const char* mp3;
  } paths[] = {{"/v/clip.mov", "/v/clip.mp3"}, {"/v/x.y/clip", "/v/x.y/clip.mp3"}, {"/v/a.b.MP4", "/v/a.b.mp3"}};
  // The second path has its only dot in the folder, so the extension is appended; the third loses
  // just its last extension.
  for (const auto& p : paths) {
    strBlock m = strFromFileName(p.movie);
    EXPECT_EQ(text(ffeAudioOutputPath(m)), p.mp3);
    memFreeDA(&m);
  }
  // 6,000 + 60 × 250 = 21,000; zero, negative and NaN lengths take the fixed limit.
  EXPECT_EQ(ffeExtractTimeout(60), 21000u);
  EXPECT_EQ(ffeExtractTimeout(0), 300000u);
  EXPECT_EQ(ffeExtractTimeout(-1), 300000u);
  EXPECT_EQ(ffeExtractTimeout(NAN), 300000u);
}

// A minute of sound under a small picture, made by ffmpeg.
std::string minuteMovie(const std::string& path) {
  // Both sources are generated by ffmpeg's lavfi input, so the test needs no movie file of its
  // own. A failed run gives an empty path, which the caller asserts on.
  pf::runResult r = pf::run({.program = pf::findProgram("ffmpeg"),
                             .args = {"-v", "error", "-f", "lavfi", "-i", "sine=frequency=440:duration=60", "-f",
                                      "lavfi", "-i", "color=c=blue:s=64x48:d=60:r=5", "-c:v", "mpeg4", "-c:a",
                                      "pcm_s16le", "-shortest", path},
                             .timeoutMs = 120000});
  return r.ok() ? path : std::string();
}

// A failed probe gives -1, far outside the tolerance around 60 seconds, so it fails the
// expectation as well.
double probedSeconds(const std::string& file) {
  pf::runResult r = pf::run({.program = pf::findProgram("ffprobe"),
                             .args = {"-v", "error", "-show_entries", "format=duration", "-of", "csv=p=0", file},
                             .timeoutMs = 30000});
  return r.ok() ? std::atof(r.out.c_str()) : -1;
}

TEST(ffmpegAudio, AMinuteOfSoundAndAnMp3ThatStays) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  toolFolder tools("");
  // A folder path of 300 characters, passed whole.
  std::string dir = testenv::freshDir("movies");
  while (dir.size() < 280) dir += "/" + std::string(40, 'd');
  std::filesystem::create_directories(dir);
  const std::string movie = minuteMovie(dir + "/clip.mov");
  ASSERT_FALSE(movie.empty());
  // Makes sure the path really is long, as otherwise the test would pass without trying what it is
  // meant for.
  ASSERT_GT(movie.size(), 290u);
  const std::string mp3 = dir + "/clip.mp3";
  ASSERT_EQ(extract(movie), stOk);
  EXPECT_NEAR(probedSeconds(mp3), 60.0, 0.1);
  EXPECT_TRUE(tools.log.has("ffmpeg executed, audio file created"));

  // An MP3 already there stays as it is, and the call fails.
  testenv::writeFile(mp3, "not ours");
  // "-n" makes ffmpeg leave the file alone, and the engine reports the existing file instead of
  // success.
  EXPECT_EQ(extract(movie), stFileExists);
  EXPECT_EQ(testenv::readFile(mp3), "not ours");
  EXPECT_TRUE(tools.log.has("ffmpeg: audio extraction failed, audio file not found. "));
  // Fixes the order of the words, and that the long paths appear whole in the log.
  EXPECT_TRUE(tools.log.has("ffmpeg command used: -n -i " + movie + " -b:a 192K -vn " + mp3));
}

TEST(ffmpegAudio, ASlowFFmpegLeavesNoMp3) {
  // The probe tells one second; ffmpeg begins the MP3 and never ends.
  const std::string dir = testenv::freshDir("tools");
  const auto make = [&](const char* name, const std::string& body) {
    const std::string p = dir + "/" + name;
    testenv::writeFile(p, "#!/bin/sh\n" + body);
    ::chmod(p.c_str(), 0755);
  };
  // Prints the human-readable form that the parser reads. One second of running time gives the
  // extraction 6,000 + 250 = 6,250 ms.
  make("ffprobe", "echo '  Duration: 00:00:01.00, start: 0.000000, bitrate: 10 kb/s'\n"
                  "echo '  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr (default)'\n");
  // The loop leaves the last argument, the MP3's path, in the variable. With exec, sleep replaces
  // the shell, so the process that was started is the one that has to be ended.
  make("ffmpeg", "for last; do :; done\necho partial > \"$last\"\nexec sleep 30\n");
  toolFolder tools(dir);
  const std::string movie = testenv::freshDir("slow") + "/m.mp4";
  testenv::writeFile(movie, "movie");
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(extract(movie), stTimedOut);
  const double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The two bounds enclose the 6.25 second limit: more than 6 shows that the run was waited for,
  // less than 20 that it was ended before the 30 second sleep was over.
  EXPECT_GT(s, 6.0);
  EXPECT_LT(s, 20.0);
  EXPECT_FALSE(std::filesystem::exists(movie.substr(0, movie.size() - 4) + ".mp3"));
  // Without ffmpeg nothing runs.
  std::filesystem::remove(dir + "/ffmpeg");
  // The stored code would still report ffmpeg after its file is gone, so the check must run again
  // before the call can fail early.
  ffeAvailable(true, false, true);
  EXPECT_EQ(extract(movie), stFail);
}

}  // namespace
