#include "imaging/movieContactSheet.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>

#include "imagingFixtures_test.h"
#include "imaging/movieFrames.h"
#include "readers/media/movieInfo.h"

using namespace imgtest;

namespace {

contactSheetParams grid(int16_t columns, int16_t rows, bool borders, bool cellBorders) {
  contactSheetParams p{};
  p.edge = 160;
  p.columns = columns;
  p.rows = rows;
  p.borders = borders;
  p.cellBorders = cellBorders;
  p.timestamps = 1;
  return p;
}

TEST(ContactSheet, LayoutBytesAndGeometry) {
  const uint8_t layout[gdiContactSheetLayoutSize] = {0x40, 0x01, 3, 0, 12, 0, 1, 0, 0, 1, 0x10, 0x27, 0, 0,
                                                     0,    0,    0, 0, 223, 0, 0, 0, 1};
  const contactSheetParams p = gdiContactSheetParams(layout);
  EXPECT_EQ(p.edge, 320);
  EXPECT_EQ(p.columns, 3);
  EXPECT_EQ(p.rows, 12);
  EXPECT_EQ(p.borders + p.cellBorders * 2 + p.shadows * 4 + p.timestamps * 8, 9);
  EXPECT_EQ(p.fileSize, 10000);
  EXPECT_EQ(p.progressWindow, 223);

  struct {
    bool borders, cellBorders;
    int32_t width, height, x, y;  // the sheet, and the frame of row 2, column 3
  } cases[] = {{false, false, 640, 342, 320, 162}, {true, true, 684, 378, 346, 180}, {true, false, 660, 362, 330, 172}};
  for (const auto& c : cases) {
    const contactSheetParams g = grid(4, 3, c.borders, c.cellBorders);
    const gdiRect size = gdiContactSheetSize(g, 160, 90);
    EXPECT_EQ(size.width, c.width) << c.borders << c.cellBorders;
    EXPECT_EQ(size.height, c.height) << c.borders << c.cellBorders;
    const gdiPoint at = gdiContactSheetCell(g, 160, 90, 3, 2);
    EXPECT_EQ(at.x, c.x);
    EXPECT_EQ(at.y, c.y);
  }
}

// A frame set of red 160 × 90 JPEG frames, one second apart, with one entry
// of bytes that are no picture.
FDA redFrames(uint32_t count, uint32_t broken) {
  std::unique_ptr<gdiPicture> red(gdiFilledBitmap(160, 90, 0x0000FF));
  uint8_t* jpeg = nullptr;
  uint64_t n = 0;
  EXPECT_EQ(gdiEncodeToMemory(red.get(), &jpeg, &n, picJpeg, 90), stOk);
  FDA f{};
  memInitFDA(&f, count * (n + 32), false);
  for (uint32_t i = 0; i < count; ++i) {
    static const char junk[] = "no picture at all";
    if (i == broken) memAFDae(&f, i, gdiFrameEntryType, sizeof junk, junk);
    else memAFDae(&f, i, gdiFrameEntryType, uint32_t(n), jpeg);
  }
  std::free(jpeg);
  return f;
}

TEST(ContactSheet, GivenFramesFillTheGridRowByRow) {
  engineOptions options;
  FDA frames = redFrames(10, 4);
  movieInfoRecord info{};
  info.previewWidth = 160;
  info.previewHeight = 90;
  info.duration = 10;
  contactSheetParams p = grid(4, 3, false, false);
  const std::string file = testenv::writeFile(testenv::freshDir("sheet") + "/clip.mp4", std::string(1234, 'x'));
  strBlock path = strFromFileName(file);
  std::unique_ptr<gdiPicture> sheet(gdiMovieContactSheet(path, &p, &frames, &info, nullptr, 12));
  ASSERT_TRUE(sheet);
  ASSERT_EQ(sheet->width(), 640u);
  ASSERT_EQ(sheet->height(), 342u);
  EXPECT_EQ(p.fileSize, 1234);  // read from the file for the caption
  const QImage* px = sheet->pixels();
  for (int cell = 0; cell < 12; ++cell) {
    const gdiPoint at = gdiContactSheetCell(p, 160, 90, cell % 4 + 1, cell / 4 + 1);
    const QColor centre = px->pixelColor(at.x + 80, at.y + 45);
    // Frames 0-9 drawn, except the one that does not decode; the last two cells stay white.
    const bool red = cell < 10 && cell != 4;
    EXPECT_EQ(centre.red() > 200 && centre.green() < 60, red) << cell;
    if (!red) {
      EXPECT_EQ(centre.rgb(), 0xFFFFFFFFu) << cell;
    }
  }
  // The caption band holds text.
  bool dark = false;
  for (int x = 0; x < 300 && !dark; ++x)
    for (int y = 0; y < 72 && !dark; ++y) dark = px->pixelColor(x, y).lightness() < 100;
  EXPECT_TRUE(dark);
  // Without the frame record the cells take the size of the first frame.
  std::unique_ptr<gdiPicture> unrecorded(gdiMovieContactSheet(path, &p, &frames, nullptr, nullptr, 12));
  ASSERT_TRUE(unrecorded);
  EXPECT_EQ(unrecorded->width(), 640u);
  EXPECT_EQ(unrecorded->height(), 342u);
  // The caller's frames stay the caller's.
  EXPECT_GT(frames.used, 0u);
  memFreeFDA(&frames);

  FDA empty{};
  memInitFDA(&empty, 64, false);
  EXPECT_EQ(gdiMovieContactSheet(path, &p, &empty, &info, nullptr, 12), nullptr);
  memFreeFDA(&empty);
  memFreeDA(&path);
}

}  // namespace

TEST(ContactSheet, StatisticsGraph) {
  std::unique_ptr<gdiPicture, void (*)(gdiPicture*)> graph(gdiStatisticsGraph(), [](gdiPicture* p) { delete p; });
  ASSERT_TRUE(graph);
  QImage* px = graph->pixels();
  ASSERT_EQ(px->width(), 500);
  ASSERT_EQ(px->height(), 500);
  // The circle's centre is (201, 201); angles run clockwise from 3 o'clock,
  // so the sector from 150° to 270° runs from just below 9 o'clock up to 12.
  EXPECT_EQ(px->pixel(120, 150) | 0xFF000000u, 0xFFFF0000u);  // about 212°: inside
  EXPECT_EQ(px->pixel(195, 60) | 0xFF000000u, 0xFFFF0000u);   // just left of the top: inside
  EXPECT_EQ(px->pixel(260, 100) | 0xFF000000u, 0xFFFFFFFFu);  // right of the top: outside
  EXPECT_EQ(px->pixel(60, 240) | 0xFF000000u, 0xFFFF0000u);   // about 165°: inside
  EXPECT_EQ(px->pixel(100, 300) | 0xFF000000u, 0xFFFFFFFFu);  // about 136°: outside
  EXPECT_EQ(px->pixel(450, 450) | 0xFF000000u, 0xFFFFFFFFu);  // outside the circle
}
