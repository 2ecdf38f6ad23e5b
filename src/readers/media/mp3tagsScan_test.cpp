// The MP3 reader: MP3s made here with ffmpeg (libmp3lame) and the corpus's
// MP3s against ffprobe and exiftool, and hand-built frames for the edge cases
// of the frame search, the Xing header, the tags and the long running time.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/audioReaderFrame_test.h"
#include "readers/media/mp3tags.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;

using audioTest::json;

// Ties the shared audio read to miGetMP3Info, so a test names just a file and, where it wants a
// preview of a certain size, the edge.
struct mp3Read : audioTest::audioRead {
  explicit mp3Read(const std::string& file, uint32_t edge = 0) : audioRead(miGetMP3Info, file, edge) {}
};

// Our reader against ffprobe's stream and exiftool's tags.
void checkAgainstTools(const std::string& file, bool vbr, uint16_t kind) {
  SCOPED_TRACE(file);
  QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
  QJsonObject stream = probe["streams"].toArray()[0].toObject();
  QJsonObject format = probe["format"].toObject();
  mp3Read r(file);
  ASSERT_EQ(r.result, 1);
  mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type(), mtMP3);
  // The record holds whole seconds while ffprobe gives a fraction, hence the tolerance of one
  // second.
  EXPECT_NEAR(rec.word2(), format["duration"].toString().toDouble(), 1.0);
  EXPECT_EQ(rec.word8(), stream["sample_rate"].toString().toUInt());
  EXPECT_EQ(rec.word12(), vbr ? mp3FlagVbr : 0u);
  // ffprobe gives bits per second as text, the record kbit/s: 128000 becomes 128. A constant rate
  // comes from the stream and must match exactly; a variable one is compared with the format's
  // average, within 3 percent.
  const double theirRate = (vbr ? format : stream)["bit_rate"].toString().toDouble() / 1000;
  if (vbr) EXPECT_NEAR(rec.word4(), theirRate, theirRate * 0.03);
  else EXPECT_EQ(rec.word4(), uint32_t(theirRate));
  // The output structure repeats the record's time and rate; for these sound files bitsPerPixel
  // carries the kind of tag that was read.
  EXPECT_EQ(r.o.duration, rec.word2());
  EXPECT_EQ(r.o.bitRate, rec.word4());
  EXPECT_EQ(r.o.bitsPerPixel, kind);
  if (testenv::haveTool("exiftool")) {
    QJsonObject x = json({"exiftool", "-j", "-G1", "-a", file});
    // With -G1 the keys begin with the tag group, so a file with several tags is compared by the
    // block our reader reported.
    const QString g = kind == audioTagId3v1 ? "ID3v1:" : kind == audioTagId3v23 ? "ID3v2_3:" : "ID3v2_4:";
    EXPECT_EQ(r.tag(atTitle), x[g + "Title"].toString().toStdString());
    EXPECT_EQ(r.tag(atArtist), x[g + "Artist"].toString().toStdString());
    EXPECT_EQ(r.tag(atAlbum), x[g + "Album"].toString().toStdString());
  }
}

std::string writeBytes(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("mp3") + "/" + name, bytes);
}

// The high byte comes first: 0xFFFB9000 gives FF FB 90 00. The initializer list keeps zero bytes,
// at which a C string would end.
std::string be32(uint32_t v) { return {char(v >> 24), char(v >> 16), char(v >> 8), char(v)}; }

// An MPEG-1 Layer III frame header: 128 kbit/s, 44.1 kHz, stereo.
const std::string kFrame = be32(0xFFFB9000);

// An ID3v2.3 tag of text frames.
std::string id3v2(const std::vector<std::pair<std::string, std::string>>& frames) {
  std::string body;
  // The size is a plain 32-bit number that counts the encoding byte (0, Latin-1) but not the ten
  // header bytes: TIT2 with "Two" has size 4 and takes 14 bytes.
  for (const auto& [id, text] : frames) body += id + be32(uint32_t(text.size() + 1)) + std::string(2, '\0') + '\0' + text;
  const uint32_t n = uint32_t(body.size());
  std::string head("ID3\x03\0\0", 6);
  // The tag size has seven bits per byte and leaves out the ten-byte header: a body of 200 bytes
  // gives 00 00 01 48.
  head += char((n >> 21) & 0x7F), head += char((n >> 14) & 0x7F), head += char((n >> 7) & 0x7F), head += char(n & 0x7F);
  return head + body;
}

