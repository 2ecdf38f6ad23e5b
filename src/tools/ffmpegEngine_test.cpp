/*
 * Checks the engine from three sides: the parser is fed written transcripts, the search for the
 * programs and their command lines are tried with fake shell scripts, and real movies are compared
 * with ffprobe's own JSON. The option record, the result of the last tool search and the refusal
 * of -hide_banner outlive a single call. A test that runs a tool therefore makes an optionTable
 * first, sets the folder option, and calls ffeAvailable with a recheck before it probes. Parsed
 * results come back as a plain record, plus an optional camera record and a buffer of tagged
 * values, which small owner types free at the end of the scope.
 */
#include "tools/ffmpegEngine.h"

#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/conversion.h"
#include "logCapture.h"
#include "logPrefs.h"
#include "platform/process.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "testEnv.h"

namespace {

constexpr uint32_t optFFmpegPath = prfScnFFmpegPath;

// The options of a test (logging level and strings) with the log lines
// written meanwhile.
struct optionTable {
  // Capture and preferences get the same level. The destructor's body runs before the members are
  // destroyed, so the option record is released while both still exist.
  explicit optionTable(int level = 2) : lines(level), prefs(level) {}
  ~optionTable() { optReleaseRecord(); }
  // The folder option has no setter: the preferences page writes it in place.
  void setString(uint32_t id, const std::string& v) {
    // A failed ASSERT returns from this function only. The test that called it goes on with the
    // option unchanged.
    ASSERT_EQ(id, prfScnFFmpegPath);
    optionsRecord* r = optRecord();
    // The record owns the string: the old one is freed before the new one is stored.
    memFreeDA(&r->prfScnFFmpegPath);
    r->prfScnFFmpegPath = strFromFileName(v);
  }
  const logCapture& log() const { return lines; }
  logCapture lines;
  logPrefs prefs;
};

// Turns a four-character code into text, highest byte first, and leaves out zero bytes: 0x68323634
// gives "h264", and 0x706E6700 gives "png".
std::string codeText(uint32_t code) {
  std::string s;
  for (int shift = 24; shift >= 0; shift -= 8)
    if (char c = static_cast<char>(code >> shift)) s.push_back(c);
  return s;
}

// The tagged values of a buffer by key.
struct tlvItems {
  std::map<uint16_t, std::string> items;
  explicit tlvItems(const TLVBuffer& b) {
    // Each entry is a 32-bit header with the length in the low half and the key in the high half,
    // then the payload with no padding. A header of 0x00070004 is key 7 with 4 bytes, so the next
    // entry starts 8 bytes on.
    for (uint64_t p = 0; p + 4 <= b.used;) {
      uint32_t h;
      // Payloads have odd lengths, so a header may be unaligned and is copied instead of read
      // through a pointer.
      std::memcpy(&h, b.data + p, 4);
      uint16_t len = h & 0xFFFF, key = h >> 16;
      // An entry whose payload would run past the used bytes ends the walk and is not stored.
      if (p + 4 + len > b.used) break;
      // Built with its length, so zero bytes inside a payload survive. A key that occurs twice
      // keeps its last value.
      items[key] = std::string(reinterpret_cast<const char*>(b.data + p + 4), len);
      p += 4 + len;
    }
  }
  bool has(uint16_t k) const { return items.count(k) != 0; }
  // A missing key and an empty value both give an empty string. Use has() where the difference
  // matters.
  std::string at(uint16_t k) const { return has(k) ? items.at(k) : std::string(); }
  std::vector<movieAudioStreamEntry> audio() const {
    std::string a = at(tlvAudioStreams);
    std::vector<movieAudioStreamEntry> v(a.size() / sizeof(movieAudioStreamEntry));
    // The vector is sized in whole entries, so bytes beyond the last full one are dropped. With no
    // entries the copy is skipped, as data() may then be null.
    if (!v.empty()) std::memcpy(v.data(), a.data(), v.size() * sizeof(movieAudioStreamEntry));
    return v;
  }
};

// Frees the buffer that the parser filled, also when a failed ASSERT leaves the test early. It
// uses free, so the buffer must come from malloc or realloc.
struct tlvOwned {
  TLVBuffer b{};
  ~tlvOwned() { free(b.data); }
};

// Owns the strings of a camera record. Use a new one for each parse, so that values of an earlier
// transcript cannot pass for new ones.
struct cameraOwned {
  movieCameraRecord c{};
  ~cameraOwned() { ffeFreeCameraRecord(&c); }
  std::string text(const strBlock& s) const { return strToFileName(s); }
};

// Parses a transcript given as lines, joined with the line end.
movieInfoRecord parse(const std::vector<std::string>& lines, const std::string& eol, movieCameraRecord* cam,
                      TLVBuffer* tlv) {
  std::string text;
  for (const std::string& l : lines) text += l + eol;
  strBlock s = strFromUtf8(text);
  // The string is marked temporary and handed to the parser. It is neither freed nor used here
  // afterwards.
  strSetTempMark(&s);
  return ffeParseProbeOutput(s, cam, tlv);
}

// The start of a container's description. It gives a duration of 62.5 s and 8123 kb/s, and its
// only metadata key, major_brand, does not count as a tag.
const std::vector<std::string> kHead = {
    "Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/x/clip.mov':",
    "  Metadata:",
    "    major_brand     : qt  ",
    "  Duration: 00:01:02.50, start: 0.000000, bitrate: 8123 kb/s",
};

// Takes the head by value, so kHead itself stays unchanged for the next transcript.
std::vector<std::string> with(std::vector<std::string> head, const std::vector<std::string>& more) {
  head.insert(head.end(), more.begin(), more.end());
  return head;
}

// The parameter is the line end: each test of this suite runs once with LF and once with CRLF.
// Both must give the same values, so no carriage return may stay at the end of one.
class transcript : public ::testing::TestWithParam<std::string> {
 protected:
  optionTable opts{1};
  movieInfoRecord run(const std::vector<std::string>& lines, movieCameraRecord* cam = nullptr,
                      TLVBuffer* tlv = nullptr) {
    return parse(lines, GetParam(), cam, tlv);
  }
};

TEST_P(transcript, VideoStreamLineGivesCodecSizeRateAndAspect) {
  movieInfoRecord r = run(with(kHead, {
      "  Stream #0:0(und): Video: h264 (High) (avc1 / 0x31637661), yuv420p(tv, bt709), 1920x1080, 8000 kb/s, "
      "SAR 1:1 DAR 16:9, 29.97 fps, 29.97 tbr, 600 tbn, 1200 tbc (default)"}));
  // The codec comes from the name, not from the tag avc1 in the parentheses.
  EXPECT_EQ(codeText(r.videoCodec), "h264");
  EXPECT_EQ(r.width, 1920u);
  EXPECT_EQ(r.height, 1080u);
  EXPECT_FLOAT_EQ(r.frameRate, 29.97f);
  EXPECT_FLOAT_EQ(r.sampleAspect, 1.0f);
  EXPECT_FLOAT_EQ(r.displayAspect, 16.0f / 9.0f);
  EXPECT_EQ(r.nonSquarePixels, 0);
  EXPECT_EQ(r.videoStreams, 1u);
  EXPECT_EQ(r.coverArtStream, -1);
  EXPECT_NEAR(r.duration, 62.5, 1e-9);
  // This is the rate of the Duration line, not the 8000 kb/s of the stream.
  EXPECT_EQ(r.bitRate, 8123u);
}

TEST_P(transcript, CodecTagsAspectsAndCoverArt) {
  struct row {
    const char* line;
    const char* codec;
    uint32_t width, height;
    float sar;
    bool nonSquare;
    int32_t cover;
  };
  // The rows cover the special cases of the codec code: ProRes takes the tag apch, because the
  // name does not tell its profiles apart, and mjpeg is cut to four letters. A sample aspect of
  // 1.003 still counts as square, 4:3 does not. The cover is given by its stream index, here 1 or
  // 2, although it is the only stream listed.
  const row rows[] = {
      {"  Stream #0:0[0x1]: Video: prores (HQ) (apch / 0x68637061), yuv422p10le(tv, progressive), 320x240, "
       "5373 kb/s, SAR 1:1 DAR 4:3, 25 fps, 25 tbr, 12800 tbn (default)",
       "apch", 320, 240, 1.0f, false, -1},
      {"  Stream #0:0[0x1]: Video: h264 (High) (avc1 / 0x31637661), yuv420p(progressive), 640x480 [SAR 4:3 DAR "
       "16:9], 61 kb/s, 25 fps, 25 tbr, 12800 tbn (default)",
       "h264", 640, 480, 4.0f / 3.0f, true, -1},
      {"  Stream #0:0: Video: h264, yuv420p, 400x300 [SAR 1003:1000 DAR 4:3], 25 fps (default)", "h264", 400, 300,
       1.003f, false, -1},
      {"  Stream #0:1: Video: png, rgba(pc), 600x600, 90k tbr, 90k tbn, 90k tbc (attached pic)", "png", 600, 600, 0,
       false, 1},
      {"  Stream #0:2[0x0]: Video: mjpeg (Baseline), yuvj420p(pc, bt470bg/unknown/unknown), 64x64 [SAR 1:1 DAR "
       "1:1], 90k tbr, 90k tbn (attached pic)",
       "mjpe", 64, 64, 1.0f, false, 2},
  };
  for (const row& w : rows) {
    SCOPED_TRACE(w.line);
    movieInfoRecord r = run(with(kHead, {w.line}));
    EXPECT_EQ(codeText(r.videoCodec), w.codec);
    // A video codec of three letters ends in a zero byte. Audio codes are filled with a space
    // instead, so the two kinds cannot be compared directly.
    if (std::strlen(w.codec) == 3) { EXPECT_EQ(r.videoCodec & 0xFF, 0u); }
    EXPECT_EQ(r.width, w.width);
    EXPECT_EQ(r.height, w.height);
    EXPECT_NEAR(r.sampleAspect, w.sar, 1e-6);
    EXPECT_EQ(r.nonSquarePixels, w.nonSquare);
    EXPECT_EQ(r.coverArtStream, w.cover);
    // The cover lines have a tbr of 90k but no fps value, and tbr must not be taken for a frame
    // rate.
    if (w.cover >= 0) { EXPECT_EQ(r.frameRate, 0.0f); }
  }
}

TEST_P(transcript, MainStreamIsTheLastDefaultOne) {
  const std::string plain = "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr";
  const std::string def1 = "  Stream #0:1: Video: hevc, yuv420p, 640x480, 30 fps, 30 tbr (default)";
  const std::string def2 = "  Stream #0:2: Video: vp9, yuv420p, 800x600, 50 fps, 50 tbr (default)";
  // A default stream replaces one without the mark, and of two default streams the later wins.
  // Without a default, the plain stream serves. The other streams are still counted.
  movieInfoRecord r = run(with(kHead, {plain, def1}));
  EXPECT_EQ(codeText(r.videoCodec), "hevc");
  EXPECT_EQ(r.width, 640u);
  r = run(with(kHead, {def1, def2}));
  EXPECT_EQ(codeText(r.videoCodec), "vp9");
  EXPECT_EQ(r.width, 800u);
  EXPECT_EQ(r.videoStreams, 2u);
  r = run(with(kHead, {plain}));
  EXPECT_EQ(r.width, 320u);
}

TEST_P(transcript, AudioStreamsGiveEntriesInStreamOrder) {
  tlvOwned tlv;
  // The four lines vary the channel text: stereo gives 2, 5.1(side) gives 6, "1 channels" gives 1,
  // and quad gives 0, as a layout that is not translated. The language is the part in parentheses
  // after the stream number, with or without an id in brackets between them, and is 0 when absent.
  movieInfoRecord r = run(with(kHead, {"  Stream #0:1(eng): Audio: aac (LC) (mp4a / 0x6134706D), 48000 Hz, stereo, "
                                       "fltp, 128 kb/s (default)",
                                       "  Stream #0:2[0x3](ger): Audio: ac3 (ac-3 / 0x332D6361), 44100 Hz, 5.1(side), "
                                       "fltp, 448 kb/s",
                                       "  Stream #0:3: Audio: pcm_s16le, 22050 Hz, quad, s16, 1411 kb/s",
                                       "  Stream #0:4: Audio: mp3, 8000 Hz, 1 channels, s16p"}),
                          nullptr, &tlv.b);
  EXPECT_EQ(r.audioStreams, 4u);
  // The record itself takes the codec of the first audio stream; the others are found only in the
  // entries.
  EXPECT_EQ(r.audioCodec, 0x61616320u);  // "aac "
  auto a = tlvItems(tlv.b).audio();
  ASSERT_EQ(a.size(), 4u);
  EXPECT_EQ(a[0].codec, 0x61616320u);
  EXPECT_EQ(a[0].language, 0x656E6720u);  // "eng "
  EXPECT_EQ(a[0].channels, 2u);
  EXPECT_EQ(a[0].sampleRate, 48000u);
  EXPECT_EQ(a[1].codec, 0x61633320u);  // "ac3 "
  EXPECT_EQ(a[1].language, 0x67657220u);
  EXPECT_EQ(a[1].channels, 6u);
  EXPECT_EQ(a[2].channels, 0u);  // quad
  EXPECT_EQ(a[2].language, 0u);
  EXPECT_EQ(a[3].codec, 0x6D703320u);  // "mp3 "
  EXPECT_EQ(a[3].channels, 1u);
  EXPECT_EQ(a[3].sampleRate, 8000u);
}

TEST_P(transcript, ChaptersAndSubtitleLanguages) {
  tlvOwned tlv;
  // Chapter 1 has no title, and the stream has one of its own. Neither may shift a title to the
  // wrong chapter.
  movieInfoRecord r = run(with(kHead, {"  Chapters:",
                                       "    Chapter #0:0: start 0.000000, end 60.000000",
                                       "      Metadata:",
                                       "        title           : Intro",
                                       "    Chapter #0:1: start 60.000000, end 120.000000",
                                       "    Chapter #0:2: start 120.000000, end 180.000000",
                                       "      Metadata:",
                                       "        title           : End",
                                       "  Stream #0:0[0x4](eng): Subtitle: mov_text (text / 0x74786574), 0 kb/s",
                                       "    Metadata:",
                                       "      title           : Stream title, not a chapter's",
                                       "  Stream #0:1: Subtitle: subrip",
                                       "  Stream #0:2[0x5]: Subtitle: mov_text (text / 0x74786574), 0 kb/s",
                                       "  Stream #0:3: subtitle: odd case, skipped",
                                       "  Stream #0:4: Data: bin_data (text / 0x74786574), 0 kb/s"}),
                          nullptr, &tlv.b);
  tlvItems items(tlv.b);
  EXPECT_EQ(r.chapters, 3u);
  // The count is a 32-bit number, low byte first. The length is given because the text would
  // otherwise end at the first zero byte.
  EXPECT_EQ(items.at(tlvChapterCount), std::string("\3\0\0\0", 4));
  // Each chapter is its start, a tab and its title, with CRLF between chapters but none after the
  // last. The tab stays when the title is missing.
  EXPECT_EQ(items.at(tlvChapterList), "0.000000\tIntro\r\n60.000000\t\r\n120.000000\tEnd");
  // The type word is matched with its capital letter, so stream 3 is not counted. The two streams
  // without a language appear as "unk", which keeps the list in step with the count.
  EXPECT_EQ(r.subtitleStreams, 3u);
  EXPECT_EQ(items.at(tlvSubtitleLanguages), "eng\nunk\nunk");
  EXPECT_EQ(r.dataStreams, 1u);
  // The order of the tagged values: 7, 27, 28.
  std::vector<uint16_t> order;
  // tlvItems sorts by key and would hide the order, so the buffer is walked directly here. There
  // is no audio stream and therefore no fourth entry.
  for (uint64_t p = 0; p + 4 <= tlv.b.used;) {
    uint32_t h;
    std::memcpy(&h, tlv.b.data + p, 4);
    order.push_back(h >> 16);
    p += 4 + (h & 0xFFFF);
  }
  EXPECT_EQ(order, (std::vector<uint16_t>{7, 27, 28}));
}

TEST_P(transcript, CameraKeysInAnyOrder) {
  cameraOwned cam;
  run({"Input #0, mov,mp4,m4a,3gp,3g2,mj2, from '/x/a.mov':", "  Metadata:",
       "    com.apple.quicktime.make: Acme", "    com.apple.quicktime.model: Cam 1",
       "    com.apple.quicktime.software: Soft 2.0",
       "    com.apple.quicktime.creationdate: 2021-05-06T07:08:09+0200",
       "    com.apple.quicktime.location.ISO6709: +48.85833+002.29451+035.000/",
       "  Duration: 00:00:01.00, start: 0.000000, bitrate: 7 kb/s",
       "  Stream #0:0[0x1]: Video: h264 (avc1 / 0x31637661), yuv420p, 320x240, 47 kb/s, 25 fps (default)",
       "    Metadata:", "      rotate          : 90"},
      &cam.c);
  EXPECT_EQ(cam.text(cam.c.make), "Acme");
  EXPECT_EQ(cam.text(cam.c.model), "Cam 1");
  EXPECT_EQ(cam.text(cam.c.software), "Soft 2.0");
  // The time is taken as written: the zone +0200 is not applied, and the 9 seconds are dropped.
  EXPECT_EQ(cam.c.creationDate, cnvFields2RwTime(2021, 5, 6, 7, 8, 0));
  // The three numbers follow each other without a separator, so the sign of the next one ends the
  // one before: +48.85833, +002.29451, +035.000.
  EXPECT_FLOAT_EQ(cam.c.latitude, 48.85833f);
  EXPECT_FLOAT_EQ(cam.c.longitude, 2.29451f);
  EXPECT_FLOAT_EQ(cam.c.altitude, 35.0f);
  // The rotate tag belongs to the stream's metadata, yet it sets the orientation of the same
  // camera record.
  EXPECT_EQ(cam.c.orientation, 6u);
  EXPECT_TRUE(ffeHasMovieInfo(cam.c));

  // A key that the file does not store leaves the others readable; keys of a
  // stream's metadata are not the container's.
  cameraOwned only;
  // The make stands below the stream line and so describes the stream. If it were taken, the check
  // for an empty make below would fail.
  run({"  Metadata:", "    com.apple.quicktime.model: Cam 2", "  Duration: 00:00:01.00, bitrate: N/A",
       "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps", "    Metadata:",
       "      com.apple.quicktime.make: Stream make"},
      &only.c);
  EXPECT_EQ(only.text(only.c.model), "Cam 2");
  EXPECT_EQ(strLength(only.c.make), 0u);
  EXPECT_EQ(only.c.latitude, 0.0f);
}

// Matrix and tag count in opposite directions: a matrix rotation of -90 and a rotate tag of 90
// both mean orientation 6. Likewise 90 in the matrix and 270 in the tag give 8, and half a turn
// gives 3.
TEST_P(transcript, RotationFromDisplayMatrixAndRotateTag) {
  struct row {
    std::vector<std::string> lines;
    uint32_t orientation;
  };
  const std::string v = "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr (default)";
  const row rows[] = {
      {{v, "    Metadata:", "      handler_name    : VideoHandler", "    Side data:",
        "      displaymatrix: rotation of -90.00 degrees"},
       6},
      {{v, "    Side data:", "      displaymatrix: rotation of 90.00 degrees"}, 8},
      {{v, "    Side data:", "      displaymatrix: rotation of -180.00 degrees"}, 3},
      {{v, "    Metadata:", "      rotate          : 270"}, 8},
      {{v, "    Metadata:", "      rotate          : 45"}, 0},
  };
  for (const row& w : rows) {
    cameraOwned cam;
    movieInfoRecord r = run(with(kHead, w.lines), &cam.c);
    EXPECT_EQ(cam.c.orientation, w.orientation) << w.lines.back();
    // Present even for 45 degrees, which has no orientation value and leaves 0 there. Callers can
    // thus tell an odd angle from no rotation.
    EXPECT_EQ(r.rotationPresent, 1);
    EXPECT_EQ(r.rotationPending, 1);
    EXPECT_FALSE(ffeHasMovieInfo(cam.c));  // the orientation alone does not count
    // Without a camera record the rotation is still seen.
    r = run(with(kHead, w.lines));
    EXPECT_EQ(r.rotationPresent, 1);
  }
}

TEST_P(transcript, MissingValuesStayZero) {
  movieInfoRecord r = run({"Input #0, mp3, from 'a.mp3':", "  Duration: N/A, start: 0.000000, bitrate: N/A",
                           "  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s"});
  // N/A for duration and bit rate reads as zero, not as an error, and the streams after it are
  // still counted.
  EXPECT_EQ(r.duration, 0.0);
  EXPECT_EQ(r.bitRate, 0u);
  EXPECT_EQ(r.audioStreams, 1u);
  EXPECT_EQ(r.videoStreams, 0u);
  // A transcript that was parsed gives -1 for no cover. Zero would mean stream 0.
  EXPECT_EQ(r.coverArtStream, -1);

  r = run({"  Metadata:", "    title           : A film", "    synopsis        : About it",
           "  Duration: 00:00:10.00, start: 0.000000, bitrate: 5 kb/s"});
  EXPECT_EQ(r.hasTags, 1);
  EXPECT_EQ(r.hasSynopsis, 1);
  // Neither the brand of the container nor the title of a stream makes the movie count as tagged.
  r = run({"  Metadata:", "    major_brand     : isom", "  Duration: 00:00:10.00, bitrate: 5 kb/s",
           "  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps", "    Metadata:",
           "      title           : only the stream's"});
  EXPECT_EQ(r.hasTags, 0);
}

// The raw parameters cannot be used as test names, which allow no control characters.
INSTANTIATE_TEST_SUITE_P(LineEnds, transcript, ::testing::Values("\n", "\r\n"),
                         [](const auto& info) { return info.param == "\n" ? "LF" : "CRLF"; });

TEST(ffmpegEngine, EmptyOutputAndHideBannerRefusal) {
  movieInfoRecord r = ffeParseProbeOutput(strBlock{}, nullptr, nullptr);
  movieInfoRecord zero{};
  // Empty text returns before the cover stream is set to -1, so this record is zero throughout.
  // Comparing the bytes also covers fields that are added later.
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);

