// itemPreviews: storing the previews of catalogued items and their bitmaps.
#include "catalogmedia/itemPreviews.h"

#include "catalogmedia/itemPositions.h"
#include "core/log.h"
#include "database/database.h"
#include "database/tokenEngine.h"

statusCode miPhotoPreviewStore(blobWriter* writer, const void* bytes, uint32_t length, uint32_t itemId,
                               uint16_t previewSize, uint32_t) {
  if (!miPhotoPreviewAvailable()) return stFail;
  if (!bytes || !length) return stFail;
  DA jpeg{};
  imgSizeReport report{};
  miImaging().thumbBlobFromBytes(&jpeg, bytes, length, previewSize, scaleAlways, &report);
  // thumbBlobFromBytes is used without a status, so an empty DA is the sign that the bytes gave no
  // picture.
  if (!jpeg.capacity || !jpeg.count) {
    memFreeDA(&jpeg);
    return stFail;
  }
  const statusCode st =
      dbBlobs().append(writer, itemId, blobKindPreview, static_cast<uint32_t>(jpeg.count), jpeg.data);
  // A refused append is logged with the item id, but the JPEG is still freed and the writer's own
  // status returned.
  if (st != stOk) logErr(st, LOGSRC, __LINE__, itemId);
  memFreeDA(&jpeg);
  return st;
}

gdiPicture* miPhotoPreviewBitmap(const Token& ref, int16_t edge, bool square, uint32_t background, bool shadow,
                                 photoPreviewInfo* info, uint32_t* blobSize, bool widthOnly, bool shrinkOnly) {
  if (!miPhotoPreviewAvailable()) return nullptr;
  Token copy = ref;
  const Token t = tokenNormalize(copy, false);
  if (t.kind != tokenKindItem && t.kind != tokenKindCatalog) return nullptr;
  DA bytes{};
  // A failing lookup and a successful but empty one end the same way; the DA is freed in both
  // cases.
  if (dbMediaReaders().photoPreview(t.id2, t.id3, &bytes) != stOk || !bytes.count) {
    memFreeDA(&bytes);
    return nullptr;
  }
  const uint32_t n = static_cast<uint32_t>(bytes.count);
  // Set before decoding, so the caller learns the size even when the bytes give no picture.
  // Without a stored preview it stays untouched.
  if (blobSize) *blobSize = n;
  // 0 asks for no badge. A catalog token gets 0 too, since only items and found items carry a
  // position.
  const uint16_t badge = gpsTokenHasPosition(t) ? miPositionBadge : 0;
  gdiPicture* bitmap =
      miBitmapFromPreview(bytes.data, n, edge, square, badge, background, shadow, info, widthOnly, shrinkOnly);
  memFreeDA(&bytes);
  return bitmap;
}
