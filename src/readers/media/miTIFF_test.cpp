// The TIFF reader: the walk over built structures (subfile types, loops,
// chain ends, hostile counts and offsets), the texts of its record, the
// preview steps over a stand-in image engine, and ImageMagick's and
// exiftool's files read against `exiftool -j -n -G1`.
#include "readers/media/miTIFF.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "core/itemEntries.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "readers/image/exiftoolCompare_test.h"
#include "readers/image/tiffBuilder_test.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/jpegFixtures_test.h"
#include "readers/media/readerResult_test.h"
#include "readers/media/toolsHooks.h"
#include "strBlocks.h"
#include "testEnv.h"

namespace {

using namespace exiftoolCompare;

// A complete little picture description in the builder's directory d.
void picture(tiffBuilder& b, int d, uint32_t w, uint32_t h, uint16_t photometric = 2, uint16_t bits = 8,
             uint16_t compression = 1, std::pair<uint32_t, uint32_t> dpi = {300, 1}) {
  // RGB gets three BitsPerSample values, which lie outside the entry and so go through the
  // reader's read of a SHORT triple; the other kinds get one. Both resolutions are the same
  // fraction.
  b.add(d, 256, tiffLong, b.u32(w));
  b.add(d, 257, tiffLong, b.u32(h));
  b.add(d, 258, tiffShort, photometric == 2 ? b.shorts({bits, bits, bits}) : b.shorts({bits}));
  b.add(d, 259, tiffShort, b.shorts({compression}));
  b.add(d, 262, tiffShort, b.shorts({photometric}));
  b.add(d, 282, tiffRational, b.rationals({dpi}));
  b.add(d, 283, tiffRational, b.rationals({dpi}));
}

// The bytes as a file of at least 200 bytes (padding behind the structure).
std::string fileOf(const std::string& bytes, const std::string& name = "t.tif") {
  std::string padded = bytes;
  if (padded.size() < 256) padded.resize(256, '\0');
  return testenv::writeFile(testenv::freshDir("tiff") + "/" + name, padded);
}

// One parse of a file with all it gives back, for checks on any field. The bytes are first written
// to a file; the second constructor takes the name of an existing file, its bool serving only to
// tell the two string arguments apart. The destructor frees what the parse left, as it must after
// a failed one too.
struct walked {
  explicit walked(const std::string& bytes) : walked(fileOf(bytes), true) {}
  walked(const std::string& file, bool) {
    ownedBlock p(strFromFileName(file));
    ok = miTIFFParse(p.s, &record, &iptc, &exif, &info);
  }
  ~walked() {
    exifFreeInfo(&exif);
    iptcFreeParsed(&iptc);
    for (strBlock& t : iptc.texts) memFreeDA(&t);
  }
  bool ok = false;
  mediaInfoRecord record{};
  iptcStrings iptc{};
  exifInfoRecord exif{};
  tiffInfo info{};
};

// Writes the same directory in both byte orders and expects equal values, apart from the byte
// order and the flag it sets in word 12.
TEST(TiffWalk, BaselineValuesInBothByteOrders) {
  for (bool be : {false, true}) {
    SCOPED_TRACE(be ? "MM" : "II");
    tiffBuilder b(be);
    int d = b.dir();
    picture(b, d, 640, 480, 2, 8, 5, {300, 1});
    // Not a baseline tag, so it shows that other entries reach the EXIF record during the same
    // walk.
    b.add(d, 271, tiffAscii, tiffBuilder::ascii("Maker"));
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.info.byteOrder, be ? 2 : 1);
    EXPECT_EQ(w.record.type(), mtTIFF);
    EXPECT_EQ(w.record.word2(), tiffKind24BitRgb);
    EXPECT_EQ(w.record.width(), 640);
    EXPECT_EQ(w.record.height(), 480);
    EXPECT_EQ(w.record.half8(), 300);
    EXPECT_EQ(w.record.half10(), 300);
    EXPECT_EQ(w.record.word12(), be ? 0x15u : 0x05u);
    EXPECT_EQ(strToFileName(w.exif.texts[exifMaker]), "Maker");
    ownedBlock kind(miTIFFKindText(w.record));
    EXPECT_EQ(strToFileName(kind.s), "TIFF, 300 dpi, 24 bit RGB");
  }
}