  struct row {
    const char* text;
    statusCode code;
  };
  // The first row contains two messages, and the missing file wins over the existing one. The last
  // row shows that case matters: with a small n the message is not recognised and the result is
  // stOk.
  const row rows[] = {
      {"x: No such file or directory\nfile already exists. Exiting.", stFileNotFound},
      {"File 'o.mp3' already exists. Exiting.", stFileExists},
      {"Output file is empty, nothing was encoded", stToolNoResult},
      {"", stOk},
      {"no such file or directory", stOk},
  };
  for (const row& w : rows) {
    strBlock s = strFromUtf8(w.text);
    EXPECT_EQ(ffeCheckOutput(s), w.code) << w.text;
    memFreeDA(&s);
  }
}

TEST(ffmpegEngine, HasMovieInfo) {
  struct row {
    uint32_t date, orientation;
    float lat, lon, alt;
    const char* make;
    bool expected;
  };
  // Orientation 6 alone is no information, while a date, a coordinate or a make is. An altitude of
  // NAN counts too, since NAN is not equal to zero.
  const row rows[] = {
      {0, 6, 0, 0, 0, "", false},       {0, 0, 0, 0, 0, "", false},  {0, 0, 0, 0, NAN, "", true},
      {0, 0, 48.8f, 0, 0, "", true},    {12345, 0, 0, 0, 0, "", true}, {0, 0, 0, 0, 0, "Acme", true},
  };
  for (const row& w : rows) {
    cameraOwned cam;
    // The values follow the order of the record's fields, so a change of that order must be made
    // here too. The make's string passes to cam, whose destructor frees it.
    cam.c = {w.date, w.orientation, w.lat, w.lon, w.alt, strFromUtf8(w.make), {}, {}};
    EXPECT_EQ(ffeHasMovieInfo(cam.c), w.expected) << w.make << " " << w.alt;
  }
}

