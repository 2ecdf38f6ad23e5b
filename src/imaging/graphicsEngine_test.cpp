/*
 * Runs the picture engine over painted, converted, damaged and corpus pictures, and checks the
 * bytes, sizes, status codes and log lines that come back. Most tests paint a QImage, wrap it in a
 * gdiPicture, encode it to memory or to a preview blob, and compare the result with the plain
 * writer's bytes or with what ImageMagick's identify reports. The LibRaw state, the source hooks
 * and the refused JPEG allocation outlive a single call, so the tests that set them put them back
 * to -1, null and 0. Tests that need ImageMagick, pdftoppm or the corpus are skipped where it is
 * absent.
 */
#include "imaging/graphicsEngine.h"

#include <gtest/gtest.h>

#include <QColorSpace>
#include <QPainter>
#include <cstring>
#include <filesystem>
#include <memory>
#include <random>
#include <sstream>

#include "imagingFixtures_test.h"
#include "platform/jpegEncode.h"
#include "platform/process.h"
#include "platform/tempFolder.h"
#include "prefs/options.h"
#include "prefs/prefsHooks.h"
#include "readers/media/miXpdf.h"
#include "readers/media/pdfBuilder_test.h"
#include "readers/media/movieInfo.h"
#include "system/fileTypeEngine.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

// A picture with detail in it (gradients and a few blocks), decoded.
QImage testImage(int w, int h) {
  // Red grows with x, green with y, and blue is the low byte of x XOR y. In a 64x48 picture the
  // pixel (32, 12) gets red 127, green 63 and blue 44.
  QImage image(w, h, QImage::Format_RGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, qRgb(x * 255 / w, y * 255 / h, (x ^ y) & 0xFF));
  return image;
}

std::string writeTemp(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir() + "/" + name, bytes);
}

// ---- encoding ----

TEST(Encoding, FormatCodesChooseTheEncoder) {
  ownedPicture p(gdiPicture::fromImage(testImage(64, 48)));
  // A format code the engine does not know, such as 12345, is written as PNG instead of failing.
  // The same picture is encoded for every row, so encoding must not change it.
  struct row {
    uint32_t format;
    uint32_t quality;
    std::string magic;
  } rows[] = {
      {picPng, 0, "\x89PNG"}, {12345, 0, "\x89PNG"}, {picJpeg, 95, "\xFF\xD8\xFF\xE0"},
      {picBmp, 0, "BM"},      {picGif, 0, "GIF89a"}, {picTiff, 0, "II*"},
  };
  for (const row& r : rows) {
    ownedBytes out;
    ASSERT_EQ(gdiEncodeToMemory(p.get(), &out.p, &out.n, r.format, r.quality), stOk) << r.format;
    EXPECT_EQ(out.bytes().substr(0, r.magic.size()), r.magic) << r.format;
  }
}

TEST(Encoding, ImageMagickReadsWhatWeWrite) {
  REQUIRE_MAGICK();
  // Neither 321 nor 123 is a multiple of 8, so the JPEG encoder has to fill up its last blocks
  // while the header keeps the true size.
  ownedPicture p(gdiPicture::fromImage(testImage(321, 123)));
  struct row {
    uint32_t format;
    uint32_t quality;
    std::string identified;  // %m %w %h %Q
  } rows[] = {
      {picJpeg, 50, "JPEG 321 123 50"}, {picJpeg, 95, "JPEG 321 123 95"}, {picPng, 0, "PNG 321 123 "},
      {picTiff, 0, "TIFF 321 123 "},    {picBmp, 0, "BMP3 321 123 "},     {picGif, 0, "GIF 321 123 "},
  };
  for (const row& r : rows) {
    ownedBytes out;
    ASSERT_EQ(gdiEncodeToMemory(p.get(), &out.p, &out.n, r.format, r.quality), stOk);
    std::string file = writeTemp("pic", out.bytes());
    // For the formats other than JPEG the text is cut after its last blank, so "PNG 321 123 92"
    // becomes "PNG 321 123 ". That is why those rows of the table end in a blank.
    std::string got = identify(file, "%m %w %h %Q");
    // %Q is the quality for JPEG; ImageMagick prints a default for the others.
    if (r.format != picJpeg) got = got.substr(0, got.rfind(' ') + 1);
    EXPECT_EQ(got, r.identified);
  }
}