TEST(TiffWalk, SubfileTypesAndLaterDirectories) {
  // A reduced-resolution image first: the size comes from the second.
  {
    tiffBuilder b(false);
    int thumb = b.dir(), full = b.dir();
    b.add(thumb, 254, tiffLong, b.u32(1));
    picture(b, thumb, 80, 60);
    picture(b, full, 4000, 3000);
    b.next(thumb, full);
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.info.width, 4000u);
    EXPECT_EQ(w.info.height, 3000u);
    EXPECT_EQ(w.info.directories, 2);
  }
  // SubfileType 2 (reduced) is skipped as well; 1 (full) is read.
  for (uint16_t v : {uint16_t(1), uint16_t(2)}) {
    tiffBuilder b(true);
    int first = b.dir(), second = b.dir();
    b.add(first, 255, tiffShort, b.shorts({v}));
    picture(b, first, 100, 50);
    picture(b, second, 30, 20);
    b.next(first, second);
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    // With 1 the first directory is read and keeps its 100 x 50 against the later 30 x 20; with 2
    // its values are dropped and the second supplies them.
    EXPECT_EQ(w.info.width, v == 1 ? 100u : 30u);
  }
  // A later directory without a subfile type (a thumbnail) does not replace
  // the first picture; it fills only what the first left out.
  {
    tiffBuilder b(false);
    int page = b.dir(), thumb = b.dir();
    b.add(page, 256, tiffLong, b.u32(2000));
    b.add(page, 257, tiffLong, b.u32(1000));
    b.add(page, 259, tiffShort, b.shorts({1}));
    b.add(page, 262, tiffShort, b.shorts({1}));
    b.add(page, 258, tiffShort, b.shorts({8}));
    picture(b, thumb, 160, 80, 2, 8, 1, {96, 1});
    b.next(page, thumb);
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.info.width, 2000u);
    EXPECT_EQ(w.info.height, 1000u);
    // Grey with 8 bits from the first directory; the RGB of the second comes too late, since the
    // kind is already set.
    EXPECT_EQ(w.info.colourKind, tiffKind8Bit);
    EXPECT_EQ(w.info.xResolution, 96.0f) << "the resolution the first left out";
  }
}

TEST(TiffWalk, ChainEndsAndIncompletePictures) {
  // A loop back to the first directory ends there.
  {
    tiffBuilder b(false);
    int a = b.dir(), c = b.dir();
    picture(b, a, 10, 10);
    picture(b, c, 20, 20);
    b.next(a, c);
    b.next(c, a);
    walked w(b.build());
    EXPECT_TRUE(w.ok);
    // The link of the second directory finds its target in the visited list, so neither is counted
    // twice.
    EXPECT_EQ(w.info.directories, 2);
  }
  // A next offset of 4, or one past the end, ends the walk after the first.
  for (uint32_t next : {4u, 100000u}) {
    tiffBuilder b(true);
    int a = b.dir();
    picture(b, a, 10, 10);
    b.nextRaw(a, next);
    walked w(b.build());
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.info.directories, 1);
  }
  // No compression, no photometric interpretation, a photometric value
  // without a kind (CIELab): no complete picture.
  for (uint16_t drop : {uint16_t(259), uint16_t(262), uint16_t(8)}) {
    tiffBuilder b(false);
    int a = b.dir();
    b.add(a, 256, tiffLong, b.u32(10));
    b.add(a, 257, tiffLong, b.u32(10));
    if (drop != 259) b.add(a, 259, tiffShort, b.shorts({1}));
    if (drop != 262) b.add(a, 262, tiffShort, b.shorts({uint16_t(drop == 8 ? 8 : 2)}));
    walked w(b.build());
    EXPECT_FALSE(w.ok) << drop;
  }
  // XResolution 0/0 and a missing YResolution read 72; a resolution above
  // 65,535 keeps 65,535 in the record.
  {
    tiffBuilder b(false);
    int a = b.dir();
    b.add(a, 256, tiffLong, b.u32(10));
    b.add(a, 257, tiffLong, b.u32(10));
    b.add(a, 259, tiffShort, b.shorts({7}));
    b.add(a, 262, tiffShort, b.shorts({6}));
    // 0/0 reads as 0, the same as the absent YResolution, and both turn into 72.
    b.add(a, 282, tiffRational, b.rationals({{0, 0}}));
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.record.half8(), 72);
    EXPECT_EQ(w.record.half10(), 72);
    EXPECT_EQ(w.record.word12(), uint32_t(tiffJpeg));
  }
  {
    tiffBuilder b(false);
    int a = b.dir();
    // Width and resolution both exceed 16 bits: the record holds 65,535 for each, while info keeps
    // the width of 70,000. 32773 has the code 7.
    picture(b, a, 70000, 10, 5, 8, 32773, {100000, 1});
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.record.half8(), 65535);
    EXPECT_EQ(w.record.width(), 65535);
    EXPECT_EQ(w.info.width, 70000u);
    EXPECT_EQ(w.record.word2(), tiffKindCmyk);
    EXPECT_EQ(w.record.word12(), 7u);
  }
  // Not a TIFF: another byte order mark, another magic number.
  for (std::string head : {std::string("XX\x2A\0\x08\0\0\0", 8), std::string("II\x2B\0\x08\0\0\0", 8)}) {
    walked w(head + std::string(300, '\0'));
    EXPECT_FALSE(w.ok);
  }
}

