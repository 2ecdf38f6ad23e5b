// The WAVE reader: files made here with ffmpeg against ffprobe and exiftool,
// the corpus's RIFF.wav, and hand-built RIFF and RF64 files for the edge
// cases of the chunk walk.
#include "readers/media/miWAVE.h"

#include "readers/media/audioReaderFrame_test.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/xmpHooks.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

namespace fs = std::filesystem;

using audioTest::json;

struct wavRead : audioTest::audioRead {
  explicit wavRead(const std::string& file, uint32_t edge = 300) : audioRead(miGetWAVInfo, file, edge) {}
};

// Built from a list of characters, so zero bytes count: le32(16) is the four bytes 10 00 00 00,
// where a C string would end at the first zero.
std::string le32(uint32_t v) { return {char(v), char(v >> 8), char(v >> 16), char(v >> 24)}; }
std::string le16(uint16_t v) { return {char(v), char(v >> 8)}; }
std::string le64(uint64_t v) { return le32(uint32_t(v)) + le32(uint32_t(v >> 32)); }
// The size field holds the body's length without the pad byte. A body of 31 bytes says 31 and
// takes 32, which is the step the walk has to work out.
std::string chunk(const char* id, const std::string& body) {
  std::string c = std::string(id, 4) + le32(uint32_t(body.size())) + body;
  if (body.size() & 1) c += '\0';
  return c;
}
// The body is 2 + 2 + 4 + 4 + 2 + 2 = 16 bytes, just what the walk reads of a format chunk.
std::string fmt(uint16_t tag, uint16_t channels, uint32_t rate, uint32_t avg, uint16_t align, uint16_t bits) {
  return chunk("fmt ", le16(tag) + le16(channels) + le32(rate) + le32(avg) + le16(align) + le16(bits));
}
// A chunk header that claims size bytes, without them.
std::string header(const char* id, uint32_t size) { return std::string(id, 4) + le32(size); }
// The file ends with a few bytes of sound, so that a last chunk header that
// claims more still lies before the end the walk stops at.
std::string riff(const std::string& chunks, const char* id = "RIFF", uint32_t size = 0) {
  // The default size counts "WAVE" and the chunks but not the eight zeros at the end. The walk
  // stops eight bytes before the end of the file, so it halts right behind the last whole chunk
  // and never takes the zeros for a header.
  return std::string(id, 4) + le32(size ? size : uint32_t(chunks.size() + 4)) + "WAVE" + chunks + std::string(8, '\0');
}

// The name must end in .wav or .bwf, since the reader turns away other types before it opens the
// file.
std::string writeWav(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("wav") + "/" + name, bytes);
}

// bext data up to the UMID: description (256), originator (32), reference
// (32), date (10), time (8), time reference (8), version (2), UMID (64).
std::string bext(const std::string& originator, const std::string& reference, const std::string& date,
                 const std::string& time) {
  // Pads with zeros to the field's width and cuts what is longer: a time of ten characters would
  // keep its first eight.
  auto field = [](std::string v, size_t n) {
    v.resize(n, '\0');
    return v;
  };
  // The parts add up to 602 bytes. The UMID is left all zeros, so the reader makes no line for it.
  return chunk("bext", std::string(256, '\0') + field(originator, 32) + field(reference, 32) + field(date, 10) +
                           field(time, 8) + std::string(8 + 2 + 64 + 190, '\0'));
}

}  // namespace

