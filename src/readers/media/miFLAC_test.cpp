// The FLAC reader: files made here with ffmpeg against ffprobe and exiftool
// (with a long lyrics comment first and a cover, and with an ID3 tag put in
// front), the corpus's FLAC files, and hand-built block walks for the edge
// cases and hostile lengths.
#include "readers/media/miFLAC.h"

#include "readers/media/audioReaderFrame_test.h"

#include <gtest/gtest.h>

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

// Builds small FLAC files in memory, writes them out and runs flacScan on them through flacRead,
// which keeps the result, the stored entries and the options for the checks. The block makers
// mirror the layouts the reader expects and can be given wrong lengths on purpose, while the first
// test and the corpus test take their expected values from outside tools. Since flacScan goes by
// the file name, the name given to write is part of each case.
struct flacRead : audioRead {
  explicit flacRead(const std::string& file, uint32_t edge = 300) : audioRead(flacScan, file, edge) {}
};

// Puts the four-byte head in front of the body: the last flag in bit 7 above the type, then the
// length in 24 bits, high byte first. A 34-byte STREAMINFO starts 00 00 00 22, or 80 00 00 22 when
// it is the last block.
std::string block(uint8_t type, const std::string& body, bool last = false) {
  const uint32_t n = uint32_t(body.size());
  return std::string{char((last ? 0x80 : 0) | type), char(n >> 16), char(n >> 8), char(n)} + body;
}
// The inverse of readStreamInfo: channels and bits are stored less one, and the sample count is
// split into four high bits and a 32-bit word. The reader uses the first 18 of the 34 bytes; the
// rest is filler. The block is never marked last.
std::string streamInfo(uint32_t rate, uint32_t channels, uint32_t bits, uint64_t total) {
  const uint32_t b = rate << 12 | (channels - 1) << 9 | (bits - 1) << 4 | uint32_t(total >> 32 & 15);
  return block(0, std::string(10, '\x10') + be32(b) + be32(uint32_t(total)) + std::string(16, '\0'));
}
// The lengths inside the body are little-endian, unlike the one in the block head. The vendor text
// is six bytes, so an empty list gives a body of 14 bytes.
std::string comments(const std::vector<std::string>& list, bool last = false) {
  std::string body = le32(6) + "vendor" + le32(uint32_t(list.size()));
  for (const std::string& c : list) body += le32(uint32_t(c.size())) + c;
  return block(4, body, last);
}
// The fields in the order readPicture takes them: type, MIME type, description, width, height,
// depth, colours, then the data behind its length.
std::string picture(const std::string& mime, const std::string& data, bool last = false) {
  return block(6, be32(3) + be32(uint32_t(mime.size())) + mime + be32(4) + "desc" + be32(64) + be32(64) + be32(24) +
                      be32(0) + be32(uint32_t(data.size())) + data,
               last);
}
// A JPEG-looking picture of n bytes (the tests' image engine takes its marker).
std::string jpeg(size_t n, char fill) { return "\xFF\xD8\xFF" + std::string(n - 3, fill); }

// The suffix of the name decides whether flacScan looks at the bytes at all.
std::string write(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("flac") + "/" + name, bytes);
}

// A missing key gives an empty string, so a tag the tool does not show is expected to be empty in
// the reader too.
std::string exif(const QJsonObject& x, const char* key) { return x[key].toString().toStdString(); }

}  // namespace

