// The AIFF reader: files made here with ffmpeg against ffprobe and exiftool,
// the corpus's AIFF files, and hand-built chunk walks for the edge cases.
#include "readers/media/miAIFF.h"

#include "readers/media/audioReaderFrame_test.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "readers/media/miConventions.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;
using namespace audioTest;

// Constructing one runs miGetAIFFInfo on the file; the tests then look at the result, the record,
// the tags and the options.
struct aiffRead : audioRead {
  explicit aiffRead(const std::string& file, uint32_t edge = 300) : audioRead(miGetAIFFInfo, file, edge) {}
};

// The 80-bit extended form of a whole rate.
std::string ext80(uint32_t rate) {
  // Zero is answered first, because the loop below searches for the highest set bit and 0 has
  // none.
  if (!rate) return std::string(10, '\0');
  // e ends at the highest set bit: 12 for 8,000, so the exponent field is 16395 and the mantissa
  // is 8,000 shifted left by 51, which puts its leading one into the top bit.
  int e = 31;
  while (!(rate >> e)) --e;
  return be16(uint16_t(16383 + e)) + be64(uint64_t(rate) << (63 - e));
}
// The stated size leaves out the pad byte: "Odd" gives size 3 but takes 8 + 3 + 1 = 12 bytes in
// the file.
std::string chunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + be32(uint32_t(body.size())) + body;
  if (body.size() & 1) c += '\0';
  return c;
}
std::string comm(uint16_t channels, uint32_t frames, uint16_t bits, uint32_t rate, const char* compression = nullptr) {
  // 18 bytes without a compression type and 24 with one, enough for the walk, which wants 22
  // before it reads the type.
  std::string b = be16(channels) + be32(frames) + be16(bits) + ext80(rate);
  if (compression) b += std::string(compression, 4) + std::string(2, '\0');
  return chunk("COMM", b);
}
// The size covers the type and the chunks but not the first 8 bytes. The walk takes its end from
// the file itself, so this number has no influence on the results.
std::string form(const std::string& chunks, const char* type = "AIFF") {
  return "FORM" + be32(uint32_t(chunks.size() + 4)) + type + chunks;
}
std::string write(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("aiff") + "/" + name, bytes);
}

}  // namespace

TEST(aiffReader, FfmpegFilesAgreeWithFFprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  struct {
    const char* name;
    std::vector<std::string> args;
    uint32_t bits;
  } const cases[] = {
      {"s16.aif", {"-c:a", "pcm_s16be", "-ac", "2"}, 16},
      {"s24.aif", {"-c:a", "pcm_s24be", "-ar", "96000", "-ac", "2"}, 24},
      {"fl32.aifc", {"-c:a", "pcm_f32be", "-ac", "1"}, 32},
      {"alaw.aifc", {"-c:a", "pcm_alaw", "-ar", "8000", "-ac", "1"}, 16},
      {"ulaw.aifc", {"-c:a", "pcm_mulaw", "-ar", "8000", "-ac", "2"}, 16},
      {"surround.aif", {"-c:a", "pcm_s16be", "-ac", "6"}, 16},
      {"tagged.aif", {"-c:a", "pcm_s16be", "-write_id3v2", "1", "-metadata", "title=Aif Title", "-metadata",
                      "artist=Aif Artist", "-metadata", "album=Aif Album"}, 16},
  };
  const std::string dir = testenv::freshDir("made");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=duration=10"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.insert(a.end(), {"-f", "aiff", file});
    ASSERT_EQ(testenv::run(a), 0);
    probe p(file);
    aiffRead r(file);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtAIFF);
    // The reader keeps whole seconds, so up to one second of difference is accepted.
    EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    EXPECT_EQ(rec.word4(), p.rate());
    uint32_t channels = 0, kbps = 0;
    // miAudioValue turns a layout into its speakers, so the six-channel file gives 6 here although
    // word8 holds 0x0501.
    ASSERT_EQ(miAudioValue(rec, maChannels, &channels), stOk);
    EXPECT_EQ(int(channels), p.channels());
    EXPECT_EQ(r.o.channels, channels);
    EXPECT_EQ(r.o.duration, rec.word2());
    ASSERT_EQ(miAudioValue(rec, maBitRate, &kbps), stOk);
    EXPECT_EQ(r.o.bitRate, kbps);
    if (std::string(c.name) == "surround.aif") {
      EXPECT_EQ(rec.word8(), miLayout51);
      // 4,233 kbps. With the layout value 1281 in place of the 6 speakers it would be 903,873.
      EXPECT_EQ(kbps, 44100u * 16 * 6 / 1000) << "the speakers, not the layout value";
    }
    // Without exiftool just this block is left out; the checks against ffprobe have already run.
    if (std::string(c.name) == "tagged.aif" && testenv::haveTool("exiftool")) {
      QJsonObject x = json({"exiftool", "-j", "-G1", file});
      EXPECT_EQ(r.tag(atTitle), x["ID3v2_4:Title"].toString().toStdString());
      EXPECT_EQ(r.tag(atArtist), x["ID3v2_4:Artist"].toString().toStdString());
      EXPECT_EQ(r.tag(atAlbum), x["ID3v2_4:Album"].toString().toStdString());
      EXPECT_EQ(r.o.hasTagTexts, 1);
    }
  }
}

