// The MPEG video reader's own parse on files ffmpeg made (against ffprobe)
// and on hand-built sequence headers, and the start-code search.
#include "readers/media/miMPEG.h"

#include <gtest/gtest.h>

#include <cstring>

#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/videoFixtures_test.h"
#include "strBlocks.h"
#include "system/rbReader.h"

using namespace videotest;
using namespace std::string_literals;

namespace {

// Runs the reader once while being built; the request, store and preview stay in r for the checks.
// The tools are whatever the table holds at that moment.
struct mpegRead {
  readerResult r;
  uint8_t result = 0;
  explicit mpegRead(const std::string& file, bool info = true) {
    movieRequest(&r.req, true);
    r.req.scnMovieInfos = info;
    strBlock p = strFromFileName(file);
    result = miGetMPEGInfo(p, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
  }
};

// A sequence header of the size, rate code and bit rate value.
std::string sequence(uint32_t w, uint32_t h, uint8_t rateCode, uint32_t bitRate) {
  // The s suffix keeps the leading zero bytes; as a plain C string the literal would end before
  // its first character.
  std::string s = "\0\0\1\xB3"s;
  // The reverse of mpegParseSequence: 720 by 576 is 0x2D0 by 0x240 and becomes the bytes 2D 02 40,
  // the middle one holding four bits of each.
  s += char(w >> 4);
  s += char((w & 15) << 4 | h >> 8);
  s += char(h & 0xFF);
  s += char(0x10 | rateCode);
  s += char(bitRate >> 10);
  s += char((bitRate >> 2) & 0xFF);
  // The last two bits of the bit rate go on top. The parser shifts the lower six away, so the 0x20
  // does not change the value it reads.
  s += char((bitRate & 3) << 6 | 0x20);
  s += '\0';
  return s;
}

TEST(miMPEG, FfmpegFilesAgreeWithFFprobe) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = testenv::freshDir("mpeg");
  struct row {
    const char* name;
    std::vector<std::string> args;
    bool audio;
  } rows[] = {
      {"elementary.m2v", {"-c:v", "mpeg2video", "-f", "mpeg2video"}, false},
      {"elementary.mpv", {"-c:v", "mpeg1video", "-f", "mpeg1video"}, false},
      {"program.mpg", {"-c:v", "mpeg2video", "-c:a", "mp2"}, true},
      {"ntsc.mpg", {"-c:v", "mpeg2video", "-r", "30000/1001", "-c:a", "mp2"}, true},
      {"transport.ts", {"-c:v", "mpeg2video", "-c:a", "mp2"}, true},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = makeMovie(dir, c.name, c.args, 3, c.audio);
    ASSERT_FALSE(file.empty());
    const probed p = probe(file);
    mpegRead m(file);
    EXPECT_EQ(m.result, 1);
    const mediaInfoRecord rec = m.r.record();
    EXPECT_EQ(rec.type(), 2004);
    EXPECT_EQ(rec.width(), p.width());
    EXPECT_EQ(rec.height(), p.height());
    // The record holds whole frames, so 30000/1001 is stored as 29, while the request keeps the
    // fraction that the next check compares.
    EXPECT_EQ(rec.word8(), uint32_t(p.rate()));
    EXPECT_NEAR(m.r.req.frameRate, p.rate(), 0.01);
    // ffmpeg writes the variable-rate mark: without ffmpeg's movie
    // information (no tools here) there is no running time.
    EXPECT_EQ(rec.word2(), 0);
  }
}

// ffmpeg's movie information stands in for the header's missing running time.
movieInfoRecord probeSeconds(const strBlock&, movieCameraRecord*, TLVBuffer*) {
  movieInfoRecord m{};
  m.duration = 42.5;
  return m;
}

TEST(miMPEG, HeaderEdgeCases) {
  const std::string dir = testenv::freshDir("mpegh");
  // 0x55 is above 1, so no start code can lie in the padding and the search crosses it three bytes
  // at a time.
  const std::string pad(2000, '\x55');
  // In film.mpg, 2,012 bytes from the header at 3 x 400 bit/s give 13 seconds, and 24000/1001
  // gives 23 whole frames plus the rate tag. In at0.m2v the same length at 2500 x 400 bit/s is
  // under a second and counts as 0. Rate code 12 has no frame rate, and tiny.mpg has only ten
  // bytes.
  struct row {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t seconds, width, height;
    uint32_t fps;
    bool rateTag;
  } rows[] = {
      // An elementary stream starts with its header: found at 0.
      {"at0.m2v", sequence(720, 576, 3, 2500) + pad, 1, 0, 720, 576, 25, false},
      {"film.mpg", pad + sequence(352, 240, 1, 3) + pad, 1, 13, 352, 240, 23, true},
      {"vbr.mpg", pad + sequence(352, 288, 3, mpegVariableRate), 1, 0, 352, 288, 25, false},
      {"rate0.mpg", pad + sequence(352, 288, 3, 0), 1, 0, 352, 288, 25, false},
      {"reserved.mpg", pad + sequence(352, 288, 12, 100), 1, 0, 352, 288, 0, false},
      {"tiny.mpg", "\0\0\1\xB3\x16\x01\x20\x13\0\0"s, 0, 0, 0, 0, 0, false},
      {"none.mpg", pad + "\0\0\1\xBA"s + pad, 0, 0, 0, 0, 0, false},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    mpegRead m(testenv::writeFile(dir + "/" + c.name, c.bytes));
    EXPECT_EQ(m.result, c.result);
    if (!c.result) {
      // A file without a usable header must leave no record behind.
      EXPECT_FALSE(m.r.has(fdaMediaInfo));
      continue;
    }
    const mediaInfoRecord rec = m.r.record();
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.width(), c.width);
    EXPECT_EQ(rec.height(), c.height);
    EXPECT_EQ(rec.word8(), c.fps);
    EXPECT_EQ(rec.word12(), 0u);
    // Key 1 holds a four-byte value and is there only for a fractional rate; the whole and the
    // unknown rates leave it out.
    EXPECT_EQ(m.r.tagged(1).size(), c.rateTag ? 4u : 0u);
  }
  // Without a running time ffmpeg's movie information gives it.
  miMovieTools t{};
  // The other members stay null and keep their defaults, so no frame is made and the reader gets
  // as far as its own header parse.
  t.movieInfo = probeSeconds;
  setMiMovieTools(&t);
  // Uses the file that the loop above wrote. Its variable rate gives no running time, so the 42.5
  // seconds are taken and cut to 42.
  EXPECT_EQ(mpegRead(dir + "/vbr.mpg").r.record().word2(), 42);
  setMiMovieTools(nullptr);
  // Movie information off and no tools: nothing made, nothing stored.
  mpegRead off(dir + "/film.mpg", false);
  EXPECT_EQ(off.result, 0);
  EXPECT_FALSE(off.r.has(fdaMediaInfo));
}

