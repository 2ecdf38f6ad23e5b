// The FLV reader on files ffmpeg made (against ffprobe) and on files built
// here: onMetaData values, a long string, deep nesting, the ECMA array's
// rules, an H.263 frame without metadata and an MP4 under an FLV name.
#include "readers/media/miFLV.h"

#include <gtest/gtest.h>

#include <cstring>

#include "readers/media/videoFixtures_test.h"
#include "strBlocks.h"

using namespace videotest;
using namespace std::string_literals;

namespace {

// Runs the FLV reader on a file and keeps what it leaves: the constructor fills the request,
// converts the file name, calls the reader and frees the path block, so the tests can look at
// result and r at once. The small builders below nest into a whole file: values go into pairs,
// pairs into an array or object, that into a script tag, and the tag behind the file header. One
// test compares real movies with ffprobe's reading, the other compares built files with a table of
// expected values.
struct flvRead {
  readerResult r;
  uint8_t result = 0;
  explicit flvRead(const std::string& file) {
    movieRequest(&r.req, true);
    strBlock p = strFromFileName(file);
    result = miGetFLVInfo(p, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
  }
};

// AMF0 values.
std::string num(double d) {
  uint64_t bits;
  std::memcpy(&bits, &d, 8);
  // Marker 0, then the double's eight bytes, high half first. The s suffix matters: as a plain C
  // string "\0" would be empty and the marker lost.
  return "\0"s + be32(uint32_t(bits >> 32)) + be32(uint32_t(bits));
}
// A property name has the u16 length but no marker; str() puts marker 2 in front of the same
// bytes.
std::string name(const std::string& s) { return be16(uint32_t(s.size())) + s; }
std::string str(const std::string& s) { return "\2" + name(s); }
std::string longStr(const std::string& s) { return "\x0c" + be32(uint32_t(s.size())) + s; }
// The count is passed separately from the pairs, so a row can state a wrong one. The end is an
// empty name (length 0) and marker 9.
std::string ecma(const std::string& pairs, uint32_t count) { return "\x08" + be32(count) + pairs + "\0\0\x09"s; }
std::string object(const std::string& props) { return "\x03" + props + "\0\0\x09"s; }

std::string tag(uint8_t type, const std::string& data) {
  // Type (1), size (3) and seven zero bytes for time stamp and stream id make the 11 header bytes
  // that the trailing tag size adds to the data.
  return std::string(1, char(type)) + be24(uint32_t(data.size())) + std::string(7, '\0') + data +
         be32(uint32_t(11 + data.size()));
}
// The header is 9 bytes, five here and the u32 that says 9; the zero after it is the size of the
// tag before the first.
std::string flv(const std::string& tags) { return "FLV\x01\x05"s + be32(9) + be32(0) + tags; }
std::string onMetaData(const std::string& value) { return tag(18, str("onMetaData") + value); }

TEST(miFLV, FfmpegFilesAgreeWithFFprobe) {
  if (!haveFfmpeg()) GTEST_SKIP() << "ffmpeg missing";
  const std::string dir = testenv::freshDir("flv");
  struct row {
    const char* name;
    std::vector<std::string> args;
    const char* codec;
  } rows[] = {
      {"sorenson.flv", {"-c:v", "flv", "-c:a", "libmp3lame", "-ar", "44100"}, "h263"},
      {"h264.flv", {"-c:v", "libx264", "-r", "30000/1001", "-c:a", "aac"}, "\0\0\0\0"},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    const std::string file = makeMovie(dir, c.name, c.args, 4);
    ASSERT_FALSE(file.empty());
    const probed p = probe(file);
    flvRead f(file);
    EXPECT_EQ(f.result, 1);
    const mediaInfoRecord rec = f.r.record();
    EXPECT_EQ(rec.type(), 2003);
    EXPECT_EQ(rec.width(), p.width());
    EXPECT_EQ(rec.height(), p.height());
    // The record has the whole part of the rate (30000/1001 gives 29), the request the fraction
    // too.
    EXPECT_EQ(rec.word8(), uint32_t(p.rate()));
    EXPECT_NEAR(f.r.req.frameRate, p.rate(), 0.01);
    EXPECT_NEAR(rec.word2(), p.duration(), 1.0);
    // The explicit length 4 keeps a codec of four zero bytes from becoming an empty string.
    EXPECT_EQ(codecText(rec.word12()), std::string(c.codec, 4));
  }
  // An MP4 under an FLV name: left to the MOV reader.
  const std::string mp4 = makeMovie(dir, "mp4.mp4", {"-c:v", "libx264", "-brand", "mp42"}, 1);
  ASSERT_FALSE(mp4.empty());
  const std::string named = dir + "/mp4.flv";
  std::rename(mp4.c_str(), named.c_str());
  flvRead m(named);
  EXPECT_EQ(m.result, 0);
  EXPECT_EQ(m.r.req.mediaType, 2001);
  EXPECT_FALSE(m.r.has(fdaMediaInfo));
}

TEST(miFLV, BuiltFiles) {
  const std::string dir = testenv::freshDir("flvb");
  // Duration comes first: its value takes bytes 52 to 60 of the built file, so "cut.flv", 60 bytes
  // long, lacks the last one and its row expects 0 seconds.
  const std::string meta = name("duration") + num(125.6) + name("width") + num(640) + name("height") + num(360) +
                           name("framerate") + num(29.97) + name("videocodecid") + num(4);
  std::string deep = num(1);
  for (int i = 0; i < 100; ++i) deep = object(name("k") + deep);
  std::string nine;
  // These names match no record field, so they just use up the eight pairs.
  for (int i = 0; i < 8; ++i) nine += name("n" + std::to_string(i)) + num(i);
  struct row {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t seconds, width, height;
    uint32_t fps;
    const char* codec;
  } rows[] = {
      {"meta.flv", flv(onMetaData(ecma(meta, 5))), 1, 125, 640, 360, 29, "VP60"},
      {"avc1.f4v", flv(onMetaData(ecma(name("width") + num(64) + name("videocodecid") + str("avc1"), 2))), 1, 0, 64, 0,
       0, "h264"},
      {"avc7.flv", flv(onMetaData(ecma(name("width") + num(64) + name("videocodecid") + num(7), 2))), 1, 0, 64, 0, 0,
       "\0\0\0\0"},
      // Sorenson H.263, size code 3, without metadata.
      {"h263.flv", flv(tag(9, "\x22\x00\x00\x84\x01\x80\x00"s)), 1, 0, 176, 144, 0, "h263"},
      // A long string is passed over by its 32-bit length.
      {"long.flv", flv(onMetaData(ecma(name("title") + longStr(std::string(70000, 'x')) + name("width") + num(320), 2))),
       1, 0, 320, 0, 0, "\0\0\0\0"},
      // Objects 100 deep fail at the nesting limit; what came before stays.
      {"deep.flv", flv(onMetaData(ecma(name("height") + num(240) + name("deep") + deep + name("width") + num(99), 3))),
       1, 0, 0, 240, 0, "\0\0\0\0"},
      // A count of 0 reads 8 pairs: the ninth is not seen.
      {"count0.flv", flv(onMetaData(ecma(nine + name("width") + num(320), 0))), 1, 0, 0, 0, 0, "\0\0\0\0"},
      // A count beyond the bytes: the pairs there are read, nothing more.
      {"count huge.flv", flv(onMetaData(ecma(name("width") + num(320) + name("height") + num(200), 0xFFFFFFFF))), 1,
       0, 320, 200, 0, "\0\0\0\0"},
      {"other script.flv", flv(tag(18, str("onCuePoint") + ecma(meta, 5))), 0, 0, 0, 0, 0, ""},
      {"cut.flv", flv(onMetaData(ecma(meta, 5))).substr(0, 60), 1, 0, 0, 0, 0, "\0\0\0\0"},
      {"no flv.flv", "FLX\x01\x05"s + be32(9), 0, 0, 0, 0, 0, ""},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    flvRead f(testenv::writeFile(dir + "/" + c.name, c.bytes));
    EXPECT_EQ(f.result, c.result);
    if (!c.result) {
      EXPECT_FALSE(f.r.has(fdaMediaInfo));
      // Rows with result 0 have an empty codec text, too short for the four-byte comparison below.
      continue;
    }
    const mediaInfoRecord rec = f.r.record();
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.width(), c.width);
    EXPECT_EQ(rec.height(), c.height);
    EXPECT_EQ(rec.word8(), c.fps);
    EXPECT_EQ(codecText(rec.word12()), std::string(c.codec, 4));
  }
  // Reads the file the loop wrote, so this must follow it.
  flvRead m(dir + "/meta.flv");
  float rate = 0;
  // The size is asserted first because four bytes are copied out next.
  ASSERT_EQ(m.r.tagged(1).size(), 4u);
  std::memcpy(&rate, m.r.tagged(1).data(), 4);
  EXPECT_NEAR(rate, 29.97, 0.001);
  EXPECT_EQ(m.r.req.duration, 125u);
  EXPECT_EQ(m.r.req.mediaType, 2003);
}

}  // namespace
