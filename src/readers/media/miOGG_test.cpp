// The Ogg reader: files made here by ffmpeg (Vorbis of several lengths,
// rates and channel counts, Opus, FLAC in Ogg, Speex) against ffprobe and
// exiftool, one whose last granule is patched to 70,000 s, the corpus's Ogg
// files, hand-built pages for the page reader, and exiftool transcripts
// through a fake tools hook for the edge cases of the XML road.
#include "readers/media/miOGG.h"

#include "readers/media/audioReaderFrame_test.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "logCapture.h"
#include "readers/media/miConventions.h"
#include "readers/media/miMOV.h"
#include "readers/media/toolsHooks.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace audioTest;

// ---- the tools of the tests ------------------------------------------------------

// Either exiftool itself (as xftReadXml and the picture extraction run it),
// or a transcript with a picture and an ffmpeg cover given by the test.
struct tools {
  // Static because the hooks are plain function pointers and carry no object; the values therefore
  // last from one read to the next until a test or SetUp changes them.
  static inline std::string transcript, picture, ffmpegCover;
  static inline bool real = false;
  static inline int ffmpegCalls = 0;

  static strBlock readXml(const strBlock& path, bool) {
    // An empty transcript gives an empty block, which oggReadTags takes as no answer from
    // exiftool.
    if (!real) return transcript.empty() ? strBlock{} : strFromUtf8(transcript);
    std::string out;
    testenv::run({"exiftool", "-a", "-u", "-g", "-X", strToFileName(path)}, &out);
    return strFromUtf8(out);
  }
  static void thumbnail(DA* out, const strBlock& path, uint16_t, imgSizeReport*, int32_t, strBlock*, bool) {
    *out = DA{};
    std::string bytes = picture;
    if (real) testenv::run({"exiftool", "-b", "-Picture", strToFileName(path)}, &bytes);
    // Leaves the output empty, which is what readCover tests before it considers ffmpeg.
    if (bytes.empty()) return;
    memInitDA(out, 1, bytes.size(), false);
    for (char c : bytes) memAppendDA(out, &c);
  }
  static void ffmpeg(DA* out, const strBlock&, int16_t, double, uint16_t, movieInfoRecord*, bool, bool,
                     movieCameraRecord*, bool coverArt, TLVBuffer*, uint32_t) {
    *out = DA{};
    // Counted before the checks below, so a call that returns no cover is seen by the tests too.
    ++ffmpegCalls;
    if (!coverArt || ffmpegCover.empty()) return;
    memInitDA(out, 1, ffmpegCover.size(), false);
    for (char c : ffmpegCover) memAppendDA(out, &c);
  }
};

struct oggRead : audioRead {
  // Has the signature of a reader entry, so audioRead can call it in place of miGetOGGInfo with
  // the hooks set around the call.
  static uint8_t read(const strBlock& path, FDA* data, DA* preview, miReadOptions* o) {
    miToolsHooks t{};
    t.exiftoolThumbnail = tools::thumbnail;
    t.exiftoolReadXml = tools::readXml;
    setMiToolsHooks(&t);
    miMovieTools m{};
    m.thumbnail = tools::ffmpeg;
    setMiMovieTools(&m);
    const uint8_t result = miGetOGGInfo(path, data, preview, o);
    // The hook tables t and m are locals of this function, so both are taken out again before it
    // returns.
    setMiToolsHooks(nullptr);
    setMiMovieTools(nullptr);
    return result;
  }
  // The edge is the preview size asked for; one test passes 0 to get the default size.
  explicit oggRead(const std::string& file, uint32_t edge = 300) : audioRead(read, file, edge) {}
};

