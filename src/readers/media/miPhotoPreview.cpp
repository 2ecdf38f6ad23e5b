// miPhotoPreview: the bitmaps of previews and the RAW size text.
#include "readers/media/miPhotoPreview.h"

#include <algorithm>
#include <atomic>

#include "core/log.h"
#include "system/systemInfo.h"

namespace {

// The first system level with previews.
constexpr int32_t kPreviewLevel = 6;

// Written once from 0 to 222 by whichever thread asks first; every writer
// writes the same value.
std::atomic<uint16_t> g_marker{0};

bool decideMarker() {
  // Relaxed order is enough because the marker stands alone: no other data is published through
  // it. Below level 6 it stays 0, so each call asks uOsVersion() again.
  if (g_marker.load(std::memory_order_relaxed) == 0 && uOsVersion() >= kPreviewLevel)
    g_marker.store(miPreviewMarker, std::memory_order_relaxed);
  return g_marker.load(std::memory_order_relaxed) == miPreviewMarker;
}

}  // namespace

bool miPhotoPreviewAvailable() { return decideMarker(); }
// Only reads and never decides: the result is 0 until miPhotoPreviewAvailable() has run on a
// system of level 6 or higher.
uint16_t miPhotoPreviewMarker() { return g_marker.load(std::memory_order_relaxed); }

// Returns null for null or empty input. The info record is filled only when a picture came back;
// otherwise it keeps its old contents.
gdiPicture* miBitmapFromPreview(const void* bytes, uint32_t length, int16_t edge, bool square, uint16_t badgeIconId,
                                uint32_t background, bool shadow, photoPreviewInfo* info, bool widthOnly,
                                bool shrinkOnly) {
  if (!bytes || !length) return nullptr;
  imgSizeReport report{};
  gdiPicture* picture = miImaging().miniPreview(bytes, length, edge, square, badgeIconId, background, shadow,
                                                &report, widthOnly, shrinkOnly);
  if (picture && info) {
    // Source sides are capped, not cut to their low 16 bits: 70,000 gives 65,535, where a bare
    // cast would give 4,464.
    info->fullWidth = static_cast<uint16_t>(std::min<uint32_t>(report.sourceWidth, 0xFFFF));
    info->fullHeight = static_cast<uint16_t>(std::min<uint32_t>(report.sourceHeight, 0xFFFF));
    info->blobSize = length;
    info->width = report.width;
    info->height = report.height;
  }
  return picture;
}

strBlock miRawSizeText(const mediaInfoRecord& r) {
  return strFormat(u"%lu x %lu  RAW", uint32_t(r.width()), uint32_t(r.height()));
}

void miPhotoPreviewInstallTexts() {
  // The handler ignores its bool, so both values give the same text.
  miSetDescription(mtRAW, mtRAW, [](const mediaInfoRecord& r, bool) { return miRawSizeText(r); });
}