TEST(wavReader, FfmpegFilesAgreeWithFFprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  struct {
    const char* name;
    std::vector<std::string> args;
  } const cases[] = {
      {"s16_44_stereo.wav", {"-c:a", "pcm_s16le", "-ar", "44100", "-ac", "2"}},
      {"s16_48_mono.wav", {"-c:a", "pcm_s16le", "-ar", "48000", "-ac", "1"}},
      {"s24_96_stereo.wav", {"-c:a", "pcm_s24le", "-ar", "96000", "-ac", "2"}},
      {"f32_48_mono.wav", {"-c:a", "pcm_f32le", "-ar", "48000", "-ac", "1"}},
      {"f32_44_stereo.bwf", {"-c:a", "pcm_f32le", "-ar", "44100", "-ac", "2", "-f", "wav"}},
      {"adpcm.wav", {"-c:a", "adpcm_ms", "-ar", "44100", "-ac", "2"}},
      {"rf64.wav", {"-c:a", "pcm_s16le", "-ar", "48000", "-ac", "2", "-rf64", "always"}},
  };
  const std::string dir = testenv::freshDir("made");
  for (const auto& c : cases) {
    const std::string file = dir + "/" + c.name;
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-y", "-f", "lavfi", "-i", "sine=frequency=440:duration=7"};
    // The output options go behind the input and before the file name, because ffmpeg applies
    // options to the file that follows them.
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0) << c.name;
    SCOPED_TRACE(c.name);
    QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
    QJsonObject s = probe["streams"].toArray()[0].toObject();
    wavRead r(file);
    ASSERT_EQ(r.result, 1);
    mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtWAVE);
    // The cast drops the fraction, as the reader's whole-number division does; rounding could make
    // the two differ by one.
    EXPECT_EQ(rec.word2(), uint16_t(probe["format"].toObject()["duration"].toString().toDouble()));
    EXPECT_EQ(rec.word4(), s["sample_rate"].toString().toUInt());
    EXPECT_EQ(rec.half10(), s["channels"].toInt());
    const bool adpcm = s["codec_name"].toString() == "adpcm_ms";
    EXPECT_EQ(rec.word12(), adpcm ? 16u : uint32_t(s["bits_per_sample"].toInt()));  // 16 for ADPCM, as designed
    // ADPCM is left out of the bit-rate comparison; HandBuiltChunkWalks checks that figure on a
    // file with a known byte rate.
    if (!adpcm) { EXPECT_EQ(rec.half8(), uint16_t(s["bit_rate"].toString().toLongLong() / 1000)); }
    // The two agree only because the sound is short: above 65,535 seconds the record's field is
    // capped while the request keeps the full number.
    EXPECT_EQ(r.o.duration, rec.word2());
    EXPECT_EQ(r.o.gotTags, 1);
    EXPECT_EQ(r.entry(fdaAudioTagRecord).size(), 0u) << "no tags: no record";
  }
}

TEST(wavReader, BextLinesEqualExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ffmpeg or exiftool absent";
  const std::string file = testenv::freshDir("bext") + "/b.wav";
  // The UMID ends in ff, so the zeros hexField strips are only those that fill the field behind
  // the value, not digits of the value itself.
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=2", "-c:a", "pcm_s16le",
                          "-write_bext", "1", "-metadata", "originator=Rec Soft", "-metadata",
                          "originator_reference=REF123", "-metadata", "origination_date=2021-05-06", "-metadata",
                          "origination_time=07:08:09", "-metadata",
                          "umid=0x060A2B340101010101010F0013000000000000000000000000000000000000ff", file}),
            0);
  QJsonObject x = json({"exiftool", "-j", "-G1", "-a", file});
  std::string date = x["RIFF:DateTimeOriginal"].toString().toStdString();  // "2021:05:06 07:08:09"
  std::string day = date.substr(0, 10);
  // exiftool prints the day with colons while the chunk holds it with dashes, as given to ffmpeg,
  // so the expected text is turned back to 2021-05-06.
  for (char& c : day)
    if (c == ':') c = '-';
  // The lines stand in the order of the reader's field table, each with its own line end, the last
  // one included.
  const std::string expect = "Software: " + x["RIFF:Originator"].toString().toStdString() + "\nUnique-ID: " +
                             x["RIFF:OriginatorReference"].toString().toStdString() + "\nDate: " + day +
                             "\nTime: " + date.substr(11) + "\nUMID: " + x["RIFF:BWF_UMID"].toString().toStdString() +
                             "\n";
  wavRead r(file);
  ASSERT_EQ(r.result, 1);
  EXPECT_EQ(r.tag(atComment), expect);
}