TEST(flacReader, FfmpegFilesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  const std::string dir = testenv::freshDir("made");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=red:size=64x64", "-frames:v", "1",
                          dir + "/c.jpg"}),
            0);
  std::string lyrics;
  while (lyrics.size() < 5000) lyrics += "la la ";
  // Cut to exactly 5,000 characters, well below flacMaxComment, so the text has to come back
  // whole.
  lyrics.resize(5000);
  const std::vector<std::string> tags = {"-metadata", "lyrics=" + lyrics,   "-metadata", "title=Flac Title",
                                         "-metadata", "artist=Flac Artist", "-metadata", "album=Flac Album",
                                         "-metadata", "date=2009-05-01",    "-metadata", "track=3/12",
                                         "-metadata", "comment=A comment",  "-metadata", "genre=Jazz"};
  // Two sample sizes, 16 and 24 bits, so that the bit rate is checked against more than one depth.
  struct {
    const char* name;
    std::vector<std::string> args;
  } const cases[] = {
      {"cd.flac", {"-ar", "44100", "-ac", "2", "-sample_fmt", "s16"}},
      {"hires.flac", {"-ar", "96000", "-ac", "2", "-sample_fmt", "s32", "-bits_per_raw_sample", "24"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    // Two inputs, a tone of 12 seconds and the picture; the picture is copied unchanged and marked
    // as the attached cover.
    std::vector<std::string> a = {"ffmpeg", "-v",   "error", "-f", "lavfi", "-i", "sine=duration=12",
                                  "-i",     dir + "/c.jpg", "-map", "0", "-map", "1", "-c:v", "copy",
                                  "-disposition:v", "attached_pic"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.insert(a.end(), tags.begin(), tags.end());
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0);
    probe p(file);
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    flacRead r(file);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtFLAC);
    // The reader cuts the seconds to a whole number, hence the tolerance of one.
    EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    EXPECT_EQ(rec.word8(), p.rate());
    EXPECT_EQ(int(rec.word12()), p.channels());
    // The same integer arithmetic as in readStreamInfo: 1,411 for the first file and 96,000 * 24 *
    // 2 / 1000 = 4,608 for the second.
    EXPECT_EQ(rec.word4(), p.rate() * uint32_t(x["FLAC:BitsPerSample"].toInt()) * rec.word12() / 1000);
    EXPECT_EQ(r.o.duration, rec.word2());
    EXPECT_EQ(r.o.channels, rec.word12());
    // The long lyrics come first; the comments behind them are read.
    EXPECT_EQ(r.tag(atTitle), exif(x, "Vorbis:Title"));
    EXPECT_EQ(r.tag(atArtist), exif(x, "Vorbis:Artist"));
    EXPECT_EQ(r.tag(atAlbum), exif(x, "Vorbis:Album"));
    // The comment is found under Description here, the second name that kTexts maps to the comment
    // field.
    EXPECT_EQ(r.tag(atComment), exif(x, "Vorbis:Description"));
    EXPECT_EQ(r.tag(atGenre), exif(x, "Vorbis:Genre"));
    EXPECT_EQ(r.tag(atLyrics), exif(x, "Vorbis:Lyrics"));
    // The number ends at the first "-" of 2009-05-01, as the track below ends at the "/" of 3/12.
    EXPECT_EQ(r.tag(atYear), "2009");
    audioTagInfo info{};
    ASSERT_EQ(audioTagHeader(r.entry(fdaAudioTagRecord), &info), stOk);
    EXPECT_EQ(info.track, 3);
    EXPECT_EQ(info.year, 2009);
    EXPECT_EQ(r.o.gotPreview, 1) << "the cover";
    EXPECT_EQ(r.o.pictureWidth, 64u);
  }

  // An ID3 tag of an ffmpeg MP3 in front: its title wins, the stream is read.
  const std::string id3 = id3FromMp3(dir, "Id3 Title", "Id3 Artist", false);
  ASSERT_FALSE(id3.empty());
  const std::string front = testenv::writeFile(dir + "/front.flac", id3 + testenv::readFile(dir + "/cd.flac"));
  flacRead r(front);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.tag(atTitle), "Id3 Title");
  // The ID3 title stays, and the album, which the tag in front does not supply, comes from the
  // FLAC comments.
  EXPECT_EQ(r.tag(atAlbum), "Flac Album");
  EXPECT_EQ(r.record().word2(), 12);
  const QJsonObject x = json({"exiftool", "-j", "-G1", front});
  EXPECT_EQ(r.tag(atArtist), exif(x, "ID3v2_4:Artist"));
}