TEST(TiffWalk, ExifGpsAndIptcBlocks) {
  const std::string iim = jpegtest::dataset(2, 120, "A caption") + jpegtest::dataset(2, 25, "kw");
  // The IPTC-NAA count is in units of its type: LONG counts 4 bytes.
  for (uint16_t type : {tiffLong, tiffUndefined, tiffByte}) {
    SCOPED_TRACE(type);
    tiffBuilder b(true);
    int main = b.dir(), exif = b.dir(), gps = b.dir();
    picture(b, main, 10, 10);
    b.addPointer(main, tiffTagExifIfd, exif);
    b.addPointer(main, tiffTagGpsIfd, gps);
    std::string block = iim;
    while (block.size() % 4) block += '\0';
    // A block of 24 bytes is counted as 6 in LONG and as 24 in the two byte types; all three must
    // give the same caption. The padding to a multiple of 4 makes the LONG count exact.
    b.add(main, 33723, type, block, type == tiffLong ? uint32_t(block.size() / 4) : uint32_t(block.size()));
    b.add(exif, 36867, tiffAscii, tiffBuilder::ascii("2021:05:06 07:08:09"));
    b.add(gps, 1, tiffAscii, "N\0", 2);
    // 48 degrees and 30 minutes, so 48.5 below.
    b.add(gps, 2, tiffRational, b.rationals({{48, 1}, {30, 1}, {0, 1}}));
    walked w(b.build());
    ASSERT_TRUE(w.ok);
    EXPECT_EQ(w.info.directories, 3);
    EXPECT_EQ(w.exif.dateTimeOriginal, cnvFields2RwTime(2021, 5, 6, 7, 8, 9));
    EXPECT_NEAR(exifGpsDegreesD(w.exif.latitude), 48.5, 1e-6);
    EXPECT_TRUE(w.exif.bigEndian);
    EXPECT_EQ(strToFileName(w.iptc.texts[iptcCaption]), "A caption");
  }
  // A block whose count runs past the end of the file is read to the end.
  tiffBuilder b(false);
  int main = b.dir();
  picture(b, main, 10, 10);
  // Counted in LONGs this claims 2^32 bytes, a length that would wrap to 0 in 32 bits; the reader
  // has to cut it to the rest of the file and still find the caption.
  b.add(main, 33723, tiffLong, iim + std::string(4 - iim.size() % 4, '\0'), 0x40000000);
  walked w(b.build());
  EXPECT_TRUE(w.ok);
  EXPECT_EQ(strToFileName(w.iptc.texts[iptcCaption]), "A caption");
}

TEST(TiffWalk, HostileCountsOffsetsAndTruncation) {
  tiffBuilder b(false);
  int main = b.dir(), exif = b.dir();
  picture(b, main, 10, 10);
  b.addPointer(main, tiffTagExifIfd, exif);
  // Count and offset both lie near 2^32, so their sum does not fit 32 bits.
  b.addRaw(main, 270, tiffAscii, 0xFFFFFFF0u, 0xFFFFFFF0u);
  // A second XResolution next to the valid one. Its 8 bytes would start 4 before 2^32, and the 0
  // it reads as replaces the 300 of picture, which is why 72 is expected.
  b.addRaw(main, 282, tiffRational, 1, 0xFFFFFFFCu);
  b.add(exif, 36867, tiffAscii, tiffBuilder::ascii("2021:05:06 07:08:09"));
  // An EXIF pointer inside an EXIF directory is not followed, whatever it points to.
  b.addPointer(exif, tiffTagExifIfd, main);  // a sub-directory pointing back
  const std::string whole = b.build();
  {
    walked w(whole);
    EXPECT_TRUE(w.ok);
    EXPECT_EQ(w.record.half8(), 72) << "a rational outside the file reads 0";
  }
  // Every cut of the structure ends, complete or not.
  for (size_t n = 0; n < whole.size(); ++n) {
    const std::string file = testenv::writeFile(testenv::freshDir("cut") + "/c.tif", whole.substr(0, n));
    walked w(file, true);
    if (n < 8) {
      EXPECT_FALSE(w.ok);
    }
  }
}