// The Ogg CRC (polynomial 0x04C11DB7, not reflected, from 0).
uint32_t oggCrc(const std::string& page) {
  uint32_t crc = 0;
  for (unsigned char c : page) {
    // Each byte enters at the top of the register and is shifted out from the high bit. In the
    // line below, the shift binds tighter than the exclusive or, so the polynomial is applied to
    // the shifted value.
    crc ^= uint32_t(c) << 24;
    for (int i = 0; i < 8; ++i) crc = crc & 0x80000000u ? crc << 1 ^ 0x04C11DB7u : crc << 1;
  }
  return crc;
}
// A page of one packet (or its part) with the granule; lacing of the body.
std::string page(uint32_t serial, uint64_t granule, const std::string& body, uint8_t type = 0,
                 int segmentsOverride = -1) {
  std::string lacing;
  size_t n = body.size();
  while (n >= 255) lacing += char(255), n -= 255;
  // The closing length is below 255 even when nothing is left: 300 bytes give 255, 45, and 255
  // bytes give 255, 0. Without it the packet would count as going on in the next page.
  lacing += char(n);
  // The override lets the header claim more segments than the table has. The table is not padded,
  // so a reader that believes the count takes body bytes for lengths or runs past the file.
  const uint8_t segments = segmentsOverride >= 0 ? uint8_t(segmentsOverride) : uint8_t(lacing.size());
  // The granule lands at byte 6, the serial at 14, the sequence number at 18, the CRC at 22 and
  // the segment count at 26. The sequence number is 0 on all pages made here; the page reader
  // looks at neither it nor the CRC.
  std::string p = "OggS" + std::string(1, '\0') + char(type) + le64(granule) + le32(serial) + le32(0) + le32(0) +
                  char(segments) + lacing.substr(0, segments) + body;
  // The CRC is defined over the page with its own field zero, so it is computed first and then put
  // in place.
  p.replace(22, 4, le32(oggCrc(p)));
  return p;
}
std::string vorbisId(uint8_t channels, uint32_t rate, uint32_t nominal = 128000) {
  // Makes 30 bytes, two more than oggIdentify asks for, with the channels at 11, the rate at 12
  // and the nominal bit rate at 20.
  return "\x01vorbis" + le32(0) + char(channels) + le32(rate) + le32(0) + le32(nominal) + le32(0) + "\xB8\x01";
}
std::string opusId(uint8_t channels, uint16_t preSkip) {
  // Exactly the 19 bytes oggIdentify asks for. The input rate of 44,100 differs from 48,000 on
  // purpose of the check: a reader that took it from the header would fail the Opus case.
  return "OpusHead" + std::string(1, '\x01') + char(channels) + le16(preSkip) + le32(44100) + le16(0) + '\0';
}
std::string write(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("ogg") + "/" + name, bytes);
}
// A key that is missing gives an empty string, so a tag exiftool does not report is expected to be
// empty in the reader's output too.
std::string text(const QJsonObject& x, const char* key) { return x[key].toString().toStdString(); }

// The base64 of a FLAC PICTURE block of the JPEG file: a cover comment.
std::string pictureComment(const std::string& jpegFile) {
  const std::string jpeg = testenv::readFile(jpegFile);
  // The fields in order: picture type 3 (front cover), the length 10 of the MIME text and the
  // text, an empty description, width, height, colour depth, 0 palette colours, then the length of
  // the data and the data.
  const std::string block = be32(3) + be32(10) + "image/jpeg" + be32(0) + be32(64) + be32(64) + be32(24) + be32(0) +
                            be32(uint32_t(jpeg.size())) + jpeg;
  static const char* digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  // Three bytes make four digits. A last group of one byte ends in "==" and one of two bytes in
  // "=", with the absent bytes counted as zero bits.
  for (size_t i = 0; i < block.size(); i += 3) {
    uint32_t v = uint32_t(uint8_t(block[i])) << 16;
    if (i + 1 < block.size()) v |= uint32_t(uint8_t(block[i + 1])) << 8;
    if (i + 2 < block.size()) v |= uint8_t(block[i + 2]);
    out += digits[v >> 18 & 63];
    out += digits[v >> 12 & 63];
    out += i + 1 < block.size() ? digits[v >> 6 & 63] : '=';
    out += i + 2 < block.size() ? digits[v & 63] : '=';
  }
  return out;
}