TEST(aiffReader, HandBuiltChunkWalks) {
  // 441,000 frames at 44,100 Hz, 10 s. Many cases share this chunk, so they differ in what stands
  // around it.
  const std::string pcm = comm(2, 441000, 16, 44100);
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
    // Whole seconds, cut and not rounded: "layout after.aif" has 44,100 frames at 48,000 Hz, 0.92
    // s, and expects 0.
    uint16_t seconds;
    // channels is the raw word of the record: the layout value when the CHAN tag is a known one,
    // before or behind COMM. The unknown tag in "other layout.aif" leaves the COMM count of 4.
    uint32_t rate, channels, bits;
  } const cases[] = {
      {"plain.aif", form(pcm + chunk("SSND", std::string(16, '\0'))), 1, 10, 44100, 2, 16},
      // An odd-sized NAME chunk before COMM: the walk steps over its pad byte.
      {"odd name.aif", form(chunk("NAME", "Odd") + pcm), 1, 10, 44100, 2, 16},
      {"layout.aif", form(chunk("CHAN", be32(0x00790006) + std::string(8, '\0')) + comm(6, 44100, 16, 44100)), 1,
       1, 44100, miLayout51, 16},
      {"layout after.aif", form(comm(8, 44100, 24, 48000) + chunk("CHAN", be32(0x007E0008) + std::string(8, '\0'))),
       1, 0, 48000, miLayout71, 24},
      {"other layout.aif", form(comm(4, 44100, 16, 44100) + chunk("CHAN", be32(0x00650004) + std::string(8, '\0'))),
       1, 1, 44100, 4, 16},
      // AIFF-C: the frames over the rate, whatever the compression factor.
      {"ulaw.aifc", form(chunk("FVER", be32(0xA2805140)) + comm(1, 80000, 8, 8000, "ulaw"), "AIFC"), 1, 10, 8000, 1,
       8},
      // Zero bytes behind the last chunk end the walk with the record filled.
      {"zeros behind.aif", form(pcm + std::string(24, '\0')), 1, 10, 44100, 2, 16},
      {"rate 0.aif", form(comm(2, 441000, 16, 0)), 1, 0, 0, 2, 16},
      {"no comm.aif", form(chunk("SSND", std::string(16, '\0'))), 0, 0, 0, 0, 0},
      {"wrong type.aif", form(pcm, "8SVX"), 0, 0, 0, 0, 0},
      {"riff.aif", "RIFF" + be32(40) + "AIFF" + pcm, 0, 0, 0, 0, 0},
      // A COMM that claims more than the file holds is not read.
      {"cut comm.aif", form("COMM" + be32(18) + be16(2) + be32(441000)), 0, 0, 0, 0, 0},
      // A huge chunk size steps past the end without a read.
      {"huge size.aif", form(chunk("JUNK", "x") .substr(0, 4) + be32(0xFFFFFFF0u) + pcm), 0, 0, 0, 0, 0},
      {"size F8.aif", form(pcm + "JUNK" + be32(0xFFFFFFF8u) + comm(1, 1, 8, 8000)), 1, 10, 44100, 2, 16},
      {"empty.aif", "", 0, 0, 0, 0, 0},
  };
  // In "huge size.aif" and "size F8.aif" the COMM behind the JUNK chunk is not reached. The first
  // file is refused, as no COMM came before; the second keeps the stereo values already read and
  // does not take the mono ones.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aiffRead r(write(c.name, c.bytes));
    EXPECT_EQ(r.result, c.result);
    if (!c.result) {
      EXPECT_EQ(r.data.used, 0u) << "nothing stored";
      continue;
    }
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtAIFF);
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.word4(), c.rate);
    EXPECT_EQ(rec.word8(), c.channels);
    EXPECT_EQ(rec.word12(), c.bits);
  }
}