// ---- locating and running -------------------------------------------------------------

// A folder with fake tools: shell scripts that print their arguments and the
// given text, and then perhaps sleep.
std::string fakeTools(bool ffmpeg, bool ffprobe, const std::string& body = "") {
  std::string dir = testenv::freshDir("tools");
  auto make = [&](const char* name) {
    std::string p = dir + "/" + name;
    // One ARG: line for each argument keeps the borders visible, so a path with spaces can be told
    // from several arguments. The body follows the arguments in the output.
    testenv::writeFile(p, "#!/bin/sh\nfor a in \"$@\"; do echo \"ARG:$a\"; done\n" + body);
    ::chmod(p.c_str(), 0755);
  };
  if (ffmpeg) make("ffmpeg");
  if (ffprobe) make("ffprobe");
  return dir;
}

// Returns what the program printed, or an empty string when nothing could be started. Both strings
// are freed here, so a caller has nothing to release.
std::string probeText(const std::string& file, bool chapters) {
  strBlock p = strFromFileName(file);
  strBlock out = ffeProbe(p, chapters, false, false);
  std::string s = strToFileName(out);
  memFreeDA(&out);
  memFreeDA(&p);
  return s;
}

TEST(ffmpegEngine, FolderCodesAndRechecks) {
  optionTable opts;
  std::string both = fakeTools(true, true), probeOnly = fakeTools(false, true);
  strBlock a = strFromFileName(both), b = strFromFileName(both + "/"), c = strFromFileName(probeOnly);
  // The code is a sum: 1 for ffprobe and 2 for ffmpeg, so 3 means both. A slash at the end of the
  // folder makes no difference.
  EXPECT_EQ(ffeFindTools(a), 3);
  EXPECT_EQ(ffeFindTools(b), 3);
  EXPECT_EQ(ffeFindTools(c), 1);
  memFreeDA(&a), memFreeDA(&b), memFreeDA(&c);

  opts.setString(optFFmpegPath, probeOnly);
  // The arguments ask for ffmpeg, for ffprobe, and for a new look. Only the first call here looks;
  // the next two answer from the stored code 1.
  EXPECT_FALSE(ffeAvailable(true, false, true));
  EXPECT_TRUE(ffeAvailable(false, true, false));
  EXPECT_TRUE(ffeAvailable(true, true, false));  // both asked: the ffprobe answer
  EXPECT_EQ(ffeToolCode(), 1);
  EXPECT_FALSE(ffeReady());

  opts.setString(optFFmpegPath, both);
  EXPECT_TRUE(ffeAvailable(true, false, true));
  EXPECT_EQ(ffeToolCode(), 3);
  // The programs go, but without a recheck the code stays.
  std::filesystem::remove(both + "/ffmpeg");
  EXPECT_TRUE(ffeAvailable(true, false, false));
  // An emptied option with nothing on PATH: code 0, the old folder kept.
  opts.setString(optFFmpegPath, "");
  // Copied before setenv, which may replace the memory that getenv points to. The old value is
  // needed again at the end.
  std::string savedPath = getenv("PATH");
  setenv("PATH", testenv::freshDir("empty").c_str(), 1);
  EXPECT_FALSE(ffeAvailable(true, false, true));
  EXPECT_EQ(ffeToolCode(), 0);
  // A failed look changes the code but not the folder, so the folder alone does not tell whether
  // the programs are there.
  strBlock kept = ffeToolFolder();
  EXPECT_EQ(strToFileName(kept), both);
  memFreeDA(&kept);
  // Nothing is started without ffmpeg.
  EXPECT_EQ(probeText("/nonexistent.mov", false), "");
  // An empty option means the folder where PATH finds ffmpeg.
  std::string onPath = fakeTools(true, false);
  // This folder is now the whole PATH and holds only ffmpeg, hence code 2.
  setenv("PATH", onPath.c_str(), 1);
  EXPECT_TRUE(ffeAvailable(true, false, true));
  EXPECT_EQ(ffeToolCode(), 2);
  // PATH belongs to the process, and later tests need it to find the real programs.
  setenv("PATH", savedPath.c_str(), 1);
  EXPECT_EQ(ffeRelease(), stOk);
}