TEST(wavReader, CorpusFilesAgreeWithFFprobeAndExiftool) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !fs::exists(corpus + "/exiftool-images/RIFF.wav")) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffprobe absent";
  std::vector<std::string> files = {corpus + "/exiftool-images/RIFF.wav"};
  if (fs::exists(corpus + "/mutagen-audio"))
    for (const auto& e : fs::directory_iterator(corpus + "/mutagen-audio"))
      if (e.path().extension() == ".wav") files.push_back(e.path().string());
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    QJsonObject probe = json({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", file});
    QJsonObject s = probe["streams"].toArray()[0].toObject();
    wavRead r(file);
    ASSERT_EQ(r.result, 1);
    mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.word2(), uint16_t(probe["format"].toObject()["duration"].toString().toDouble()));
    EXPECT_EQ(rec.word4(), s["sample_rate"].toString().toUInt());
    EXPECT_EQ(rec.half10(), s["channels"].toInt());
    if (!testenv::haveTool("exiftool")) continue;
    QJsonObject x = json({"exiftool", "-j", "-G1", "-a", file});
    // A title is compared only where exiftool found one under that ID3 version; a file without the
    // tag is still checked for its sound format.
    for (const char* g : {"ID3v2_3:Title", "ID3v2_4:Title"})
      if (x.contains(g)) { EXPECT_EQ(r.tag(atTitle), x[g].toString().toStdString()); }
    for (const char* g : {"ID3v2_3:Artist", "ID3v2_4:Artist"})
      if (x.contains(g)) { EXPECT_EQ(r.tag(atArtist), x[g].toString().toStdString()); }
  }
}

TEST(wavReader, HandBuiltChunkWalks) {
  // The byte rate is 44100 * 2 channels * 2 bytes = 176400, so 1764000 bytes of sound last 10
  // seconds and the rate in kbit/s is 1411.2, cut to 1411.
  const std::string pcm = fmt(1, 2, 44100, 176400, 4, 16);
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t seconds;
    uint32_t rate;
    uint16_t kbps, channels;
    uint32_t bits;
  } const cases[] = {
      {"pcm.wav", riff(pcm + header("data", 1764000)), 1, 10, 44100, 1411, 2, 16},
      // No data chunk: the RIFF size stands for the sound.
      {"nodata.wav", riff(pcm, "RIFF", 1764000), 1, 10, 44100, 1411, 2, 16},
      // RF64: the ds64 size holds, not the data chunk's all ones.
      {"rf64.wav",
       riff(chunk("ds64", le64(0) + le64(3528000) + le64(0) + le32(0)) + pcm + header("data", 0xFFFFFFFF), "RF64",
            0xFFFFFFFF),
       1, 20, 44100, 1411, 2, 16},
      // MS ADPCM, 4 bits, mono, ten seconds of samples: bits 16.
      {"adpcm.wav", riff(fmt(2, 1, 44100, 22311, 1024, 4) + chunk("fact", le32(441000)) + header("data", 223110)), 1,
       10, 44100, 178, 1, 16},
      // No samples per second: worked out of the byte rate.
      {"norate.wav", riff(fmt(1, 2, 0, 176400, 4, 16) + header("data", 176400)), 1, 1, 44100, 1411, 2, 16},
      {"other form.wav", "RIFF" + le32(4) + "AVI ", 1, 0, 0, 0, 0, 0},
      {"no riff.wav", "RIFX" + le32(4) + "WAVE", 0, 0, 0, 0, 0, 0},
      {"size 0 ends.wav", riff(pcm + header("junk", 0) + header("data", 1764000)), 1, 0, 44100, 1411, 2, 16},
  };
  for (const auto& c : cases) {
    wavRead r(writeWav(c.name, c.bytes));
    // A RIFF file of another form gives 1 with a record of zeros, while an unknown file mark gives
    // 0: the walk fails only on the mark.
    EXPECT_EQ(r.result, c.result) << c.name;
    // A refused file has no record to look at.
    if (!c.result) continue;
    mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtWAVE) << c.name;
    // In "size 0 ends.wav" the walk never reaches the data chunk, so the RIFF size is divided
    // instead: 24 + 8 + 8 + 4 = 44 bytes over 176400 is 0 seconds. In "rf64.wav" 3528000 / 176400
    // gives 20.
    EXPECT_EQ(rec.word2(), c.seconds) << c.name;
    // For "norate.wav" the rate is worked out as 176400 / 2 channels / 2 bytes = 44100.
    EXPECT_EQ(rec.word4(), c.rate) << c.name;
    // The ADPCM row stores 22311 * 8 / 1000 = 178, from the byte rate in its header and not from
    // its bits and rate.
    EXPECT_EQ(rec.half8(), c.kbps) << c.name;
    EXPECT_EQ(rec.half10(), c.channels) << c.name;
    EXPECT_EQ(rec.word12(), c.bits) << c.name;
  }
  // ADPCM's rate goes into the request's bit-rate field.
  wavRead a(writeWav("a.wav", cases[3].bytes));
  // Index 3 is the ADPCM row; a row put in before it would make this test read another file.
  EXPECT_EQ(a.o.bitRate, 44100u);
}