TEST(miMPEG, StartCodeSearch) {
  const std::string dir = testenv::freshDir("mpegs");
  // The first and fourth rows both expect offset 0, once for a code found there and once for none;
  // the expected code byte separates them. The second row steps over an unwanted code to the one
  // directly behind it.
  struct row {
    std::string bytes;
    uint8_t wanted;
    int64_t at;
    uint8_t code;
  } rows[] = {
      {"\0\0\1\xB3"s + std::string(20, 'x'), 0xB3, 0, 0xB3},
      {std::string(7, 'x') + "\0\0\1\xBA\0\0\1\xB3"s + std::string(8, 'x'), 0xB3, 11, 0xB3},
      {std::string(7, 'x') + "\0\0\1\xBA"s + std::string(8, 'x'), 0, 7, 0xBA},
      {std::string(30, '\0'), 0xB3, 0, 0},
      {"\0\0\1\xB3\0\0\0\0\0\0"s, 0xB3, 0, 0},  // ten bytes: none
      {std::string(20, 'x') + "\0\0\1\xB3"s, 0xB3, 0, 0},  // within the last four bytes
  };
  int i = 0;
  for (const row& c : rows) {
    SCOPED_TRACE(i);
    const std::string file = testenv::writeFile(dir + "/s" + std::to_string(i++), c.bytes);
    strBlock p = strFromFileName(file);
    rbReader r{};
    ASSERT_EQ(miOpenReader(p, &r), stOk);
    // Starts at a value no row expects, so a zero afterwards shows that the search itself cleared
    // it.
    uint8_t code = 0xFF;
    EXPECT_EQ(mpegFindStartCode(&r, 0, c.wanted, &code), c.at);
    EXPECT_EQ(code, c.code);
    rbClose(&r);
    memFreeDA(&p);
  }
}

}  // namespace