TEST(ffmpegEngine, PresenceHookOfTheOptionsLoad) {
  optionTable opts;
  ffeRegisterHooks();
  std::string folder = fakeTools(true, false);
  opts.setString(optFFmpegPath, folder);
  // The hook's argument asks for a new look, like the third argument of ffeAvailable.
  EXPECT_TRUE(prefsHelpers().ffmpegAvailable(true));
  std::filesystem::remove(folder + "/ffmpeg");
  EXPECT_TRUE(prefsHelpers().ffmpegAvailable(false));  // known: no new look
  EXPECT_FALSE(prefsHelpers().ffmpegAvailable(true));
  // The hooks are shared by the process, so they are taken out again for the tests that follow.
  setPrefsHelperHooks(nullptr);
}

TEST(ffmpegEngine, OnlyFFmpegRunsWithDashI) {
  optionTable opts;
  opts.setString(optFFmpegPath, fakeTools(true, false));
  ASSERT_TRUE(ffeAvailable(true, false, true));
  std::string out = probeText("/media/a -o b.mov", true);
  // ffmpeg needs -i before its input, which ffprobe does not. The path contains " -o " and must
  // still arrive as one argument, or ffmpeg would see an option in it.
  EXPECT_NE(out.find("ARG:-hide_banner\nARG:-i\nARG:/media/a -o b.mov\n"), std::string::npos) << out;
  // Chapters were asked for, but -show_chapters is an option of ffprobe and must not reach ffmpeg.
  EXPECT_EQ(out.find("show_chapters"), std::string::npos);
}