TEST(Encoding, EncoderListAndFailures) {
  const gdiEncoder* e = nullptr;
  EXPECT_EQ(gdiEncoderClsid(u"image/jpeg", &e), 1);
  ASSERT_NE(e, nullptr);
  EXPECT_STREQ(e->qtFormat, "jpeg");
  // GIF has a place in the list but no Qt format name, so a found index does not promise a usable
  // qtFormat.
  EXPECT_EQ(gdiEncoderClsid(u"image/gif", &e), 2);
  EXPECT_EQ(e->qtFormat, nullptr);
  // A miss also sets the output to null, so the entry from the call before cannot be taken for a
  // result. The output pointer itself may be null, as the last call shows.
  EXPECT_EQ(gdiEncoderClsid(u"image/JPEG", &e), -1);  // the text must match exactly
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(gdiEncoderClsid(u"image/x-unknown", nullptr), -1);

  // A picture without pixels: nothing handed out, and the line is logged.
  engineOptions opt;
  ownedPicture broken;
  const char junk[] = "definitely not a picture";
  // Decoding bytes that are no picture still returns stOk and hands out an object. The failure
  // shows only in its status and its zero width, so a caller has to look at those.
  ASSERT_EQ(gdiDecodeFromMemory(junk, sizeof junk, broken.out()), stOk);
  EXPECT_EQ(broken->width(), 0u);
  EXPECT_EQ(broken->status(), gdiUnknownImageFormat);
  ownedBytes out;
  // A count other than 0 beforehand proves that the failing call clears it.
  out.n = 7;
  EXPECT_EQ(gdiEncodeToMemory(broken.get(), &out.p, &out.n, picJpeg, 50), stFail);
  EXPECT_EQ(out.p, nullptr);
  EXPECT_EQ(out.n, 0u);
  EXPECT_TRUE(opt.logged("failed to save image to stream! 13 - 48653/"));
}

// The JPEG's direct road gives the writer's bytes, and gdiEncodeToMemory
// gives them too.
void expectWritersJpeg(const QImage& image, int quality, const std::string& what) {
  // Encodes the same pixels three ways: by the writer, by the direct road and through
  // gdiEncodeToMemory. All three must agree to the last byte, not just look alike.
  const std::string writer = encoded(image, "jpeg", quality);
  ASSERT_TRUE(startsJfif(writer)) << what;
  ownedBytes direct;
  direct.p = gdiJpegDirect(image, uint32_t(quality), &direct.n);
  // Null means that the direct road declined the picture. gdiEncodeToMemory would then fall back
  // to the writer and still match, so without this check a lost direct road would go unnoticed.
  ASSERT_NE(direct.p, nullptr) << what;
  // The comparison sits inside EXPECT_TRUE so that a mismatch prints the two sizes and not two
  // whole binary files.
  EXPECT_TRUE(direct.bytes() == writer) << what << ": " << direct.n << " bytes, the writer's " << writer.size();
  ownedPicture p(gdiPicture::fromImage(image));
  ownedBytes out;
  ASSERT_EQ(gdiEncodeToMemory(p.get(), &out.p, &out.n, picJpeg, uint32_t(quality)), stOk) << what;
  EXPECT_TRUE(out.bytes() == writer) << what;
}

// The fixed seed gives the same pixels on every run, so a failure can be repeated. The noise is
// drawn with random alpha and then converted, which gives the formats with an alpha channel varied
// values there too.
QImage noise(int w, int h, QImage::Format f, uint32_t seed) {
  std::mt19937 random(seed);
  QImage image(w, h, QImage::Format_ARGB32);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) image.setPixel(x, y, random());
  return image.convertToFormat(f);
}

TEST(Encoding, JpegBytesEqualTheWritersForEveryLayout) {
  // Sides such as 1, 7, 17 and 33 leave partly filled blocks at the edges, and 1000x3 and 3x1000
  // do so in very long or very short rows. Quality 0 and 150 try the ends of the range: the direct
  // road must treat them just as the writer does.
  struct row {
    int w, h;
    QImage::Format format;
    int quality;
  } rows[] = {
      {1, 1, QImage::Format_RGB32, 50},       {2, 3, QImage::Format_RGB32, 50},
      {7, 5, QImage::Format_RGB32, 50},       {16, 16, QImage::Format_RGB32, 50},
      {17, 9, QImage::Format_RGB32, 50},      {256, 192, QImage::Format_RGB32, 50},
      {1000, 3, QImage::Format_RGB32, 50},    {3, 1000, QImage::Format_RGB32, 50},
      {321, 123, QImage::Format_RGB32, 0},    {321, 123, QImage::Format_RGB32, 1},
      {321, 123, QImage::Format_RGB32, 25},   {321, 123, QImage::Format_RGB32, 75},
      {321, 123, QImage::Format_RGB32, 95},   {321, 123, QImage::Format_RGB32, 100},
      {321, 123, QImage::Format_RGB32, 150},  {255, 191, QImage::Format_ARGB32, 50},
      {255, 191, QImage::Format_ARGB32_Premultiplied, 50},
      {255, 191, QImage::Format_RGB888, 50},  {1, 1, QImage::Format_RGB888, 90},
      {255, 191, QImage::Format_Grayscale8, 50}, {1, 1, QImage::Format_Grayscale8, 50},
      {33, 65, QImage::Format_Grayscale8, 100},
  };
  for (const row& r : rows) {
    const std::string what = std::to_string(r.w) + "x" + std::to_string(r.h) + " format " +
                             std::to_string(int(r.format)) + " q" + std::to_string(r.quality);
    // The seed depends on the size alone: 255x191 gives 255 * 7 + 191 = 1976 for each format, so
    // the layouts of that size start from the same noise.
    expectWritersJpeg(noise(r.w, r.h, r.format, uint32_t(r.w * 7 + r.h)), r.quality, what + " noise");
    expectWritersJpeg(testImage(r.w, r.h).convertToFormat(r.format), r.quality, what);
  }
}

