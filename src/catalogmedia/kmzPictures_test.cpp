/*
 * Checks the JPEG pictures that the KMZ export fetches through gpsKmzPicturesUp(), once
 * gdiRegisterKmzPictures has registered them. The sources are an 800x600 file on disk and a
 * 160x120 JPEG held in g_stored, which a media reader hook hands out as an item's stored preview.
 * Each returned JPEG is decoded again and its size compared with the expected one.
 */
#include "catalogmedia/kmzPictures.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#include "database/dbHooks.h"
#include "imaging/imagingFixtures_test.h"
#include "catalogmedia/gpsKmz.h"

namespace {

std::string g_stored;

statusCode storedPreview(uint32_t, uint32_t item, DA* out) {
  // Item 7 alone has a preview, so a request for item 8 takes the failing path.
  if (item != 7) return stFail;
  memInitDAWith(out, 1, g_stored.size(), g_stored.data(), g_stored.size());
  return stOk;
}

// The engine's pictures as registered at start-up: pictures of files and of
// stored previews fit the edge the export asks for, and only shrink.
TEST(KmzPictures, FilesAndStoredPreviewsFitTheEdge) {
  REQUIRE_MAGICK();
  gdiRegisterKmzPictures();
  const std::string file = testenv::freshDir("kmz") + "/big.jpg";
  ASSERT_TRUE(imgtest::convert({"-size", "800x600", "gradient:red-blue", file}));
  QImage preview(160, 120, QImage::Format_RGB32);
  preview.fill(Qt::darkGreen);
  g_stored = imgtest::encoded(preview, "jpeg", 50);
  dbMediaReaderHooks m{};
  m.photoPreview = storedPreview;
  dbSetMediaReaderHooks(&m);
  struct row {
    bool fromFile;
    uint16_t edge;
    QSize size;
  };
  // At edge 64, 800x600 scales by 64/800 to 64x48; at edge 320 the 160x120 preview keeps its size,
  // since it is never enlarged.
  const row rows[] = {{true, 64, {64, 48}}, {true, 320, {320, 240}}, {false, 64, {64, 48}}, {false, 320, {160, 120}}};
  for (const row& r : rows) {
    uint64_t length = 0;
    strBlock path = strFromFileName(file);
    uint8_t* bytes = r.fromFile ? gpsKmzPicturesUp().fileJpeg(path, r.edge, &length)
                                : gpsKmzPicturesUp().previewJpeg(3, 7, r.edge, &length);
    memFreeDA(&path);
    ASSERT_NE(bytes, nullptr) << r.edge;
    EXPECT_EQ(imgtest::previewSize(std::string(reinterpret_cast<char*>(bytes), length)), r.size) << r.edge;
    // The returned buffer belongs to the caller and is released with free.
    std::free(bytes);
  }
  uint64_t length = 0;
  EXPECT_EQ(gpsKmzPicturesUp().previewJpeg(3, 8, 64, &length), nullptr);  // no stored preview
  dbSetMediaReaderHooks(nullptr);
}

}  // namespace
