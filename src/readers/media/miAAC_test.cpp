// The MP4 audio reader: files made here with ffmpeg (AAC with and without
// faststart, Apple Lossless, M4B, a copy with a version-1 movie header, ADTS
// streams with and without an ID3 tag) against ffprobe and exiftool, the
// corpus's files, and hand-built atom trees for the edge cases.
#include "readers/media/miAAC.h"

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

struct aacRead : audioRead {
  explicit aacRead(const std::string& file, uint32_t edge = 300) : audioRead(miAacReadFile, file, edge) {}
};

// The size field counts its own 8 header bytes, so a 4-byte body gives 12. type has to be four
// bytes long, or the stored size no longer matches the real length.
std::string atom(const std::string& type, const std::string& body) { return be32(uint32_t(body.size() + 8)) + type + body; }
// Version 0 layout: the 12 zero bytes hold the version, the flags and two 32-bit times, which puts
// the scale at byte 20 of the atom and the duration at byte 24. The atom is 108 bytes long.
std::string mvhd(uint32_t scale, uint32_t duration) {
  return atom("mvhd", std::string(12, '\0') + be32(scale) + be32(duration) + std::string(80, '\0'));
}
// Version 1 widens both times and the duration to 64 bits, so the scale moves to byte 28 and the
// duration to byte 32. The explicit length 4 is needed because the literal holds zero bytes and
// would otherwise end after its first byte.
std::string mvhd1(uint32_t scale, uint64_t duration) {
  return atom("mvhd", std::string("\x01\0\0\0", 4) + std::string(16, '\0') + be32(scale) + be64(duration) +
                          std::string(80, '\0'));
}
std::string trak(const char* format) {
  // The entry adds up to the 36 bytes it states: 4 size, 4 format, 6 zeros, 2 index, 8 zeros, 2
  // channels, 2 sample size, 4 zeros, 4 rate. The rate is 16.16 fixed point, so 44100 goes into
  // the upper half, and the u suffix keeps the shift unsigned.
  std::string entry = be32(36) + format + std::string(6, '\0') + be16(1) + std::string(8, '\0') + be16(2) + be16(16) +
                      be32(0) + be32(44100u << 16);
  return atom("trak", atom("mdia", atom("minf", atom("stbl", atom("stsd", be32(0) + be32(1) + entry)))));
}
// The kind and a zero word stand between the atom header and the value, so the value starts at
// byte 16. The tests use kind 1 for texts, 0 for trkn and gnre, 13 for covr and 21 for tmpo.
std::string data(const std::string& value, uint32_t kind = 1) { return atom("data", be32(kind) + be32(0) + value); }
std::string item(const std::string& type, const std::string& value, uint32_t kind = 1) {
  return atom(type, data(value, kind));
}
// Puts the single byte 0xA9 ahead of a three-letter name to make a four-byte atom type. The byte
// stays a literal of its own: in "\xA9ART" the A would be read as a further hex digit.
std::string C(const char* name) { return "\xA9" + std::string(name); }
// Here meta carries a 4-byte version word before its children, unlike udta, and hdlr comes ahead
// of ilst, so the reader has to get past both to reach the items.
std::string ilst(const std::string& items) {
  return atom("udta", atom("meta", be32(0) + atom("hdlr", std::string(25, '\0')) + atom("ilst", items)));
}
// An MP4 file: ftyp, the sound, moov.
std::string mp4(const std::string& moovBody, uint64_t soundBytes = 8000) {
  // Everything but the sound and the moov body takes 40 bytes: 24 for ftyp and 8 each for the mdat
  // and moov headers. The 5,999 and 6,000 byte cases subtract exactly these.
  return atom("ftyp", "M4A " + be32(0) + "M4A mp42") + atom("mdat", std::string(soundBytes, '\0')) +
         atom("moov", moovBody);
}
// The extension in name matters as much as the bytes: a tree that is accepted as .m4a is refused
// as .mp4.
std::string write(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir("aac") + "/" + name, bytes);
}
std::string text(const QJsonObject& x, const char* key) { return x[key].toString().toStdString(); }