// The resolution in either unit, the texts and the colour profile, as the
// writer puts them beside the pixels.
TEST(Encoding, JpegSegmentsEqualTheWriters) {
  const QImage base = testImage(97, 61);
  struct dpm {
    int x, y;
  } resolutions[] = {{3780, 3780}, {2835, 2835}, {3937, 3937}, {10000, 5000}, {1, 1}, {4000000, 1234}};
  // 3780 dots per metre are 96 per inch (3780 * 0.0254 = 96.01), and 10000 are 100 per centimetre.
  // The value 1 rounds to 0 in both units. 4000000 is 101600 per inch, more than JFIF's 16-bit
  // density field can hold, but 40000 per centimetre, which fits.
  for (const dpm& d : resolutions) {
    for (QImage::Format f : {QImage::Format_RGB32, QImage::Format_Grayscale8}) {
      QImage image = base.convertToFormat(f);
      image.setDotsPerMeterX(d.x);
      image.setDotsPerMeterY(d.y);
      expectWritersJpeg(image, 50, "dpm " + std::to_string(d.x) + " " + std::to_string(d.y));
    }
  }
  QImage texts = base;
  texts.setText("Description", "a picture");
  texts.setText("zeta", "last \u00e9t\u00e9");
  texts.setText("\u00c4rger", "non-ASCII key");
  // A JPEG segment has a 16-bit length, so 70000 characters cannot fit into one; the direct road
  // has to deal with the excess as the writer does. The keys are set out of alphabetical order, so
  // the order of the segments is compared as well.
  texts.setText("Author", QString(70000, QChar('a')));
  texts.setText("gone", "");
  expectWritersJpeg(texts, 50, "texts");
  expectWritersJpeg(texts.convertToFormat(QImage::Format_Grayscale8), 50, "grey texts");

  QImage profiled = base;
  profiled.setColorSpace(QColorSpace(QColorSpace::DisplayP3));
  // With an empty profile the comparisons below would hold without any profile segment being
  // written.
  ASSERT_FALSE(profiled.colorSpace().iccProfile().isEmpty());
  expectWritersJpeg(profiled, 50, "Display P3");
  expectWritersJpeg(profiled.convertToFormat(QImage::Format_RGB888), 50, "Display P3, 24 bits");
  QImage greyProfiled = base.convertToFormat(QImage::Format_Grayscale8);
  greyProfiled.setColorSpace(QColorSpace(QColorSpace::SRgb));
  expectWritersJpeg(greyProfiled, 50, "grey with a profile");
  // A profile of more than one segment: sRGB's with room after its tags.
  QByteArray large = QColorSpace(QColorSpace::SRgb).iccProfile();
  // One APP2 segment carries at most 65519 bytes of a profile beside its marker text and
  // numbering, so 140000 bytes need three.
  large.append(QByteArray(140000 - large.size(), '\0'));
  // An ICC profile starts with its own length, high byte first. 140000 is 0x000222E0, so the first
  // four bytes become 00 02 22 E0 and agree with the padded data.
  for (int i = 0; i < 4; ++i) large[i] = char(uint32_t(large.size()) >> (24 - 8 * i));
  QImage split = base;
  split.setColorSpace(QColorSpace::fromIccProfile(large));
  // Proves that Qt accepted the padded profile and kept its full length; a shortened one might fit
  // a single segment and leave the splitting untested.
  ASSERT_EQ(split.colorSpace().iccProfile().size(), 140000);
  expectWritersJpeg(split, 50, "a profile of 140000 bytes");
}

