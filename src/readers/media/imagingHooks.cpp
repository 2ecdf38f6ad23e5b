// The readers' hooks into the image engine, with their defaults.
#include "readers/media/imagingHooks.h"

#include <cstring>

#include "core/serviceTable.h"
#include "core/status.h"

namespace {

// Gives the readers one table of function pointers into the image engine, filled at first with the
// defaults here. A default makes no picture: block outputs are zeroed, pointer results are null,
// and output pointers are tested before they are written. Readers fetch the table through
// miImaging() for their calls, and setMiImagingHooks() puts the engine's routines in place of the
// defaults.
void defPreviewBlob(DA* out, const strBlock&, uint8_t, int16_t, imgSizeReport* report, uint32_t) {
  if (out) std::memset(out, 0, sizeof *out);
  if (report) report->status = stFileNotFound;
}

void defThumbBlobFromBytes(DA* out, const void*, uint64_t, uint16_t, uint8_t, imgSizeReport*) {
  if (out) std::memset(out, 0, sizeof *out);
}

gdiPicture* defLoadImageFile(const strBlock&, uint8_t, int16_t, imgSizeReport* report) {
  // Only the status is written; the sizes in the report keep what the caller put there.
  if (report) report->status = stFileNotFound;
  return nullptr;
}

void defRotateByOrientation(gdiPicture*, uint16_t, imgSizeReport*) {}

void defEncodePreview(DA* out, gdiPicture*) {
  if (out) std::memset(out, 0, sizeof *out);
}

void defDeletePicture(gdiPicture*) {}
gdiPicture* defDecodeFromMemory(const void*, uint64_t) { return nullptr; }
gdiPicture* defScaleImage(gdiPicture*, int16_t, imgSizeReport*) { return nullptr; }
gdiPicture* defIcoFileImage(const strBlock&, int32_t, imgSizeReport*) { return nullptr; }
gdiPicture* defIconToImage(gdiPicture*, int32_t, uint32_t) { return nullptr; }

uint8_t* defShellPreviewBlob(const strBlock&, int32_t, uint64_t* length) {
  if (length) *length = 0;
  return nullptr;
}

void defBlobFromBytes(DA* out, const void*, uint64_t) {
  if (out) std::memset(out, 0, sizeof *out);
}

// The default setter drops its argument, so this stays -1 whatever has been recorded.
int32_t defRawLibState() { return -1; }
void defSetRawLibState(int32_t) {}
gdiPicture* defMiniPreview(const void*, uint64_t, int16_t, bool, uint16_t, uint32_t, bool, imgSizeReport*, bool,
                           bool) {
  return nullptr;
}

void defImageSizeFromBytes(const void*, uint64_t, int32_t* width, int32_t* height) {
  if (width) *width = 0;
  if (height) *height = 0;
}

// The initialiser is positional and must follow the member order of miImagingHooks. With constinit
// the defaults stand before any dynamic initialisation runs, so a registration made then is not
// overwritten.
constinit serviceTable<miImagingHooks> g_imaging{
    {defPreviewBlob, defThumbBlobFromBytes, defLoadImageFile, defRotateByOrientation, defEncodePreview,
     defDeletePicture, defDecodeFromMemory, defScaleImage, defIcoFileImage, defIconToImage, defShellPreviewBlob,
     defBlobFromBytes, defRawLibState, defSetRawLibState, defMiniPreview, defImageSizeFromBytes}};

}  // namespace

const miImagingHooks& miImaging() { return g_imaging.get(); }
void setMiImagingHooks(const miImagingHooks* t) { g_imaging.set(t); }