class oggReader : public ::testing::Test {
 protected:
  // The tool settings are static and outlive a test, so each test starts with the transcripts,
  // empty.
  void SetUp() override {
    tools::real = false;
    tools::transcript.clear();
    tools::picture.clear();
    tools::ffmpegCover.clear();
    tools::ffmpegCalls = 0;
  }
};

}  // namespace

TEST_F(oggReader, FfmpegFilesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  tools::real = true;
  const std::string dir = testenv::freshDir("made");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=blue:size=64x64", "-frames:v", "1",
                          dir + "/c.jpg"}),
            0);
  // The lyrics hold a literal "&amp;", which the XML escapes once more. Only a reader that decodes
  // exactly once gives the text back, and the CR LF checks the newline step.
  const std::vector<std::string> tags = {
      "-metadata", "title=Ogg Title",  "-metadata", "artist=Ogg Artist", "-metadata", "album=Ogg Album",
      "-metadata", "genre=Folk",       "-metadata", "composer=Writer",   "-metadata", "comment=A comment",
      "-metadata", "date=2004-05-17",  "-metadata", "tracknumber=7",     "-metadata", "lyrics=Tom &amp; Jerry\r\nsecond"};
  // The duration is the length of the generated sine in seconds. The 0.7 s file covers a running
  // time that is known but comes to 0 whole seconds.
  struct {
    const char* name;
    std::vector<std::string> args;
    const char* duration;
    bool cover;
  } const cases[] = {
      {"short.ogg", {"-c:a", "libvorbis", "-ac", "1", "-ar", "44100"}, "0.7", false},
      {"two.ogg", {"-c:a", "libvorbis", "-ac", "2", "-ar", "48000"}, "2", false},
      {"ten.ogg", {"-c:a", "libvorbis", "-ac", "2", "-ar", "44100"}, "10", true},
      {"ten mono.ogg", {"-c:a", "libvorbis", "-ac", "1", "-ar", "48000"}, "10", false},
      {"voice.opus", {"-c:a", "libopus", "-ac", "2"}, "10", false},
      {"voice opus.ogg", {"-c:a", "libopus", "-ac", "1", "-f", "ogg"}, "10", false},
      {"lossless.oga", {"-c:a", "flac", "-ac", "2", "-f", "oga"}, "10", false},
      {"speech.spx", {"-c:a", "libspeex", "-ac", "1", "-ar", "16000", "-f", "ogg"}, "10", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i",
                                  std::string("sine=duration=") + c.duration};
    // ffmpeg applies options to the output file that follows them, so the codec arguments and the
    // tags must come before the file name.
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.insert(a.end(), tags.begin(), tags.end());
    if (c.cover) a.insert(a.end(), {"-metadata", "METADATA_BLOCK_PICTURE=" + pictureComment(dir + "/c.jpg")});
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0);
    probe p(file);
    // With -G1 the keys carry the group name, which is why the tags are looked up as
    // "Vorbis:Title" and the like.
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    oggRead r(file);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtOGG);
    // The record holds whole seconds cut downwards while ffprobe gives a fraction, hence the
    // tolerance of one second.
    EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    EXPECT_EQ(rec.word8(), p.rate());
    EXPECT_EQ(int(rec.word12()), p.channels());
    EXPECT_EQ(r.o.duration, rec.word2());
    EXPECT_EQ(r.o.mediaType, mtOGG);
    if (x.contains("Vorbis:NominalBitrate")) {
      // stoul stops at the blank, so a text such as "160 kbps" compares as 160, the unit the
      // record uses.
      EXPECT_EQ(rec.word4(), std::stoul(text(x, "Vorbis:NominalBitrate")));
    }
    if (std::string(c.name) == "speech.spx") {
      // The pages alone make this read succeed, so the record is checked above and the tag
      // comparisons are left out.
      EXPECT_EQ(r.tag(atTitle), "") << "exiftool reads nothing of a Speex file";
      continue;
    }
    EXPECT_EQ(r.tag(atTitle), text(x, "Vorbis:Title"));
    EXPECT_EQ(r.tag(atArtist), text(x, "Vorbis:Artist"));
    EXPECT_EQ(r.tag(atAlbum), text(x, "Vorbis:Album"));
    EXPECT_EQ(r.tag(atGenre), text(x, "Vorbis:Genre"));
    EXPECT_EQ(r.tag(atComposer), text(x, "Vorbis:Composer"));
    // The comment is expected from the Description element, so this exercises the fallback in
    // readXmlTags.
    EXPECT_EQ(r.tag(atComment), text(x, "Vorbis:Description"));
    EXPECT_EQ(r.tag(atYear), "2004");
    std::string lyrics = text(x, "Vorbis:Lyrics");
    for (size_t at; (at = lyrics.find('\r')) != std::string::npos;) lyrics.erase(at, lyrics.compare(at, 2, "\r\n") ? 0 : 1);
    EXPECT_EQ(r.tag(atLyrics), lyrics);
    EXPECT_EQ(r.tag(atLyrics), "Tom &amp; Jerry\nsecond");
    audioTagInfo info{};
    ASSERT_EQ(audioTagHeader(r.entry(fdaAudioTagRecord), &info), stOk);
    EXPECT_EQ(info.track, 7);
    EXPECT_EQ(r.o.gotPreview, c.cover ? 1 : 0);
  }

  // The last granule patched to 70,000 s, with the page's CRC made again.
  std::string ten = testenv::readFile(dir + "/ten.ogg");
  const size_t last = ten.rfind("OggS");
  ASSERT_NE(last, std::string::npos);
  // The product is 3,087,000,000, too large for a 32-bit int, so it is computed as unsigned long
  // long.
  ten.replace(last + 6, 8, le64(70000ull * 44100));
  // The old CRC must be zero while the new one is computed. The page is the file's last, so the
  // text from its start to the end is the whole page.
  ten.replace(last + 22, 4, le32(0));
  ten.replace(last + 22, 4, le32(oggCrc(ten.substr(last))));
  const std::string patched = testenv::writeFile(dir + "/long.ogg", ten);
  // Checks the patched file with ffprobe first, so a failure below points to the reader and not to
  // the patch.
  EXPECT_NEAR(probe(patched).seconds(), 70000, 1.0);
  oggRead r(patched);
  ASSERT_EQ(r.result, 1);
  // 70,000 does not fit the 16-bit field: the record shows its limit, and the true seconds are
  // found in the tagged value.
  EXPECT_EQ(r.record().word2(), 0xFFFF);
  uint32_t v = 0;
  ASSERT_TRUE(r.tagged(tvDuration, &v));
  EXPECT_EQ(v, 70000u);
  EXPECT_EQ(r.o.gotTaggedValues, 1);
}

