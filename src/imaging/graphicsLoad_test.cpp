/*
 * Checks the loading of picture files and PPM data, the thumbnails made from them, and the row
 * helpers beneath. PPM input is mostly built in memory with a pixel pattern computed from the
 * coordinates, so that single pixels can be compared exactly; other pictures come from ImageMagick
 * or Qt's encoders. Tables of rows drive most tests, and reports or outputs are often preset to
 * odd values to show whether the code wrote to them. Tests that need ImageMagick begin with
 * REQUIRE_MAGICK, before they convert anything.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <memory>
#include <thread>
#include <vector>

#include "imaging/graphicsEngine.h"
#include "imagingFixtures_test.h"
#include "testEnv.h"

using namespace imgtest;

namespace {

// A P6 file: the header text, then the pixels of a picture whose pixel
// (x, y) is (x, y, x + y) (mod 256), with one byte a sample.
std::string ppm(const std::string& header, int w, int h) {
  // The header is taken as it stands and need not match w and h, which lets tests build files
  // whose header is wrong. An empty header gives bare RGB rows.
  std::string s = header;
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      // The mask wraps larger coordinates: column 639 is stored as 127.
      s += char(x & 0xFF);
      s += char(y & 0xFF);
      s += char((x + y) & 0xFF);
    }
  return s;
}

// Writes the bytes under a directory requested anew for each call and returns what writeFile
// gives, used as the path.
std::string file(const std::string& name, const std::string& bytes) {
  return testenv::writeFile(testenv::freshDir() + "/" + name, bytes);
}

// ---- the PPM header ----

TEST(PpmHeader, Forms) {
  // Refused rows leave the numbers at 0, as these are not compared. The offset is the length of
  // the header text including the one separator after the maximum: "P6x3 2 255\n" has 11
  // characters.
  struct row {
    std::string header;
    bool ok;
    uint32_t w = 0, h = 0, max = 0, offset = 0;
  } rows[] = {
      {"P6\n640 480\n255\n", true, 640, 480, 255, 15},
      {"P6 640  480 255 ", true, 640, 480, 255, 16},                   // runs of blanks
      {"P6\n# made by hand\n640\t\r\n480\n#\n255\r", true, 640, 480, 255, 34},  // comments
      {"P6\n101 7 65535\n", true, 101, 7, 65535, 15},
      {"P6x3 2 255\n", true, 3, 2, 255, 11},                           // any separator after the magic
      {"P5\n3 2 255\n", false},  {"p6\n3 2 255\n", false},  {"P6\n3 2\n", false},
      {"P6\n0 2 255\n", false},  {"P6\n3 0 255\n", false},  {"P6\n3 2 0\n", false},
      {"P6\n3 2 65536\n", false}, {"P6\n3 2 255", false},   {"P6\n-3 2 255\n", false},
      {"P6\n99999999999 2 255\n", false}, {"P6\n3 2 255#x\n", false}, {"P6", false},
      {"P6\n#" + std::string(2000, 'c') + "\n3 2 255\n", false},     // beyond the header window
  };
  for (const row& r : rows) {
    ppmHeader h{};
    statusCode st = gdiParsePpmHeader(reinterpret_cast<const uint8_t*>(r.header.data()), r.header.size(), &h);
    EXPECT_EQ(st == stOk, r.ok) << r.header;
    // A refused header has no fields to compare, and a wrong verdict has already been recorded
    // above.
    if (!r.ok || st != stOk) continue;
    EXPECT_EQ(h.width, r.w) << r.header;
    EXPECT_EQ(h.height, r.h) << r.header;
    EXPECT_EQ(h.maxValue, r.max) << r.header;
    EXPECT_EQ(h.dataOffset, r.offset) << r.header;
    // Three samples a pixel, of one byte below a maximum of 256 and two from there on: 101 x 7 at
    // 65535 makes 4242 bytes.
    EXPECT_EQ(h.dataBytes, uint64_t(r.w) * r.h * (r.max < 256 ? 3 : 6)) << r.header;
  }
  // Sizes whose product does not fit in 64 bits.
  std::string huge = "P6\n4294967295 4294967295 65535\n";
  // Width times height alone still fits in 64 bits here; the factor of 6 for two-byte samples
  // makes it overflow, so this reaches the second multiplication check.
  ppmHeader h{};
  EXPECT_EQ(gdiParsePpmHeader(reinterpret_cast<const uint8_t*>(huge.data()), huge.size(), &h), stInvalid);
}

// ---- PPM files ----

TEST(PpmFiles, PicturesAndTheirPixels) {
  struct row {
    std::string header;
    int w, h;
  } rows[] = {
      {"P6\n640 480\n255\n", 640, 480},
      {"P6\n101 9\n255\n", 101, 9},  // rows of 303 bytes: no column is added
      {"P6\n# comment\n7  5 255\n", 7, 5},
  };
  for (const row& r : rows) {
    std::string bytes = ppm(r.header, r.w, r.h);
    path p(file("x.ppm", bytes));
    imgSizeReport report{};
    // A value the loader must replace with 0, which shows that a successful load writes the
    // status.
    report.status = 77;
    ownedPicture picture(gdiLoadPpm(p.s, 0, &report));
    ASSERT_NE(picture.get(), nullptr) << r.header;
    EXPECT_EQ(picture->width(), uint32_t(r.w));
    EXPECT_EQ(picture->height(), uint32_t(r.h));
    EXPECT_EQ(report.sourceWidth, uint32_t(r.w));
    EXPECT_EQ(report.sourceHeight, uint32_t(r.h));
    EXPECT_EQ(report.status, 0);
    // The picture still owns these pixels, so px is valid as long as picture lives.
    QImage* px = picture->pixels();
    // The last column and the last pixel keep their own colour, red first.
    int x = r.w - 1, y = r.h - 1;
    // For 640 x 480 the last column is 639, stored as 127, and the last row 479, stored as 223;
    // their sum 1118 is stored as 94. A wrong stride or swapped channels would change these
    // colours.
    EXPECT_EQ(px->pixel(x, 0), qRgb(x & 0xFF, 0, x & 0xFF)) << r.header;
    EXPECT_EQ(px->pixel(x, y), qRgb(x & 0xFF, y & 0xFF, (x + y) & 0xFF)) << r.header;
    EXPECT_EQ(px->pixel(0, y), qRgb(0, y & 0xFF, y & 0xFF)) << r.header;
    // The same bytes in memory give the same picture; cut short, none.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes.data());
    ownedPicture inMemory(gdiPpmFromBytes(b, bytes.size(), 0, nullptr));
    ASSERT_NE(inMemory.get(), nullptr);
    EXPECT_EQ(*inMemory->pixels(), *px);
    // One byte less than the header promises must be refused, not padded.
    EXPECT_EQ(gdiPpmFromBytes(b, bytes.size() - 1, 0, nullptr), nullptr);
  }
}

// The status shows how far each load came: 77 survives when the header is refused, while stFail
// means that the header was accepted and the pixels could not be read. The short file has 13 bytes
// of header and 4987 of the 12288 bytes of samples.
TEST(PpmFiles, Rejected) {
  struct row {
    const char* name;
    std::string bytes;
    uint16_t status;  // in the report after the load
  } rows[] = {
      {"huge", "P6\n100000 100000\n255\n" + std::string(100, 'x'), 77},  // more than the file holds
      {"short", ppm("P6\n64 64\n255\n", 64, 64).substr(0, 5000), uint16_t(stFail)},
      {"noPixels", "P6\n64 64\n255\n", uint16_t(stFail)},
      {"magic", ppm("P3\n4 4\n255\n", 4, 4), 77},
      {"zeroMax", ppm("P6\n4 4\n0\n", 4, 4), 77},
      {"empty", "", 77},
  };
  for (const row& r : rows) {
    path p(file("x.ppm", r.bytes));
    imgSizeReport report{};
    report.status = 77;
    ownedPicture picture(gdiLoadPpm(p.s, 0, &report));
    EXPECT_EQ(picture.get(), nullptr) << r.name;
    // This row is checked against stNoMemory instead of the status in its table entry: 100000 x
    // 100000 pixels at four bytes would take 40 GB.
    if (std::string(r.name) == "huge") {
      EXPECT_EQ(report.status, stNoMemory) << r.name;  // beyond the decode limit, before any read
    } else {
      EXPECT_EQ(report.status, r.status) << r.name;
    }
  }
  path missing(testenv::root() + "/missing.ppm");
  EXPECT_EQ(gdiLoadPpm(missing.s, 0, nullptr), nullptr);
  // A picture that fits the file but not the decode limit.
  allocationLimit limit(1);
  // 600 x 600 is 360000 pixels, more than the 262144 that a limit of 1 allows, although all the
  // samples are in the file.
  path big(file("big.ppm", ppm("P6\n600 600\n255\n", 600, 600)));
  imgSizeReport report{};
  EXPECT_EQ(gdiLoadPpm(big.s, 0, &report), nullptr);
  EXPECT_EQ(report.status, stNoMemory);
}

TEST(PpmFiles, ThumbnailAndPreview) {
  path p(file("page.ppm", ppm("P6\n640 480\n255\n", 640, 480)));
  imgSizeReport report{};
  ownedBytes jpeg;
  // The report comes from the scaling step and the source size from the PPM header: 640 x 480 at
  // an edge of 160 gives 160 x 120.
  jpeg.p = gdiPpmThumbnail(p.s, 160, &jpeg.n, &report);
  ASSERT_NE(jpeg.p, nullptr);
  EXPECT_TRUE(startsJfif(jpeg.bytes()));
  EXPECT_EQ(report.sourceWidth, 640u);
  EXPECT_EQ(report.width, 160);
  EXPECT_EQ(report.height, 120);

  // By file type and as its own source.
  for (uint32_t source : {uint32_t(prvByType), uint32_t(prvPpm), 4711u}) {
    // Each source value must lead to the same kind of preview, including 4711, a plain number next
    // to the two named sources.
    ownedBlob blob;
    imgSizeReport r{};
    gdiPreviewBlob(&blob.b, p.s, scaleAlways, 320, &r, source);
    ASSERT_TRUE(imgBlobHasData(blob.b)) << source;
    EXPECT_TRUE(startsJfif(blob.bytes()));
    EXPECT_EQ(r.width, 320) << source;
  }
  // The header promises 48 bytes of samples and none follow, so gdiLoadPpm fails after accepting
  // it. The status expected below is the one that gdiPpmThumbnail puts in place of the loader's
  // own.
  path bad(file("bad.ppm", "P6\n4 4\n255\n"));
  imgSizeReport r{};
  ownedBlob none;
  gdiPreviewBlob(&none.b, bad.s, scaleAlways, 320, &r, prvPpm);
  EXPECT_FALSE(imgBlobHasData(none.b));
  EXPECT_EQ(r.status, stFileNotFound);
}

// Two-byte samples, made by ImageMagick, load with the size it reports and
// their samples reduced to eight bits.
TEST(PpmFiles, SixteenBitFromImageMagick) {
  REQUIRE_MAGICK();
  std::string name = testenv::freshDir() + "/deep.ppm";
  ASSERT_TRUE(convert({"-size", "101x33", "gradient:white-black", "-depth", "16", "PPM:" + name}));
  // Makes sure that the file really has 16 bits a sample; with 8 the test would pass without
  // touching the two-byte path.
  ASSERT_EQ(identify(name, "%w %h %z"), "101 33 16");
  path p(name);
  ownedPicture picture(gdiLoadPpm(p.s, 0, nullptr));
  ASSERT_NE(picture.get(), nullptr);
  EXPECT_EQ(picture->width(), 101u);
  EXPECT_EQ(picture->height(), 33u);
  // One point in the white top row and the last pixel of the black bottom row. The bounds leave a
  // few steps for the gradient and the rounding, and equal red and blue confirm that the grey
  // stayed grey.
  QColor top = picture->pixels()->pixelColor(50, 0), bottom = picture->pixels()->pixelColor(100, 32);
  EXPECT_GE(top.red(), 250);
  EXPECT_LE(bottom.red(), 5);
  EXPECT_EQ(top.red(), top.blue());
}

// ---- row padding ----

TEST(PadRows, Table) {
  // Four rows of 303 bytes, all filled with a value other than 0 so that padding can be told from
  // pixels. The row of 640 pixels would need more bytes than this, but it returns before the total
  // is looked at because 1920 is a multiple of 12.
  std::string pixels(303 * 4, '\x7F');
  struct row {
    uint32_t width, bits;
    bool buffer;
    statusCode status;
    uint32_t widened;
    uint64_t total;
  } rows[] = {
      {101, 24, true, stOk, 104, 312 * 4},
      {640, 24, false, stOk, 0, 0},
      {101, 0, false, stInvalid, 0, 0},
      {3, 32, false, stOk, 0, 0},
      {5, 32, true, stOk, 6, 24 * 4},
  };
  for (const row& r : rows) {
    // These start values must be overwritten in every row, including those that return no buffer.
    uint32_t widened = 9;
    uint64_t total = 9;
    statusCode st = 99;
    // The buffer comes from calloc, so the pointer releases it with free and not with delete.
    std::unique_ptr<uint8_t, decltype(&std::free)> out(
        gdiPadRows(r.width, 4, r.bits, reinterpret_cast<const uint8_t*>(pixels.data()), pixels.size(), &widened,
                   &total, &st),
        &std::free);
    EXPECT_EQ(out != nullptr, r.buffer) << r.width;
    EXPECT_EQ(st, r.status) << r.width;
    EXPECT_EQ(widened, r.widened) << r.width;
    EXPECT_EQ(total, r.total) << r.width;
    if (out && r.width == 101) {
      // Byte 302 is the last of the first row, 303 to 311 are padding, and 312 begins the second
      // row.
      EXPECT_EQ(out.get()[302], 0x7F);  // the row, then zeros up to 312
      EXPECT_EQ(out.get()[303], 0);
      EXPECT_EQ(out.get()[311], 0);
      EXPECT_EQ(out.get()[312], 0x7F);
    }
  }
}

// The same 5 x 4 picture goes in with padded rows and with tight ones.
TEST(BitmapFromRgb, RowsAndScaling) {
  std::string rgb = ppm("", 5, 4);
  std::string padded;
  // Each row of 15 bytes gets 5 zeros, a stride of 20. Reading with a stride of 15 would show a
  // different colour at (4, 3), the last pixel.
  for (int y = 0; y < 4; ++y) padded += rgb.substr(y * 15, 15) + std::string(5, '\0');
  ownedPicture p(gdiBitmapFromRgb(5, 4, 24, reinterpret_cast<const uint8_t*>(padded.data()), padded.size(), 0,
                                  nullptr));
  ASSERT_NE(p.get(), nullptr);
  EXPECT_EQ(p->width(), 5u);
  EXPECT_EQ(p->pixels()->pixel(4, 3), qRgb(4, 3, 7));
  imgSizeReport report{};
  // An edge above the picture's own size enlarges it, as this function applies no scaling rule.
  ownedPicture s(gdiBitmapFromRgb(5, 4, 24, reinterpret_cast<const uint8_t*>(rgb.data()), rgb.size(), 10, &report));
  ASSERT_NE(s.get(), nullptr);
  EXPECT_EQ(s->width(), 10u);
  EXPECT_EQ(report.width, 10);
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(rgb.data());
  // 10 bytes over 4 rows leave a stride of 2, below the 15 bytes that a row of 5 pixels needs.
  EXPECT_EQ(gdiBitmapFromRgb(5, 4, 24, bytes, 10, 0, nullptr), nullptr);  // rows too short
  EXPECT_EQ(gdiBitmapFromRgb(5, 4, 16, bytes, rgb.size(), 0, nullptr), nullptr);
  EXPECT_EQ(gdiBitmapFromRgb(0, 4, 24, bytes, rgb.size(), 0, nullptr), nullptr);
  EXPECT_EQ(gdiBitmapFromRgb(5, 4, 24, nullptr, rgb.size(), 0, nullptr), nullptr);
}

// ---- picture files ----

TEST(ImageFiles, ScalingRules) {
  REQUIRE_MAGICK();
  std::string dir = testenv::freshDir();
  ASSERT_TRUE(convert({"-size", "600x400", "gradient:red-blue", dir + "/small.jpg"}));
  ASSERT_TRUE(convert({"-size", "800x600", "gradient:red-blue", dir + "/large.jpg"}));
  // The PNG prefix sets the content whatever the name says, so the picture can be decoded while
  // its path still brings in the edge cap for that type.
  ASSERT_TRUE(convert({"-size", "300x200", "gradient:red-blue", "PNG:" + dir + "/drawing.wmf"}));
  struct row {
    std::string name;
    uint8_t rule;
    int16_t edge;
    // The expected size both of the picture and in the report. The shorter side is cut down, not
    // rounded: 400 * 640 / 600 = 426.67 gives 426, and 200 * 1024 / 300 = 682.67 gives 682.
    QSize size;
  } rows[] = {
      {"small.jpg", scaleIfLarger, 640, {600, 400}}, {"large.jpg", scaleIfLarger, 640, {640, 480}},
      {"small.jpg", scaleAlways, 640, {640, 426}},   {"large.jpg", scaleIfSmaller, 640, {800, 600}},
      {"small.jpg", scaleIfSmaller, 700, {700, 466}}, {"small.jpg", 0, 100, {600, 400}},
      {"large.jpg", scaleAlways, 0, {800, 600}},     {"large.jpg", scaleAlways, -5, {800, 600}},
      {"drawing.wmf", scaleAlways, 2000, {1024, 682}},  // the cap of that kind
  };
  for (const row& r : rows) {
    path p(dir + "/" + r.name);
    imgSizeReport report{};
    ownedPicture picture(gdiLoadImageFile(p.s, r.rule, r.edge, &report));
    ASSERT_NE(picture.get(), nullptr) << r.name;
    EXPECT_EQ(QSize(int(picture->width()), int(picture->height())), r.size) << r.name << " " << int(r.rule);
    EXPECT_EQ(QSize(report.width, report.height), r.size) << r.name;
    // The source size stays that of the file, whatever scaling followed.
    EXPECT_EQ(report.sourceWidth, r.name == "large.jpg" ? 800u : r.name == "small.jpg" ? 600u : 300u);
  }
  // A file that opens but does not decode must give null, just as one that cannot be opened.
  path text(file("text.jpg", "not a picture at all"));
  EXPECT_EQ(gdiLoadImageFile(text.s, scaleAlways, 100, nullptr), nullptr);
  path missing(dir + "/missing.jpg");
  EXPECT_EQ(gdiLoadImageFile(missing.s, scaleAlways, 100, nullptr), nullptr);
}

TEST(ImageFiles, ThumbnailRetriesAt640) {
  REQUIRE_MAGICK();
  engineOptions opt;
  std::string name = testenv::freshDir() + "/photo.jpg";
  ASSERT_TRUE(convert({"-size", "4000x3000", "gradient:red-blue", name}));
  path p(name);
  allocationLimit limit(8);  // refuses the 12 MB that an edge of 2048 needs
  imgSizeReport report{};
  ownedBytes jpeg;
  // The first attempt would need 2048 x 1536 pixels, 12 MB at four bytes each; the second needs
  // 640 x 480, about 1.2 MB, and fits the limit.
  jpeg.p = gdiThumbnail(p.s, scaleAlways, 2048, &jpeg.n, &report);
  EXPECT_TRUE(opt.logged("adapting requested thumbnailsize, attempting gdiThumbnail again! : 2.048 : 22.001"));
  EXPECT_EQ(previewSize(jpeg.bytes()), QSize(640, 480));
  // The width belongs to the second attempt, as the report of the first was discarded.
  EXPECT_EQ(report.width, 640);
  EXPECT_EQ(report.sourceWidth, 4000u);
}

TEST(ImageFiles, ThumbFromBytes) {
  // The image is not filled: sizes are compared here, not colours.
  std::string jpeg = encoded(QImage(300, 200, QImage::Format_RGB32), "jpeg", 90);
  struct row {
    uint8_t rule;
    int16_t edge;
    int w, h;
  } rows[] = {{scaleAlways, 150, 150, 100}, {scaleIfLarger, 400, 300, 200}, {scaleIfSmaller, 400, 400, 266},
              {scaleAlways, 0, 300, 200}};
  // Rows in which the rule does not scale, such as scaleIfLarger at 400 for a width of 300, must
  // still report the final size as well as the source size.
  for (const row& r : rows) {
    imgSizeReport report{};
    ownedBytes out;
    out.p = gdiThumbFromBytes(jpeg.data(), jpeg.size(), r.rule, r.edge, &out.n, &report);
    ASSERT_NE(out.p, nullptr);
    EXPECT_TRUE(startsJfif(out.bytes()));
    EXPECT_EQ(report.sourceWidth, 300u);
    EXPECT_EQ(QSize(report.width, report.height), QSize(r.w, r.h)) << int(r.rule) << " " << r.edge;
  }
  ownedBytes none;
  none.p = gdiThumbFromBytes("junk", 4, scaleAlways, 100, &none.n, nullptr);
  EXPECT_EQ(none.p, nullptr);
  // The length is cleared even though decoding fails before any encoding starts.
  EXPECT_EQ(none.n, 0u);
}

// Scan threads make previews at the same time, each with its own pictures.
TEST(ImageFiles, ThreadsAtOnce) {
  QImage source(640, 480, QImage::Format_RGB32);
  source.fill(0xFF336699);
  std::string jpeg = encoded(source, "jpeg", 90);
  std::string png = encoded(source, "png");
  std::atomic<int> made{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < 8; ++t)
    threads.emplace_back([&, t] {
      // Odd threads decode the JPEG and even ones the PNG. Both strings are shared but merely
      // read, so they need no lock.
      const std::string& bytes = t % 2 ? jpeg : png;
      for (int i = 0; i < 10; ++i) {
        ownedBlob out;
        imgSizeReport report{};
        // Threads 0, 3 and 6 ask for an edge of 320 and the others for 160, so different sizes are
        // in work at the same time.
        gdiThumbBlobFromBytes(&out.b, bytes.data(), bytes.size(), uint16_t(t % 3 ? 160 : 320), scaleAlways,
                              &report);
        // Each thread keeps its blob and report to itself; the atomic counter is the one thing
        // they write in common.
        if (imgBlobHasData(out.b) && startsJfif(out.bytes()) && report.sourceWidth == 640) ++made;
      }
    });
  // Joining comes before the count is read, and also keeps the strings and the counter alive while
  // threads use them. Eight threads with ten rounds each make the 80 expected.
  for (auto& th : threads) th.join();
  EXPECT_EQ(made.load(), 80);
}

}  // namespace
