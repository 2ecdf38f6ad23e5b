/*
 * Checks the picture operations by their results: sizes, single pixels, size reports and the log.
 * Pictures are made in memory, in many tests encoded and decoded again, run through one operation
 * and then examined. Where JPEG lies in between, sizes and reports are compared and not colours,
 * as the compression alters pixels. The scaling threshold and the source hooks are settings the
 * engine reads for itself, so a test sets them before it calls the operation.
 */
#include <gtest/gtest.h>

#include <QPainter>
#include <memory>

#include "imaging/graphicsEngine.h"
#include "imagingFixtures_test.h"

using namespace imgtest;

namespace {

// A picture whose four corners have their own colours.
QImage corners(int w, int h) {
  // Red, green, blue and white, clockwise from the top left except that blue is at the bottom
  // left. The marks are single pixels, so they can be looked up exactly only while the picture has
  // not been compressed or scaled.
  QImage image(w, h, QImage::Format_RGB32);
  image.fill(Qt::black);
  image.setPixel(0, 0, 0xFFFF0000);
  image.setPixel(w - 1, 0, 0xFF00FF00);
  image.setPixel(0, h - 1, 0xFF0000FF);
  image.setPixel(w - 1, h - 1, 0xFFFFFFFF);
  return image;
}

// ---- orientation ----

TEST(Orientation, TableAndPixels) {
  // Where the red top-left corner of a 4 × 3 picture lands, and the size.
  struct row {
    // Values 0 and 9 lie just outside the valid range and must act like 1.
    uint16_t orientation;
    uint8_t type;
    // For orientation 7 the turn by 270 degrees takes red to (0, 3) in the 3 x 4 picture, and the
    // mirror then takes it to (2, 3).
    QPoint red;
    QSize size;
  } rows[] = {
      {1, rotateNoneFlipNone, {0, 0}, {4, 3}}, {2, rotateNoneFlipX, {3, 0}, {4, 3}},
      {3, rotate180FlipNone, {3, 2}, {4, 3}},  {4, rotate180FlipX, {0, 2}, {4, 3}},
      {5, rotate90FlipX, {0, 0}, {3, 4}},      {6, rotate90FlipNone, {2, 0}, {3, 4}},
      {7, rotate270FlipX, {2, 3}, {3, 4}},     {8, rotate270FlipNone, {0, 3}, {3, 4}},
      {0, rotateNoneFlipNone, {0, 0}, {4, 3}}, {9, rotateNoneFlipNone, {0, 0}, {4, 3}},
  };
  for (const row& r : rows) {
    uint8_t type = gdiOrientationToRotateFlip(r.orientation);
    // The table is checked apart from the pixels, so a failure shows whether the mapping or the
    // turning is at fault.
    EXPECT_EQ(type, r.type) << r.orientation;
    ownedPicture p(gdiPicture::fromImage(corners(4, 3)));
    EXPECT_EQ(gdiRotateFlip(p.get(), type, nullptr), stOk);
    // Has to stop the test on a mismatch, because the lookup below could otherwise fall outside
    // the picture.
    ASSERT_EQ(QSize(int(p->width()), int(p->height())), r.size) << r.orientation;
    EXPECT_EQ(p->pixels()->pixel(r.red), 0xFFFF0000u) << r.orientation;
  }
}

// Covers a quarter turn, which swaps the source size and sets the rotated mark, and a half turn,
// which does neither.
TEST(Orientation, Report) {
  ownedPicture p(solid(4000, 3000, 0xFF808080, QImage::Format_RGB32));
  imgSizeReport report{4000, 3000, 0, 0, 0, 0, 0, 0};
  gdiRotateFlip(p.get(), gdiOrientationToRotateFlip(6), &report);
  EXPECT_EQ(report.sourceWidth, 3000u);
  EXPECT_EQ(report.sourceHeight, 4000u);
  EXPECT_EQ(report.width, 3000);
  EXPECT_EQ(report.height, 4000);
  EXPECT_EQ(report.rotated, 1);

  // The report speaks of a 4000 x 3000 source while the picture in hand is 40 x 30. The source
  // size must stay, and the width must come from the picture.
  imgSizeReport half{4000, 3000, 0, 0, 0, 0, 0, 0};
  ownedPicture q(solid(40, 30, 0xFF808080));
  gdiRotateFlip(q.get(), gdiOrientationToRotateFlip(3), &half);
  EXPECT_EQ(half.rotated, 0);
  EXPECT_EQ(half.sourceWidth, 4000u);
  EXPECT_EQ(half.width, 40);
}

TEST(Orientation, RotateBlobConsumesItsSource) {
  std::string jpeg = encoded(corners(64, 48), "jpeg", 90);
  // A plain blob and not an ownedBlob, since gdiRotateBlob releases its memory.
  imgBlob source{};
  gdiBlobFromBytes(&source, jpeg.data(), jpeg.size());
  ownedBlob out;
  imgSizeReport report{64, 48, 0, 0, 0, 0, 0, 0};
  gdiRotateBlob(&out.b, &source, rotate90FlipNone, &report);
  EXPECT_EQ(source.capacity, 0u);  // freed
  EXPECT_EQ(previewSize(out.bytes()), QSize(48, 64));
  EXPECT_EQ(report.rotated, 1);

  // Undecodable bytes are freed too; a source without bytes is left alone.
  imgBlob junk{};
  gdiBlobFromBytes(&junk, "junk", 4);
  ownedBlob none;
  gdiRotateBlob(&none.b, &junk, rotate90FlipNone, nullptr);
  EXPECT_EQ(junk.capacity, 0u);
  // Bytes that do not decode must leave the output empty.
  EXPECT_FALSE(imgBlobHasData(none.b));
}

TEST(Orientation, ResizeBlobKeepsItsSource) {
  std::string jpeg = encoded(corners(400, 300), "jpeg", 90);
  ownedBlob source, out, same;
  gdiBlobFromBytes(&source.b, jpeg.data(), jpeg.size());
  gdiResizeBlob(&out.b, &source.b, 100, 30);
  // The source must still have its data, as the second resize reads it again.
  ASSERT_TRUE(imgBlobHasData(source.b));
  // The factor is min(100 / 300, 100 / 400) = 0.25, which gives 100 x 75.
  EXPECT_EQ(previewSize(out.bytes()), QSize(100, 75));
  // Edge 0 encodes the picture again without scaling it.
  gdiResizeBlob(&same.b, &source.b, 0, 30);
  EXPECT_EQ(previewSize(same.bytes()), QSize(400, 300));
}

// ---- scaling ----

TEST(Scaling, Sizes) {
  // The last rows are the edge cases. 50 x 20 at 100 is enlarged by min(5, 2) = 2. 5000 x 2 at 160
  // has the factor 0.032, so its height comes to 0.064, truncates to 0 and is raised to 1.
  struct row {
    int w, h;
    int16_t edge;
    bool widthOnly;
    int outW, outH;
  } rows[] = {
      {4000, 3000, 640, false, 640, 480}, {4000, 3000, 640, true, 640, 480}, {3000, 4000, 640, true, 640, 853},
      {3000, 4000, 640, false, 480, 640}, {50, 20, 100, false, 100, 40},      {5000, 2, 160, false, 160, 1},
  };
  engineOptions opt;
  // Threshold 0 sends every row through the redraw and 9999 sends none, so both paths must arrive
  // at the same sizes.
  for (int32_t threshold : {0, 9999}) {
    opt.setThreshold(threshold);
    for (const row& r : rows) {
      std::string jpeg = encoded(corners(r.w, r.h), "jpeg", 80);
      // Decoded afresh for each row, so no row works on a picture that an earlier one has used.
      ownedPicture p;
      gdiDecodeFromMemory(jpeg.data(), jpeg.size(), p.out());
      ownedPicture scaled;
      imgSizeReport report{};
      ASSERT_EQ(gdiScaleImage(p.get(), r.edge, scaled.out(), &report, r.widthOnly), stOk);
      ASSERT_NE(scaled.get(), nullptr);
      EXPECT_EQ(QSize(int(scaled->width()), int(scaled->height())), QSize(r.outW, r.outH)) << r.w << " " << r.edge;
      EXPECT_EQ(report.sourceWidth, uint32_t(r.w));
      EXPECT_EQ(report.width, r.outW);
      EXPECT_EQ(report.height, r.outH);
    }
  }
  // A picture of size 0 gives no picture and no failure; an edge of 0 fails.
  ownedPicture empty(gdiPicture::fromImage(QImage()));
  ownedPicture none;
  // The size is tested before the edge, so an empty picture gives stOk with a null result.
  EXPECT_EQ(gdiScaleImage(empty.get(), 640, none.out(), nullptr, false), stOk);
  EXPECT_EQ(none.get(), nullptr);
  ownedPicture p(solid(10, 10, 0xFF000000));
  EXPECT_EQ(gdiScaleImage(p.get(), 0, none.out(), nullptr, false), stFail);
}

// The path is told by its result: the redraw flattens a transparent picture
// onto white in 24 bits, the scaled read keeps the alpha channel.
TEST(Scaling, ThresholdChoosesThePath) {
  // Fully transparent, so its pixels turn white only if they are flattened.
  QImage clear(600, 400, QImage::Format_ARGB32);
  clear.fill(Qt::transparent);
  std::string png = encoded(clear, "png");
  // The rows sit on both sides of the limit: 9998 against 9999 keeps the alpha channel, while 9999
  // against 9999 is redrawn, as equality is enough.
  struct row {
    int32_t threshold;
    int16_t edge;
    bool redraw;
  } rows[] = {{320, 256, false}, {320, 320, true}, {0, 16, true}, {9999, 9998, false}, {9999, 9999, true}};
  engineOptions opt;
  for (const row& r : rows) {
    opt.setThreshold(r.threshold);
    EXPECT_EQ(gdiHqThreshold(), r.threshold);
    ownedPicture p;
    gdiDecodeFromMemory(png.data(), png.size(), p.out());
    ownedPicture scaled;
    ASSERT_EQ(gdiScaleImage(p.get(), r.edge, scaled.out(), nullptr, false), stOk);
    QImage* px = scaled->pixels();
    // Two independent signs of the redraw, the 24-bit format and the white pixel; both must agree
    // with the row.
    EXPECT_EQ(px->format() == QImage::Format_RGB888, r.redraw) << r.threshold << " " << r.edge;
    EXPECT_EQ(px->pixel(0, 0) == 0xFFFFFFFFu, r.redraw) << r.threshold << " " << r.edge;
  }
}

TEST(Scaling, RedrawShortOfMemoryFallsBack) {
  // Threshold 0 makes sure that the redraw is tried first.
  engineOptions opt(0);
  std::string jpeg = encoded(corners(4000, 3000), "jpeg", 80);
  allocationLimit limit(8);  // the 2000 × 1500 decode of the redraw needs 12 MB
  ownedPicture p;
  gdiDecodeFromMemory(jpeg.data(), jpeg.size(), p.out());
  ownedPicture scaled;
  imgSizeReport report{};
  // The call succeeds although the redraw failed; only the report and the log tell of it.
  ASSERT_EQ(gdiScaleImage(p.get(), 1000, scaled.out(), &report, false), stOk);
  ASSERT_NE(scaled.get(), nullptr);
  EXPECT_EQ(scaled->width(), 1000u);
  EXPECT_EQ(report.status, stNoMemory);
  // The message names the source size, then the edge and the threshold.
  EXPECT_TRUE(opt.logged("biCubic rendering tried and failed. falling back to default thumbnail processing. "
                         "Status: 3, 4000px x 3000px, size/hqBcTh: 1000/0"));
}

// 40 x 30 to 80 x 20 changes the proportions on purpose, as the stretch does not keep them.
TEST(Scaling, Stretch) {
  QImage source = corners(40, 30);
  // The function returns a new image that the caller must delete, hence the unique_ptr.
  std::unique_ptr<QImage> s(gdiStretchHBitmap(&source, 80, 20));
  ASSERT_NE(s, nullptr);
  EXPECT_EQ(s->format(), QImage::Format_RGB16);
  EXPECT_EQ(s->size(), QSize(80, 20));
  EXPECT_EQ(gdiStretchHBitmap(nullptr, 10, 10), nullptr);
  EXPECT_EQ(gdiStretchHBitmap(&source, 0, 10), nullptr);
}

// ---- fitting ----

TEST(Fitting, Sizes) {
  struct row {
    int w, h, edge;
    bool square, shadow;
    QSize canvas;
    // The offset of 62 also proves that the shadow effects are on. Without the margin the picture
    // would be 129 high in a square of 259 and start at 65. In the last row, edge 0 with square
    // takes the longer side, 400, so a height of 200 starts at 100.
    QPoint offset;
  } rows[] = {
      {100, 50, 400, false, false, {250, 125}, {0, 0}},   // enlarged at most 2.5 times
      {5000, 2500, 259, true, true, {259, 259}, {0, 62}},
      {5000, 2500, 259, false, true, {259, 129}, {0, 0}},
      {2500, 5000, 259, false, true, {129, 259}, {0, 0}},
      {400, 200, 0, false, false, {400, 200}, {0, 0}},    // natural size
      {400, 200, 0, true, false, {400, 400}, {0, 100}},
  };
  for (const row& r : rows) {
    ownedPicture p(solid(r.w, r.h, 0xFFFF0000, QImage::Format_RGB32));
    ownedPicture canvas;
    // Starts at -1 so that an expected 0 shows that the function wrote it.
    gdiPoint offset{-1, -1};
    EXPECT_EQ(gdiFitImage(p.get(), r.edge, r.square, r.shadow, 0x00FFFFFF, canvas.out(), &offset), stOk);
    ASSERT_NE(canvas.get(), nullptr);
    EXPECT_EQ(QSize(int(canvas->width()), int(canvas->height())), r.canvas) << r.w << " " << r.edge;
    EXPECT_EQ(QPoint(offset.x, offset.y), r.offset) << r.w << " " << r.edge;
    EXPECT_EQ(canvas->pixels()->format(), QImage::Format_RGB888);
  }
}

TEST(Fitting, ShadowUnderThePicture) {
  ownedPicture p(solid(5000, 2500, 0xFFFF0000, QImage::Format_RGB32));
  ownedPicture canvas;
  gdiPoint offset{};
  gdiFitImage(p.get(), 259, true, true, 0x00C0C0C0, canvas.out(), &offset);
  QImage* c = canvas->pixels();
  // The picture: 250 × 125 at (0, 62); the shadow rectangle (9, 71, 259, 196)
  // in half the background's grey.
  EXPECT_EQ(c->pixel(125, 120), 0xFFFF0000u);
  // The picture ends at x 250 and y 187, so both shadow samples lie in the strip that sticks out.
  // The blur mixes the shadow's 0x60 with the background's 0xC0, which is why the test gives
  // bounds and not exact values.
  QColor bg = c->pixelColor(5, 5), inShadow = c->pixelColor(255, 190), below = c->pixelColor(130, 192);
  EXPECT_EQ(bg, QColor(0xC0, 0xC0, 0xC0));
  EXPECT_LT(inShadow.red(), 0xB0);
  EXPECT_LT(below.red(), 0xB0);
  EXPECT_GE(below.red(), 0x60);
  EXPECT_EQ(c->pixelColor(130, 230), bg);  // below the shadow
  EXPECT_EQ(c->pixelColor(3, 190), bg);    // left of it
}

TEST(Fitting, Badge) {
  gdiSourceHooks hooks{};
  // Knows only icon 7 and returns a new plain green square in the size asked for. The badge is
  // then drawn without scaling, and its pixels stay pure green.
  hooks.resourceIcon = [](uint16_t id, int32_t size) -> gdiPicture* {
    return id == 7 ? solid(size, size, 0xFF00FF00) : nullptr;
  };
  setGdiSourceHooks(&hooks);
  // The height of 200 keeps the first badge at 16 pixels, 300 x 300 gets 32, and a width of 19 is
  // below the minimum of 20.
  struct row {
    int w, h;
    QRect badge;  // empty: none
  } rows[] = {
      {300, 200, QRect(300 - 16 - 5 - 2, 200 - 16 - 3 - 2, 16, 16)},
      {300, 300, QRect(300 - 32 - 5 - 2, 300 - 32 - 3 - 2, 32, 32)},
      {19, 300, QRect()},
  };
  for (const row& r : rows) {
    ownedPicture p(solid(r.w, r.h, 0xFF000000, QImage::Format_RGB32));
    gdiPicture* out = nullptr;
    EXPECT_EQ(gdiBadgeImage(p.get(), 7, 5, 3, &out), stOk);
    EXPECT_EQ(out, p.get());
    // Grows to enclose every pure green pixel, so comparing it with the expected rectangle checks
    // position and size at once. It stays empty if no badge was drawn.
    QRect box;
    for (int y = 0; y < r.h; ++y)
      for (int x = 0; x < r.w; ++x)
        if (p->pixels()->pixel(x, y) == 0xFF00FF00u) box |= QRect(x, y, 1, 1);
    EXPECT_EQ(box, r.badge) << r.w << "x" << r.h;
  }
  // An icon the resources do not have draws nothing.
  ownedPicture p(solid(300, 300, 0xFF000000, QImage::Format_RGB32));
  gdiPicture* out = nullptr;
  gdiBadgeImage(p.get(), 8, 0, 0, &out);
  // A 32-pixel badge with no insets would cover 266 to 297 on both axes, so this pixel would show
  // it.
  EXPECT_EQ(p->pixels()->pixel(290, 290), 0xFF000000u);
  // The hooks structure is local to this test, so it must be unregistered before it goes out of
  // scope.
  setGdiSourceHooks(nullptr);
}

TEST(Fitting, MiniPreview) {
  std::string jpeg = encoded(corners(800, 400), "jpeg", 90);
  // The row with edge 500 and shrinkOnly keeps 800 x 400 because 500 exceeds the height. With
  // widthOnly it is compared with the width of 800, and the picture shrinks to 500 x 250.
  struct row {
    int16_t edge;
    bool square, widthOnly, shrinkOnly;
    QSize size;
  } rows[] = {
      {200, false, false, false, {200, 100}}, {200, true, false, false, {200, 200}},
      {500, false, false, true, {800, 400}},  // taller than the picture: left as it is
      {500, false, true, true, {500, 250}},   {0, false, false, false, {800, 400}},
  };
  for (const row& r : rows) {
    imgSizeReport report{};
    ownedPicture p(gdiMiniPreview(jpeg.data(), jpeg.size(), r.edge, r.square, 0, 0, false, &report, r.widthOnly,
                                  r.shrinkOnly));
    ASSERT_NE(p.get(), nullptr);
    EXPECT_EQ(QSize(int(p->width()), int(p->height())), r.size) << r.edge;
    // The source size remains that of the decoded picture, while width and height describe the
    // finished preview, including the border of a square one.
    EXPECT_EQ(report.sourceWidth, 800u);
    EXPECT_EQ(QSize(report.width, report.height), r.size);
  }
  EXPECT_EQ(gdiMiniPreview("junk", 4, 100, false, 0, 0, false, nullptr, false, false), nullptr);
}

// ---- drawing ----

QImage textImage(int16_t points, bool bold, float angle = 0) {
  ownedPicture p(solid(200, 80, 0xFFFFFFFF, QImage::Format_RGB888));
  // Blue ink on white paper leaves the red channel as the test for ink: near 0 in the letters and
  // 255 beside them.
  rgbBytes blue{0, 0, 255};
  gdiDrawText(p.get(), strFromView(u"Orvisto", true), gdiPoint{10, 10}, points, bold, &blue, angle);
  return *p->pixels();
}

TEST(Drawing, Text) {
  // Whole pictures are compared, so any difference in size, weight or angle shows without
  // knowledge of the font's exact pixels.
  QImage zero = textImage(0, false), twelve = textImage(12, false);
  EXPECT_EQ(zero, twelve);  // size 0 is drawn at 12 points
  EXPECT_NE(zero, textImage(24, false));
  EXPECT_NE(zero, textImage(12, true));
  EXPECT_NE(zero, textImage(12, false, 10));
  QRect ink;
  for (int y = 0; y < zero.height(); ++y)
    for (int x = 0; x < zero.width(); ++x)
      if (zero.pixelColor(x, y).red() < 128) ink |= QRect(x, y, 1, 1);
  ASSERT_FALSE(ink.isEmpty());
  EXPECT_GE(ink.left(), 10);
  EXPECT_GE(ink.top(), 10);
  EXPECT_LT(ink.height(), 24);  // about 16 pixels of a 12-point face at 96 dpi
  // Holds for white paper and for blue ink alike, and fails if the centre pixel is black.
  EXPECT_EQ(zero.pixelColor(ink.center()).blue() > 128 || zero.pixelColor(ink.center()).red() > 128, true);
}

TEST(Drawing, Pie) {
  // The pie's box runs from 50 to 450 on both axes, so it fits the canvas and its centre is (250,
  // 250).
  ownedPicture p(solid(500, 500, 0xFFFFFFFF, QImage::Format_RGB888));
  rgbBytes red{255, 0, 0};
  // A quarter from 0 degrees (3 o'clock) clockwise to 6 o'clock.
  EXPECT_EQ(gdiDrawPie(p.get(), gdiPoint{50, 50}, &red, 0, 90), stOk);
  QImage* px = p->pixels();
  EXPECT_EQ(px->pixel(300, 300), 0xFFFF0000u);  // lower right of the centre (250, 250)
  EXPECT_EQ(px->pixel(200, 200), 0xFFFFFFFFu);
  // The upper right would be red if the sweep ran counter-clockwise.
  EXPECT_EQ(px->pixel(300, 200), 0xFFFFFFFFu);
  EXPECT_EQ(gdiDrawPie(nullptr, gdiPoint{0, 0}, nullptr, 0, 90), stFail);
}

TEST(Drawing, ZoomedRegions) {
  QImage quad(100, 100, QImage::Format_RGB32);
  quad.fill(0xFF0000FF);
  // The temporary painter ends with this statement, before the picture is copied below.
  QPainter(&quad).fillRect(50, 50, 50, 50, QColor(0xFF, 0, 0));
  ownedPicture source(gdiPicture::fromImage(quad));
  ownedPicture target(solid(200, 200, 0xFF000000, QImage::Format_RGB32));
  // Scale 2: source point (100, 100) and size 100 × 100 are the source's
  // (50, 50, 50, 50), its red quarter.
  EXPECT_EQ(gdiDrawImageInto(target.get(), source.get(), gdiPoint{100, 100}, gdiRect{0, 0, 100, 100}, 2), stOk);
  EXPECT_EQ(target->pixels()->pixel(50, 50), 0xFFFF0000u);
  // Lies outside the 100 x 100 destination, so the black of the target must remain.
  EXPECT_EQ(target->pixels()->pixel(150, 150), 0xFF000000u);
  // A scale of 0 is refused, as the source rectangle is found by dividing by it.
  EXPECT_EQ(gdiDrawImageInto(target.get(), source.get(), gdiPoint{0, 0}, gdiRect{0, 0, 10, 10}, 0), stFail);

  QImage device(100, 100, QImage::Format_RGB32);
  device.fill(Qt::black);
  QPainter dc(&device);
  EXPECT_EQ(gdiDrawImageToDC(&dc, source.get(), gdiPoint{0, 0}, gdiRect{0, 0, 100, 100}, 1), stOk);
  EXPECT_EQ(gdiDrawImageToDC(&dc, nullptr, gdiPoint{0, 0}, gdiRect{0, 0, 100, 100}, 1), stFail);
  EXPECT_EQ(gdiDrawImageToDC(&dc, source.get(), gdiPoint{0, 0}, gdiRect{0, 0, 100, 100}, 0), stFail);
  // The painter must be finished before the device's pixels are read.
  dc.end();
  // At scale 1 the source is copied in place: red in the lower right quarter and blue elsewhere.
  EXPECT_EQ(device.pixel(75, 75), 0xFFFF0000u);
  EXPECT_EQ(device.pixel(25, 25), 0xFF0000FFu);
}

}  // namespace