// Each row goes through the colour kind, both text functions and the registered description, so
// the mapping and the wording are checked together.
TEST(TiffTexts, KindTextsAndDescriptions) {
  struct row {
    uint16_t photometric, bits, kind;
    const char *text, *description;
  } rows[] = {
      {1, 8, tiffKind8Bit, "TIFF, 150 dpi, 8 bit", "2000 x 1000, 150 dpi, 8 bit, TIFF"},
      {0, 4, tiffKind4Bit, "TIFF, 150 dpi, 4 bit", "2000 x 1000, 150 dpi, 4 bit, TIFF"},
      {0, 1, tiffKind1Bit, "TIFF, 150 dpi, 1 bit", "2000 x 1000, 150 dpi, 1 bit, TIFF"},
      {2, 8, tiffKind24BitRgb, "TIFF, 150 dpi, 24 bit RGB", "2000 x 1000, 150 dpi, 24 bit RGB, TIFF"},
      {2, 16, tiffKind48BitRgb, "TIFF, 150 dpi, 48 bit RGB", "2000 x 1000, 150 dpi, 48 bit RGB, TIFF"},
      {2, 0, tiffKind32Bit, "TIFF, 150 dpi, 32 bit", "2000 x 1000, 150 dpi, 32 bit, TIFF"},
      {3, 8, tiffKindPalette, "TIFF, 150 dpi,", "2000 x 1000, 150 dpi, TIFF"},
      {5, 8, tiffKindCmyk, "TIFF, 150 dpi, 32 bit CMYK", "2000 x 1000, 150 dpi, 32 bit CMYK, TIFF"},
      {6, 8, tiffKindYCbCr, "TIFF, 150 dpi, 8 bit YCbCr", "2000 x 1000, 150 dpi, 8 bit YCbCr, TIFF"},
      {4, 8, 0, "TIFF, 150 dpi,", "2000 x 1000, 150 dpi, TIFF"},
  };
  miTiffInstallTexts();
  for (const row& r : rows) {
    SCOPED_TRACE(r.text);
    EXPECT_EQ(miTIFFColourKind(r.photometric, r.bits), r.kind);
    mediaInfoRecord rec = miNewRecord(mtTIFF);
    rec.setWord2(r.kind);
    rec.setSize(2000, 1000);
    rec.setHalves8(150, 150);
    ownedBlock kind(miTIFFKindText(rec));
    EXPECT_EQ(strToFileName(kind.s), r.text);
    char buffer[256];
    EXPECT_EQ(miTIFFDescription(rec, buffer, sizeof buffer), std::strlen(r.description));
    EXPECT_STREQ(buffer, r.description);
    ownedBlock d(miDescription(rec, false));
    EXPECT_EQ(strToFileName(d.s), r.description);
  }
  char tiny[8];
  // A new record gives a longer text; 7 characters and the terminator fill the 8 bytes, and the
  // returned length is that of the cut text.
  EXPECT_EQ(miTIFFDescription(miNewRecord(mtTIFF), tiny, sizeof tiny), 7u);
  EXPECT_STREQ(tiny, "0 x 0, ");
  // Value and expected code. 6 and 32946 are not listed in the mapping and give 8, the code for
  // other; 32771 and 32773 are told apart.
  const std::pair<uint32_t, uint16_t> codes[] = {{1, 1}, {2, 2}, {3, 3}, {4, 4}, {5, 5}, {6, 8},
                                                 {7, 9}, {8, 10}, {32771, 6}, {32773, 7}, {32946, 8}};
  for (auto [value, code] : codes) EXPECT_EQ(miTIFFCompressionCode(value), code) << value;
}

// ---- the reader over a stand-in image engine -------------------------------------------

struct fakeEngine {
  // Static because the hooks are plain functions without an object to carry state; the constructor
  // therefore resets all of it.
  static inline int loads = 0;
  static inline std::vector<int16_t> edges;
  static inline uint16_t turned = 0;
  static inline bool failLarge = false;
  static gdiPicture* load(const strBlock&, uint8_t rule, int16_t edge, imgSizeReport* report) {
    ++loads;
    edges.push_back(edge);
    EXPECT_EQ(rule, scaleIfLarger);
    // Acts as an engine that lacks memory for large pictures, to bring about the second try at
    // 640.
    if (failLarge && edge > 640) {
      report->status = uint16_t(stNoMemory);
      return nullptr;
    }
    report->sourceWidth = 400, report->sourceHeight = 300;
    // The source is 400 x 300 and is not enlarged: edge 256 gives 256 x 192, edge 2000 would give
    // 400 x 300.
    report->width = uint16_t(std::min<int>(edge, 400)), report->height = uint16_t(std::min<int>(edge, 400) * 3 / 4);
    // Any address other than null will do, because rotate and encode do not look at the picture.
    return reinterpret_cast<gdiPicture*>(&loads);
  }
  static void rotate(gdiPicture*, uint16_t orientation, imgSizeReport* report) {
    turned = orientation;
    // Orientations 5 to 8 swap the sides, so both the source and the preview size are exchanged;
    // 256 x 192 becomes 192 x 256. For 1 to 4 the report stays as it is.
    if (orientation >= 5) {
      const uint32_t sw = report->sourceWidth;
      report->sourceWidth = report->sourceHeight, report->sourceHeight = sw;
      const uint16_t w = report->width;
      report->width = report->height, report->height = w;
      report->rotated = 1;
    }
  }
  static void encode(DA* out, gdiPicture*) {
    memInitDA(out, 1, 4, false);
    std::memcpy(out->data, "JPEG", 4);
    out->count = 4;
  }
  // Installs the hooks for the life of the object, so it must be declared before the reader runs
  // and outlive the calls.
  fakeEngine() {
    loads = 0, edges.clear(), turned = 0, failLarge = false;
    miImagingHooks h{};
    h.loadImageFile = load;
    h.rotateByOrientation = rotate;
    h.encodePreview = encode;
    setMiImagingHooks(&h);
  }
  ~fakeEngine() { setMiImagingHooks(nullptr); }
};