// An ADTS frame of length bytes (at least 7): 44.1 kHz, stereo.
std::string adtsFrame(uint32_t length, uint8_t rateIndex = 4) {
  // The 13-bit frame length, header included, is spread over three bytes: 2 bits, then 8, then 3.
  // For 400 these are 0, 50 and 0, so the sixth byte becomes 0x1F. The rate index sits in bits 2
  // to 5 of the third byte.
  std::string f = {'\xFF', '\xF1', char(0x40 | rateIndex << 2), char(0x80 | (length >> 11 & 3)), char(length >> 3),
                   char((length & 7) << 5 | 0x1F), '\xFC'};
  return f + std::string(length - 7, '\x21');
}

}  // namespace

TEST(aacReader, FfmpegFilesAgreeWithFFprobeAndExiftool) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool"))
    GTEST_SKIP() << "ffmpeg or exiftool absent";
  const std::string dir = testenv::freshDir("made");
  ASSERT_EQ(testenv::run({"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "color=green:size=64x64", "-frames:v", "1",
                          dir + "/c.jpg"}),
            0);
  const std::vector<std::string> tags = {"-metadata", "title=Mp4 Title",  "-metadata", "artist=Mp4 Artist",
                                         "-metadata", "album=Mp4 Album",  "-metadata", "date=2009-05-01",
                                         "-metadata", "track=3/12",       "-metadata", "comment=Mp4 comment",
                                         "-metadata", "genre=Ambient"};
  struct {
    const char* name;
    std::vector<std::string> args;
    uint16_t type;
  } const cases[] = {
      {"plain.m4a", {"-c:a", "aac", "-b:a", "128k"}, mtAAC},
      {"faststart.m4a", {"-c:a", "aac", "-b:a", "96k", "-movflags", "+faststart"}, mtAAC},
      {"lossless.m4a", {"-c:a", "alac"}, mtALAC},
      {"book.m4b", {"-c:a", "aac", "-b:a", "64k", "-f", "ipod"}, mtAAC},
      {"stream.aac", {"-c:a", "aac", "-b:a", "128k", "-f", "adts"}, mtAAC},
      {"tagged stream.aac", {"-c:a", "aac", "-b:a", "96k", "-f", "adts", "-write_id3v2", "1"}, mtAAC},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string file = dir + "/" + c.name;
    const bool adts = fs::path(file).extension() == ".aac";
    std::vector<std::string> a = {"ffmpeg", "-v", "error", "-f", "lavfi", "-i", "sine=duration=30"};
    // The sound comes from input 0 and the picture from input 1, copied unchanged and marked as
    // attached, so that ffmpeg stores it as a cover. The ADTS cases go without a picture.
    if (!adts) a.insert(a.end(), {"-i", dir + "/c.jpg", "-map", "0", "-map", "1", "-c:v", "copy", "-disposition:v", "attached_pic"});
    a.insert(a.end(), c.args.begin(), c.args.end());
    // The std::string makes this a comparison of characters, not of pointers. "stream.aac" gets no
    // tags, which the check for an empty title relies on.
    if (c.name != std::string("stream.aac")) a.insert(a.end(), tags.begin(), tags.end());
    a.push_back(file);
    ASSERT_EQ(testenv::run(a), 0);
    probe p(file);
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    aacRead r(file);
    ASSERT_EQ(r.result, 1);
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), c.type);
    EXPECT_EQ(r.o.mediaType, c.type);
    if (adts) {
      // ffprobe estimates an ADTS stream's time from its first frames; the
      // packets it counts are the frames of 1,024 samples.
      const QJsonObject counted = json({"ffprobe", "-v", "error", "-of", "json", "-count_packets", "-show_streams",
                                        "-show_entries", "stream=nb_read_packets,sample_rate", file});
      const QJsonObject s = counted["streams"].toArray()[0].toObject();
      // ffprobe gives both numbers as JSON strings, hence the step over toString. At 44,100 Hz,
      // 1,292 packets make 30.0 s.
      const double seconds = s["nb_read_packets"].toString().toDouble() * 1024 / s["sample_rate"].toString().toDouble();
      EXPECT_NEAR(rec.word2(), seconds, 1.0);
      const double id3 = x.contains("File:ID3Size") ? x["File:ID3Size"].toDouble() : 0;
      const double want = (double(fs::file_size(file)) - id3) * 8 / seconds / 1000;
      EXPECT_NEAR(rec.word4(), want, want * 0.03);
    } else {
      EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    }
    EXPECT_EQ(r.o.duration, rec.word2());
    EXPECT_EQ(int(r.o.channels), p.channels());
    if (c.type == mtALAC) {
      EXPECT_EQ(rec.word4(), 0u);
    } else if (!adts) {
      const double want = (p.stream.contains("bit_rate") ? p.stream["bit_rate"] : p.format["bit_rate"]).toString().toDouble() / 1000;
      EXPECT_NEAR(rec.word4(), want, want * 0.03);
      EXPECT_EQ(r.o.bitRate, rec.word4());
    }
    if (c.name == std::string("stream.aac")) {
      EXPECT_EQ(r.entry(fdaAudioTagRecord).size() > 0, true) << "the values, no texts";
      EXPECT_EQ(r.tag(atTitle), "");
      continue;
    }
    if (adts) {
      EXPECT_EQ(r.tag(atTitle), text(x, "ID3v2_4:Title"));
      EXPECT_EQ(r.tag(atArtist), text(x, "ID3v2_4:Artist"));
      continue;
    }
    EXPECT_EQ(r.tag(atTitle), text(x, "ItemList:Title"));
    EXPECT_EQ(r.tag(atArtist), text(x, "ItemList:Artist"));
    EXPECT_EQ(r.tag(atAlbum), text(x, "ItemList:Album"));
    EXPECT_EQ(r.tag(atComment), text(x, "ItemList:Comment"));
    EXPECT_EQ(r.tag(atGenre), text(x, "ItemList:Genre"));
    EXPECT_EQ(r.tag(atYear), text(x, "ItemList:ContentCreateDate").substr(0, 4));
    audioTagInfo info{};
    ASSERT_EQ(audioTagHeader(r.entry(fdaAudioTagRecord), &info), stOk);
    // Track and count are numbers in the header of the tag entry, not texts; put together they
    // must read "3 of 12".
    EXPECT_EQ(std::to_string(info.track) + " of " + std::to_string(info.trackCount), text(x, "ItemList:TrackNumber"));
    EXPECT_EQ(r.o.gotPreview, 1) << "the cover";
  }

  // The movie header in its version-1 layout: the same running time.
  std::string plain = testenv::readFile(dir + "/plain.m4a");
  const size_t moov = plain.find("moov") - 4, at = plain.find("mvhd") - 4;
  ASSERT_LT(moov, at);
  // The offsets 20 and 24 below hold for version 0 alone, so the version byte is checked before
  // they are used.
  ASSERT_EQ(plain[at + 8], '\0');
  const uint32_t scale = getBE32(reinterpret_cast<const uint8_t*>(&plain[at + 20]));
  const uint32_t duration = getBE32(reinterpret_cast<const uint8_t*>(&plain[at + 24]));
  const uint32_t mvhdSize = getBE32(reinterpret_cast<const uint8_t*>(&plain[at]));
  // Version 1 is 12 bytes longer: 4 more for each of the two times and 4 for the duration. From
  // byte 28 on, behind the old duration, the atom is taken over unchanged.
  std::string v1 = be32(mvhdSize + 12) + "mvhd" + std::string("\x01\0\0\0", 4) + std::string(16, '\0') + be32(scale) +
                   be64(duration) + plain.substr(at + 28, mvhdSize - 28);
  plain.replace(at, mvhdSize, v1);
  // moov starts before mvhd, so its offset still holds after the replacement. Its size must grow
  // by the same 12 bytes, or its children would reach past it. Without faststart ffmpeg puts moov
  // behind the sound, so no sound byte moves.
  plain.replace(moov, 4, be32(getBE32(reinterpret_cast<const uint8_t*>(&plain[moov])) + 12));
  const std::string patched = testenv::writeFile(dir + "/v1.m4a", plain);
  aacRead r(patched);
  ASSERT_EQ(r.result, 1);
  EXPECT_NEAR(r.record().word2(), probe(patched).seconds(), 1.0);
  EXPECT_EQ(r.record().word2(), duration / scale);
  EXPECT_EQ(r.tag(atTitle), "Mp4 Title");
}