std::string id3v1(const std::string& title, const std::string& artist = "", const std::string& album = "") {
  auto field = [](std::string v) {
    // Pads short text and cuts long text at 30 bytes, which keeps the later fields at their fixed
    // offsets.
    v.resize(30, '\0');
    return v;
  };
  std::string t = "TAG" + field(title) + field(artist) + field(album);
  // TAG and three fields make 93 bytes; zeros fill year and comment up to 127, and the genre byte
  // completes the 128 bytes of an ID3v1 tag.
  t.resize(127, '\0');
  return t + '\xFF';  // no genre
}

// A Xing header of frames at the MPEG-1 stereo offset, in a file whose data
// behind the header offset is dataBytes long.
std::string xingFile(uint32_t frames, uint32_t dataBytes) {
  // The header and 32 zero bytes put Xing at offset 36. The flags value 1 says that of the
  // optional fields just the frame count follows.
  std::string f = kFrame + std::string(32, '\0') + "Xing" + be32(1) + be32(frames);
  // dataBytes counts the 12 bytes from Xing to the frame count too, so a value below 12 would cut
  // them off.
  f.resize(36 + dataBytes, '\0');
  return f;
}

}  // namespace

TEST(mp3Reader, FfmpegFilesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  struct {
    const char* name;
    std::vector<std::string> args;
    bool vbr;
    uint16_t kind;
  } const cases[] = {
      {"cbr44.mp3", {"-ar", "44100", "-ac", "2", "-b:a", "128k"}, false, audioTagId3v24},
      {"cbr22mono.mp3", {"-ar", "22050", "-ac", "1", "-b:a", "64k"}, false, audioTagId3v24},
      {"cbr8.mp3", {"-ar", "8000", "-ac", "1", "-b:a", "16k"}, false, audioTagId3v24},
      {"vbr44.mp3", {"-ar", "44100", "-ac", "2", "-q:a", "4"}, true, audioTagId3v24},
      {"vbr22.mp3", {"-ar", "22050", "-ac", "2", "-q:a", "4"}, true, audioTagId3v24},
      {"v23.mp3", {"-ar", "44100", "-ac", "1", "-b:a", "96k", "-id3v2_version", "3"}, false, audioTagId3v23},
      {"v1only.mp3", {"-ar", "48000", "-ac", "2", "-b:a", "160k", "-id3v2_version", "0"}, false,
       audioTagId3v1},
  };
  const std::string dir = testenv::freshDir("made");
  for (const auto& c : cases) {
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=12",
                                  "-c:a", "libmp3lame"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    // The output path has to come last, since ffmpeg applies the options before it to that file.
    a.insert(a.end(), {"-metadata", "title=Song of " + std::string(c.name), "-metadata", "artist=Ann & Bob",
                       "-metadata", "album=Album", dir + "/" + c.name});
    ASSERT_EQ(testenv::run(a), 0) << c.name;
    if (c.kind == audioTagId3v1) {
      // ffmpeg writes no ID3v1 tag without an ID3v2 tag: one is appended.
      std::string file = dir + "/" + c.name;
      // An ID3v1 tag is the last 128 bytes of a file, so it goes behind the sound. Its title
      // differs from the one given to ffmpeg, which does no harm: the comparison is with what
      // exiftool reads.
      testenv::writeFile(file, testenv::readFile(file) + id3v1("Song of v1", "Ann & Bob", "Album"));
    }
    checkAgainstTools(dir + "/" + c.name, c.vbr, c.kind);
  }
}

