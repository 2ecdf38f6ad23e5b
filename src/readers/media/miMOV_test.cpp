// The movie reader over a table of fake tools: which tool runs when, what is
// stored, the cover decisions and the edge cases of long and fractional
// movies. The reader over the real tools is tested with them
// (tools/exiftoolEngineMovie_test.cpp).
#include "readers/media/miMOV.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "logCapture.h"
#include "readers/image/mediaInfo.h"
#include "strBlocks.h"

namespace {

// What the fake tools hand out, and what they were asked.
struct scenario {
  movieInfoRecord info{};
  bool frameMade = true;     // ffmpeg's grab makes a frame
  bool frameIsCover = false; // from the cover-art stream
  bool layerMade = false;
  bool coverMade = false;    // exiftool's embedded picture
  movieCameraRecord camera{};
  const char* xml = "";      // the document the exiftool calls leave
  uint32_t exiftoolWidth = 0;  // what exiftool's tags add
  // Calls.
  int thumbnails = 0, infos = 0, layers = 0, pictures = 0, tags = 0, exifOverwrite = 0, exifFill = 0;
};
// The fakes are plain functions behind the table's function pointers and can carry no state of
// their own, so settings and call counts meet in this one global. The reader's constructor resets
// it: set a scenario after building the reader and before run().
scenario g;

// Overwrites whatever *out held without freeing it, so the block handed in must not own any bytes
// yet. The text is copied without its closing zero.
void blob(DA* out, const char* bytes) {
  *out = DA{};
  memInitDA(out, 1, std::strlen(bytes) + 6, false);
  for (const char* p = bytes; *p; ++p) memAppendDA(out, p);
}

// The facts are handed over before the frame is decided, so a scenario can give a movie whose
// facts are known but whose frame could not be made.
void fakeThumbnail(DA* out, const strBlock&, int16_t, double, uint16_t size, movieInfoRecord* info, bool, bool,
                   movieCameraRecord* camera, bool coverArt, TLVBuffer*, uint32_t) {
  ++g.thumbnails;
  *info = g.info;
  // The record's strings are owned blocks. Emptying the scenario's copy leaves the receiver as
  // their one owner; otherwise two records would hold the same blocks.
  if (camera) *camera = g.camera, g.camera = movieCameraRecord{};
  *out = DA{};
  if (!g.frameMade) return;
  blob(out, "FRAME");
  info->previewWidth = size;
  info->previewHeight = size / 2;
  // A cover is reported only when the caller asked for cover art and the scenario has one, so a
  // grab made without that request counts as an ordinary frame.
  info->previewIsCoverArt = coverArt && g.frameIsCover;
}
movieInfoRecord fakeInfo(const strBlock&, movieCameraRecord* camera, TLVBuffer*) {
  ++g.infos;
  if (camera) *camera = g.camera, g.camera = movieCameraRecord{};
  return g.info;
}
// A coordinate of zero counts as not set, and an altitude alone does not make the record count as
// filled.
bool fakeHasCamera(const movieCameraRecord& c) {
  return c.latitude || c.longitude || strLength(c.make) || strLength(c.model) || c.orientation;
}
void fakeLayer(DA* out, const strBlock&, int16_t, int16_t, movieInfoRecord*) {
  ++g.layers;
  *out = DA{};
  if (g.layerMade) blob(out, "LAYER");
}
void fakePicture(DA* out, const strBlock&, uint16_t, imgSizeReport* size, bool, int32_t mode, strBlock* xml, bool,
                 double*) {
  ++g.pictures;
  EXPECT_EQ(mode, miCoverArtFirst);
  // The document is left only in an empty holder. When fakeTags has already filled it, the string
  // stays and no second block is allocated over it.
  if (xml && !strLength(*xml) && *g.xml) *xml = strFromUtf8(g.xml);
  *out = DA{};
  if (!g.coverMade) return;
  blob(out, "COVER");
  size->width = 300;
  size->height = 300;
}
statusCode fakeTags(const strBlock&, audioTagHolder* holder, exifInfoRecord*, iptcStrings* iptc, TLVBuffer*,
                    strBlock* document, movieInfoRecord* info) {
  ++g.tags;
  if (document && !strLength(*document) && *g.xml) *document = strFromUtf8(g.xml);
  // Fills in the size and running time only when ffmpeg left the width at zero, so facts that are
  // already known stay as they are. The 12 seconds come back in the completed record.
  if (info && !info->width && g.exiftoolWidth) info->width = g.exiftoolWidth, info->height = 480, info->duration = 12;
  iptc->texts[iptcObjectName] = strFromUtf8("Title");
  holder->artist = strFromUtf8("Artist");
  return stOk;
}
// Overwriting and filling calls are counted apart, because the camera tests depend on which of the
// two the reader chose. The version gives the record a value other than zero.
statusCode fakeExif(const strBlock&, exifInfoRecord* r, bool overwrite) {
  ++(overwrite ? g.exifOverwrite : g.exifFill);
  r->version = 1;
  return stOk;
}
// Differs from mtMovie (2001), so a test can tell from the stored type whether exiftool's kind was
// used.
uint16_t fakeKind(const strBlock&, uint32_t) { return 2009; }

// One run of the reader with its request, item store and preview. Building it resets the scenario
// and installs the fakes; a second one built in the same test therefore also clears the first
// one's call counts.
struct reader {
  miReadOptions o{};
  FDA data{};
  DA preview{};
  uint8_t result = 0;
  reader() {
    g = scenario{};
    // Minus one stands for no cover stream; the zero left by the reset would read as a stream
    // number.
    g.info.coverArtStream = -1;
    miMovieTools t{fakeThumbnail, fakeInfo, fakeHasCamera, fakeLayer, fakePicture, fakeTags, fakeExif, fakeKind};
    // The table is a local that ends with the constructor, so this relies on setMiMovieTools
    // copying its members.
    setMiMovieTools(&t);
    memInitFDA(&data, 256, false);
    o.scnMovieInfos = o.scnMoviePreviews = o.scnFFmpegReadThumbnail = 1;
    o.moviePreviewSize = 320;
    o.moviePreviewPosition = 50;
  }
  ~reader() {
    // Puts the default routines back, so that tests run later in the same program do not call
    // these fakes.
    setMiMovieTools(nullptr);
    memFreeFDA(&data);
    memFreeDA(&preview);
  }
  void run() {
    strBlock p = strFromUtf8("/m/movie.mov");
    result = miMOV(p, &data, &preview, &o);
    memFreeDA(&p);
  }
  // Returns a copy of the entry's bytes. A missing entry and an empty one both give an empty
  // string, so has() treats them alike.
  std::string entry(uint32_t type) {
    uint8_t* d = nullptr;
    uint32_t n = 0;
    if (memGetFDA(&data, 0, type, &n, &d) != stOk) return "";
    return std::string(reinterpret_cast<char*>(d), n);
  }
  bool has(uint32_t type) { return !entry(type).empty(); }
  mediaInfoRecord record() {
    mediaInfoRecord r{};
    std::string e = entry(fdaMediaInfo);
    EXPECT_EQ(e.size(), miRecordSize);
    // The smaller of the two sizes is copied: after a failed size check the test goes on, and a
    // short entry must not be read past its end. The rest of the record stays zero.
    std::memcpy(r.bytes, e.data(), std::min<size_t>(e.size(), miRecordSize));
    return r;
  }
  // Leaves *value untouched when the key is missing, so a string used for several keys still holds
  // the earlier value then.
  bool tagged(uint16_t key, std::string* value = nullptr) {
    std::string list = entry(fdaTaggedValues);
    const uint8_t* d = nullptr;
    uint16_t n = 0;
    if (memFindTLV(list.data(), list.size(), key, &d, &n) != stOk) return false;
    if (value) value->assign(reinterpret_cast<const char*>(d), n);
    return true;
  }
  std::string previewBytes() const { return std::string(reinterpret_cast<char*>(preview.data), preview.count); }
  // Counts by deleting until no entry is left, which empties the store of this type. Call it after
  // all other checks on the record.
  int mediaInfoEntries() {
    int n = 0;
    while (memDeleteFDA(&data, 0, fdaMediaInfo) == stOk) ++n;
    return n;
  }
};

movieInfoRecord movie(double seconds, float fps, uint32_t w = 640, uint32_t h = 360) {
  movieInfoRecord m{};
  m.duration = seconds;
  m.frameRate = fps;
  m.width = w;
  m.height = h;
  m.videoCodec = 0x61766331;  // "avc1"
  m.bitRate = 1500;
  m.coverArtStream = -1;
  m.audioStreams = 2;
  m.audioCodec = 0x61616320;
  return m;
}

}  // namespace

