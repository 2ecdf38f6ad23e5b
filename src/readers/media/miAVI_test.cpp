// The AVI reader's header stage on files ffmpeg made (against ffprobe) and
// on hand-built headers for the edge cases; without the movie tools
// registered the preview stage makes nothing.
#include "readers/media/miAVI.h"

#include <gtest/gtest.h>

#include "readers/media/videoFixtures_test.h"
#include "strBlocks.h"

using namespace videotest;

namespace {

// Runs the reader once in the constructor and keeps its return value, item store, preview and
// request, so that a test can check all four after the call.
struct aviRead {
  readerResult r;
  uint8_t result = 0;
  explicit aviRead(const std::string& file, bool info = true) {
    movieRequest(&r.req, true);
    // Set after movieRequest, so the info argument has the last word on this switch.
    r.req.scnMovieInfos = info;
    strBlock p = strFromFileName(file);
    result = miGetAVIInfo(p, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
  }
};

// A header as AVI writers lay it out: the main header's size, the first
// stream's type, handler, scale, rate and length.
std::string aviHeader(uint32_t width, uint32_t height, const char* type, const char* handler, uint32_t scale,
                      uint32_t rate, uint32_t length, const char* form = "AVI ") {
  // The main header is 56 zero bytes with the size written in place; each replacement swaps four
  // bytes for four, so the offsets behind it do not move.
  std::string main(56, '\0');
  main.replace(32, 4, le32(width));
  main.replace(36, 4, le32(height));
  // The parts add up to the 56 bytes declared below: 4 + 4 + 12 puts scale at 20, rate follows at
  // 24, a zero start at 28 and length at 32.
  std::string strh = std::string(type, 4) + std::string(handler, 4) + std::string(12, '\0') + le32(scale) +
                     le32(rate) + le32(0) + le32(length) + std::string(20, '\0');
  std::string strl = "strl" + std::string("strh") + le32(56) + strh + "strf" + le32(0);
  // With 12 bytes of RIFF header and 8 of list header in front, "hdrl" falls at 20, "avih" at 24,
  // the main header at 32, the second "LIST" at 88 and the stream header at 108, which are the
  // offsets aviReadHeader reads.
  std::string hdrl = "hdrl" + std::string("avih") + le32(56) + main + "LIST" + le32(uint32_t(strl.size())) + strl;
  // Lists are built from the inside out, because each size field needs the finished length of what
  // it encloses.
  std::string body = std::string(form, 4) + "LIST" + le32(uint32_t(hdrl.size())) + hdrl;
  return "RIFF" + le32(uint32_t(body.size())) + body;
}

TEST(miAVI, FfmpegFilesAgreeWithFFprobe) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = testenv::freshDir("avi");
  struct row {
    const char* name;
    std::vector<std::string> args;
  } rows[] = {
      {"xvid.avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-r", "30000/1001", "-c:a", "libmp3lame"}},
      {"xvid25.avi", {"-c:v", "mpeg4", "-vtag", "XVID", "-c:a", "pcm_s16le"}},
      {"mjpeg.avi", {"-c:v", "mjpeg", "-c:a", "pcm_s16le"}},
      {"mp3.avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = makeMovie(dir, c.name, c.args, 4);
    ASSERT_FALSE(file.empty());
    const probed p = probe(file);
    aviRead a(file);
    EXPECT_EQ(a.result, 1);
    const mediaInfoRecord rec = a.r.record();
    EXPECT_EQ(rec.type(), 2002);
    EXPECT_EQ(rec.width(), p.width());
    EXPECT_EQ(rec.height(), p.height());
    // The record keeps the whole part of the rate: 30000/1001 is stored as 29.
    EXPECT_EQ(rec.word8(), uint32_t(p.rate()));
    EXPECT_NEAR(a.r.req.frameRate, p.rate(), 0.01);
    EXPECT_EQ(codecText(rec.word12()), p.tag());
    // The record's seconds are truncated, so they may lie almost one second below the probed
    // duration.
    EXPECT_NEAR(rec.word2(), p.duration(), 1.0);
    // The code is compared by its bytes in memory, which equal the file's order on a little-endian
    // machine.
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&a.r.req.codecCode), 4), p.tag());
    // The rate tag is a four-byte float, present for 29.97 and absent for 25.
    EXPECT_EQ(a.r.tagged(1).size(), std::fmod(p.rate(), 1.0) > 0 ? 4u : 0u);
    EXPECT_FALSE(a.r.hasPreview()) << "no movie tools registered";
  }
  // Sound as the first stream: its rate is no frame rate, and nothing else
  // tells the facts.
  const std::string first = dir + "/audiofirst.avi";
  // Mapping the sound input first makes it stream 0, so the first stream header is not "vids" and
  // the reader stops there with 0.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=2", "-f", "lavfi", "-i",
                          "testsrc=size=320x240:rate=25:duration=2", "-map", "0:a", "-map", "1:v", "-c:v", "mjpeg",
                          first}),
            0);
  aviRead a(first);
  EXPECT_EQ(a.result, 0);
  EXPECT_FALSE(a.r.has(fdaMediaInfo));
}