// What the direct road does not cover goes through the writer, with its
// bytes: other pixel formats, and a refused allocation.
TEST(Encoding, JpegFallsBackToTheWriter) {
  QImage colours = testImage(40, 30);
  QImage indexed = colours.convertToFormat(QImage::Format_Indexed8);
  // Going through Grayscale8 first gives an indexed picture whose colour table holds only greys,
  // beside the one with a coloured table.
  QImage greyTable = colours.convertToFormat(QImage::Format_Grayscale8).convertToFormat(QImage::Format_Indexed8);
  for (const QImage& image : {indexed, greyTable, colours.convertToFormat(QImage::Format_Mono),
                              colours.convertToFormat(QImage::Format_RGB16),
                              colours.convertToFormat(QImage::Format_RGBA8888),
                              colours.convertToFormat(QImage::Format_Grayscale16)}) {
    ownedBytes direct;
    direct.p = gdiJpegDirect(image, 50, &direct.n);
    EXPECT_EQ(direct.p, nullptr) << image.format();
    ownedPicture p(gdiPicture::fromImage(image));
    ownedBytes out;
    ASSERT_EQ(gdiEncodeToMemory(p.get(), &out.p, &out.n, picJpeg, 50), stOk) << image.format();
    EXPECT_TRUE(out.bytes() == encoded(image, "jpeg", 50)) << image.format();
  }
  // Noise at quality 100 outgrows the first buffer: its first allocation
  // and its growth refused in turn.
  const QImage busy = noise(300, 200, QImage::Format_RGB32, 5);
  // Refusing the first allocation stops the direct road before it has a buffer, and refusing the
  // second stops it with a part of the file already written. In both cases it must give null and a
  // count of 0, so that no partial JPEG gets out.
  for (int nth : {1, 2}) {
    pf::jpegEncodeRefuseAllocation(nth);
    ownedBytes direct;
    direct.p = gdiJpegDirect(busy, 100, &direct.n);
    EXPECT_EQ(direct.p, nullptr) << nth;
    EXPECT_EQ(direct.n, 0u);
    ownedPicture p(gdiPicture::fromImage(busy));
    ownedBytes out;
    // This is an EXPECT because an ASSERT would return before the next line, and the refusal would
    // then stay set for the tests that follow.
    EXPECT_EQ(gdiEncodeToMemory(p.get(), &out.p, &out.n, picJpeg, 100), stOk);
    pf::jpegEncodeRefuseAllocation(0);
    EXPECT_TRUE(out.bytes() == encoded(busy, "jpeg", 100)) << nth;
  }
  ownedBytes none;
  // An empty image has no pixels to encode and gives null, and a null picture makes
  // gdiEncodeToMemory return stFail; neither may crash.
  none.p = gdiJpegDirect(QImage(), 50, &none.n);
  EXPECT_EQ(none.p, nullptr);
  EXPECT_EQ(gdiEncodeToMemory(nullptr, &none.p, &none.n, picJpeg, 50), stFail);
}

// The previews of the corpus's pictures as the scan makes them (the quick
// scaled read at 256, the redraw at 640, turned by an orientation): the
// direct road's bytes are the writer's.
TEST(Encoding, CorpusPreviewsEqualTheWriters) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  std::string list;
  // The parentheses are separate arguments to find. Without them "-type f" would bind only to the
  // first name, and folders named like the other pictures would be listed too.
  testenv::run({"find", corpus, "-type", "f", "(", "-iname", "*.jpg", "-o", "-iname", "*.jpeg", "-o", "-iname",
                "*.png", "-o", "-iname", "*.gif", "-o", "-iname", "*.bmp", "-o", "-iname", "*.tif", "-o", "-iname",
                "*.tiff", ")"},
               &list);
  engineOptions opt;
  int checked = 0;
  std::istringstream lines(list);
  for (std::string file; std::getline(lines, file);) {
    path p(file);
    for (int16_t edge : {int16_t(256), int16_t(640)}) {
      ownedPicture picture(gdiLoadImageFile(p.s, scaleIfLarger, edge, nullptr));
      if (!picture.get() || !picture->pixels()) continue;
      // Only the larger edge is turned, so the direct road sees both pixels straight from the load
      // and pixels that the engine has rotated.
      if (edge == 640) gdiRotateFlip(picture.get(), gdiOrientationToRotateFlip(6), nullptr);
      const QImage& image = *picture->pixels();
      ownedBytes direct;
      direct.p = gdiJpegDirect(image, 50, &direct.n);
      if (!direct.p) continue;  // a format the writer encodes
      EXPECT_TRUE(direct.bytes() == encoded(image, "jpeg", 50)) << file << " at " << edge;
      ++checked;
    }
  }
  // Each file gives at most two checks, so more than 60 means that at least 31 pictures went down
  // the direct road.
  EXPECT_GT(checked, 60);
}

// ---- preview buffers ----

TEST(Blobs, MadeFromBytes) {
  std::string bytes(1000, 'x');
  ownedBlob blob;
  gdiBlobFromBytes(&blob.b, bytes.data(), bytes.size());
  EXPECT_EQ(blob.b.elementSize, 1u);
  EXPECT_EQ(blob.b.count, 1000u);
  // The buffer has 6 bytes of room beyond its 1000 bytes of content, so capacity must not be read
  // as the length.
  EXPECT_EQ(blob.b.capacity, 1006u);
  EXPECT_NE(blob.b.mutex, uHandle(0));
  EXPECT_EQ(blob.bytes(), bytes);

  // A length of 0 leaves the output as the caller gave it.
  imgBlob untouched;
  // The pattern makes any written byte visible. It fills the pointer and the mutex handle too, so
  // this blob must not be freed.
  std::memset(&untouched, 0x5A, sizeof untouched);
  gdiBlobFromBytes(&untouched, bytes.data(), 0);
  for (size_t i = 0; i < sizeof untouched; ++i) ASSERT_EQ(reinterpret_cast<uint8_t*>(&untouched)[i], 0x5A);
  gdiBlobFromBytes(nullptr, bytes.data(), 10);  // no output: nothing happens
}