TEST(ffmpegEngine, RefusedHideBannerIsNotPassedAgain) {
  optionTable opts;
  // The script prints the message of an old program that does not know the option. It does so on
  // both runs, so a difference between them comes from the engine.
  opts.setString(optFFmpegPath, fakeTools(true, true, "echo \"Unrecognized option 'hide_banner'.\"\n"));
  ASSERT_TRUE(ffeAvailable(false, true, true));
  std::string first = probeText("/m/a.mov", true);
  EXPECT_NE(first.find("ARG:-hide_banner\nARG:-show_chapters\nARG:/m/a.mov"), std::string::npos) << first;
  strBlock s = strFromUtf8(first);
  strSetTempMark(&s);
  // The parser is what notices the refusal in the output. Probing alone does not set it here, and
  // the returned record is not needed.
  ffeParseProbeOutput(s, nullptr, nullptr);
  EXPECT_TRUE(ffeHideBannerRefused());
  std::string second = probeText("relative.mov", false);
  // The script's own message contains hide_banner as well, followed by a quote. Searching up to
  // the next ARG line finds the option only where it was passed.
  EXPECT_EQ(second.find("hide_banner\nARG"), std::string::npos) << second;
  // A relative name is made absolute.
  EXPECT_NE(second.find("ARG:/"), std::string::npos) << second;
}

TEST(ffmpegEngine, SlowProbeEndsAfterItsTimeOutWithPartialOutput) {
  optionTable opts(1);
  // The lines are printed before the sleep, so they are in the pipe when the time runs out. exec
  // puts sleep in the shell's place: ending the process then ends the sleep, and no child is left
  // holding the pipe open.
  opts.setString(optFFmpegPath,
                 fakeTools(true, true,
                           "echo '  Duration: 00:00:05.00, start: 0.000000, bitrate: 10 kb/s'\n"
                           "echo '  Stream #0:0: Video: h264, yuv420p, 320x240, 25 fps, 25 tbr (default)'\n"
                           "exec sleep 30\n"));
  ASSERT_TRUE(ffeAvailable(false, true, true));
  auto t0 = std::chrono::steady_clock::now();
  strBlock p = strFromFileName("/m/slow.mov");
  movieInfoRecord r = ffeMovieInfo(p, nullptr, nullptr);
  memFreeDA(&p);
  double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
  // The lower bound shows that the engine waited for the program, the upper one that it did not
  // wait for the full 30 s.
  EXPECT_GT(s, 5.5);
  EXPECT_LT(s, 15.0);
  EXPECT_DOUBLE_EQ(r.duration, 5.0);
  EXPECT_EQ(r.width, 320u);
  // The run is logged as failed although the partial output is used: duration and width above come
  // from the two lines printed before the time ran out.
  EXPECT_TRUE(opts.log().has("ffmpeg/ffprobe: obtaining metadata failed. /m/slow.mov"));
  EXPECT_TRUE(opts.log().has("ffmpeg command used: -hide_banner /m/slow.mov"));
  EXPECT_TRUE(opts.log().has("ffmpeg: found 1 video, 0 audio, 0 subtitle and 0 data streams"));
}