TEST(miMOV, StoresTheRecordAndTheValuesOfTheFrameGrab) {
  // The rows cover a running time cut to whole seconds (100.5 gives 100), a fractional rate that
  // needs key 1 (29.97, with 29 in the record), and a time above 65,535 s that is stored as
  // 0xFFFF.
  struct {
    float fps;
    double seconds;
    bool key1;
    uint16_t stored;
  } const cases[] = {{25.0f, 100.5, false, 100}, {29.97f, 100, true, 100}, {30.0f, 70000, false, 0xFFFF}};
  for (const auto& c : cases) {
    reader r;
    g.info = movie(c.seconds, c.fps);
    r.run();
    EXPECT_EQ(r.result, 1);
    mediaInfoRecord rec = r.record();
    EXPECT_EQ(rec.type(), mtMovie);
    EXPECT_EQ(rec.word2(), c.stored);
    EXPECT_EQ(rec.width(), 640);
    EXPECT_EQ(rec.height(), 360);
    EXPECT_EQ(rec.word8(), uint32_t(c.fps));
    EXPECT_EQ(rec.word12(), 0x61766331u);
    EXPECT_EQ(r.tagged(tvFrameRate), c.key1) << c.fps;
    std::string v;
    ASSERT_TRUE(r.tagged(tvVideoBitRate, &v));
    // 1500 is 0x05DC, held in four bytes with the lowest first.
    EXPECT_EQ(v, std::string("\xDC\x05\0\0", 4));
    // The running time past the record's field goes into key 3.
    EXPECT_EQ(r.tagged(tvDuration, &v), c.stored == 0xFFFF);
    // 70,000 is 0x00011170, again with the lowest byte first.
    if (c.stored == 0xFFFF) { EXPECT_EQ(v, std::string("\x70\x11\x01\0", 4)); }
    // The request's running time has no 16-bit limit: it is 70,000 where the record holds 0xFFFF.
    EXPECT_EQ(r.o.duration, uint32_t(c.seconds));
    EXPECT_EQ(r.o.mediaType, mtMovie);
    EXPECT_EQ(r.o.codecCode, 0x31637661u);  // reversed
    EXPECT_EQ(r.o.audioCodec, 0x61616320u);
    // movie() sets no channel count; the 2 expected here is its number of audio streams.
    EXPECT_EQ(r.o.channels, 2u);
    EXPECT_TRUE(r.o.gotMediaInfo && r.o.gotTags && r.o.gotPreview && r.o.gotTaggedValues);
    EXPECT_EQ(r.previewBytes(), "FRAME");
    EXPECT_EQ(g.tags + g.pictures, 0) << "exiftool only with prefer cover art";
    EXPECT_EQ(r.mediaInfoEntries(), 1);
  }
}