TEST(wavReader, LongFileStoresTaggedValue3) {
  // 8-bit mono at 8 kHz: 70,000 s are 560,000,000 bytes.
  wavRead r(writeWav("long.wav", riff(fmt(1, 1, 8000, 8000, 1, 8) + header("data", 560000000))));
  // The data header only claims its 560,000,000 bytes. The file on disk stays tiny, since the walk
  // takes the size from the header and does not read the sound.
  ASSERT_EQ(r.result, 1);
  // 70,000 does not fit in 16 bits, so the field holds its top value as a sign that the real
  // number is elsewhere.
  EXPECT_EQ(r.record().word2(), 0xFFFF);
  EXPECT_EQ(r.o.duration, 70000u);
  EXPECT_EQ(r.o.gotTaggedValues, 1);
  auto e = r.entry(fdaTaggedValues);
  const uint8_t* d = nullptr;
  uint16_t n = 0;
  ASSERT_EQ(memFindTLV(e.data(), e.size(), tvDuration, &d, &n), stOk);
  uint32_t v = 0;
  // Copied in the machine's own byte order, unlike the fields of the record, which are big-endian.
  std::memcpy(&v, d, 4);
  EXPECT_EQ(v, 70000u);
}

TEST(wavReader, BextAxmlAndId3Chunks) {
  const std::string pcm = fmt(1, 2, 44100, 176400, 4, 16);
  {
    // Times of five characters show five; of ten, their first eight.
    wavRead r(writeWav("b1.bwf", riff(pcm + bext("Soft", "ID-1", "2020-01-02", "07:08") + header("data", 176400))));
    // Four lines and no fifth: the all-zero UMID comes back empty, and the label is written only
    // with a value.
    EXPECT_EQ(r.tag(atComment), "Software: Soft\nUnique-ID: ID-1\nDate: 2020-01-02\nTime: 07:08\n");
    EXPECT_EQ(r.o.hasTagTexts, 1);
    wavRead t(writeWav("b2.bwf", riff(pcm + bext("", "", "", "07:08:09") + header("data", 176400))));
    // Empty fields leave no bare labels. The time fills all eight bytes of its field, so its end
    // is found by the width and not by a zero byte.
    EXPECT_EQ(t.tag(atComment), "Time: 07:08:09\n");
  }
  {
    // A bext chunk cut inside its fields gives the fields within it.
    std::string cut = chunk("bext", std::string(256, '\0') + "Maker" + std::string(27, '\0') + "RE");
    wavRead r(writeWav("cut.wav", riff(pcm + cut + header("data", 176400))));
    // The chunk is 256 + 5 + 27 + 2 = 290 bytes long. The field at 288 is therefore read 2 wide,
    // and the date at 320 lies beyond the chunk and is left out.
    EXPECT_EQ(r.tag(atComment), "Software: Maker\nUnique-ID: RE\n");
  }
  {
    std::string axml = chunk("axml", "<ebuCore><dc:identifier>ISRC:USRC17607839</dc:identifier></ebuCore>");
    wavRead r(writeWav("axml.wav", riff(pcm + axml + header("data", 176400))));
    uint8_t* d = nullptr;
    uint32_t n = 0;
    ASSERT_EQ(memGetFDA(&r.data, 0, fdaIsrcText, &n, &d), stOk);
    // Position 0 shows that the prefix "ISRC:" was taken off before the code was stored.
    EXPECT_EQ(std::string(reinterpret_cast<char*>(d), n).find("USRC17607839"), 0u);
  }
  {
    // An ID3 tag without a picture: tags, no preview.
    std::string text = std::string("\0Chunk title", 12);
    // An ID3v2.3 frame: the name, a four-byte size of which only the last byte is used, two flag
    // bytes and the text. The text's first byte is the zero that names its encoding, so its length
    // is 12.
    std::string frame = "TIT2" + std::string("\0\0\0", 3) + char(text.size()) + std::string(2, '\0') + text;
    // The tag size is 22, the 10-byte frame header and 12 of text. ID3 sizes carry seven bits a
    // byte, so one plain byte serves only while the frame stays below 128.
    std::string tag = std::string("ID3\x03\0\0\0\0\0", 9) + char(frame.size()) + frame;
    wavRead r(writeWav("id3.wav", riff(pcm + header("data", 0) + chunk("ID3 ", tag))));
    // A data chunk of size 0 ends the walk: the tag behind it is not read.
    EXPECT_EQ(r.tag(atTitle), "");
    wavRead t(writeWav("id3b.wav", riff(pcm + chunk("ID3 ", tag) + header("data", 176400))));
    // The same tag in front of the data chunk is read, so it is the zero size and not the tag that
    // stopped the file before.
    EXPECT_EQ(t.tag(atTitle), "Chunk title");
    EXPECT_EQ(t.o.gotPreview, 0);
    EXPECT_EQ(t.preview.count, 0u);
  }
}

