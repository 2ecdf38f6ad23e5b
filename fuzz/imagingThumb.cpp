// Drives the image engine with hostile picture bytes: the first byte picks
// the rule and the edge, the rest is a picture. Every input goes through the
// PPM header reader and the in-memory PPM reader, and through the thumbnail
// of encoded bytes (Qt's decoders behind the picture layer, the scaling on
// both paths, the JPEG encoder). The decode limit is kept small so that a
// header claiming a huge picture is refused rather than allocated.
#include <cstdint>
#include <cstdlib>

#include "core/upcalls.h"
#include "imaging/graphicsEngine.h"
#include "prefs/options.h"

namespace {
int32_t quietLog(uint32_t id) { return id == prfLoggingLevel ? 0 : -1; }
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  gdiStart();
  gdiSetAllocationLimit(64);
  prefsUpcalls p{};
  p.getInt = quietLog;
  setPrefsUpcalls(&p);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  uint8_t control = data[0];
  const uint8_t* bytes = data + 1;
  size_t n = size - 1;
  optSetInt(prfThumbnailsHqThreshold, control & 0x80 ? 0 : 9999);  // the redraw or the scaled read
  uint8_t rule = control & 3;
  int16_t edge = int16_t(((control >> 2) & 0x1F) * 16);

  ppmHeader header{};
  gdiParsePpmHeader(bytes, n, &header);
  imgSizeReport report{};
  delete gdiPpmFromBytes(bytes, n, edge, &report);

  uint64_t length = 0;
  uint8_t* jpeg = gdiThumbFromBytes(bytes, n, rule, edge, &length, &report);
  if (jpeg && (length < 4 || jpeg[0] != 0xFF || jpeg[1] != 0xD8)) std::abort();
  std::free(jpeg);
  return 0;
}