// A file whose last page is cut: the last whole page's granule, as ffprobe
// takes it; cut behind the header pages, exiftool's duration (the pages then
// tell none).
TEST_F(oggReader, CutFilesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  tools::real = true;
  const std::string dir = testenv::freshDir("cut");
  const std::string whole = dir + "/whole.ogg";
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=6", "-ar", "8000", "-ac", "1",
                          "-c:a", "libvorbis", "-b:a", "8k", whole}),
            0);
  const std::string bytes = testenv::readFile(whole);
  std::vector<size_t> pages;
  for (size_t at = bytes.find("OggS"); at != std::string::npos; at = bytes.find("OggS", at + 1)) pages.push_back(at);
  // The cuts below use the third page and the last one; with five or more pages, whole pages
  // remain between the two.
  ASSERT_GE(pages.size(), 5u);
  // Keeps 40 bytes of the last page: its fixed header and a little more, but not the whole page,
  // so its granule must not be used.
  const std::string inLast = testenv::writeFile(dir + "/inLast.ogg", bytes.substr(0, pages.back() + 40));
  // Only the first two pages stay whole. Ten bytes of the third are too few for a fixed header, so
  // the reader finds no page there.
  const std::string behindHeaders = testenv::writeFile(dir + "/behindHeaders.ogg", bytes.substr(0, pages[2] + 10));
  const double probed = probe(inLast).seconds();
  // The whole file runs 6 s; a value clearly below that shows that the cut really took sound away.
  EXPECT_LT(probed, 5.9) << "ffprobe takes the last whole page";
  oggRead a(inLast);
  ASSERT_EQ(a.result, 1);
  EXPECT_EQ(a.record().word2(), uint32_t(probed));
  // With -n exiftool prints the duration as a plain number, not as a text such as "2.35 s
  // (approx)".
  const QJsonObject x = json({"exiftool", "-j", "-n", "-G", behindHeaders});
  const double estimated = x["Composite:Duration"].toDouble();
  // An estimate below one second would be cut to 0, and the checks below could not tell it from no
  // duration at all.
  ASSERT_GE(estimated, 1.0) << "exiftool's estimate from the size and the nominal rate";
  oggRead b(behindHeaders);
  ASSERT_EQ(b.result, 1);
  EXPECT_EQ(b.record().word2(), uint32_t(estimated));
  EXPECT_EQ(b.o.duration, uint32_t(estimated));
}