// In each row either the frame grab or the information call runs, not both, because the grab
// already brings the movie's facts. The exiftool calls are decided separately, by the cover
// preference, the movie's tags and the switch that turns exiftool off.
TEST(miMOV, WhichToolRuns) {
  struct {
    const char* name;
    bool previews, preferCover, filledPreview, frameIsCover, hasTags, xftOff;
    int thumbnails, infos, pictures, tags;
  } const cases[] = {
      {"previews off: the movie information still", false, false, false, false, false, false, 0, 1, 0, 0},
      {"a preview already there: no grab, the information", true, false, true, false, false, false, 0, 1, 0, 0},
      {"prefer cover art off: no exiftool", true, false, false, false, true, false, 1, 0, 0, 0},
      {"prefer cover art: tags when the movie has them, and the cover", true, true, false, false, true, false, 1, 0,
       1, 1},
      {"no tags in an ffmpeg-read movie: the cover only", true, true, false, false, false, false, 1, 0, 1, 0},
      {"ffmpeg's frame was the cover: not asked again", true, true, false, true, true, false, 1, 0, 0, 1},
      {"exiftool off", true, true, false, false, true, true, 1, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reader r;
    g.info = movie(10, 25);
    g.info.hasTags = c.hasTags;
    g.info.coverArtStream = c.frameIsCover ? 1 : -1;
    g.frameIsCover = c.frameIsCover;
    r.o.scnMoviePreviews = c.previews;
    r.o.scnPreferMP4coverArt = c.preferCover;
    r.o.prfDisarmXFT = c.xftOff;
    // The block is filled before the run and compared afterwards, which shows that the reader kept
    // a preview it was given.
    if (c.filledPreview) blob(&r.preview, "OLD");
    r.run();
    EXPECT_EQ(g.thumbnails, c.thumbnails);
    EXPECT_EQ(g.infos, c.infos);
    EXPECT_EQ(g.pictures, c.pictures);
    EXPECT_EQ(g.tags, c.tags);
    if (c.filledPreview) { EXPECT_EQ(r.previewBytes(), "OLD"); }
    EXPECT_EQ(r.mediaInfoEntries(), 1);
  }
}

TEST(miMOV, WithoutMovieInformationOnlyTheFrame) {
  reader r;
  g.info = movie(10, 25);
  r.o.scnMovieInfos = 0;
  r.o.scnPreferMP4coverArt = 1;
  r.run();
  EXPECT_EQ(r.result, 1);  // the frame was made
  EXPECT_EQ(g.tags + g.pictures, 0);
  // The facts that came with the frame are stored even though movie information was not asked for.
  EXPECT_EQ(r.record().width(), 640);
  g.frameMade = false;
  reader none;
  g.info = movie(10, 25);
  // Set again because building the second reader has just reset the scenario to a frame that
  // succeeds.
  g.frameMade = false;
  none.o.scnMovieInfos = 0;
  none.run();
  EXPECT_EQ(none.result, 0);
  EXPECT_EQ(g.layers, 1) << "the movie layer when ffmpeg made nothing";
}

// Follows the fallbacks in one run: ffmpeg gives neither size nor frame, the movie layer supplies
// a frame, exiftool's tags fill in the size and time, and its cover then takes the place of the
// layer's frame.
TEST(miMOV, ExiftoolCompletesTheRecordAndItsCoverReplacesTheFrame) {
  reader r;
  g.info = movie(0, 0, 0, 0);  // ffmpeg found no size
  g.frameMade = false;
  g.layerMade = true;
  g.coverMade = true;
  g.exiftoolWidth = 640;
  // The fakes do not parse this text; fakeKind returns 2009 for any document.
  g.xml = "<File:FileType>3GP</File:FileType>";
  r.o.scnPreferMP4coverArt = 1;
  r.run();
  mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type(), 2009) << "the completing write takes exiftool's kind";
  // The kind from exiftool goes into the stored record only; the request keeps the general movie
  // type.
  EXPECT_EQ(r.o.mediaType, mtMovie);
  EXPECT_EQ(rec.width(), 640);
  EXPECT_EQ(rec.word2(), 12);
  EXPECT_EQ(r.previewBytes(), "COVER");
  EXPECT_EQ(r.o.gotCoverArt, 1);
  // The width fakePicture reports for the cover, not the 320 that was requested.
  EXPECT_EQ(r.o.previewWidth, 300);
  EXPECT_TRUE(r.has(iptcEntryType));
  EXPECT_TRUE(r.has(fdaAudioTagRecord));
  EXPECT_EQ(r.o.hasTagTexts, 1);
  EXPECT_EQ(g.exifFill, 1) << "no camera data: the XML fills the EXIF record without overwriting";
  EXPECT_TRUE(r.has(exifEntryType));
  EXPECT_EQ(r.mediaInfoEntries(), 1);
}