TEST(ffmpegEngine, SummaryLinesByLoggingLevel) {
  optionTable opts(2);
  opts.setString(optFFmpegPath,
                 fakeTools(true, true,
                           "echo '  Duration: 00:00:05.00, start: 0.000000, bitrate: 10 kb/s'\n"
                           "echo '  Stream #0:0: Audio: mp3, 44100 Hz, stereo, fltp, 128 kb/s'\n"));
  ASSERT_TRUE(ffeAvailable(false, true, true));
  strBlock p = strFromFileName("/m/sound.mp3");
  movieInfoRecord r = ffeMovieInfo(p, nullptr, nullptr);
  EXPECT_EQ(r.audioStreams, 1u);
  EXPECT_EQ(r.coverArtStream, -1);  // a sound-only file with a duration is described
  std::vector<std::string> lines = opts.log().all();
  // Gives the index of the first log line that contains the text, or -1, so that the order of two
  // lines can be compared as well as their presence.
  auto at = [&](const std::string& text) {
    for (size_t i = 0; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) return int(i);
    return -1;
  };
  int info = at("movieInfo: 0x0 px"), summary = at("ffmpeg: found 0 video, 1 audio, 0 subtitle and 0 data streams");
  EXPECT_GE(info, 0);
  EXPECT_GT(summary, info);
  // Both are lowered, since the capture and the preferences each hold a level of their own.
  opts.lines.setLevel(1);
  opts.prefs.setLevel(1);
  size_t before = opts.log().count("movieInfo: ");
  r = ffeMovieInfo(p, nullptr, nullptr);
  // At level 1 the detailed line is no longer written. The stream summary is, so its count reaches
  // 2 over the two calls.
  EXPECT_EQ(opts.log().count("movieInfo: "), before);
  EXPECT_EQ(opts.log().count("ffmpeg: found 0 video"), 2u);
  memFreeDA(&p);
}

TEST(ffmpegEngine, MovieInfoWithoutFFmpegOrOutput) {
  optionTable opts;
  opts.setString(optFFmpegPath, fakeTools(false, true));
  // The answer is false here and not needed; the call makes the engine take over the new folder.
  ffeAvailable(true, false, true);
  strBlock p = strFromFileName("/m/a.mov");
  movieInfoRecord r = ffeMovieInfo(p, nullptr, nullptr);
  movieInfoRecord zero{};
  EXPECT_EQ(std::memcmp(&r, &zero, sizeof r), 0);  // cover-art stream 0, not -1

  // Programs that are found but print nothing give an error of -1, which sets this case apart from
  // the zero record for a missing ffmpeg.
  std::string silent = testenv::freshDir("silent");
  for (const char* n : {"ffmpeg", "ffprobe"}) {
    testenv::writeFile(silent + "/" + n, "#!/bin/sh\nexit 1\n");
    ::chmod((silent + "/" + n).c_str(), 0755);
  }
  opts.setString(optFFmpegPath, silent);
  ASSERT_TRUE(ffeAvailable(true, false, true));
  r = ffeMovieInfo(p, nullptr, nullptr);
  EXPECT_EQ(r.error, -1);
  EXPECT_EQ(r.coverArtStream, 0);
  memFreeDA(&p);
}

// ---- against ffprobe's own JSON on real movies ---------------------------------------------

QJsonObject probeJson(const std::string& file) {
  std::string out;
  testenv::run({"ffprobe", "-v", "error", "-of", "json", "-show_format", "-show_streams", "-show_chapters", file}, &out);
  return QJsonDocument::fromJson(QByteArray::fromStdString(out)).object();
}

// Reads "16:9" as well as "25/1". Anything without two parts, and a zero divisor such as "0/0",
// gives 0, which is also what the parser leaves for a missing value.
double ratio(const QString& s) {
  QStringList p = s.split(QRegularExpression("[:/]"));
  if (p.size() != 2 || p[1].toDouble() == 0) return 0;
  return p[0].toDouble() / p[1].toDouble();
}