TEST(flacReader, HandBuiltBlockWalks) {
  // 13,230,000 samples at 44,100 Hz are 300 seconds, the value most cases expect.
  const std::string cd = streamInfo(44100, 2, 16, 13230000);
  const std::string big(5000, 'x');
  // The explicit length keeps the zero bytes in the string. An ID3 size holds seven bits in each
  // byte: 0x0F * 128 + 0x46 = 1,990.
  std::string tag2000 = std::string("ID3\x03\0\0\0\0\x0F\x46", 10);  // 1,990 bytes of frames
  {
    // The leading zero byte is the text encoding and counts in the frame's size, which makes it 6.
    const std::string text = std::string("\0Front", 6);
    std::string frame = "TIT2" + be32(uint32_t(text.size())) + std::string(2, '\0') + text;
    // The frame takes 16 bytes, ten of head and six of text, so 1,974 zero bytes fill the tag up
    // to its stated size. The signature then follows at offset 2,000.
    tag2000 += frame + std::string(1990 - frame.size(), '\0');
  }
  // Each row gives the file and what the reader must report. "title=A" in front of "TITLE=B" shows
  // both that names ignore case and that the first text wins. The short STREAMINFO has 10 bytes
  // where 18 are needed, so its values stay 0 although the file is accepted. In the cut block the
  // head announces 27 bytes and only 8 follow.
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t seconds;
    uint32_t kbps, rate, channels;
    const char* title;
    uint16_t track, year;
  } const cases[] = {
      {"cd.flac", "fLaC" + cd + comments({"title=A", "TITLE=B", "TRACKNUMBER=3/12", "DATE=2009"}, true), 1, 300, 1411,
       44100, 2, "A", 3, 2009},
      // A sample count of 2^32 and more keeps its top bits.
      {"long count.flac", "fLaC" + streamInfo(8000, 1, 8, 0x100000000ull + 8000) + comments({}, true), 1, 0xFFFF, 64,
       8000, 1, "", 0, 0},
      {"id3 front.flac", tag2000 + "fLaC" + cd + comments({"TITLE=Vorbis"}, true), 1, 300, 1411, 44100, 2, "Front",
       0, 0},
      // An empty PADDING block that is not the last is passed.
      {"empty padding.flac", "fLaC" + cd + block(1, "") + comments({"TITLE=Behind"}, true), 1, 300, 1411, 44100, 2,
       "Behind", 0, 0},
      // A comment above the cap is stepped over by its length.
      {"over cap.flac",
       "fLaC" + cd + comments({"LYRICS=" + std::string(flacMaxComment, 'y'), "TITLE=After"}, true), 1, 300, 1411,
       44100, 2, "After", 0, 0},
      {"long lyrics.flac", "fLaC" + cd + comments({"LYRICS=" + big, "TITLE=After"}, true), 1, 300, 1411, 44100, 2,
       "After", 0, 0},
      // A comment length past the block ends the block; no "=" ends it too.
      {"comment past.flac", "fLaC" + cd + block(4, le32(0) + le32(2) + le32(1000) + "TITLE=X") , 1, 300, 1411, 44100,
       2, "", 0, 0},
      {"no equals.flac", "fLaC" + cd + comments({"TITLE", "ARTIST=Z"}, true), 1, 300, 1411, 44100, 2, "", 0, 0},
      // A block that claims more than the file holds is not read.
      {"block past.flac", "fLaC" + cd + block(4, comments({"TITLE=Cut"}).substr(4)).substr(0, 12), 1, 300, 1411,
       44100, 2, "", 0, 0},
      {"short streaminfo.flac", "fLaC" + block(0, std::string(10, '\0'), true), 1, 0, 0, 0, 0, "", 0, 0},
      {"mp3.flac", std::string("\xFF\xFB\x90\x00", 4) + std::string(1000, '\0'), 0, 0, 0, 0, 0, "", 0, 0},
      {"id3 no flac.flac", tag2000 + std::string(100, 'z'), 0, 0, 0, 0, 0, "", 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    flacRead r(write(c.name, c.bytes));
    EXPECT_EQ(r.result, c.result);
    if (!c.result) {
      // A refused file must leave the item's data untouched, and there is no record to check.
      EXPECT_EQ(r.data.used, 0u);
      continue;
    }
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtFLAC);
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.word4(), c.kbps);
    EXPECT_EQ(rec.word8(), c.rate);
    EXPECT_EQ(rec.word12(), c.channels);
    EXPECT_EQ(r.tag(atTitle), c.title);
    audioTagInfo info{};
    // Track and year are checked only where a tag record was stored.
    if (audioTagHeader(r.entry(fdaAudioTagRecord), &info) == stOk) {
      EXPECT_EQ(info.track, c.track);
      EXPECT_EQ(info.year, c.year);
    }
  }
  // The long count: 2^32 + 8,000 samples at 8 kHz.
  flacRead l(write("count.flac", cases[1].bytes));
  // The file is the row at index 1 of the table, so that row must keep its place.
  uint32_t v = 0;
  ASSERT_TRUE(l.tagged(tvDuration, &v));
  // 4,294,975,296 / 8,000 is 536,871 in whole seconds. That is more than 16 bits hold, which is
  // why the record has 0xFFFF and the true value is in the tagged entry.
  EXPECT_EQ(v, uint32_t((0x100000000ull + 8000) / 8000));
}