// The tag and cover of an ffmpeg-made MP3 in an ID3 chunk, once before the
// sound and once behind the sound of an RF64 file.
TEST(wavReader, Id3ChunkOfAnMp3WithItsCover) {
  if (!testenv::haveTool("ffmpeg")) GTEST_SKIP() << "ffmpeg absent";
  const std::string dir = testenv::freshDir("id3");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=blue:size=64x64:duration=1",
                          "-frames:v", "1", dir + "/c.jpg"}),
            0);
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=1", "-i", dir + "/c.jpg",
                          "-map", "0", "-map", "1", "-c:a", "libmp3lame", "-c:v", "copy", "-disposition:v",
                          "attached_pic", "-metadata", "title=From MP3", "-metadata", "artist=Ann", dir + "/t.mp3"}),
            0);
  const std::string mp3 = testenv::readFile(dir + "/t.mp3");
  // Bytes 6 to 9 mean a tag size only behind this mark, so it is checked before they are used.
  ASSERT_EQ(mp3.compare(0, 3, "ID3"), 0);
  // Seven bits a byte, plus the 10-byte header that the size leaves out: bytes 0, 0, 2, 1 give 257
  // + 10 = 267.
  const uint32_t tagSize = 10 + (uint32_t(uint8_t(mp3[6])) << 21 | uint32_t(uint8_t(mp3[7])) << 14 |
                                 uint32_t(uint8_t(mp3[8])) << 7 | uint8_t(mp3[9]));
  const std::string id3 = chunk("ID3 ", mp3.substr(0, tagSize));
  const std::string pcm = fmt(1, 2, 44100, 176400, 4, 16);
  // One second of sound, really present in the file. The RF64 case needs the bytes there, because
  // its ID3 chunk is found by stepping over them with the ds64 size.
  const std::string sound(176400, '\0');
  struct {
    const char* name;
    std::string bytes;
  } const files[] = {
      {"riff.wav", riff(pcm + id3 + chunk("data", sound))},
      {"rf64.wav",
       riff(chunk("ds64", le64(0) + le64(sound.size()) + le64(0) + le32(0)) + pcm + header("data", 0xFFFFFFFF) + sound +
                id3,
            "RF64", 0xFFFFFFFF)},
  };
  for (const auto& f : files) {
    wavRead r(writeWav(f.name, f.bytes), 200);
    ASSERT_EQ(r.result, 1) << f.name;
    EXPECT_EQ(r.record().word2(), 1) << f.name;
    EXPECT_EQ(r.tag(atTitle), "From MP3") << f.name;
    EXPECT_EQ(r.tag(atArtist), "Ann") << f.name;
    EXPECT_EQ(r.o.gotPreview, 1) << f.name;
    // The cover is 64 pixels wide, so 200 shows that the preview follows the edge asked for and
    // not the size of the picture.
    EXPECT_EQ(r.o.previewWidth, 200) << f.name;
  }
}

TEST(wavReader, DescriptionAndValues) {
  mediaInfoRecord r = miNewRecord(mtWAVE);
  r.setWord2(10);
  r.setWord4(44100);
  // The bit rate stays 0 here, which does no harm to the description, as it does not use that
  // field.
  r.setHalves8(0, 2);
  r.setWord12(16);
  strBlock d = wavDescription(r, false);
  EXPECT_EQ(strToFileName(d), "0:10  WAV 2 channels 16 bit 44,100 Hz");
  // Released before d is assigned again, since the assignment would lose the first text.
  memFreeDA(&d);
  r.setHalves8(705, 1);
  d = wavDescription(r, false);
  EXPECT_EQ(strToFileName(d), "0:10  WAV mono 16 bit 44,100 Hz");
  memFreeDA(&d);
  uint32_t v = 0;
  struct {
    uint32_t code;
    uint32_t value;
  } const values[] = {{120, 705}, {121, 44100}, {122, 16}, {123, 1}, {124, 10}};
  for (const auto& c : values) {
    ASSERT_EQ(wavValue(c.code, &r, &v), stOk) << c.code;
    EXPECT_EQ(v, c.value) << c.code;
  }
  r.setHalves8(0, 2);  // no stored bit rate: bits × rate × channels
  ASSERT_EQ(wavValue(120, &r, &v), stOk);
  // 16 * 44100 * 2 / 1000 = 1411.2, cut to 1411.
  EXPECT_EQ(v, 1411u);
  EXPECT_EQ(wavValue(125, &r, &v), stFail);
  EXPECT_EQ(wavValue(120, nullptr, &v), stFail);
  mediaInfoRecord mp3 = miNewRecord(mtMP3);
  // The record's type decides: the code is a valid one, but an MP3 record is refused.
  EXPECT_EQ(wavValue(120, &mp3, &v), stFail);
}