// Compares what ffeMovieInfo makes of the file with ffprobe's JSON.
void checkAgainstFFprobe(const std::string& file) {
  SCOPED_TRACE(file);
  QJsonObject j = probeJson(file);
  QJsonObject format = j["format"].toObject();
  QJsonArray streams = j["streams"].toArray();

  strBlock path = strFromFileName(file);
  cameraOwned cam;
  tlvOwned tlv;
  movieInfoRecord r = ffeMovieInfo(path, &cam.c, &tlv.b);
  memFreeDA(&path);
  tlvItems items(tlv.b);

  // The transcript prints the duration in hundredths of a second, so a closer match cannot be
  // asked for.
  if (format.contains("duration")) { EXPECT_NEAR(r.duration, format["duration"].toString().toDouble(), 0.01); }
  // The JSON has bits per second, the transcript whole kilobits: 8123456 gives 8123. A missing
  // rate becomes 0 on both sides.
  EXPECT_EQ(r.bitRate, uint32_t(format["bit_rate"].toString().toLongLong() / 1000));

  uint32_t video = 0, audio = 0, subs = 0, data = 0;
  int mainIndex = -1, cover = -1;
  std::string subtitleLangs;
  std::vector<movieAudioStreamEntry> expectAudio;
  for (const QJsonValue& v : streams) {
    QJsonObject s = v.toObject();
    QString type = s["codec_type"].toString();
    QJsonObject disp = s["disposition"].toObject();
    QString lang = s["tags"].toObject()["language"].toString();
    if (type == "video") {
      ++video;
      bool def = disp["default"].toInt() == 1;
      bool hasFps = ratio(s["avg_frame_rate"].toString()) > 0;
      bool hasRate = s.contains("bit_rate");
      // Each default stream takes over, so the last one wins, and the first video stream serves if
      // none is default.
      if (def || mainIndex < 0) mainIndex = s["index"].toInt();
      // The cover is the first video stream that is not default and is either marked as attached
      // picture or has neither frame rate nor bit rate.
      if (!def && cover < 0 && (disp["attached_pic"].toInt() == 1 || (!hasFps && !hasRate))) cover = s["index"].toInt();
    } else if (type == "audio") {
      ++audio;
      movieAudioStreamEntry e{};
      // Four letters, filled with spaces: "mp3" becomes "mp3 " and "vorbis" becomes "vorb".
      std::string name = s["codec_name"].toString().toStdString().substr(0, 4);
      name.resize(4, ' ');
      e.codec = uint32_t(uint8_t(name[0])) << 24 | uint32_t(uint8_t(name[1])) << 16 | uint32_t(uint8_t(name[2])) << 8 |
                uint8_t(name[3]);
      // Only codes of three letters are packed, with a space as fourth byte. Otherwise the
      // language stays 0.
      if (lang.size() == 3) {
        std::string l = lang.toStdString() + " ";
        e.language = uint32_t(uint8_t(l[0])) << 24 | uint32_t(uint8_t(l[1])) << 16 | uint32_t(uint8_t(l[2])) << 8 | ' ';
      }
      e.channels = uint32_t(s["channels"].toInt());
      e.sampleRate = s["sample_rate"].toString().toUInt();
      expectAudio.push_back(e);
    } else if (type == "subtitle") {
      ++subs;
      if (!subtitleLangs.empty()) subtitleLangs += "\n";
      subtitleLangs += lang.isEmpty() ? "unk" : lang.toStdString();
    } else if (type == "data") {
      ++data;
    }
  }
  EXPECT_EQ(r.videoStreams, video);
  EXPECT_EQ(r.audioStreams, audio);
  EXPECT_EQ(r.subtitleStreams, subs);
  EXPECT_EQ(r.dataStreams, data);
  EXPECT_EQ(r.coverArtStream, cover);
  EXPECT_EQ(items.at(tlvSubtitleLanguages), subtitleLangs);

  auto got = items.audio();
  // Stops here on different sizes, because the loop below indexes both lists with the same i.
  ASSERT_EQ(got.size(), expectAudio.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(codeText(got[i].codec), codeText(expectAudio[i].codec)) << i;
    EXPECT_EQ(got[i].language, expectAudio[i].language) << i;
    EXPECT_EQ(got[i].channels, expectAudio[i].channels) << i;
    EXPECT_EQ(got[i].sampleRate, expectAudio[i].sampleRate) << i;
  }
  if (!expectAudio.empty()) { EXPECT_EQ(r.audioCodec, expectAudio[0].codec); }

  if (mainIndex >= 0) {
    // ffprobe lists the streams in index order, so the stream's index is also its place in the
    // array.
    QJsonObject m = streams[mainIndex].toObject();
    EXPECT_EQ(r.width, uint32_t(m["width"].toInt()));
    EXPECT_EQ(r.height, uint32_t(m["height"].toInt()));
    std::string codec = m["codec_name"].toString().toStdString().substr(0, 4);
    // "pror" is what is left of prores after the cut. The expected code is then the tag, for
    // example apch.
    if (codec == "pror") codec = m["codec_tag_string"].toString().toStdString();
    EXPECT_EQ(codeText(r.videoCodec), codec);
    EXPECT_NEAR(r.frameRate, ratio(m["avg_frame_rate"].toString()), 0.01);
    EXPECT_NEAR(r.sampleAspect, ratio(m["sample_aspect_ratio"].toString()), 1e-4);
    EXPECT_NEAR(r.displayAspect, ratio(m["display_aspect_ratio"].toString()), 1e-4);
    int rotation = 0;
    for (const QJsonValue& sd : m["side_data_list"].toArray())
      if (sd.toObject().contains("rotation")) rotation = sd.toObject()["rotation"].toInt();
    EXPECT_EQ(r.rotationPresent, rotation != 0);
    // The JSON gives the angle of the display matrix, so -90 is orientation 6 and 90 is 8. Other
    // angles, and no rotation, give 0.
    EXPECT_EQ(cam.c.orientation, rotation == -90 ? 6u : rotation == 90 ? 8u : rotation == 180 ? 3u : 0u);
  } else {
    EXPECT_EQ(r.width, 0u);
  }

  QJsonArray chapters = j["chapters"].toArray();
  EXPECT_EQ(r.chapters, uint32_t(chapters.size()));
  std::string list;
  for (const QJsonValue& v : chapters) {
    // Built the same way as the engine's list: start, tab, title, and CRLF only between chapters.
    // Without chapters both sides are empty.
    QJsonObject c = v.toObject();
    if (!list.empty()) list += "\r\n";
    list += c["start_time"].toString().toStdString() + "\t" + c["tags"].toObject()["title"].toString().toStdString();
  }
  EXPECT_EQ(items.at(tlvChapterList), list);

  QJsonObject tags = format["tags"].toObject();
  EXPECT_EQ(cam.text(cam.c.make), tags["com.apple.quicktime.make"].toString().toStdString());
  EXPECT_EQ(cam.text(cam.c.model), tags["com.apple.quicktime.model"].toString().toStdString());
  EXPECT_EQ(cam.text(cam.c.software), tags["com.apple.quicktime.software"].toString().toStdString());
  QString created = tags["com.apple.quicktime.creationdate"].toString();
  if (!created.isEmpty()) {
    int y, mo, d, h, mi;
    // Reads up to the minutes. The seconds are passed as 0 and the zone is ignored, as the engine
    // does.
    ASSERT_EQ(sscanf(created.toUtf8().constData(), "%d-%d-%dT%d:%d", &y, &mo, &d, &h, &mi), 5);
    EXPECT_EQ(cam.c.creationDate, cnvFields2RwTime(y, mo, d, h, mi, 0));
  }
  QString location = tags["com.apple.quicktime.location.ISO6709"].toString();
  if (!location.isEmpty()) {
    double lat, lon;
    // The sign of the second number ends the first: "+48.8583-002.2945" reads as 48.8583 and
    // -2.2945.
    ASSERT_EQ(sscanf(location.toUtf8().constData(), "%lf%lf", &lat, &lon), 2);
    EXPECT_NEAR(cam.c.latitude, lat, 1e-4);
    EXPECT_NEAR(cam.c.longitude, lon, 1e-4);
  }
}

struct movieFixture {
  const char* name;
  std::vector<std::string> args;  // ffmpeg arguments before the output file
};

// With a time base of 1/1000 the values are milliseconds, so the chapters start at 0, 60 and 120
// s. The middle one has no title, which tests the empty field in the chapter list.
const std::string kMeta =
    ";FFMETADATA1\ntitle=Test movie\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=0\nEND=60000\ntitle=Intro\n"
    "[CHAPTER]\nTIMEBASE=1/1000\nSTART=60000\nEND=120000\n[CHAPTER]\nTIMEBASE=1/1000\nSTART=120000\n"
    "END=180000\ntitle=End\n";

std::vector<std::string> lavfi(const std::string& graph) { return {"-f", "lavfi", "-i", graph}; }

// Appends to a copy, so shared lists such as kVideo and kTone can stand on the left without being
// changed.
std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

const std::vector<std::string> kVideo = lavfi("testsrc=size=320x240:rate=25:duration=1");
const std::vector<std::string> kTone = lavfi("sine=frequency=440:duration=1");