TEST(mp3Reader, CoverBecomesThePreview) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
  const std::string dir = testenv::freshDir("cover");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=blue:size=64x64:duration=1",
                          "-frames:v", "1", dir + "/c.jpg"}),
            0);
  // Both inputs are mapped, or ffmpeg would choose the streams itself; the JPEG is copied
  // unchanged and marked as attached picture, which makes it the cover.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=3", "-i", dir + "/c.jpg",
                          "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v",
                          "attached_pic", dir + "/cover.mp3"}),
            0);
  mp3Read r(dir + "/cover.mp3", 200);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.o.gotPreview, 1);
  // The preview has the width asked for although the cover is smaller; pictureWidth keeps the 64
  // pixels of the source.
  EXPECT_EQ(r.o.previewWidth, 200);
  EXPECT_EQ(r.o.pictureWidth, 64u);
}

TEST(mp3Reader, CorpusFilesAgreeWithFFprobe) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !fs::exists(corpus + "/mutagen-audio")) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
  // Counts the files really compared, so that a folder in which every file was passed over fails
  // the test.
  int seen = 0;
  for (const auto& e : fs::directory_iterator(corpus + "/mutagen-audio")) {
    if (e.path().extension() != ".mp3") continue;
    const std::string file = e.path().string();
    SCOPED_TRACE(file);
    QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
    QJsonArray streams = probe["streams"].toArray();
    mp3Read r(file);
    // A file ffprobe cannot open (too-short.mp3, a cut frame) we may still
    // read: only files both read are compared.
    if (streams.isEmpty() || streams[0].toObject()["codec_name"].toString() != "mp3") continue;
    // Below the minimum size our reader must refuse a file even when ffprobe reads it; such files
    // do not count as seen.
    if (e.file_size() < mp3MinFileSize) {
      EXPECT_EQ(r.result, 0);
      continue;
    }
    ++seen;
    ASSERT_EQ(r.result, 1);
    mediaInfoRecord rec = r.record();
    QJsonObject s = streams[0].toObject();
    std::printf("%s: %u s %u kbps %u Hz; ffprobe %.2f s %s b/s %s Hz\n", e.path().filename().c_str(), rec.word2(),
                rec.word4(), rec.word8(), probe["format"].toObject()["duration"].toString().toDouble(),
                probe["format"].toObject()["bit_rate"].toString().toUtf8().constData(),
                s["sample_rate"].toString().toUtf8().constData());
    EXPECT_EQ(rec.word8(), s["sample_rate"].toString().toUInt());
    const double theirs = probe["format"].toObject()["duration"].toString().toDouble();
    // Up to 20 s the tolerance is one second, above that 5 percent: 10 s for a file of 200 s.
    EXPECT_NEAR(rec.word2(), theirs, std::max(1.0, theirs * 0.05));
  }
  EXPECT_GT(seen, 0);
}

// The expected time without a Xing header follows from size and rate: 4,000,000 bytes at 128
// kbit/s are 250 s. With one it comes from the frame count.
TEST(mp3Reader, HandBuiltEdgeCases) {
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint32_t seconds, kbps;
    uint32_t flags;
  } const cases[] = {
      {"small", kFrame + std::string(396, '\0'), 0, 0, 0, 0},
      {"cbr", kFrame + std::string(4000000 - 4, '\0'), 1, 250, 128, 0},
      // A Layer I frame is searched past.
      {"layer1 then 3", be32(0xFFFF9000) + std::string(100, '\0') + kFrame + std::string(4000000, '\0'), 1, 250, 128,
       0},
      {"layer1 only", be32(0xFFFF9000) + std::string(4000, '\0'), 0, 0, 0, 0},
      // 1000 frames of 1,152 samples at 44.1 kHz: 26.1 s, not a second less.
      {"xing", xingFile(1000, 417960), 1, 26, 128, mp3FlagVbr},
      {"junk only", std::string(100000, '\x5A'), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    mp3Read r(writeBytes(std::string(c.name) + ".mp3", c.bytes));
    EXPECT_EQ(r.result, c.result) << c.name;
    if (!c.result) {
      EXPECT_EQ(r.data.used, 0u) << c.name << ": nothing stored";
      continue;
    }
    mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.word2(), c.seconds) << c.name;
    EXPECT_EQ(rec.word4(), c.kbps) << c.name;
    EXPECT_EQ(rec.word8(), 44100u) << c.name;
    EXPECT_EQ(rec.word12(), c.flags) << c.name;
  }
}