TEST(miMOV, CameraKeysGiveTheExifRecord) {
  // The first two rows have opposite signs in all three values except that altitude is also tested
  // above sea level, so each reference letter and the below-sea flag is seen both ways.
  struct {
    float lat, lon, alt;
    bool gps;
    uint8_t latRef, lonRef, below;
  } const cases[] = {
      {-34.6037f, -58.3816f, -25.5f, true, 'S', 'W', 1},
      {48.8583f, 2.2945f, 35, true, 'N', 'E', 0},
      {0, 12.5f, 10, false, 0, 0, 0},  // on the equator: no position
  };
  for (const auto& c : cases) {
    reader r;
    g.info = movie(10, 25);
    g.camera.latitude = c.lat, g.camera.longitude = c.lon, g.camera.altitude = c.alt;
    g.camera.orientation = 6;
    // New strings are made in each pass, because the fake hands them to the reader and empties the
    // scenario's record.
    g.camera.make = strFromUtf8("Acme");
    g.camera.model = strFromUtf8("Cam 1");
    g.xml = "<x/>";
    r.o.scnPreferMP4coverArt = 1;
    g.coverMade = false;
    r.run();
    exifInfoRecord e{};
    std::string packed = r.entry(exifEntryType);
    ASSERT_FALSE(packed.empty());
    exifUnpackRecord(reinterpret_cast<const uint8_t*>(packed.data()), uint32_t(packed.size()), &e);
    EXPECT_EQ(strToFileName(e.texts[exifMaker]), "Acme");
    EXPECT_EQ(strToFileName(e.texts[exifModel]), "Cam 1");
    EXPECT_EQ(e.gpsVersion != 0, c.gps);
    EXPECT_EQ(g.exifOverwrite, c.gps ? 0 : 1) << "without a position the XML gives the GPS";
    if (c.gps) {
      EXPECT_EQ(e.latitude.ref, c.latRef);
      EXPECT_EQ(e.longitude.ref, c.lonRef);
      EXPECT_NEAR(exifGpsDegreesD(e.latitude), c.lat, 1e-3);  // signed by its reference
      EXPECT_NEAR(exifGpsDegreesD(e.longitude), c.lon, 1e-3);
      // The altitude is stored as a size and a flag: -25.5 becomes 25.5 with the flag at 1, which
      // is why the check further down compares with the absolute value.
      EXPECT_EQ(e.altitudeBelowSea, c.below);
      // Stops the test here on a zero denominator, since the next check divides by it.
      ASSERT_NE(e.altitude.den, 0);
      EXPECT_NEAR(double(e.altitude.num) / e.altitude.den, std::abs(c.alt), 0.01);
    }
    // Unpacking gave the record strings of its own, which are released in each pass.
    exifFreeInfo(&e);
  }
}
