// The readers' hooks into the image engine, with their defaults.
#include "readers/media/imagingHooks.h"

#include <cstring>

#include "core/serviceTable.h"
#include "core/status.h"

namespace {

void defPreviewBlob(DA* out, const strBlock&, uint8_t, int16_t, imgSizeReport* report, uint32_t) {
  if (out) std::memset(out, 0, sizeof *out);
  if (report) report->status = stFileNotFound;
}

constinit serviceTable<miImagingHooks> g_imaging{{defPreviewBlob}};

}  // namespace

const miImagingHooks& miImaging() { return g_imaging.get(); }
void setMiImagingHooks(const miImagingHooks* t) { g_imaging.set(t); }