TEST(mp3Reader, LongRunningTimeGoesIntoTaggedValue3) {
  // 2,679,688 frames of 1,152 samples at 44.1 kHz are 70,000 s.
  mp3Read r(writeBytes("long.mp3", xingFile(2679688, 4000)));
  ASSERT_EQ(r.result, 1);
  // The 16-bit field stops at 0xFFFF (65,535 s); the full time is in the tagged value and the
  // output structure.
  EXPECT_EQ(r.record().word2(), 0xFFFF);
  uint32_t v = 0;
  ASSERT_TRUE(r.tagged(tvDuration, &v));
  EXPECT_EQ(v, 70000u);
  EXPECT_EQ(r.o.duration, 70000u);
  EXPECT_EQ(r.o.gotTaggedValues, 1);
  audioTagInfo info{};
  ASSERT_EQ(audioTagHeader(r.entry(fdaAudioTagRecord), &info), stOk);
  EXPECT_EQ(info.seconds, 0xFFFF);
}

TEST(mp3Reader, Id3v1OnlyWhenId3v2GaveNoText) {
  const std::string sound = kFrame + std::string(10000, '\0');
  {
    mp3Read r(writeBytes("both.mp3", id3v2({{"TIT2", "Two"}}) + sound + id3v1("One")));
    EXPECT_EQ(r.tag(atTitle), "Two");
    EXPECT_EQ(r.o.bitsPerPixel, audioTagId3v23);
  }
  {
    // A year is no text, so the ID3v1 tag is still read and becomes the reported kind.
    mp3Read r(writeBytes("year.mp3", id3v2({{"TYER", "1999"}}) + sound + id3v1("One")));
    EXPECT_EQ(r.tag(atTitle), "One");
    EXPECT_EQ(r.o.bitsPerPixel, audioTagId3v1);
  }
}

TEST(mp3Reader, RejectedCoverGivesNoPreview) {
  // A PNG-marked picture the test decoder refuses; exiftool is not asked.
  std::string pic = "\x89PNG" + std::string(300, 'x');
  // The picture frame begins with encoding 0, the MIME type and its NUL, picture type 3 and an
  // empty description. The explicit length of 13 keeps the NULs inside the literal.
  std::string apic = std::string("\0image/png\0\x03\0", 13) + pic;
  std::string frame = "APIC" + be32(uint32_t(apic.size())) + std::string(2, '\0') + apic;
  std::string tag = id3v2({{"TIT2", "T"}});
  // id3v2() builds text frames only, so the picture frame is appended and the tag size rewritten
  // to cover it: 12 + 327 = 339 bytes, stored as 00 00 02 53. With the old size the frame would
  // lie outside the tag.
  const uint32_t n = uint32_t(tag.size() - 10 + frame.size());
  tag[6] = char((n >> 21) & 0x7F), tag[7] = char((n >> 14) & 0x7F), tag[8] = char((n >> 7) & 0x7F), tag[9] = char(n & 0x7F);
  mp3Read r(writeBytes("pic.mp3", tag + frame + kFrame + std::string(10000, '\0')));
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.o.gotPreview, 0);
  EXPECT_EQ(r.preview.count, 0u);
  // A refused picture must not cost the file its texts.
  EXPECT_EQ(r.tag(atTitle), "T");
}

TEST(mp3Reader, Description) {
  mediaInfoRecord r = miNewRecord(mtMP3);
  r.setWord2(245);
  r.setWord4(192);
  r.setWord8(44100);
  r.setWord12(mp3FlagVbr);
  strBlock d = mp3Description(r, false);
  EXPECT_EQ(strToFileName(d), "4:05  MP3  192 kbps (VBR), 44,100 Hz");
  // The block is released before d takes the next description, or the first one would leak.
  memFreeDA(&d);
  r.setWord12(0);
  d = mp3Description(r, false);
  EXPECT_EQ(strToFileName(d), "4:05  MP3  192 kbps, 44,100 Hz");
  memFreeDA(&d);
}