TEST(miAVI, HeaderEdgeCases) {
  const std::string dir = testenv::freshDir("avih");
  struct row {
    const char* name;
    std::string bytes;
    uint8_t result;
    // The record's 16-bit word, which saturates: 70,000 s is held as 0xFFFF and the exact value
    // goes to tag 3.
    uint16_t seconds;
    uint32_t fps;
    bool rateTag, durationTag;
  } rows[] = {
      {"ntsc.avi", aviHeader(720, 480, "vids", "XVID", 1001, 30000, 300), 1, 10, 29, true, false},
      {"pal.avi", aviHeader(720, 576, "vids", "DIVX", 1, 25, 90000), 1, 3600, 25, false, false},
      {"long.avi", aviHeader(64, 48, "vids", "MJPG", 1, 1, 70000), 1, 0xFFFF, 1, false, true},
      {"scale0.avi", aviHeader(64, 48, "vids", "MJPG", 0, 25, 100), 1, 0, 0, false, false},
      // A rate near zero: a running time beyond 32 bits is not known, not
      // the low bits of a float conversion.
      {"tinyrate.avi", aviHeader(64, 48, "vids", "MJPG", 0xFFFFFFFF, 1, 0xFFFFFFFF), 1, 0, 0, true, false},
      {"tinyrate1.avi", aviHeader(64, 48, "vids", "MJPG", 0xFFFFFFFF, 1, 2), 1, 0, 0, true, false},
      {"maxlength.avi", aviHeader(64, 48, "vids", "MJPG", 1, 1, 0xFFFFFFFF), 1, 0xFFFF, 1, false, true},
      {"wave.avi", aviHeader(64, 48, "vids", "MJPG", 1, 25, 100, "WAVE"), 0, 0, 0, false, false},
      {"auds.avi", aviHeader(64, 48, "auds", "\x01\0\0\0", 1, 44100, 100), 0, 0, 0, false, false},
      {"short.avi", aviHeader(64, 48, "vids", "MJPG", 1, 25, 100).substr(0, 120), 0, 0, 0, false, false},
  };
  // In "tinyrate1" 2 × 4,294,967,295 seconds pass 32 bits and become 0, while "maxlength" is
  // exactly 4,294,967,295 and still fits. "short" ends at byte 120, inside the 64 bytes read from
  // 108, so that read fails.
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    aviRead a(testenv::writeFile(dir + "/" + c.name, c.bytes));
    EXPECT_EQ(a.result, c.result);
    // A refused file must leave no record behind, so there are no fields to compare.
    if (!c.result) {
      EXPECT_FALSE(a.r.has(fdaMediaInfo));
      continue;
    }
    const mediaInfoRecord rec = a.r.record();
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.word8(), c.fps);
    EXPECT_EQ(a.r.tagged(1).size(), c.rateTag ? 4u : 0u);
    EXPECT_EQ(a.r.tagged(3).size(), c.durationTag ? 4u : 0u);
    EXPECT_EQ(a.r.req.mediaType, 2002);
  }
  float rate = 0;
  // Reads a file the loop above wrote, so this part must come after it.
  aviRead ntsc(dir + "/ntsc.avi");
  std::memcpy(&rate, ntsc.r.tagged(1).data(), 4);
  EXPECT_NEAR(rate, 29.97, 0.001);
  // The tag holds the full 32-bit count that the record's word had to cap.
  std::string seconds = aviRead(dir + "/long.avi").r.tagged(3);
  uint32_t s = 0;
  std::memcpy(&s, seconds.data(), 4);
  EXPECT_EQ(s, 70000u);
  for (const char* name : {"tinyrate.avi", "tinyrate1.avi"}) EXPECT_EQ(aviRead(dir + "/" + name).r.req.duration, 0u);
  // Movie information off: only what the preview stage made.
  aviRead off(dir + "/pal.avi", false);
  // The result is the preview flag here, and no preview was made, although the file's header is a
  // good one.
  EXPECT_EQ(off.result, 0);
  EXPECT_FALSE(off.r.has(fdaMediaInfo));
}

}  // namespace
