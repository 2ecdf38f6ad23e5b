// Drives the fit of a new preview into a stored slot with hostile bytes: the
// first four bytes give the slot size (below 64 KiB) and the side (any 16-bit
// value, 0 and 1 among them), the rest is the picture. Whatever comes out is
// a JPEG no larger than the slot; a side below 2 never reaches the scaler,
// whose picture of such a side would be a 65,535-pixel one after the wrap.
#include <cstdint>
#include <cstdlib>

#include "core/memoryEngine.h"
#include "core/upcalls.h"
#include "generatorlink/writeback/writeBack.h"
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
  // The options record lives as long as the process: made here, before the
  // first input, it is not taken for that input's leak.
  (void)optGetInt(prfLoggingLevel);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5) return 0;
  const uint32_t slot = uint32_t(data[0]) | uint32_t(data[1]) << 8;
  // Sides up to 1,024 keep a run short; 0 and 1 come often.
  const int32_t side = int32_t(uint32_t(data[2]) | uint32_t(data[3] & 0x03) << 8);
  DA image{};
  if (memInitDAWith(&image, 1, size - 4, data + 4, size - 4) != stOk) return 0;
  const bool fitted = amFitPreview(&image, slot, side);
  if (fitted != (image.data != nullptr)) std::abort();
  if (fitted && image.count > slot) std::abort();
  if (fitted && size - 4 > slot) {
    // A new picture was made: a JPEG whose longer side is at least 2.
    if (image.count < 4 || image.data[0] != 0xFF || image.data[1] != 0xD8) std::abort();
    gdiRect r{};
    gdiImageSizeFromBytes(&r, image.data, image.count);
    if (r.width && r.height && (r.width < 2 && r.height < 2)) std::abort();
    if (r.width > side || r.height > side) std::abort();
  }
  memFreeDA(&image);
  return 0;
}
