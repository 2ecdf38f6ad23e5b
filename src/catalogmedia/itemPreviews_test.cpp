#include "catalogmedia/itemPreviews.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

#include "core/byteOrder.h"
#include "dbBlobs.h"
#include "dbCatalogs.h"
#include "database/tokenEngine.h"
#include "logCapture.h"
#include "readers/image/exifReader.h"
#include "catalogmedia/itemPositions.h"
#include "readers/media/previewStandIn_test.h"
#include "strBlocks.h"

namespace {

// ---- a stand-in image engine: bytes "P<w>x<h>" decode to that size -------------------------

struct madeThumb {
  uint16_t edge = 0;
  uint8_t rule = 0;
  std::string from;
};
madeThumb g_thumb;
using previewtest::fakeMini;
using previewtest::g_badge;
using previewtest::g_pictures;
using previewtest::kPicture;

void fakeThumb(DA* out, const void* bytes, uint64_t n, uint16_t edge, uint8_t rule, imgSizeReport*) {
  *out = DA{};
  // Recorded before the bytes are judged, so a call with undecodable bytes leaves its trace too.
  g_thumb = {edge, rule, std::string(static_cast<const char*>(bytes), n)};
  // Leaves the DA empty, which is what miPhotoPreviewStore takes as a failure.
  if (g_thumb.from.rfind("P", 0) != 0) return;  // not a picture
  const std::string jpeg = "JPEG50 of " + g_thumb.from;
  memInitDA(out, 1, jpeg.size(), false);
  for (char c : jpeg) memAppendDA(out, &c);
}


// ---- stored previews of a catalog: item id -> bytes ------------------------------------------

std::map<uint32_t, std::string> g_stored;

statusCode fakeStored(uint32_t, uint32_t itemId, DA* out) {
  auto it = g_stored.find(itemId);
  // Ids absent from g_stored act as items without a preview; the catalog id is ignored.
  if (it == g_stored.end()) return stNotFound;
  memInitDA(out, 1, it->second.size(), false);
  for (char c : it->second) memAppendDA(out, &c);
  return stOk;
}

class itemPreviews : public ::testing::Test {
 protected:
  void SetUp() override {
    g_thumb = {}, g_badge = 0xFFFF, g_pictures = 0, g_stored.clear();
    miImagingHooks h{};
    // Only the two entries these tests reach are filled; the others stay null.
    h.thumbBlobFromBytes = fakeThumb;
    h.miniPreview = fakeMini;
    setMiImagingHooks(&h);
    dbMediaReaderHooks m{};
    m.photoPreview = fakeStored;
    dbMergeMediaReaderHooks(m);
  }
  void TearDown() override {
    // All three hook sets are shared by the whole program, so they are removed even for tests that
    // never installed the blob hooks.
    setMiImagingHooks(nullptr);
    dbSetMediaReaderHooks(nullptr);
    dbSetBlobHooks(nullptr);
  }
};

TEST_F(itemPreviews, StoreReencodesAtThePreviewSize) {
  dbtestblobs::install();
  blobWriter w{};
  EXPECT_TRUE(miPhotoPreviewAvailable());
  EXPECT_EQ(miPhotoPreviewMarker(), 222);
  // Both sizes go through with the same rule; the store hands 0 on as it is and leaves its meaning
  // to the engine.
  for (uint16_t size : {160, 0}) {
    ASSERT_EQ(miPhotoPreviewStore(&w, "P600x400", 8, 7, size, 0x4A504547), stOk);
    EXPECT_EQ(g_thumb.edge, size) << "0 keeps the picture's own size";
    EXPECT_EQ(g_thumb.rule, scaleAlways);
  }
  ASSERT_EQ(w.blobs.size(), 2u);
  EXPECT_EQ(std::get<0>(w.blobs[0]), 7u);
  EXPECT_EQ(std::get<1>(w.blobs[0]), blobKindPreview);
  EXPECT_EQ(std::get<2>(w.blobs[0]), "JPEG50 of P600x400");

  // Bytes that give no picture store nothing.
  EXPECT_EQ(miPhotoPreviewStore(&w, "garbage", 7, 8, 160, 0), stFail);
  EXPECT_EQ(w.blobs.size(), 2u);

  // The writer's refusal is logged and handed back.
  logCapture log;
  // limit() gives a reference to shared state, so the old value is kept and put back, or later
  // appends would be refused as well.
  const uint64_t kept = dbtestblobs::limit();
  dbtestblobs::limit() = 1;
  // The picture itself is good here, so the failure comes from the append, and its status arrives
  // unchanged instead of as stFail.
  EXPECT_EQ(miPhotoPreviewStore(&w, "P10x10", 6, 9, 160, 0), -108);
  dbtestblobs::limit() = kept;
  EXPECT_EQ(w.blobs.size(), 2u);
  EXPECT_TRUE(log.has("itemPreviews")) << "the refusal is logged";
}

// An EXIF record with or without a position.
std::string exifRecord(bool gps, bool longitudeDenominator = true) {
  std::string r(exiHeaderSize, '\0');
  auto* p = reinterpret_cast<uint8_t*>(r.data());
  std::memcpy(p, "exi1", 4);
  putBE16(p + exiHeaderSizeField, exiHeaderSize);
  if (gps) {
    p[exiGpsVersion] = 1;
    putBE16(p + exiLatitude, 48), putBE16(p + exiLatitude + 2, 1);
    p[exiLatitudeRef] = 'N';
    // The longitude is 2/1 degrees, or 2/0 when the denominator is withheld. Version and letters
    // stay in place, so that zero alone decides the outcome.
    putBE16(p + exiLongitude, 2), putBE16(p + exiLongitude + 2, longitudeDenominator ? 1 : 0);
    p[exiLongitudeRef] = 'E';
  }
  return r;
}

TEST_F(itemPreviews, BitmapCarriesTheBadgeOfAPosition) {
  dbTestStorage storage;
  const uint32_t cat = dbTestAdd(dbTestHeader());
  CatHeader* h = dbGetCatPtr(cat);
  memInitDA(&h->itemTable, sizeof(itemInfo), 4, false);
  memInitFDA(&h->itemData, 256, false);
  const std::string withGps = exifRecord(true), without = exifRecord(false), noDenominator = exifRecord(true, false);
  for (uint32_t id = 1; id <= 4; ++id) {
    itemInfo it{};
    it.itemId = id;
    memAppendDA(&h->itemTable, &it);
  }
  // Items 1 to 3 get a full position, a record without GPS data and one with a zero longitude
  // denominator. Item 4 gets no record, yet all four have a preview, so the badge is all that can
  // differ.
  memAFDae(&h->itemData, 1, exifEntryType, exiHeaderSize, withGps.data());
  memAFDae(&h->itemData, 2, exifEntryType, exiHeaderSize, without.data());
  memAFDae(&h->itemData, 3, exifEntryType, exiHeaderSize, noDenominator.data());
  for (uint32_t id = 1; id <= 4; ++id) g_stored[id] = "P640x480";

  struct row {
    uint32_t item;
    bool position;
  } rows[] = {{1, true}, {2, false}, {3, false}, {4, false}};
  for (const row& r : rows) {
    SCOPED_TRACE(r.item);
    EXPECT_EQ(gpsTokenHasPosition(tokenItem(cat, r.item)), r.position);
    photoPreviewInfo info{};
    uint32_t size = 0;
    // Neither 0 nor 846, so the check below also proves that the engine was called for this row
    // and no earlier value was left over.
    g_badge = 0xFFFF;
    EXPECT_EQ(miPhotoPreviewBitmap(tokenItem(cat, r.item), 160, true, 0, false, &info, &size, false, false),
              kPicture);
    EXPECT_EQ(g_badge, r.position ? 846 : 0);
    // P640x480 is 8 bytes long. The full size comes from the picture, while the width of 160 is
    // the edge asked for.
    EXPECT_EQ(size, 8u);
    EXPECT_EQ(info.fullWidth, 640);
    EXPECT_EQ(info.fullHeight, 480);
    EXPECT_EQ(info.blobSize, 8u);
    EXPECT_EQ(info.width, 160);
  }
  // No stored preview, another kind of token, bytes that give no picture: none.
  g_stored.erase(4);
  EXPECT_EQ(miPhotoPreviewBitmap(tokenItem(cat, 4), 160, true, 0, false, nullptr, nullptr, false, false), nullptr);
  EXPECT_EQ(miPhotoPreviewBitmap(tokenCatFolder(0), 160, true, 0, false, nullptr, nullptr, false, false), nullptr);
  // The bytes are found this time and fail only at decoding, unlike the erased preview of item 4,
  // which fails at the lookup.
  g_stored[2] = "not a picture";
  EXPECT_EQ(miPhotoPreviewBitmap(tokenItem(cat, 2), 160, true, 0, false, nullptr, nullptr, false, false), nullptr);
  EXPECT_FALSE(gpsTokenHasPosition(tokenCatFolder(0)));
  // Item 99 is not in the catalog's table; the answer is plain false, as for a token of the wrong
  // kind.
  EXPECT_FALSE(gpsTokenHasPosition(tokenItem(cat, 99)));
}

}  // namespace