TEST(aacReader, HandBuiltAtomTrees) {
  const std::string head = mvhd(44100, 44100 * 10);
  struct {
    const char* name;
    // Apart from "5999 bytes.m4a", the refused files are padded past 6,000 bytes, so they fail for
    // their structure or name and not for their size.
    std::string bytes;
    uint8_t result;
    // Several accepted files have no trak and still expect mtAAC: that is the type unless a sample
    // entry says "alac".
    uint16_t type, seconds;
    // Cut to whole kbps: 8,000 sound bytes over 10 s are 6.4 and give 6, 5,000,000 over 3,000 s
    // are 13.3 and give 13. A time of 0 s gives 0.
    uint32_t kbps;
  } const cases[] = {
      {"plain.m4a", mp4(head + trak("mp4a")), 1, mtAAC, 10, 6},
      {"lossless.m4a", mp4(head + trak("alac")), 1, mtALAC, 10, 0},
      // The 3,000 s file: the bit rate comes from the sound bytes.
      {"3000 s.m4a", mp4(mvhd(44100, 132300000) + trak("mp4a"), 5000000), 1, mtAAC, 3000, 13},
      // "moov" behind a 64-bit "mdat".
      {"64-bit mdat.m4a",
       atom("ftyp", "M4A " + be32(0)) + be32(1) + "mdat" + be64(16 + 7000) + std::string(7000, '\0') + atom("moov", head),
       1, mtAAC, 10, 5},
      {"version 1.m4a", mp4(mvhd1(1000, 70000000ull)), 1, mtAAC, 0xFFFF, 0},
      // "udta" whose "meta" is not its first child.
      {"udta children.m4a", mp4(head + atom("udta", atom("name", "x") + ilst(item(C("nam"), "Song")).substr(8))), 1,
       mtAAC, 10, 6},
      {"scale 0.m4a", mp4(mvhd(0, 1000)), 1, mtAAC, 0, 0},
      {"no ftyp.m4a", atom("free", std::string(7000, '\0')) + atom("moov", head), 0, 0, 0, 0},
      {"no moov.m4a", atom("ftyp", "M4A ") + atom("mdat", std::string(7000, '\0')), 0, 0, 0, 0},
      {"no mvhd.m4a", mp4(trak("mp4a")), 0, 0, 0, 0},
      {"cut mvhd.m4a", mp4("") + be32(60) + "mvhd" + std::string(8, '\0'), 0, 0, 0, 0},
      // A child that claims more than its parent is not read.
      {"child past.m4a", mp4(be32(0x7FFFFFFF) + "mvhd" + head.substr(8)), 0, 0, 0, 0},
      {"huge 64-bit.m4a", atom("ftyp", "M4A ") + be32(1) + "mdat" + be64(~0ull) + std::string(7000, '\0'), 0, 0, 0, 0},
      {"5999 bytes.m4a", mp4(head, 5999 - 24 - 8 - 8 - head.size()), 0, 0, 0, 0},
      {"6000 bytes.m4a", mp4(head, 6000 - 24 - 8 - 8 - head.size()), 1, mtAAC, 10, 4},
      {"other name.mp4", mp4(head), 0, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aacRead r(write(c.name, c.bytes));
    EXPECT_EQ(r.result, c.result);
    if (!c.result) {
      EXPECT_EQ(r.data.used, 0u);
      continue;
    }
    const mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), c.type);
    EXPECT_EQ(rec.word2(), c.seconds);
    EXPECT_EQ(rec.word4(), c.kbps);
    EXPECT_EQ(rec.word8(), 0u);
    EXPECT_EQ(rec.word12(), 0u);
  }
  // A long running time: tagged value 3 behind the record.
  aacRead l(write("long.m4a", cases[4].bytes));
  uint32_t v = 0;
  ASSERT_TRUE(l.tagged(tvDuration, &v));
  // 70,000,000 units at 1,000 per second are 70,000 s, more than 16 bits hold, so the record shows
  // 0xFFFF and the tagged value the real time.
  EXPECT_EQ(v, 70000u);
  EXPECT_EQ(l.o.gotTaggedValues, 1);
  // Case 5 is "udta children.m4a", picked by position like case 4 above, so a case inserted
  // earlier shifts both. Its substr(8) drops the udta header written by ilst, which leaves name
  // and meta as children of one udta.
  aacRead u(write("udta.m4a", cases[5].bytes));
  EXPECT_EQ(u.tag(atTitle), "Song");
}