TEST_F(oggReader, PageReader) {
  // Type 2 marks the first page of a stream. The cases reuse this page: serial 7, 44,100 Hz
  // stereo, granule 0.
  const std::string id = page(7, 0, vorbisId(2, 44100), 2);
  // Another stream's page with a huge granule, which would give a wildly different time if the
  // serial were not compared.
  const std::string other = page(9, 999999999, "data");
  // The field read is the expected result of oggReadStreamValues. The 10-second cases come from
  // 441,000 / 44,100 for Vorbis and (480,312 - 312) / 48,000 for Opus.
  struct {
    const char* name;
    std::string bytes;
    bool read;
    uint32_t seconds, rate, channels;
  } const cases[] = {
      {"vorbis", id + page(7, 441000, "audio"), true, 10, 44100, 2},
      // Pages of another stream and granules of all ones are passed over.
      {"other stream behind", id + page(7, 441000, "audio") + other + page(7, ~0ull, "part"), true, 10, 44100, 2},
      {"opus pre-skip", page(5, 0, opusId(1, 312), 2) + page(5, 480312, "audio"), true, 10, 48000, 1},
      {"rate 0", page(7, 0, vorbisId(2, 0), 2) + page(7, 441000, "audio"), true, 0, 0, 2},
      {"under a second", id + page(7, 30000, "audio"), true, 0, 44100, 2},
      // 2^40 samples at 8 Hz do not fit 32 bits of seconds.
      {"too long", page(7, 0, vorbisId(1, 8), 2) + page(7, 1ull << 40, "audio"), true, 0, 8, 1},
      // A last page whose segment table runs past the end is not taken.
      {"cut last page", id + page(7, 441000, "audio") + page(7, 882000, std::string(300, 'a')).substr(0, 28), true, 10,
       44100, 2},
      // Its body cut: the packets its granule counts are not there.
      {"cut last body", id + page(7, 441000, "audio") + page(7, 882000, std::string(300, 'a')).substr(0, 200), true, 10,
       44100, 2},
      // Granule 0 is a header page's: no running time from the pages.
      {"headers only", id, true, 0, 44100, 2},
      {"header pages and a cut page", id + page(7, 0, "comments") + page(7, 882000, std::string(300, 'a')).substr(0, 40),
       true, 0, 44100, 2},
      {"huge segment count", page(7, 0, vorbisId(2, 44100), 2, 255), false, 0, 0, 0},
      {"not ogg", "RIFF" + std::string(100, '\0'), false, 0, 0, 0},
      {"theora", page(3, 0, "\x80theora" + std::string(40, '\0'), 2) + page(3, 100, "x"), false, 0, 0, 0},
      {"cut identification", page(7, 0, vorbisId(2, 44100), 2).substr(0, 40), false, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = write("p.ogg", c.bytes);
    strBlock p = strFromFileName(file);
    rbReader r{};
    ASSERT_EQ(miOpenReader(p, &r), stOk);
    oggStreamValues v{};
    EXPECT_EQ(oggReadStreamValues(&r, &v), c.read);
    rbClose(&r);
    memFreeDA(&p);
    // After a refusal the values may be partly filled, for example with the serial, so they are
    // not compared.
    if (!c.read) continue;
    EXPECT_EQ(v.seconds, c.seconds);
    // Tells a known time of 0 from an unknown one: 30,000 samples at 44,100 Hz are a known 0,
    // while rate 0, an overflowing time and header pages alone leave haveTime false.
    EXPECT_EQ(v.haveTime, c.seconds > 0 || std::string(c.name) == "under a second");
    EXPECT_EQ(v.sampleRate, c.rate);
    EXPECT_EQ(v.channels, c.channels);
  }
  // A last page more than 64 KiB from the end is not searched for.
  const std::string far = id + page(7, 441000, "audio") + page(9, 5, std::string(40000, 'b')) +
                          page(9, 6, std::string(40000, 'b'));
  strBlock p = strFromFileName(write("far.ogg", far));
  rbReader r{};
  ASSERT_EQ(miOpenReader(p, &r), stOk);
  oggStreamValues v{};
  // The two pages of stream 9 take over 80,000 bytes and push the page with granule 441,000 out of
  // the 65,536-byte window. The call still succeeds because the first page is read from the file's
  // start.
  EXPECT_TRUE(oggReadStreamValues(&r, &v));
  EXPECT_FALSE(v.haveGranule);
  rbClose(&r);
  memFreeDA(&p);
}

// The XML road with exiftool transcripts.
TEST_F(oggReader, ExiftoolTranscripts) {
  // Wraps the elements in a minimal form of exiftool's XML, so each block below names only the
  // values it is about.
  auto doc = [](const std::string& elements) {
    return "<?xml version='1.0' encoding='UTF-8'?>\n<rdf:RDF>\n<rdf:Description rdf:about='x'>\n" + elements +
           "</rdf:Description>\n</rdf:RDF>\n";
  };
  // Not an Ogg file: only exiftool's values count.
  const std::string noPages = write("x.ogg", std::string(200, 'x'));
  {
    tools::transcript = doc(
        " <Vorbis:Title>A &amp; B</Vorbis:Title>\n <Vorbis:Date>2004-05-17</Vorbis:Date>\n"
        " <Vorbis:NominalBitrate>160 kbps</Vorbis:NominalBitrate>\n <Vorbis:AudioChannels>2</Vorbis:AudioChannels>\n"
        " <Vorbis:SampleRate>44100</Vorbis:SampleRate>\n <Vorbis:TrackNumber>3</Vorbis:TrackNumber>\n"
        " <Vorbis:Totaltracks>12</Vorbis:Totaltracks>\n <Vorbis:Comment>C</Vorbis:Comment>\n"
        " <Vorbis:Lyrics-eng>one &amp;amp; two\r\nthree\rfour</Vorbis:Lyrics-eng>\n"
        " <Composite:Duration>0:04:05 (approx)</Composite:Duration>\n");
    oggRead r(noPages);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    // 0:04:05 is 4 * 60 + 5 = 245 seconds; the "(approx)" behind it must not disturb the reading.
    EXPECT_EQ(rec.word2(), 245);
    EXPECT_EQ(rec.word4(), 160u);
    EXPECT_EQ(rec.word8(), 44100u);
    EXPECT_EQ(rec.word12(), 2u);
    EXPECT_EQ(r.tag(atTitle), "A & B");
    EXPECT_EQ(r.tag(atComment), "C");
    EXPECT_EQ(r.tag(atYear), "2004");
    // One decoding turns "&amp;amp;" into "&amp;", and both the CR LF and the lone CR become a
    // single LF.
    EXPECT_EQ(r.tag(atLyrics), "one &amp; two\nthree\nfour");
    audioTagInfo info{};
    ASSERT_EQ(audioTagHeader(r.entry(fdaAudioTagRecord), &info), stOk);
    EXPECT_EQ(info.track, 3);
    EXPECT_EQ(info.trackCount, 12);
    strBlock d = oggDescription(rec, false);
    EXPECT_EQ(strToFileName(d), "4:05 OGG, 2, channels, 160, kbps, 44100, Hz");
    memFreeDA(&d);
  }
  {
    // 65,535 s: in the record and, since an Ogg record's seconds are not
    // read back, as key 3 too; 70,000 s: 0xFFFF and key 3.
    tools::transcript = doc(" <Composite:Duration>18:12:15</Composite:Duration>\n");
    // 18:12:15 is 64,800 + 720 + 15 = 65,535 seconds, the largest number the field can hold.
    oggRead r(noPages);
    EXPECT_EQ(r.record().word2(), 65535);
    uint32_t v = 0;
    ASSERT_TRUE(r.tagged(tvDuration, &v));
    EXPECT_EQ(v, 65535u);
    tools::transcript = doc(" <Composite:Duration>19:26:40</Composite:Duration>\n");
    // 19:26:40 is 68,400 + 1,560 + 40 = 70,000 seconds, beyond the 16-bit field.
    oggRead l(noPages);
    EXPECT_EQ(l.record().word2(), 0xFFFF);
    ASSERT_TRUE(l.tagged(tvDuration, &v));
    EXPECT_EQ(v, 70000u);
    EXPECT_EQ(l.o.gotTaggedValues, 1);
  }
  {
    // The pages' running time wins over exiftool's estimate.
    tools::transcript = doc(" <Vorbis:Title>T</Vorbis:Title>\n <Composite:Duration>2.07 s (approx)</Composite:Duration>\n");
    oggRead r(write("pages.ogg", page(7, 0, vorbisId(2, 44100), 2) + page(7, 441000, "audio")));
    // 441,000 samples at 44,100 Hz are 10 s; exiftool's text would have given 2.
    EXPECT_EQ(r.record().word2(), 10);
    // The page's header does carry a nominal rate, 128,000 by vorbisId's default, but word 4 is
    // filled from the XML only.
    EXPECT_EQ(r.record().word4(), 0u) << "no nominal bit rate in the transcript";
  }
  {
    // exiftool names a picture it does not hand out: ffmpeg's cover, with the log line.
    logCapture log(2);
    // The picture is still empty from SetUp, so the size named here is what sends readCover to
    // ffmpeg.
    tools::transcript = doc(" <Composite:ImageSize>64x64</Composite:ImageSize>\n <Composite:Duration>0:00:05</Composite:Duration>\n");
    // The JPEG start bytes followed by filler: there is no decodable image in it, only bytes for
    // the reader to pass on.
    tools::ffmpegCover = "\xFF\xD8\xFF" + std::string(100, 'f');
    oggRead r(noPages, 0);
    EXPECT_EQ(tools::ffmpegCalls, 1);
    EXPECT_EQ(log.count("xft cover art failed - suspecting more and trying ffmpeg fallback..."), 1u);
    EXPECT_EQ(r.o.gotPreview, 1);
    // The edge passed was 0, so the preview request falls back to the default size.
    EXPECT_EQ(r.o.previewWidth, miCoverDefaultEdge);
  }
  {
    // exiftool's picture: no ffmpeg.
    tools::transcript = doc(" <Composite:ImageSize>64x64</Composite:ImageSize>\n <Composite:Duration>0:00:05</Composite:Duration>\n");
    tools::picture = "\xFF\xD8\xFF" + std::string(100, 'e');
    // The counter still holds the call of the block before. ffmpegCover is also still set, so the
    // preview alone would not show which tool it came from.
    tools::ffmpegCalls = 0;
    oggRead r(noPages);
    EXPECT_EQ(tools::ffmpegCalls, 0);
    EXPECT_EQ(r.o.gotPreview, 1);
    // Left in place, this picture would give the next block a preview.
    tools::picture.clear();
  }
  {
    // No picture and no picture size: no ffmpeg, no preview.
    tools::transcript = doc(" <Composite:Duration>0:00:05</Composite:Duration>\n");
    tools::ffmpegCalls = 0;
    oggRead r(noPages);
    EXPECT_EQ(tools::ffmpegCalls, 0);
    // ffmpegCover is still set, so a needless call to ffmpeg would have produced a preview here.
    EXPECT_EQ(r.o.gotPreview, 0);
  }
  {
    // Neither exiftool nor the pages: nothing stored.
    tools::transcript.clear();
    oggRead r(noPages);
    EXPECT_EQ(r.result, 0);
    // The reader must leave before its first store, so the item's data has not grown at all.
    EXPECT_EQ(r.data.used, 0u);
    // The pages alone: stored (exiftool absent).
    oggRead p(write("alone.ogg", page(7, 0, vorbisId(2, 44100), 2) + page(7, 441000, "audio")));
    // Either source is enough: with an empty transcript the running time from the pages makes
    // oggReadTags succeed.
    EXPECT_EQ(p.result, 1);
    EXPECT_EQ(p.record().word2(), 10);
  }
  mediaInfoRecord z = miNewRecord(mtOGG);
  z.setWord2(245);
  strBlock d = oggDescription(z, false);
  // Only the seconds are set, so this checks that zero channels, bit rate and sample rate leave no
  // text behind.
  EXPECT_EQ(strToFileName(d), "4:05 OGG");
  memFreeDA(&d);
}

TEST_F(oggReader, CorpusFiles) {
  const std::string corpus = testenv::corpusDir();
  const std::string dir = corpus + "/mutagen-audio";
  if (corpus.empty() || !fs::exists(dir) || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "no corpus";
  tools::real = true;
  for (const char* name : {"multipagecomment.ogg", "example.opus"}) {
    SCOPED_TRACE(name);
    const std::string file = dir + "/" + name;
    // Each corpus file is optional by itself; one that is absent is passed over and the other is
    // still checked.
    if (!fs::exists(file)) continue;
    probe p(file);
    oggRead r(file);
    ASSERT_EQ(r.result, 1);
    // example.opus declares a pre-skip of 65,535 samples, which ffprobe does
    // not take off: 610,561 granules give 11 s here, 12.7 s there.
    if (std::string(name) == "example.opus") {
      EXPECT_EQ(r.record().word2(), (610561 - 65535) / 48000);
    } else {
      EXPECT_NEAR(r.record().word2(), p.seconds(), 1.0);
    }
    EXPECT_EQ(r.record().word8(), p.rate());
    EXPECT_EQ(int(r.record().word12()), p.channels());
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    // Compares only the tags that exiftool reports for the file, since the two files need not
    // carry the same ones.
    for (const auto& [key, code] : std::vector<std::pair<const char*, uint32_t>>{
             {"Vorbis:Title", atTitle}, {"Vorbis:Artist", atArtist}, {"Vorbis:Album", atAlbum}})
      if (x.contains(key)) {
        EXPECT_EQ(r.tag(code), text(x, key)) << key;
      }
  }
}