std::string orientedTiff(uint16_t orientation) {
  tiffBuilder b(false);
  int d = b.dir();
  picture(b, d, 400, 300);
  b.add(d, 274, tiffShort, b.shorts({orientation}));
  return fileOf(b.build(), "o.tif");
}

// Reads a picture with orientation 6 (a quarter turn) with and without the switch to ignore it,
// and checks that the sizes in the request, the stored record and the preview agree.
TEST(TiffReader, PreviewTurnsByTheOrientation) {
  fakeEngine engine;
  for (bool ignore : {false, true}) {
    SCOPED_TRACE(ignore);
    readerResult r;
    r.wantPictures(256);
    r.req.scnIgnoreEXIForientation = ignore;
    ownedBlock p(strFromFileName(orientedTiff(6)));
    ASSERT_EQ(miGetTIFFInfo(p.s, &r.store, &r.preview, &r.req), 1);
    EXPECT_EQ(r.req.gotPreview, 1);
    EXPECT_EQ(r.previewBytes(), "JPEG");
    EXPECT_EQ(r.req.previewRotated, ignore ? 0 : 1);
    EXPECT_EQ(r.req.pictureWidth, ignore ? 400u : 300u);
    EXPECT_EQ(r.req.pictureHeight, ignore ? 300u : 400u);
    EXPECT_EQ(r.record().width(), ignore ? 400 : 300);
    EXPECT_EQ(r.record().height(), ignore ? 300 : 400);
    // Edge 256 gives 256 x 192; the turned preview is 192 wide.
    EXPECT_EQ(r.req.previewWidth, ignore ? 256 : 192);
    EXPECT_EQ(fakeEngine::turned, ignore ? 0 : 6);
    EXPECT_EQ(r.req.gotMediaInfo, 1);
    EXPECT_EQ(r.req.gotTags, 1);
    EXPECT_EQ(r.req.mediaType, mtTIFF);
    // Static state would otherwise carry the 6 into the round that expects 0.
    fakeEngine::turned = 0;
  }
}

TEST(TiffReader, RetryAt640AndPreviewOnly) {
  fakeEngine engine;
  fakeEngine::failLarge = true;
  readerResult r;
  r.wantPictures(2000);
  ownedBlock p(strFromFileName(orientedTiff(1)));
  ASSERT_EQ(miGetTIFFInfo(p.s, &r.store, &r.preview, &r.req), 1);
  // The load at 2000 fails and is tried once more at 640.
  EXPECT_EQ(fakeEngine::edges, (std::vector<int16_t>{2000, 640}));
  EXPECT_EQ(r.req.gotPreview, 1);

  // Only a preview: made, but the reader answers 0 and stores nothing; an
  // incomplete description does not stop the preview then.
  tiffBuilder b(false);
  int d = b.dir();
  // Compression and photometric value are left out, so the walk would call this picture
  // incomplete.
  b.add(d, 256, tiffLong, b.u32(400));
  b.add(d, 257, tiffLong, b.u32(300));
  ownedBlock q(strFromFileName(fileOf(b.build(), "partial.tif")));
  readerResult only;
  // Set by hand rather than through wantPictures, so that scnImgInfos stays 0 and the file is not
  // walked.
  only.req.scnImgPreviews = 1;
  only.req.imgPreviewSize = 128;
  EXPECT_EQ(miGetTIFFInfo(q.s, &only.store, &only.preview, &only.req), 0);
  EXPECT_EQ(only.req.gotPreview, 1);
  EXPECT_FALSE(only.has(fdaMediaInfo));
  // With information wanted the same file stores nothing and makes no preview.
  readerResult both;
  both.wantPictures(128);
  // Now the walk runs first and fails, and the reader returns before its preview step.
  EXPECT_EQ(miGetTIFFInfo(q.s, &both.store, &both.preview, &both.req), 0);
  EXPECT_FALSE(both.hasPreview());
  EXPECT_EQ(both.store.used, 0u);
}