TEST(Blobs, MakersWithoutBytesGiveAnAllZeroRecord) {
  const imgBlob zero{};
  // Compares the whole record, so a capacity or mutex left behind by a failed maker shows up as
  // well as a data pointer.
  auto isZero = [&](const imgBlob& b) { return std::memcmp(&b, &zero, sizeof b) == 0; };
  ownedBlob a, b, c, d;
  const char junk[] = "junk";
  gdiThumbBlobFromBytes(&a.b, junk, sizeof junk, 160, scaleAlways, nullptr);
  EXPECT_TRUE(isZero(a.b));
  path missing(testenv::root() + "/no-such-file.jpg");
  gdiPreviewBlob(&b.b, missing.s, scaleAlways, 160, nullptr, prvDecoded);
  EXPECT_TRUE(isZero(b.b));
  gdiEncodeBlob(&c.b, nullptr, picJpeg, 50);
  EXPECT_TRUE(isZero(c.b));
  path text(writeTemp("notes.txt", "plain text"));
  gdiPreviewBlob(&d.b, text.s, scaleAlways, 160, nullptr, prvByType);
  EXPECT_TRUE(isZero(d.b));
}

TEST(Blobs, RawSourceSettlesTheLibRawState) {
  path file(writeTemp("x.cr2", "raw"));
  // -1 stands for a state not yet known. Asking for a raw preview turns it into 0 here, while a
  // known 0 or 1 is left alone. The three bytes in the file are no raw picture, so there is no
  // preview even at 1.
  for (int32_t before : {-1, 0, 1}) {
    setRawLibState(before);
    ownedBlob out;
    imgSizeReport report{};
    gdiPreviewBlob(&out.b, file.s, scaleAlways, 160, &report, prvRawLib);
    EXPECT_FALSE(imgBlobHasData(out.b));
    EXPECT_EQ(rawLibState(), before == -1 ? 0 : before);
  }
  // The preferences ask through their hook, which settles an unknown state.
  setRawLibState(-1);
  EXPECT_FALSE(prefsImaging().rawPreviewAvailable());
  EXPECT_EQ(rawLibState(), 0);
  setRawLibState(1);
  EXPECT_TRUE(prefsImaging().rawPreviewAvailable());
  // Back to unknown, so that later tests do not inherit the pretended LibRaw.
  setRawLibState(-1);
}

TEST(Blobs, PreferencesBitmapsArePictures) {
  const prefsImagingHooks& hooks = prefsImaging();
  EXPECT_TRUE(hooks.picturesDecodable());
  path png(writeTemp("map.png", encoded(testImage(30, 20), "png")));
  uint64_t bitmap = hooks.bitmapFromFile(png.s);
  ASSERT_NE(bitmap, 0u);
  // The handle is the address of a gdiPicture carried as a 64-bit number, with 0 for failure. It
  // has to go back through deleteBitmap to be released.
  EXPECT_EQ(reinterpret_cast<gdiPicture*>(uintptr_t(bitmap))->width(), 30u);
  hooks.deleteBitmap(bitmap);
  path text(writeTemp("map.jpg", "no picture"));
  EXPECT_EQ(hooks.bitmapFromFile(text.s), 0u);
  EXPECT_EQ(hooks.smallIconBitmap(123), 0u);  // no icons registered
}

TEST(Blobs, ViewerSourceWithoutViewerReportsNotFound) {
  path file(writeTemp("x.psd", "8BPS"));
  ownedBlob out;
  imgSizeReport report{};
  // The file does exist: stFileNotFound here says that no viewer is there to draw it, so the
  // status alone does not prove a missing file.
  gdiPreviewBlob(&out.b, file.s, scaleAlways, 160, &report, prvViewer);
  EXPECT_FALSE(imgBlobHasData(out.b));
  EXPECT_EQ(report.status, stFileNotFound);

  // A registered viewer is asked, and its picture becomes the preview.
  gdiSourceHooks hooks{};
  hooks.viewerThumbImage = [](const strBlock&, uint8_t, int16_t, imgSizeReport*) -> gdiPicture* {
    return solid(40, 30, 0xFF00FF00);
  };
  setGdiSourceHooks(&hooks);
  ownedBlob viewed;
  gdiPreviewBlob(&viewed.b, file.s, scaleAlways, 160, nullptr, prvViewer);
  // The hooks live on this test's stack and apply to the whole engine, so they are taken out
  // before the test ends.
  setGdiSourceHooks(nullptr);
  // The picture keeps its 40x30 although the edge is 160 and the mode is scaleAlways: a viewer's
  // small picture is not enlarged.
  EXPECT_EQ(previewSize(viewed.bytes()), QSize(40, 30));
}