TEST(aacReader, ItemList) {
  const std::string head = mvhd(44100, 44100 * 10);
  auto read = [&](const std::string& name, const std::string& items) {
    return std::make_unique<aacRead>(write(name, mp4(head + ilst(items))));
  };
  {
    auto r = read("texts.m4a", item(C("nam"), "Name") + item("sonm", "Sort") + item(C("cmt"), "One") +
                                   item("cprt", "Two") + item(C("day"), "2009-05-01T00:00:00Z") +
                                   item("trkn", std::string(2, '\0') + be16(3) + be16(12) + be16(0), 0) +
                                   item("tmpo", be16(120), 21) + item(C("lyr"), "Words") + item(C("too"), "Enc") +
                                   item("ISRC", "USRC17607839") + item(C("wrt"), "Writer"));
    ASSERT_EQ(r->result, 1);
    // Two items for one field are joined with a space: nam with sonm here, cmt with cprt below.
    EXPECT_EQ(r->tag(atTitle), "Name Sort");
    EXPECT_EQ(r->tag(atComment), "One Two");
    EXPECT_EQ(r->tag(atYear), "2009");
    EXPECT_EQ(r->tag(atLyrics), "Words");
    EXPECT_EQ(r->tag(atEncoder), "Enc");
    EXPECT_EQ(r->tag(atComposer), "Writer");
    audioTagInfo info{};
    ASSERT_EQ(audioTagHeader(r->entry(fdaAudioTagRecord), &info), stOk);
    EXPECT_EQ(info.track, 3);
    EXPECT_EQ(info.trackCount, 12);
    EXPECT_FALSE(r->entry(fdaIsrcText).empty());
    EXPECT_EQ(r->o.hasTagTexts, 1);
  }
  // gnre numbers start at 1, one above the ID3 list: 1 is entry 0, Blues, and 126 is entry 125,
  // the last one taken. 0 and 127 give an empty genre although a text genre stands before them:
  // the number replaces the text even when it names nothing.
  struct {
    uint16_t number;
    std::string genre;
  } const genres[] = {{1, "Blues"}, {126, ""}, {0, ""}, {127, ""}};
  for (const auto& g : genres) {
    auto r = read("genre.m4a", item(C("gen"), "Text") + item("gnre", be16(g.number), 0));
    std::string want = g.genre;
    if (g.number == 126) {
      strBlock last = id3GenreName(125);
      want = strToFileName(last);
      memFreeDA(&last);
    }
    EXPECT_EQ(r->tag(atGenre), want) << g.number;
  }
  {
    // Housekeeping texts are dropped; a data atom shorter than 16 bytes gives
    // no text; an item that claims more than the list ends it.
    auto r = read("drops.m4a", item(C("cmt"), "iTunNORM 0000") + atom(C("ART"), be32(12) + "data" + be32(1)) +
                                   item(C("alb"), "Kept") + be32(0x1000) + C("nam") + "x");
    EXPECT_EQ(r->tag(atComment), "");
    EXPECT_EQ(r->tag(atArtist), "");
    // The album between the two bad items shows that a short data atom costs just its own item,
    // and that an oversized item leaves what was read before it.
    EXPECT_EQ(r->tag(atAlbum), "Kept");
    EXPECT_EQ(r->tag(atTitle), "");
  }
  {
    // A cover under 100 bytes is ignored; the first one of 100 and more is the cover.
    auto small = read("small cover.m4a", item("covr", "\xFF\xD8\xFF" + std::string(40, 'c'), 13));
    EXPECT_EQ(small->o.gotPreview, 0);
    auto r = read("cover.m4a", item("covr", "\xFF\xD8\xFF" + std::string(400, 'c'), 13));
    // Only the first three bytes look like a JPEG and the rest is filler: gotPreview says that a
    // cover was found, not that it can be decoded.
    EXPECT_EQ(r->o.gotPreview, 1);
  }
}