TEST(TiffReader, RefusedFiles) {
  tiffBuilder b(false);
  picture(b, b.dir(), 10, 10);
  const std::string bytes = b.build();
  const std::string dir = testenv::freshDir("names");
  // The names show that the ending decides, in either case of letters, and that .tif must come
  // last. e.tif and f.tif stand on both sides of the 200-byte minimum.
  struct row {
    std::string name;
    size_t size;
    uint8_t want;
  } rows[] = {{"a.tif", 256, 1}, {"B.TIF", 256, 1}, {"c.Tiff", 256, 1}, {"d.tif.bak", 256, 0},
              {"e.tif", 199, 0}, {"f.tif", 200, 1}, {"g.jpg", 256, 0}};
  for (const row& r : rows) {
    std::string content = bytes;
    content.resize(r.size, '\0');
    ownedBlock p(strFromFileName(testenv::writeFile(dir + "/" + r.name, content)));
    readerResult res;
    res.req.scnImgInfos = 1;
    EXPECT_EQ(miGetTIFFInfo(p.s, &res.store, nullptr, &res.req), r.want) << r.name;
    EXPECT_EQ(res.has(fdaMediaInfo), r.want == 1) << r.name;
  }
}

// ---- ImageMagick's and exiftool's files against exiftool ----------------------------------

std::vector<QJsonObject> exiftoolReading(const std::vector<std::string>& files) {
  std::string list;
  for (const auto& f : files) list += f + "\n";
  // The names go through an argument file, one to a line. -n asks for plain numbers and -G1 for
  // keys with their group, such as IFD0:ImageWidth, which the comparisons below look up.
  const std::string args = testenv::writeFile(testenv::freshDir("args") + "/files.txt", list);
  std::string json;
  testenv::run({"exiftool", "-q", "-q", "-j", "-n", "-G1", "-EXIF:all", "-IPTC:all", "-File:all", "-@", args}, &json);
  std::vector<QJsonObject> out;
  for (const auto& v : QJsonDocument::fromJson(QByteArray::fromStdString(json)).array()) out.push_back(v.toObject());
  return out;
}

// The first number of exiftool's value ("8 8 8" gives 8).
double first(const QJsonObject& t, const char* key) {
  const QJsonValue v = t.value(key);
  if (v.isDouble()) return v.toDouble();
  // An absent key gives an empty string and so 0, which the resolution check treats as not stated.
  return std::strtod(v.toString().toStdString().c_str(), nullptr);
}
// exiftool gives one sample as a number and several as a text: "8 8 8" has 3 parts.
int samples(const QJsonObject& t) {
  const QJsonValue v = t.value("IFD0:BitsPerSample");
  return v.isDouble() ? 1 : int(v.toString().split(' ').size());
}