TEST(Blobs, FailsafeRedrawsWhatCannotBeEncoded) {
  // The GIF writer refuses sides beyond 65,535 pixels; the redraw at the
  // longest side (cut to 32,767 by the edge's width) can be written.
  engineOptions opt;
  // Scaling 70000 down to 32767 would bring the height of 1 below one pixel, so the redraw must
  // also keep it from becoming 0.
  ownedPicture wide(solid(70000, 1, 0xFF336699, QImage::Format_RGB32));
  ownedBlob out;
  gdiEncodeBlob(&out.b, wide.get(), picGif, 0);
  ASSERT_TRUE(imgBlobHasData(out.b));
  EXPECT_EQ(out.bytes().substr(0, 6), "GIF89a");
  EXPECT_TRUE(opt.logged("used failsafe to obtain photo."));
  EXPECT_EQ(wide->width(), 70000u);  // the caller's picture is left as it was
}

// ---- decoding ----

TEST(Decoding, SizeFromBytes) {
  std::string png = encoded(testImage(77, 33), "png");
  // Filled with other values first, to show that all four fields are written.
  gdiRect r{1, 2, 3, 4};
  gdiImageSizeFromBytes(&r, png.data(), png.size());
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.width, 77);
  EXPECT_EQ(r.height, 33);
  // 20 bytes hold the 8-byte signature, the length and type of the first chunk and the width, but
  // not the height. Both sides then become 0; the width already read is not kept.
  gdiImageSizeFromBytes(&r, png.data(), 20);  // cut within the header
  EXPECT_EQ(r.width, 0);
  EXPECT_EQ(r.height, 0);
  // The bogus address shows that the failing call sets the output to null. A length of 0 is
  // refused with stFail, unlike bytes that are no picture, which give stOk and an empty object.
  gdiPicture* p = reinterpret_cast<gdiPicture*>(1);
  EXPECT_EQ(gdiDecodeFromMemory(png.data(), 0, &p), stFail);
  EXPECT_EQ(p, nullptr);
}

// Pictures that ImageMagick makes in the kinds the engine decodes.
TEST(Decoding, ImageMagickKinds) {
  REQUIRE_MAGICK();
  std::string dir = testenv::freshDir();
  struct row {
    const char* name;
    std::vector<std::string> options;
  } rows[] = {
      {"baseline.jpg", {}},
      {"progressive.jpg", {"-interlace", "Plane"}},
      {"grey.jpg", {"-colorspace", "Gray"}},
      {"cmyk.jpg", {"-colorspace", "CMYK"}},
      {"pic.png", {}},
      {"alpha.png", {"-alpha", "set", "-channel", "A", "-evaluate", "set", "50%"}},
      {"pic.gif", {}},
      {"pic.tif", {}},
      {"pic.bmp", {}},
  };
  for (const row& r : rows) {
    std::string file = dir + "/" + r.name;
    std::vector<std::string> args{"-size", "203x101", "gradient:red-blue"};
    // The options go between the picture and the file name, because ImageMagick applies them in
    // the order given, to the picture already read.
    args.insert(args.end(), r.options.begin(), r.options.end());
    args.push_back(file);
    ASSERT_TRUE(convert(args)) << r.name;
    std::string bytes = testenv::readFile(file);
    ownedPicture p;
    ASSERT_EQ(gdiDecodeFromMemory(bytes.data(), bytes.size(), p.out()), stOk);
    EXPECT_EQ(p->width(), 203u) << r.name;
    EXPECT_EQ(p->height(), 101u) << r.name;
    ASSERT_NE(p->pixels(), nullptr) << r.name;
    // Red at the top, blue at the bottom, whatever the colour model.
    QColor left = p->pixels()->pixelColor(101, 0), right = p->pixels()->pixelColor(101, 100);
    if (std::string(r.name) != "grey.jpg") {
      EXPECT_GT(left.red(), left.blue()) << r.name;
      EXPECT_GT(right.blue(), right.red()) << r.name;
    }
  }
}

// Truncated and bit-flipped pictures give no picture or a picture, never a
// fault (the sanitizers watch).
TEST(Decoding, DamagedBytes) {
  QImage image = testImage(120, 90);
  std::mt19937 rng(46);
  ownedPicture source(gdiPicture::fromImage(image));
  for (uint32_t format : {picJpeg, picPng, picGif, picBmp, picTiff}) {
    ownedBytes encodedBytes;
    ASSERT_EQ(gdiEncodeToMemory(source.get(), &encodedBytes.p, &encodedBytes.n, format, 80), stOk);
    std::string good = encodedBytes.bytes();
    // The cuts run from a single byte to one byte short of the whole file, so they fall in the
    // signature, the headers and the pixel data.
    for (size_t cut : {size_t(1), size_t(8), size_t(30), good.size() / 2, good.size() - 1}) {
      ownedPicture p;
      // A picture handed out with stOk may still have no pixels, so it is encoded as well. The
      // result is not checked, since either outcome is allowed.
      if (gdiDecodeFromMemory(good.data(), cut, p.out()) != stOk) continue;
      ownedBytes out;
      gdiEncodeToMemory(p.get(), &out.p, &out.n, picJpeg, 50);
    }
    for (int round = 0; round < 40; ++round) {
      std::string bad = good;
      // Flips one bit at a random place, eight times a round. The fixed seed of 46 repeats the
      // same damage on every run.
      for (int flips = 0; flips < 8; ++flips) bad[rng() % bad.size()] ^= char(1 << (rng() % 8));
      ownedBlob out;
      gdiThumbBlobFromBytes(&out.b, bad.data(), bad.size(), 64, scaleAlways, nullptr);
      if (imgBlobHasData(out.b)) {
        EXPECT_TRUE(startsJfif(out.bytes()));
      }
    }
  }
}