TEST(aiffReader, LongFileStoresTaggedValue3AndTheCover) {
  // 70,000 s at 8 kHz.
  aiffRead r(write("long.aif", form(comm(1, 560000000, 8, 8000))));
  ASSERT_EQ(r.result, 1);
  // 560,000,000 frames at 8,000 Hz are 70,000 s, above 65,535: the record holds the cap, the
  // tagged value and the options the full time.
  EXPECT_EQ(r.record().word2(), 0xFFFF);
  uint32_t v = 0;
  ASSERT_TRUE(r.tagged(tvDuration, &v));
  EXPECT_EQ(v, 70000u);
  EXPECT_EQ(r.o.gotTaggedValues, 1);
  EXPECT_EQ(r.o.duration, 70000u);

  // The long-file checks have run by now; this leaves out the cover part alone.
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
  const std::string dir = testenv::freshDir("cover");
  const std::string tag = id3FromMp3(dir, "With Cover", "Painter", true);
  ASSERT_FALSE(tag.empty());
  aiffRead c(write("cover.aif", form(comm(2, 441000, 16, 44100) + chunk("ID3 ", tag))), 0);
  ASSERT_EQ(c.result, 1);
  EXPECT_EQ(c.tag(atTitle), "With Cover");
  EXPECT_EQ(c.o.gotPreview, 1);
  EXPECT_EQ(c.o.previewWidth, miCoverDefaultEdge) << "edge 0 makes 640";
}

TEST(aiffReader, CorpusFilesAgreeWithFFprobeAndExiftool) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "corpus or ffprobe absent";
  std::vector<std::string> files;
  for (const char* d : {"/mutagen-audio", "/exiftool-images"})
    if (fs::exists(corpus + d))
      for (const auto& e : fs::directory_iterator(corpus + d))
        if (e.path().extension() == ".aif") files.push_back(e.path().string());
  // With no files the loop would pass without checking anything, so the test is reported as
  // skipped.
  if (files.empty()) GTEST_SKIP() << "no AIFF in the corpus";
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    probe p(file);
    aiffRead r(file);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    EXPECT_EQ(rec.word4(), p.rate());
    EXPECT_EQ(int(r.o.channels), p.channels());
    if (!testenv::haveTool("exiftool")) continue;
    QJsonObject x = json({"exiftool", "-j", "-G1", file});
    // Which key exiftool reports depends on the version of the ID3 tag, so three are tried. A file
    // with none of them gets no title check.
    for (const char* g : {"ID3v2_3:Title", "ID3v2_4:Title", "ID3v2_2:Title"})
      if (x.contains(g)) {
        EXPECT_EQ(r.tag(atTitle), x[g].toString().toStdString());
      }
    for (const char* g : {"ID3v2_3:Artist", "ID3v2_4:Artist", "ID3v2_2:Artist"})
      if (x.contains(g)) {
        EXPECT_EQ(r.tag(atArtist), x[g].toString().toStdString());
      }
  }
}

TEST(aiffReader, DescriptionAndOff) {
  mediaInfoRecord r = miNewRecord(mtAIFF);
  r.setWord2(10);
  r.setWord4(44100);
  r.setWord8(2);
  r.setWord12(16);
  struct {
    uint32_t channels;
    const char* text;
  } const cases[] = {
      {2, "0:10  AIFF 2 channels 16 bit 44,100 Hz"},
      {1, "0:10  AIFF mono 16 bit 44,100 Hz"},
      {miLayout51, "0:10  AIFF 5.1 channels 16 bit 44,100 Hz"},
      {miLayout81, "0:10  AIFF 8.1 channels 16 bit 44,100 Hz"},
      {300, "0:10  AIFF  channels 16 bit 44,100 Hz"},
  };
  for (const auto& c : cases) {
    // One record serves all rows and just its channels word changes. 300 is neither a layout nor
    // below 256, so its text is empty and two spaces meet.
    r.setWord8(c.channels);
    strBlock d = miAIFFDescription(r, false);
    EXPECT_EQ(strToFileName(d), c.text);
    memFreeDA(&d);
  }
  // scnMp3Tags off: nothing read, nothing stored.
  const std::string file = write("off.aif", form(comm(2, 441000, 16, 44100)));
  FDA data{};
  memInitFDA(&data, 64, false);
  miReadOptions o{};
  strBlock p = strFromFileName(file);
  // The same chunks are accepted in other tests, so the 0 comes from the options left at their
  // defaults.
  EXPECT_EQ(miGetAIFFInfo(p, &data, nullptr, &o), 0);
  EXPECT_EQ(data.used, 0u);
  // The path block and the FDA belong to the test here, which has no fixture to free them.
  memFreeDA(&p);
  memFreeFDA(&data);
}
