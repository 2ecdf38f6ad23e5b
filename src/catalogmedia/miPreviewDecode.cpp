// miPreviewDecode: the stored previews decoded through the image engine.
#include "catalogmedia/miPreviewDecode.h"

#include "database/dbHooks.h"
#include "readers/media/imagingHooks.h"
#include "readers/media/miPhotoPreview.h"

namespace {

// Adapts miBitmapFromPreview to the hook's signature: the hook's arguments pass through, and those
// it does not carry are fixed at 0 and false.
gdiPicture* previewPicture(const uint8_t* bytes, uint32_t n, int16_t edge, bool square, uint32_t background,
                           bool shadow, photoPreviewInfo* info) {
  return miBitmapFromPreview(bytes, n, edge, square, 0, background, shadow, info, false, false);
}

}  // namespace

void miPreviewInstallDbHooks() {
  dbMediaReaderHooks m{};
  m.previewPicture = previewPicture;
  // The engine table is fetched at each call, not once at registration.
  m.deletePicture = [](gdiPicture* picture) { miImaging().deletePicture(picture); };
  dbMergeMediaReaderHooks(m);
}