// Every picture of the shared corpus decodes to the size identify reports.
TEST(Decoding, CorpusPictures) {
  std::string corpus = testenv::corpusDir();
  if (corpus.empty()) GTEST_SKIP() << "corpus absent";
  REQUIRE_MAGICK();
  std::string list;
  testenv::run({"find", corpus, "-type", "f", "(", "-iname", "*.jpg", "-o", "-iname", "*.jpeg", "-o", "-iname",
                "*.png", "-o", "-iname", "*.gif", "-o", "-iname", "*.bmp", "-o", "-iname", "*.tif", "-o", "-iname",
                "*.tiff", ")"},
               &list);
  int checked = 0;
  std::istringstream lines(list);
  for (std::string file; std::getline(lines, file);) {
    std::string size = identify(file, "%w %h");
    if (size.empty()) continue;  // ImageMagick cannot read it either
    path p(file);
    imgSizeReport report{};
    // Edge 0 loads the picture at its full size, which is what identify reports.
    ownedPicture picture(gdiLoadImageFile(p.s, 0, 0, &report));
    ASSERT_NE(picture.get(), nullptr) << file;
    EXPECT_EQ(std::to_string(picture->width()) + " " + std::to_string(picture->height()), size) << file;
    ownedBlob preview;
    gdiPreviewBlob(&preview.b, p.s, scaleAlways, 160, nullptr, prvDecoded);
    EXPECT_TRUE(startsJfif(preview.bytes())) << file;
    ++checked;
  }
  EXPECT_GT(checked, 0);
}

// ---- small makers ----

