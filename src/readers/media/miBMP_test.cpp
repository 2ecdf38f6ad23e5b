// The BMP reader on ImageMagick's files (against exiftool) and hand-changed
// headers for the edge cases, and the texts of its record.
#include "readers/media/miBMP.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <cstring>

#include "readers/media/imagingHooks.h"
#include "readers/media/videoFixtures_test.h"
#include "strBlocks.h"

using namespace videotest;

namespace {

// Runs the reader once in the constructor, with a 64-pixel preview requested each time; infos
// decides whether the bitmap headers are read as well.
struct bmpRead {
  readerResult r;
  uint8_t result = 0;
  explicit bmpRead(const std::string& file, bool infos = true) {
    r.req.scnImgInfos = infos;
    r.req.scnImgPreviews = 1;
    r.req.imgPreviewSize = 64;
    strBlock p = strFromFileName(file);
    result = miGetBMPInfo(p, &r.store, &r.preview, &r.req);
    memFreeDA(&p);
  }
};

bool haveMagick() { return testenv::haveTool("convert"); }

// exiftool prints a JSON array with one object per file, hence at(0). -n gives plain numbers and
// -G puts the group before each name, which is why the keys read "File:ImageWidth".
QJsonObject exiftoolOf(const std::string& file) {
  std::string out;
  testenv::run({"exiftool", "-j", "-n", "-G", file}, &out);
  return QJsonDocument::fromJson(QByteArray::fromStdString(out)).array().at(0).toObject();
}

TEST(miBMP, ImageMagickFilesAgreeWithExiftool) {
  if (!haveMagick() || !testenv::haveTool("exiftool")) GTEST_SKIP() << "ImageMagick or exiftool missing";
  const std::string dir = testenv::freshDir("bmp");
  struct row {
    const char* name;
    std::vector<std::string> args;
    uint16_t bits;
  } rows[] = {
      {"BMP3:v3.bmp", {"-density", "96", "-units", "PixelsPerInch"}, 24},
      {"BMP:v5.bmp", {"-density", "300", "-units", "PixelsPerInch", "-alpha", "on"}, 32},
      {"BMP2:os2.bmp", {}, 24},
      {"BMP3:mono.bmp", {"-type", "Bilevel"}, 1},
      {"BMP3:four.bmp", {"-colors", "16", "-type", "Palette"}, 4},
      {"BMP3:eight.bmp", {"-type", "Palette"}, 8},
  };
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    // The part up to the colon picks ImageMagick's format and is no part of the file name:
    // "BMP3:v3.bmp" is written to v3.bmp in the test directory, with "BMP3:" put before the full
    // path for convert.
    const std::string out = c.name, file = dir + "/" + out.substr(out.find(':') + 1);
    std::vector<std::string> a = {"convert", "-size", "100x50", "gradient:red-blue"};
    a.insert(a.end(), c.args.begin(), c.args.end());
    a.push_back(out.substr(0, out.find(':') + 1) + file);
    ASSERT_EQ(testenv::run(a), 0);
    const QJsonObject j = exiftoolOf(file);
    bmpRead b(file);
    EXPECT_EQ(b.result, 1);
    const mediaInfoRecord rec = b.r.record();
    EXPECT_EQ(rec.type(), mtBMP);
    EXPECT_EQ(rec.width(), j["File:ImageWidth"].toInt());
    EXPECT_EQ(rec.height(), j["File:ImageHeight"].toInt());
    EXPECT_EQ(rec.word2(), j["File:BitDepth"].toInt());
    if (c.bits != 4) {  // ImageMagick picks 4 or 8 for a palette of 16
      EXPECT_EQ(rec.word2(), c.bits);
    }
    // The resolution the file holds, rounded.
    const std::string bytes = testenv::readFile(file);
    int32_t ppm = 0;
    // The vertical resolution is the four bytes at 42, so 46 bytes must exist. A 12-byte header
    // has no such field, and ppm then stays 0.
    if (bytes.size() >= 46 && j["File:BMPVersion"].toInt() >= 40) std::memcpy(&ppm, bytes.data() + 42, 4);
    // The same rule as the reader's, worked out separately: 0 stands for no resolution and gives
    // 72.
    const uint16_t dpi = ppm ? uint16_t(std::lround(ppm / 39.37)) : 72;
    EXPECT_EQ(rec.half10(), dpi);
  }
  bmpRead v3(dir + "/v3.bmp");
  EXPECT_EQ(v3.r.record().half8(), 96) << "3,779 pixels per metre is 96 dpi";
  bmpRead v5(dir + "/v5.bmp");
  EXPECT_EQ(v5.r.record().half8(), 300);
}

// A BITMAPINFOHEADER file of the size, bits and resolution (no pixels).
std::string bmp(int32_t width, int32_t height, uint16_t bits, int32_t ppm, uint32_t headerSize = 40) {
  // One ppm value serves both directions, so a single expected dpi is enough for a row.
  std::string info = le32(headerSize) + le32(uint32_t(width)) + le32(uint32_t(height)) + le16(1) + le16(bits) +
                     le32(0) + le32(0) + le32(uint32_t(ppm)) + le32(uint32_t(ppm)) + le32(0) + le32(0);
  // A larger header is padded with zeros to its declared size. A smaller one changes just the size
  // field, so the 20-byte row is refused for that value and not for missing bytes.
  if (headerSize > 40) info += std::string(headerSize - 40, '\0');
  // The second le32 is the two reserved words, which must be 0 here for the reader to accept the
  // file. Without pixels, the file size and the pixel offset are equal.
  return "BM" + le32(uint32_t(14 + info.size())) + le32(0) + le32(uint32_t(14 + info.size())) + info;
}

