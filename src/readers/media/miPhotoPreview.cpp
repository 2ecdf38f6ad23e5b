// miPhotoPreview: storing previews, their bitmaps and the RAW size text.
#include "readers/media/miPhotoPreview.h"

#include <algorithm>
#include <atomic>

#include "core/log.h"
#include "database/database.h"
#include "database/tokenEngine.h"
#include "readers/image/gpsInfos.h"
#include "system/systemInfo.h"

namespace {

// The first system level with previews.
constexpr int32_t kPreviewLevel = 6;

// Written once from 0 to 222 by whichever thread asks first; every writer
// writes the same value.
std::atomic<uint16_t> g_marker{0};

bool decideMarker() {
  if (g_marker.load(std::memory_order_relaxed) == 0 && uOsVersion() >= kPreviewLevel)
    g_marker.store(miPreviewMarker, std::memory_order_relaxed);
  return g_marker.load(std::memory_order_relaxed) == miPreviewMarker;
}

}  // namespace

bool miPhotoPreviewAvailable() { return decideMarker(); }
uint16_t miPhotoPreviewMarker() { return g_marker.load(std::memory_order_relaxed); }

statusCode miPhotoPreviewStore(blobWriter* writer, const void* bytes, uint32_t length, uint32_t itemId,
                               uint16_t previewSize, uint32_t) {
  if (!decideMarker()) return stFail;
  if (!bytes || !length) return stFail;
  DA jpeg{};
  imgSizeReport report{};
  miImaging().thumbBlobFromBytes(&jpeg, bytes, length, previewSize, scaleAlways, &report);
  if (!jpeg.capacity || !jpeg.count) {
    memFreeDA(&jpeg);
    return stFail;
  }
  const statusCode st =
      dbBlobs().append(writer, itemId, blobKindPreview, static_cast<uint32_t>(jpeg.count), jpeg.data);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, itemId);
  memFreeDA(&jpeg);
  return st;
}

gdiPicture* miBitmapFromPreview(const void* bytes, uint32_t length, int16_t edge, bool square, uint16_t badgeIconId,
                                uint32_t background, bool shadow, photoPreviewInfo* info, bool widthOnly,
                                bool shrinkOnly) {
  if (!bytes || !length) return nullptr;
  imgSizeReport report{};
  gdiPicture* picture = miImaging().miniPreview(bytes, length, edge, square, badgeIconId, background, shadow,
                                                &report, widthOnly, shrinkOnly);
  if (picture && info) {
    info->fullWidth = static_cast<uint16_t>(std::min<uint32_t>(report.sourceWidth, 0xFFFF));
    info->fullHeight = static_cast<uint16_t>(std::min<uint32_t>(report.sourceHeight, 0xFFFF));
    info->blobSize = length;
    info->width = report.width;
    info->height = report.height;
  }
  return picture;
}

gdiPicture* miPhotoPreviewBitmap(const Token& ref, int16_t edge, bool square, uint32_t background, bool shadow,
                                 photoPreviewInfo* info, uint32_t* blobSize, bool widthOnly, bool shrinkOnly) {
  if (!decideMarker()) return nullptr;
  Token copy = ref;
  const Token t = tokenNormalize(copy, false);
  if (t.kind != tokenKindItem && t.kind != tokenKindCatalog) return nullptr;
  DA bytes{};
  if (dbMediaReaders().photoPreview(t.id2, t.id3, &bytes) != stOk || !bytes.count) {
    memFreeDA(&bytes);
    return nullptr;
  }
  const uint32_t n = static_cast<uint32_t>(bytes.count);
  if (blobSize) *blobSize = n;
  const uint16_t badge = gpsTokenHasPosition(t) ? miPositionBadge : 0;
  gdiPicture* bitmap =
      miBitmapFromPreview(bytes.data, n, edge, square, badge, background, shadow, info, widthOnly, shrinkOnly);
  memFreeDA(&bytes);
  return bitmap;
}

strBlock miRawSizeText(const mediaInfoRecord& r) {
  return strFormat(u"%lu x %lu  RAW", uint32_t(r.width()), uint32_t(r.height()));
}

void miPhotoPreviewInstallTexts() {
  miSetDescription(mtRAW, mtRAW, [](const mediaInfoRecord& r, bool) { return miRawSizeText(r); });
}