namespace {

// What the XMP reading was handed, and a stand-in that stores a record.
struct xmpHandOver {
  int calls = 0;
  std::string bytes;
  bool preview = false;
};
// The hook is a plain function with no argument for a test object, so what it sees has to go into
// a global.
xmpHandOver g_handOver;

int32_t standInWave(const void* bytes, uint64_t n, FDA* itemData, DA* preview, xmpReadResult* result) {
  ++g_handOver.calls;
  // A copy, because the packet belongs to the facts inside miGetWAVInfo and is gone when that
  // returns.
  g_handOver.bytes.assign(static_cast<const char*>(bytes), n);
  g_handOver.preview = preview != nullptr;
  // A real record is stored and reported, so that the reader's step from result to request can be
  // checked through gotIptc.
  result->iptcData = memChFDA(itemData, 0, 0x10005, 4, "ipt1") == stOk;
  return 0;
}

}  // namespace

TEST(wavReader, XmpChunkGoesToTheXmpReading) {
  miXmpHooks h{};
  h.readWave = standInWave;
  // The hooks stay in force beyond this test's cases, so the last line takes them out again before
  // h goes out of scope.
  setMiXmpHooks(&h);
  const std::string pcm = fmt(1, 2, 44100, 176400, 4, 16) + chunk("data", std::string(400, '\0'));
  const std::string packet = "<x:xmpmeta>a packet</x:xmpmeta>";
  // Built without riff() because its eight zeros at the end would lie inside a chunk that claims
  // too much, and would be handed over with the packet. The size of 100 has no effect, as the data
  // chunk replaces it.
  const std::string form = "RIFF" + le32(100) + "WAVE" + pcm;
  struct {
    const char* name;
    std::string bytes;
    uint8_t disarm;
    int calls;
    std::string handed;
  } const cases[] = {
      {"whole.wav", riff(pcm + chunk("_PMX", packet)), 0, 1, packet},
      // The chunk claims more than the file holds: only what lies in it.
      {"short.wav", form + header("_PMX", 5000) + packet, 0, 1, packet},
      // Beyond the packet limit: passed over.
      {"huge.wav", form + header("_PMX", 0xFFFFFF00u) + packet, 0, 0, ""},
      {"disarmed.wav", riff(pcm + chunk("_PMX", packet)), 1, 0, ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Cleared for each case, or the count of an earlier call would carry over to the cases that
    // expect none.
    g_handOver = {};
    const std::string file = writeWav(c.name, c.bytes);
    FDA data{};
    DA preview{};
    memInitFDA(&data, 256, false);
    miReadOptions o{};
    // Without this option the reader returns 0 before it looks at the path.
    o.scnMp3Tags = 1;
    o.prfDisarmXMP = c.disarm;
    strBlock p = strFromFileName(file);
    // A packet that is too large or not wanted costs only the XMP: the sound's record is stored in
    // each case.
    EXPECT_EQ(miGetWAVInfo(p, &data, &preview, &o), 1);
    EXPECT_EQ(g_handOver.calls, c.calls);
    if (c.calls) {
      EXPECT_EQ(g_handOver.bytes, c.handed);
      // The files have no ID3 cover, so the preview buffer is still empty and is passed on to the
      // XMP reading.
      EXPECT_TRUE(g_handOver.preview);
    }
    // Works as a flag as well as a count, because a file here leads to one call or none.
    EXPECT_EQ(o.gotIptc, c.calls);
    memFreeDA(&p);
    memFreeFDA(&data);
    memFreeDA(&preview);
  }
  setMiXmpHooks(nullptr);
}