TEST(miBMP, HeaderEdgeCases) {
  const std::string dir = testenv::freshDir("bmph");
  struct row {
    const char* name;
    std::string bytes;
    uint8_t result;
    uint16_t width, height, bits, dpi;
  } rows[] = {
      {"72.bmp", bmp(100, 50, 24, 2835), 1, 100, 50, 24, 72},
      {"96.bmp", bmp(100, 50, 24, 3780), 1, 100, 50, 24, 96},
      {"95.bmp", bmp(100, 50, 24, 3779), 1, 100, 50, 24, 96},
      {"none.bmp", bmp(100, 50, 24, 0), 1, 100, 50, 24, 72},
      {"topdown.bmp", bmp(100, -50, 24, 2835), 1, 100, 50, 24, 72},
      {"v4.bmp", bmp(100, 50, 32, 2835, 108), 1, 100, 50, 32, 72},
      {"os2.bmp", "BM" + le32(26) + le32(0) + le32(26) + le32(12) + le16(100) + le16(50) + le16(1) + le16(8), 1, 100,
       50, 8, 72},
      {"size 20.bmp", bmp(100, 50, 24, 2835, 20), 0, 0, 0, 0, 0},
      {"height min.bmp", bmp(100, INT32_MIN, 24, 2835), 0, 0, 0, 0, 0},
      {"reserved.bmp", "BM" + le32(54) + le32(1) + bmp(1, 1, 24, 0).substr(10), 0, 0, 0, 0, 0},
      {"zero bits.bmp", bmp(100, 50, 0, 2835), 0, 100, 50, 0, 72},
      {"short.bmp", bmp(100, 50, 24, 2835).substr(0, 30), 0, 0, 0, 0, 0},
  };
  // 2,835 / 39.37 is 72.01 and 3,780 / 39.37 is 96.01, so both round down. The "reserved" row
  // swaps the first ten bytes for ones with a 1 at offset 6. "short" declares 40 header bytes but
  // holds 30 in all, below the 54 needed.
  for (const row& c : rows) {
    SCOPED_TRACE(c.name);
    bmpRead b(testenv::writeFile(dir + "/" + c.name, c.bytes));
    EXPECT_EQ(b.result, c.result);
    // The record is compared for failed rows too: "zero bits" keeps its size and 72 dpi in spite
    // of result 0, while refused headers leave zeros.
    const mediaInfoRecord rec = b.r.record();
    EXPECT_EQ(rec.width(), c.width);
    EXPECT_EQ(rec.height(), c.height);
    EXPECT_EQ(rec.word2(), c.bits);
    EXPECT_EQ(rec.half10(), c.dpi);
  }
}

// Stands in for the image engine. It reports 640 x 480, unlike the 100 x 50 in the file, so the
// test can tell which source the record's size came from.
void fakePreview(DA* out, const strBlock&, uint8_t, int16_t, imgSizeReport* report, uint32_t) {
  // The buffer comes from the memory engine because the reader takes it over as the preview and it
  // is later freed there.
  memInitDA(out, 1, 4, false);
  std::memcpy(out->data, "\xFF\xD8\xFF\xD9", 4);
  // The reader takes the blob only if both capacity and count are non-zero.
  out->count = 4;
  report->sourceWidth = 640;
  report->sourceHeight = 480;
  report->width = 64;
  report->height = 48;
}

TEST(miBMP, WithoutInformationOnlyThePreviewAndItsSize) {
  miImagingHooks h{};
  h.previewBlob = fakePreview;
  setMiImagingHooks(&h);
  const std::string file = testenv::writeFile(testenv::freshDir("bmpp") + "/p.bmp", bmp(100, 50, 24, 2835));
  bmpRead b(file, false);
  // With image information off the result is the preview flag, so 1 means that a preview was made.
  EXPECT_EQ(b.result, 1);
  EXPECT_TRUE(b.r.hasPreview());
  const mediaInfoRecord rec = b.r.record();
  EXPECT_EQ(rec.type(), mtBMP);
  // 640 and not 100: the size is the source size of the report.
  EXPECT_EQ(rec.width(), 640);
  EXPECT_EQ(rec.height(), 480);
  // The report carries no bit count, so this word keeps its initial 0 although the file says 24.
  EXPECT_EQ(rec.word2(), 0);
  EXPECT_EQ(b.r.req.previewWidth, 64);
  // Takes the fake engine out again, so that later tests do not get its preview.
  setMiImagingHooks(nullptr);
}

TEST(miBMP, Texts) {
  mediaInfoRecord r = miNewRecord(mtBMP);
  r.setWord2(24);
  r.setSize(1024, 768);
  r.setHalves8(96, 96);
  // Both texts are separate blocks that the caller must free.
  strBlock kind = miBmpKindText(r), details = miBmpDetailsText(r);
  EXPECT_EQ(strView(kind), u"BMP, 96 dpi, 24 Bit");
  EXPECT_EQ(strView(details), u"1024 x 768, 96 dpi, 24 bit BMP");
  memFreeDA(&kind);
  memFreeDA(&details);
}

}  // namespace