TEST(aacReader, AdtsStreams) {
  std::string frames;
  for (int i = 0; i < 431; ++i) frames += adtsFrame(400);  // 431 × 1,024 / 44,100 = 10 s
  // The frame holds 1 encoding byte and 10 characters, so its size is 0x0B; with the 10-byte frame
  // header that makes 0x15 for the tag. The lengths 10 and 7 are given because both literals
  // contain zero bytes.
  const std::string tag = std::string("ID3\x04\0\0\0\0\0\x15", 10) + "TIT2" + std::string("\0\0\0\x0B\0\0\x03", 7) +
                          "Adts title";
  struct {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t seconds;
    // 431 frames of 400 bytes are 172,400 bytes, about 137.8 kbps, cut to 137. The lost sync case
    // expects the same, so the frames behind the break add neither time nor bytes.
    uint32_t kbps;
  } const cases[] = {
      {"plain.aac", frames, 1, 10, 137},
      {"tagged.aac", tag + frames, 1, 10, 137},
      // A cut last frame and a lost sync end the count.
      {"cut.aac", frames + adtsFrame(400).substr(0, 100), 1, 10, 137},
      {"lost sync.aac", frames + std::string(400, 'z') + frames, 1, 10, 137},
      {"rate 13.aac", adtsFrame(400, 13) + frames, 0, 0, 0},
      {"no sync.aac", std::string(7000, 'z'), 0, 0, 0},
      {"adts as m4a.m4a", frames, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    aacRead r(write(c.name, c.bytes));
    EXPECT_EQ(r.result, c.result);
    if (!c.result) continue;
    EXPECT_EQ(r.record().type(), mtAAC);
    EXPECT_EQ(r.record().word2(), c.seconds);
    EXPECT_EQ(r.record().word4(), c.kbps);
    EXPECT_EQ(r.o.channels, 2u);
  }
  aacRead t(write("t.aac", cases[1].bytes));
  EXPECT_EQ(t.tag(atTitle), "Adts title");
}

TEST(aacReader, CorpusFilesAgreeWithFFprobeAndExiftool) {
  const std::string corpus = testenv::corpusDir();
  if (corpus.empty() || !testenv::haveTool("ffprobe") || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus";
  std::vector<std::string> files;
  for (const char* d : {"/mutagen-audio", "/exiftool-images"})
    if (fs::exists(corpus + d))
      for (const auto& e : fs::directory_iterator(corpus + d)) {
        const std::string ext = e.path().extension().string();
        if (ext == ".m4a" || ext == ".m4b" || ext == ".aac") files.push_back(e.path().string());
      }
  for (const std::string& file : files) {
    SCOPED_TRACE(file);
    const std::string name = fs::path(file).filename().string();
    aacRead r(file);
    if (fs::file_size(file) < aacMinFileSize) {
      EXPECT_EQ(r.result, 0) << "too small, as designed";
      continue;
    }
    ASSERT_EQ(r.result, 1);
    probe p(file);
    const mediaInfoRecord rec = r.record();
    // This file runs longer than 65,535 s, so the record holds the cap and the time is checked in
    // the tagged value.
    if (name == "nero-chapters.m4b") {
      EXPECT_EQ(rec.word2(), 0xFFFF);
      uint32_t v = 0;
      ASSERT_TRUE(r.tagged(tvDuration, &v));
      EXPECT_NEAR(v, p.seconds(), 1.0);
    } else {
      EXPECT_NEAR(rec.word2(), p.seconds(), 1.0);
    }
    const QJsonObject x = json({"exiftool", "-j", "-G1", file});
    for (const auto& [key, code] : std::vector<std::pair<const char*, uint32_t>>{
             {"ItemList:Title", atTitle}, {"ItemList:Artist", atArtist}, {"ItemList:Album", atAlbum}})
      if (x.contains(key)) {
        EXPECT_EQ(r.tag(code), text(x, key)) << key;
      }
  }
}

TEST(aacReader, Descriptions) {
  mediaInfoRecord r = miNewRecord(mtAAC);
  r.setWord2(245);
  r.setWord4(128);
  strBlock d = miAACDescription(r, false);
  EXPECT_EQ(strToFileName(d), "4:05  AAC  128 kbps");
  // The caller owns each returned block, so d is freed before the next description is assigned to
  // it.
  memFreeDA(&d);
  r.setWord4(0);
  d = miAACDescription(r, false);
  EXPECT_EQ(strToFileName(d), "4:05  AAC");
  memFreeDA(&d);
  r.setType(mtALAC);
  d = miALACDescription(r, false);
  EXPECT_EQ(strToFileName(d), "4:05  Apple Lossless");
  memFreeDA(&d);
}