TEST(flacReader, PicturesAndTheirLengths) {
  // 441,000 samples make 10 seconds, the duration the damaged files below must still report.
  const std::string cd = streamInfo(44100, 2, 16, 441000);
  {
    // Two PICTURE blocks: the second becomes the cover; edge 0 makes 640.
    flacRead r(write("two.flac", "fLaC" + cd + picture("image/jpeg", jpeg(200, '1')) + block(1, "") +
                                     picture("image/jpeg", jpeg(300, '2'), true)),
               0);
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.o.gotPreview, 1);
    EXPECT_EQ(r.o.previewWidth, miCoverDefaultEdge);
  }
  // Each row is stopped by a different check in readPicture: the data length, the MIME length and
  // the description length run past the block, and the last has no data at all.
  struct {
    const char* name;
    std::string bytes;
  } const hostile[] = {
      {"data past.flac", "fLaC" + cd + block(6, be32(3) + be32(10) + "image/jpeg" + be32(0) + be32(1) + be32(1) +
                                                    be32(1) + be32(0) + be32(0x7FFFFFFF) + jpeg(200, 'a'), true)},
      {"mime past.flac", "fLaC" + cd + block(6, be32(3) + be32(0xFFFFFFF0u) + "image/jpeg", true)},
      {"description past.flac", "fLaC" + cd + block(6, be32(3) + be32(0) + be32(0xFFFFFFF0u) + "x", true)},
      {"empty data.flac", "fLaC" + cd + picture("image/png", "", true)},
  };
  for (const auto& c : hostile) {
    SCOPED_TRACE(c.name);
    flacRead r(write(c.name, c.bytes));
    // A bad picture costs the cover only: the file is still read and its STREAMINFO values stay.
    ASSERT_EQ(r.result, 1);
    EXPECT_EQ(r.o.gotPreview, 0);
    EXPECT_EQ(r.record().word2(), 10);
  }
}

TEST(flacReader, RefusalsAndCorpus) {
  // The same valid bytes serve all the names below, so only the suffix can make the difference.
  const std::string bytes = "fLaC" + streamInfo(44100, 2, 16, 441000) + comments({"TITLE=T"}, true);
  // "x.oggflac" ends in the right letters but lacks the dot in front of them.
  for (const char* name : {"x.oggflac", "x.fla", "x.mp3"}) {
    flacRead r(write(name, bytes));
    EXPECT_EQ(r.result, 0) << name;
  }
  flacRead upper(write("X.FLAC", bytes));
  EXPECT_EQ(upper.result, 1);
  {
    // flacScan is called directly here because the options have to be set by hand. The switch must
    // refuse a valid file and store nothing.
    FDA data{};
    memInitFDA(&data, 64, false);
    miReadOptions o{};
    o.scnMp3Tags = 1;
    o.prfDisarmFLAC = 1;
    strBlock p = strFromFileName(write("disarmed.flac", bytes));
    EXPECT_EQ(flacScan(p, &data, nullptr, &o), 0);
    EXPECT_EQ(data.used, 0u);
    // The test owns the path block and the item data and frees both.
    memFreeDA(&p);
    memFreeFDA(&data);
  }

  const std::string corpus = testenv::corpusDir();
  // The skip stands behind the refusals, so those run even without a corpus.
  if (corpus.empty() || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus";
  std::vector<std::string> files;
  for (const char* d : {"/mutagen-audio", "/exiftool-images"})
    if (fs::exists(corpus + d))
      for (const auto& e : fs::directory_iterator(corpus + d))
        if (e.path().extension() == ".flac") files.push_back(e.path().string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    flacRead r(file);
    // Asserted before the damaged files are passed over: those too must return 1, and only the
    // comparison with the tools is left out for them.
    ASSERT_EQ(r.result, 1);
    const std::string name = fs::path(file).filename().string();
    // These two are damaged on purpose: reading them ends cleanly.
    if (name == "106-invalid-streaminfo.flac" || name == "52-too-short-block-size.flac") continue;
    probe p(file);
    const mediaInfoRecord rec = r.record();
    EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    EXPECT_EQ(rec.word8(), p.rate());
    EXPECT_EQ(int(rec.word12()), p.channels());
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    // A title or artist is compared only where the tool shows one.
    if (x.contains("Vorbis:Title")) {
      EXPECT_EQ(r.tag(atTitle), exif(x, "Vorbis:Title"));
    }
    if (x.contains("Vorbis:Artist")) {
      EXPECT_EQ(r.tag(atArtist), exif(x, "Vorbis:Artist"));
    }
  }
}

TEST(flacReader, Description) {
  mediaInfoRecord r = miNewRecord(mtFLAC);
  r.setWord2(300);
  r.setWord4(1411);
  r.setWord8(44100);
  r.setWord12(2);
  strBlock d = flacInfoText(r, false);
  EXPECT_EQ(strToFileName(d), "5:00 FLAC 2 channels, 1,411  kbps, 44,100  Hz");
  // Freed before d is assigned again, as each call returns a new block.
  memFreeDA(&d);
  // With both rates at 0 the text ends behind the channels, without a stray comma.
  r.setWord4(0);
  r.setWord8(0);
  d = flacInfoText(r, false);
  EXPECT_EQ(strToFileName(d), "5:00 FLAC 2 channels");
  memFreeDA(&d);
}