// What the reader stored for the file against exiftool's reading of IFD0.
void compareTiff(const QJsonObject& t, uint16_t kind) {
  const std::string file = t.value("SourceFile").toString().toStdString();
  SCOPED_TRACE(file);
  optSetBool(prfSortTags, 0);
  readerResult r;
  r.req.scnImgInfos = 1;
  ownedBlock p(strFromFileName(file));
  ASSERT_EQ(miGetTIFFInfo(p.s, &r.store, nullptr, &r.req), 1);
  const mediaInfoRecord rec = r.record();
  EXPECT_EQ(rec.type(), mtTIFF);
  EXPECT_EQ(rec.width(), first(t, "IFD0:ImageWidth"));
  EXPECT_EQ(rec.height(), first(t, "IFD0:ImageHeight"));
  EXPECT_EQ(r.req.pictureWidth, first(t, "IFD0:ImageWidth"));
  // A resolution that is absent or 0 reads 72.
  auto dpi = [&](const char* key) {
    const double v = first(t, key);
    // Cut to whole dpi and limited to 65,535 in the same way as the reader's record.
    return v == 0 ? uint16_t(72) : uint16_t(std::min(v, 65535.0));
  };
  EXPECT_EQ(rec.half8(), dpi("IFD0:XResolution"));
  EXPECT_EQ(rec.half10(), dpi("IFD0:YResolution"));
  const std::map<int, uint16_t> compression{{1, 1}, {5, 5}, {7, 9}, {8, 10}, {32773, 7}};
  const bool be = t.value("File:ExifByteOrder").toString() == "MM";
  // A compression outside the table stops here, before at() would throw.
  ASSERT_TRUE(compression.count(int(first(t, "IFD0:Compression"))));
  EXPECT_EQ(rec.word12(), compression.at(int(first(t, "IFD0:Compression"))) | (be ? tiffBigEndianBit : 0u));
  EXPECT_EQ(rec.word2(), kind);
  // The photometric interpretation and bits give that kind.
  const int bits = samples(t) >= 4 ? 0 : int(first(t, "IFD0:BitsPerSample"));
  EXPECT_EQ(miTIFFColourKind(uint32_t(first(t, "IFD0:PhotometricInterpretation")), uint32_t(bits)), kind);

  exifInfoRecord info{};
  const std::string exif = r.entry(exifEntryType);
  exifUnpackRecord(reinterpret_cast<const uint8_t*>(exif.data()), uint32_t(exif.size()), &info);
  const std::string tagged = r.entry(fdaTaggedValues);
  const uint8_t* v = nullptr;
  uint16_t n = 0;
  // Lens and exposure bias are taken from the tagged values and put into the unpacked record, so
  // that exifCompare finds them there with the other fields.
  if (memFindTLV(tagged.data(), tagged.size(), tvLens, &v, &n) == stOk) info.texts[exifLens] = strFromUtf8(v, n);
  if (memFindTLV(tagged.data(), tagged.size(), tvExposureBias, &v, &n) == stOk && n == 4)
    std::memcpy(&info.exposureBias, v, 4);
  // Each difference is reported as a failure of its own, so one wrong field does not hide the
  // others.
  for (const std::string& m : exifCompare(t, info, true)) ADD_FAILURE() << m;
  exifFreeInfo(&info);
  iptcStrings iptc{};
  const std::string block = r.entry(iptcEntryType);
  iptcGetHeader(reinterpret_cast<const uint8_t*>(block.data()), uint32_t(block.size()), &iptc);
  for (const std::string& m : iptcCompare(t, iptc)) ADD_FAILURE() << m;
  for (strBlock& s : iptc.texts) memFreeDA(&s);
}

