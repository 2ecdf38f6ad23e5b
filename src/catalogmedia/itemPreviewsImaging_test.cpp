// The previews of catalogued items made by the real image engine: the stored
// previews re-encoded at quality 50 and the badged bitmaps of items.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <string>

#include "catalogmedia/itemPreviews.h"
#include "database/tokenEngine.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "imaging/graphicsEngine.h"
#include "imaging/imagingFixtures_test.h"
#include "readers/image/exifReader.h"

namespace {

// The preview is JFIF of quality 50 and of the size given.
void checkPreview(const std::string& bytes, int width, int height) {
  ASSERT_TRUE(imgtest::startsJfif(bytes));
  const std::string file = testenv::writeFile(testenv::freshDir("preview") + "/p.jpg", bytes);
  EXPECT_EQ(imgtest::identify(file, "%Q %w %h"), std::to_string(50) + " " + std::to_string(width) + " " +
                                                     std::to_string(height));
}

// The photo preview store re-encodes at quality 50 with the preview size as
// the longer side; 0 keeps the picture's own size.
TEST(ItemPreviews, StoredPreviewsAtTheirSize) {
  REQUIRE_MAGICK();
  const std::string file = testenv::freshDir("store") + "/cover.png";
  ASSERT_TRUE(imgtest::convert({"-size", "400x300", "gradient:red-blue", file}));
  std::ifstream in(file, std::ios::binary);
  const std::string cover((std::istreambuf_iterator<char>(in)), {});
  dbtestblobs::install();
  blobWriter w{};
  ASSERT_EQ(miPhotoPreviewStore(&w, cover.data(), uint32_t(cover.size()), 3, 160, 0x4A504547), stOk);
  ASSERT_EQ(miPhotoPreviewStore(&w, cover.data(), uint32_t(cover.size()), 4, 0, 0x4A504547), stOk);
  ASSERT_EQ(w.blobs.size(), 2u);
  EXPECT_EQ(std::get<1>(w.blobs[0]), blobKindPreview);
  checkPreview(std::get<2>(w.blobs[0]), 160, 120);
  checkPreview(std::get<2>(w.blobs[1]), 400, 300);
  dbSetBlobHooks(nullptr);
}

// The bitmap of an item with a position carries the badge in its lower
// right corner; one without shows the picture there.
TEST(ItemPreviews, PositionBadgeOnTheBitmap) {
  gdiSourceHooks icons{};
  icons.resourceIcon = [](uint16_t id, int32_t size) -> gdiPicture* {
    return id == miPositionBadge ? imgtest::solid(size, size, 0xFFFF0000) : nullptr;
  };
  setGdiSourceHooks(&icons);
  static std::string stored;
  {
    QImage white(400, 300, QImage::Format_RGB32);
    white.fill(Qt::white);
    stored = imgtest::encoded(white, "jpeg", 90);
  }
  dbMediaReaderHooks m{};
  m.photoPreview = [](uint32_t, uint32_t, DA* out) {
    return memInitDAWith(out, 1, stored.size(), stored.data(), stored.size());
  };
  dbMergeMediaReaderHooks(m);
  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader());
  CatHeader* h = dbGetCatPtr(cat);
  memInitDA(&h->itemTable, sizeof(itemInfo), 2, false);
  memInitFDA(&h->itemData, 256, false);
  std::string exif(exiHeaderSize, '\0');
  auto* e = reinterpret_cast<uint8_t*>(exif.data());
  std::memcpy(e, "exi1", 4);
  e[exiGpsVersion] = 2;
  e[exiLatitude + 3] = 1, e[exiLongitude + 3] = 1, e[exiLongitudeRef] = 'E';
  memAFDae(&h->itemData, 1, exifEntryType, exiHeaderSize, exif.data());
  for (uint32_t item : {1u, 2u}) {
    SCOPED_TRACE(item);
    photoPreviewInfo info{};
    uint32_t size = 0;
    gdiPicture* b = miPhotoPreviewBitmap(tokenItem(cat, item), 0, false, 0, false, &info, &size, false, false);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(size, stored.size());
    EXPECT_EQ(info.fullWidth, 400);
    const QImage* pixels = b->pixels();
    const QColor corner = pixels->pixelColor(pixels->width() - 10, pixels->height() - 10);
    const QColor middle = pixels->pixelColor(pixels->width() / 2, pixels->height() / 2);
    EXPECT_GT(middle.green(), 0xF0);
    if (item == 1) {
      EXPECT_GT(corner.red(), 0xE0);
      EXPECT_LT(corner.green(), 0x20) << "the badge";
    } else {
      EXPECT_GT(corner.green(), 0xF0) << "no badge";
    }
    miImaging().deletePicture(b);
  }
  dbSetMediaReaderHooks(nullptr);
  setGdiSourceHooks(nullptr);
}

}  // namespace