// Bounding box of the pixels of a colour.
QRect boxOf(const QImage& image, QRgb colour) {
  // The box starts empty and grows by one pixel for each match, so it stays empty when the colour
  // does not occur. Alpha is masked off on both sides.
  QRect box;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      if ((image.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) box |= QRect(x, y, 1, 1);
  return box;
}

TEST(Icons, DrawnSizeAndOffset) {
  // A 16 pixel icon is doubled to 32 and a 32 pixel one keeps its size; both sit at (48 - 32) / 2
  // = 8. A 40 pixel icon is stretched over the whole canvas of 48, so no background is left to
  // check.
  struct row {
    int icon;
    QRect drawn;
  } rows[] = {
      {16, QRect(8, 8, 32, 32)},
      {32, QRect(8, 8, 32, 32)},
      {40, QRect(0, 0, 48, 48)},
  };
  for (const row& r : rows) {
    ownedPicture icon(solid(r.icon, r.icon, 0xFFFF0000));
    ownedPicture canvas(gdiIconToImage(icon.get(), 48, 0x00FF0000));  // blue background (COLORREF)
    ASSERT_NE(canvas.get(), nullptr);
    EXPECT_EQ(canvas->width(), 48u);
    EXPECT_EQ(canvas->pixels()->format(), QImage::Format_ARGB32);
    EXPECT_EQ(boxOf(*canvas->pixels(), 0xFFFF0000), r.drawn) << r.icon;
    if (r.drawn.x() > 0) {
      EXPECT_EQ(canvas->pixels()->pixel(0, 0), 0xFF0000FFu);
    }
  }
  gdiRect size{};
  ownedPicture icon(solid(24, 20, 0xFF000000));
  gdiIconSize(&size, icon.get());
  EXPECT_EQ(size.width, 24);
  EXPECT_EQ(size.height, 20);
}

TEST(Icons, FilledBitmapAndHandle) {
  // The colour is a COLORREF with red in the lowest byte: 0x00332211 is red 11, green 22, blue 33,
  // which reads 0xFF112233 as an opaque ARGB pixel.
  ownedPicture filled(gdiFilledBitmap(5, 3, 0x00332211));
  ASSERT_NE(filled.get(), nullptr);
  EXPECT_EQ(filled->pixels()->format(), QImage::Format_ARGB32);
  EXPECT_EQ(filled->pixels()->pixel(4, 2), 0xFF112233u);
  EXPECT_EQ(gdiFilledBitmap(0, 3, 0), nullptr);
  // The handle is an image of its own that the caller must delete; the filled picture keeps its
  // own pixels.
  std::unique_ptr<QImage> handle(gdiToHBitmap(filled.get()));
  ASSERT_NE(handle, nullptr);
  EXPECT_EQ(handle->pixel(0, 0), 0xFF112233u);
  EXPECT_EQ(gdiToHBitmap(nullptr), nullptr);
}

TEST(Kinds, NeedsViewer) {
  struct row {
    const char* name;
    bool viewer;
  } rows[] = {{"a.heic", true}, {"a.HIF", true},  {"a.psd", true},   {"a.webp", true}, {"a.avif", true},
              {"a.eps", true},  {"a.svg", true},  {"a.exr", true},   {"a.dcm", true},  {"a.gpr", true},
              {"a.jpg", false}, {"a.png", false}, {"a.tiff", false}, {"noext", false}};
  for (const row& r : rows) {
    path p(std::string("/pictures/") + r.name);
    EXPECT_EQ(gdiNeedsViewer(p.s), r.viewer) << r.name;
  }
  EXPECT_TRUE(gdiNeedsViewerCode(ftCode("HIF")));
  EXPECT_TRUE(gdiNeedsViewerCode(ftCode("HEIC")));
  // The path form accepts "a.dcm" in lower case, but the code form does not fold this one, so a
  // caller that holds a code has to pass it in upper case.
  EXPECT_FALSE(gdiNeedsViewerCode(ftCode(".dcm")));  // DICOM only in upper case
  EXPECT_FALSE(gdiNeedsViewerCode(ftCode(".JPG")));
}

// The readers reach the engine through their hook: a PDF's first page from
// pdftoppm becomes a preview.
TEST(ReaderHooks, PdfPreview) {
  std::string pdftoppm = pf::findProgram("pdftoppm");
  if (pdftoppm.empty()) GTEST_SKIP() << "pdftoppm absent";
  engineOptions opt;
  optionsRecord* r = optRecord();
  r->xpdfFound = 1;
  memFreeDA(&r->prfScnXpdfPath);
  // The option holds the folder of the tools, not the program's path. The old value is freed first
  // because the assignment would lose its buffer.
  r->prfScnXpdfPath = strFromFileName(std::filesystem::path(pdftoppm).parent_path().string());
  // Tools found earlier are dropped before the search, so that the lookup uses the folder just
  // set.
  xpdfRelease();
  xpdfFindTools(r->prfScnXpdfPath, true, true);
  path pdf(writeTemp("a4.pdf", pdftest::build({})));
  imgSizeReport report{};
  xpdfFileInfo info{};
  DA blob = XpdfThumbnail(pdf.s, 640, &report, 0, &info);
  // The bytes are copied before the blob is freed; a blob without data gives an empty string, and
  // the size checks then fail.
  std::string bytes = blob.capacity && blob.count ? std::string(reinterpret_cast<char*>(blob.data), blob.count) : "";
  memFreeDA(&blob);
  QSize size = previewSize(bytes);
  EXPECT_EQ(std::max(size.width(), size.height()), 640);
  EXPECT_EQ(size.height(), 640);  // portrait
  EXPECT_EQ(report.height, 640);
  EXPECT_EQ(info.resolution, 109);
  EXPECT_TRUE(opt.logged("preview loaded from ppm. 109dpi/"));
  // rfind with position 0 matches only at the start of the name, so this checks that the
  // intermediate page files have been removed.
  for (const auto& e : std::filesystem::directory_iterator(pf::privateTempFolder()))
    EXPECT_EQ(e.path().filename().string().rfind("hlvPDFthumb", 0), std::string::npos) << e.path();
  xpdfRelease();
}

TEST(MovieLine, Parts) {
  engineOptions opt;
  movieInfoRecord r{};
  r.width = 1920;
  r.height = 1080;
  r.videoCodec = ftCode("avc1");
  r.duration = 12.5;
  r.bitRate = 4500;
  r.frameRate = 25;
  r.previewWidth = 320;
  r.previewHeight = 0;
  // The error has three forms: -1 is printed as "-1L", -2 as the unsigned 4294967294 (2^32 - 2),
  // and 0 leaves the part out. The preview part needs a height as well, so 320x0 prints nothing.
  r.error = -1;
  gdiMovieInfoText(r);
  r.previewHeight = 180;
  r.error = -2;
  r.videoCodec = ftCode("mp4v");
  gdiMovieInfoText(r);
  r.error = 0;
  r.videoCodec = ftCode("DX5 ");  // trailing blank kept
  gdiMovieInfoText(r);
  std::vector<std::string> lines = opt.lines();
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_NE(lines[0].find("movieInfo: 1920x1080 px; avc1 ; 12.500000 sec.; 4500 kbps; 25.000000 fpsmovErr: -1L"),
            std::string::npos);
  EXPECT_NE(lines[1].find("25.000000 fpsprv: 320x180 pixels; movErr: 4294967294"), std::string::npos);
  // The four characters "DX5 " are followed by the separator's own blank, which makes two blanks
  // before the semicolon.
  EXPECT_NE(lines[2].find("px; DX5  ; 12.5"), std::string::npos);
  EXPECT_EQ(lines[2].find("movErr"), std::string::npos);
}

}  // namespace