TEST(TiffAgainstExiftool, ImageMagickAndExiftoolFiles) {
  REQUIRE_IMAGEMAGICK();
  if (!testenv::haveTool("exiftool")) GTEST_SKIP() << "no exiftool";
  const std::string dir = testenv::freshDir("magick");
  struct fixture {
    std::string name;
    std::vector<std::string> args;
    uint16_t kind;
  };
  // Runs in step with files below: entry i holds the colour kind expected of file i.
  std::vector<fixture> fixtures;
  const std::vector<std::string> rgb{"-size", "120x80", "gradient:red-blue", "-density", "300", "-units",
                                     "PixelsPerInch"};
  // Two byte orders with four compressions, 8 files in all. Two of them are copied and tagged
  // further down.
  for (const char* endian : {"lsb", "msb"})
    for (const char* c : {"None", "LZW", "Zip", "JPEG"}) {
      std::vector<std::string> a = rgb;
      a.insert(a.end(), {"-type", "TrueColor", "-depth", "8", "-compress", c, "-define",
                         std::string("tiff:endian=") + endian});
      fixtures.push_back({std::string("rgb-") + c + "-" + endian + ".tif", a, tiffKind24BitRgb});
    }
  fixtures.push_back({"grey.tif",
                      {"-size", "2000x1000", "gradient:black-white", "-type", "Grayscale", "-depth", "8", "-density",
                       "150", "-units", "PixelsPerInch", "-compress", "LZW"},
                      tiffKind8Bit});
  fixtures.push_back({"rgb16.tiff", {"-size", "64x64", "gradient:red-blue", "-type", "TrueColor", "-depth", "16"},
                      tiffKind48BitRgb});
  fixtures.push_back({"cmyk.tif", {"-size", "64x64", "gradient:red-blue", "-colorspace", "CMYK", "-depth", "8"},
                      tiffKindCmyk});
  fixtures.push_back({"palette.tif", {"-size", "64x64", "gradient:red-blue", "-type", "Palette", "-colors", "16"},
                      tiffKindPalette});
  fixtures.push_back({"pages.tif",
                      {"-size", "400x300", "xc:red", "-size", "80x60", "xc:blue", "-type", "TrueColor", "-depth", "8",
                       "-define", "tiff:endian=msb"},
                      tiffKind24BitRgb});
  std::vector<std::string> files;
  for (const fixture& f : fixtures) files.push_back(jpegtest::makeJpeg(dir + "/" + f.name, f.args));

  // exiftool writes EXIF, GPS, IPTC and the orientation into a copy.
  const std::string tagged = dir + "/tagged.tif";
  // Works on a copy, since the plain file is itself compared.
  std::filesystem::copy_file(dir + "/rgb-LZW-lsb.tif", tagged);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-Make=ABC", "-Model=Model T",
                          "-ModifyDate=2023:01:02 03:04:05", "-DateTimeOriginal=1999:12:31 23:59:58",
                          "-ExposureTime=0.004", "-FNumber=2.8", "-ISO=400", "-FocalLength=50",
                          "-UserComment=Grüße", "-LensModel=50mm F1.8", "-GPSLatitude=48.1333", "-GPSLatitudeRef=N",
                          "-GPSLongitude=11.5", "-GPSLongitudeRef=W", "-GPSAltitude=12.5", "-Orientation=6",
                          "-IPTC:CodedCharacterSet=UTF8", "-Keywords=one", "-Keywords=Köln",
                          "-Caption-Abstract=A caption", "-By-line=Anna Müller", "-City=Zürich", tagged}),
            0);
  files.push_back(tagged);
  // No arguments, as the file already exists; the entry only keeps the two lists aligned.
  fixtures.push_back({"tagged.tif", {}, tiffKind24BitRgb});
  const std::string taggedBe = dir + "/tagged-be.tif";
  std::filesystem::copy_file(dir + "/rgb-None-msb.tif", taggedBe);
  ASSERT_EQ(testenv::run({"exiftool", "-q", "-overwrite_original", "-n", "-Artist=Me", "-GPSLatitude=10.25",
                          "-GPSLatitudeRef=S", "-GPSLongitude=20.5", "-GPSLongitudeRef=E", "-Keywords=x",
                          "-Caption-Abstract=Big", taggedBe}),
            0);
  files.push_back(taggedBe);
  fixtures.push_back({"tagged-be.tif", {}, tiffKind24BitRgb});

  const std::vector<QJsonObject> all = exiftoolReading(files);
  // Must hold before the loop, which pairs exiftool's answers with the fixtures by position.
  ASSERT_EQ(all.size(), files.size());
  for (size_t i = 0; i < all.size(); ++i) compareTiff(all[i], fixtures[i].kind);

  // The two pages: the first page's size (ImageMagick marks both as pages).
  readerResult pages;
  pages.req.scnImgInfos = 1;
  ownedBlock p(strFromFileName(dir + "/pages.tif"));
  ASSERT_EQ(miGetTIFFInfo(p.s, &pages.store, nullptr, &pages.req), 1);
  EXPECT_EQ(pages.record().width(), 400);
  EXPECT_EQ(pages.record().height(), 300);
  miTiffInstallTexts();
  // The temporary lives until the end of the statement, long enough for miDescription to read its
  // record; the text belongs to grey.
  ownedBlock grey(miDescription(walked(dir + "/grey.tif", true).record, false));
  EXPECT_EQ(strToFileName(grey.s), "2000 x 1000, 150 dpi, 8 bit, TIFF");
}

// The corpus's TIFFs against exiftool; BigTIFF is no TIFF here.
TEST(TiffAgainstExiftool, TheCorpus) {
  const std::string root = testenv::corpusDir();
  if (root.empty() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "no corpus or no exiftool";
  std::vector<std::string> files;
  for (const std::string& f : {std::string("/exiftool-images/GeoTiff.tif")}) files.push_back(root + f);
  std::error_code ec;
  // With ec a folder that does not exist gives an empty list instead of an exception; the check on
  // the count then catches it.
  for (const auto& e : std::filesystem::directory_iterator(root + "/exif-samples/tiff", ec))
    files.push_back(e.path().string());
  ASSERT_GE(files.size(), 2u);
  for (const QJsonObject& t : exiftoolReading(files)) {
    const int photometric = int(first(t, "IFD0:PhotometricInterpretation"));
    const int bits = samples(t) >= 4 ? 0 : int(first(t, "IFD0:BitsPerSample"));
    // The expected kind comes from the reader's own mapping, fed with exiftool's values, so this
    // checks what was read and not the mapping itself.
    compareTiff(t, miTIFFColourKind(uint32_t(photometric), uint32_t(bits)));
  }
  const std::string big = root + "/exiftool-images/BigTIFF.btf";
  if (std::filesystem::exists(big)) {
    // Renamed to .tif, because .btf would already be refused by its name and the magic number
    // would not be tested.
    const std::string copy = testenv::freshDir("big") + "/BigTIFF.tif";
    std::filesystem::copy_file(big, copy);
    readerResult r;
    r.req.scnImgInfos = 1;
    ownedBlock p(strFromFileName(copy));
    EXPECT_EQ(miGetTIFFInfo(p.s, &r.store, nullptr, &r.req), 0);
    EXPECT_EQ(r.store.used, 0u);
  }
}

}  // namespace