// The movie with everything: QuickTime keys, chapters, two subtitle and two
// audio streams, and (MP4 only, which ffmpeg writes covers into) a cover.
std::vector<std::string> fullMovie(const std::string& dir, bool cover) {
  testenv::writeFile(dir + "/meta.txt", kMeta);
  testenv::writeFile(dir + "/s.srt", "1\n00:00:00,000 --> 00:00:01,000\nHello\n");
  // The -map numbers below depend on this order of inputs: 0 is the picture, 1 and 2 the tones, 3
  // and 4 the subtitles, 5 the metadata. The cover is added last as 6, so the others keep their
  // numbers with or without it.
  std::vector<std::string> a = kVideo + kTone + lavfi("sine=frequency=660:duration=1") +
                               std::vector<std::string>{"-i", dir + "/s.srt", "-i", dir + "/s.srt", "-i",
                                                        dir + "/meta.txt"};
  if (cover) a = a + lavfi("color=red:size=64x64:duration=1");
  a = a + std::vector<std::string>{"-map", "0:v", "-map", "1:a", "-map", "2:a", "-map", "3", "-map", "4",
                                   "-map_metadata", "5", "-map_chapters", "5"};
  // The cover is the second video stream of the output, hence v:1 in its options. It is limited to
  // one frame, as a cover is a single picture.
  if (cover) a = a + std::vector<std::string>{"-map", "6:v", "-c:v:1", "png", "-disposition:v:1", "attached_pic",
                                              "-frames:v:1", "1"};
  // The two sound streams differ in codec, channels and language, so a mix-up of their order shows
  // in the comparison. use_metadata_tags is needed because the MOV and MP4 writer otherwise drops
  // keys it does not know, such as the com.apple ones.
  return a + std::vector<std::string>{"-c:v:0", "libx264", "-c:a:0", "aac", "-ac:a:0", "2", "-c:a:1", "ac3",
                                      "-ac:a:1", "6", "-metadata:s:a:0", "language=eng", "-metadata:s:a:1",
                                      "language=ger", "-c:s", "mov_text", "-metadata:s:s:0", "language=eng",
                                      "-metadata:s:s:1", "language=ger", "-movflags", "use_metadata_tags",
                                      "-metadata", "com.apple.quicktime.make=Acme", "-metadata",
                                      "com.apple.quicktime.model=Cam 1", "-metadata",
                                      "com.apple.quicktime.software=Soft 2.0", "-metadata",
                                      "com.apple.quicktime.creationdate=2021-05-06T07:08:09+0200", "-metadata",
                                      "com.apple.quicktime.location.ISO6709=+48.8583-002.2945+035.000/"};
}

class madeMovie : public ::testing::TestWithParam<const char*> {};

TEST_P(madeMovie, MatchesFFprobe) {
  if (!testenv::haveTool("ffmpeg") || !testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  optionTable opts(0);
  std::string dir = testenv::freshDir("movie");
  // The parameter is also the file name, and its ending makes ffmpeg choose the container.
  std::string kind = GetParam();
  std::string file;
  std::vector<std::string> a;
  if (kind == "full.mov" || kind == "full.mp4") {
    a = fullMovie(dir, kind == "full.mp4");
  } else if (kind == "prores.mov") {
    a = kVideo + std::vector<std::string>{"-c:v", "prores_ks", "-profile:v", "3"};
  } else if (kind == "anamorphic.mp4" || kind == "rotated.mov") {
    // The rotated movie is made from the same anamorphic picture, so it tests rotation together
    // with non-square pixels.
    a = kVideo + std::vector<std::string>{"-vf", "setsar=4/3", "-c:v", "libx264"};
  } else if (kind == "a.mkv") {
    a = kVideo + kTone + std::vector<std::string>{"-c:v", "libx264", "-c:a", "libvorbis"};
  } else if (kind == "a.ts" || kind == "a.mxf") {
    a = kVideo + kTone + std::vector<std::string>{"-c:v", "mpeg2video", "-ar", "48000"};
  } else if (kind == "a.webm") {
    // No codec is named, so ffmpeg takes its defaults for WebM; these two options only make the
    // encoding faster.
    a = kVideo + kTone + std::vector<std::string>{"-deadline", "realtime", "-cpu-used", "8"};
  } else if (kind == "a.avi") {
    a = kVideo + kTone;
  } else if (kind == "a.3gp") {
    a = lavfi("testsrc=size=176x144:rate=15:duration=1") + kTone +
        std::vector<std::string>{"-c:v", "libx264", "-c:a", "aac", "-ar", "8000", "-ac", "1"};
  } else if (kind == "a.m4a") {
    a = kTone + std::vector<std::string>{"-c:a", "aac"};
  }
  file = dir + "/" + kind;
  std::vector<std::string> argv = {"ffmpeg", "-v", "error", "-y"};
  argv = argv + a;
  argv.push_back(file);
  // pf::run takes the program apart from its arguments, so the name at the front of argv is left
  // out.
  pf::runResult made = pf::run({.program = pf::findProgram("ffmpeg"),
                                .args = std::vector<std::string>(argv.begin() + 1, argv.end()),
                                .timeoutMs = 60000});
  ASSERT_TRUE(made.ok()) << made.out;
  // The flag is set afterwards by exiftool in a copy, so the picture itself is not turned and only
  // the container records the rotation.
  if (kind == "rotated.mov") {
    std::string rotated = dir + "/r90.mov";
    pf::runResult x = pf::run({.program = pf::findProgram("exiftool"),
                               .args = {"-q", "-rotation=90", "-o", rotated, file}, .timeoutMs = 30000});
    if (!x.ok()) GTEST_SKIP() << "exiftool absent";
    file = rotated;
  }
  // An empty option makes the engine use the folder where PATH finds ffmpeg, so both sides of the
  // comparison use the same installation.
  opts.setString(optFFmpegPath, "");
  ASSERT_TRUE(ffeAvailable(true, false, true));
  checkAgainstFFprobe(file);
}

INSTANTIATE_TEST_SUITE_P(Kinds, madeMovie,
                         ::testing::Values("full.mov", "full.mp4", "prores.mov", "anamorphic.mp4", "rotated.mov",
                                           "a.mkv", "a.ts", "a.webm", "a.avi", "a.3gp", "a.mxf", "a.m4a"),
                         [](const auto& info) {
                           // Test names allow no dots, so "full.mov" becomes "full_mov".
                           std::string n = info.param;
                           for (char& c : n)
                             if (c == '.') c = '_';
                           return n;
                         });

class corpusMovie : public ::testing::TestWithParam<const char*> {};

TEST_P(corpusMovie, MatchesFFprobe) {
  std::string corpus = testenv::corpusDir();
  std::string file = corpus + "/exiftool-images/" + GetParam();
  // Without a corpus folder the path would begin at the root, so the empty name is checked as well
  // as the file.
  if (corpus.empty() || !std::filesystem::exists(file)) GTEST_SKIP() << "corpus absent";
  if (!testenv::haveTool("ffprobe")) GTEST_SKIP() << "ffmpeg absent";
  optionTable opts(0);
  opts.setString(optFFmpegPath, "");
  ASSERT_TRUE(ffeAvailable(true, false, true));
  checkAgainstFFprobe(file);
}

INSTANTIATE_TEST_SUITE_P(Corpus, corpusMovie, ::testing::Values("QuickTime.mov", "Matroska.mkv", "MXF.mxf"),
                         [](const auto& info) {
                           std::string n = info.param;
                           // Cut at the dot, which a test name cannot contain: "QuickTime.mov"
                           // becomes "QuickTime". Two files that differ only in their ending would
                           // get the same name, which is not allowed.
                           return n.substr(0, n.find('.'));
                         });

}  // namespace
