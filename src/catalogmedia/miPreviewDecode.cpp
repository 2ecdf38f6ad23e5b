// miPreviewDecode: the stored previews decoded through the image engine.
#include "catalogmedia/miPreviewDecode.h"

#include <algorithm>

#include "database/dbHooks.h"
#include "readers/media/imagingHooks.h"

namespace {

gdiPicture* previewPicture(const uint8_t* bytes, uint32_t n, int16_t edge, bool square, uint32_t background,
                           bool shadow, photoPreviewInfo* info) {
  imgSizeReport report{};
  gdiPicture* picture = miImaging().miniPreview(bytes, n, edge, square, 0, background, shadow, &report, false, false);
  if (picture && info) {
    info->fullWidth = static_cast<uint16_t>(std::min<uint32_t>(report.sourceWidth, 0xFFFF));
    info->fullHeight = static_cast<uint16_t>(std::min<uint32_t>(report.sourceHeight, 0xFFFF));
    info->blobSize = n;
    info->width = report.width;
    info->height = report.height;
  }
  return picture;
}

}  // namespace

void miPreviewInstallDbHooks() {
  dbMediaReaderHooks m{};
  m.previewPicture = previewPicture;
  m.deletePicture = [](gdiPicture* picture) { miImaging().deletePicture(picture); };
  dbMergeMediaReaderHooks(m);
}
