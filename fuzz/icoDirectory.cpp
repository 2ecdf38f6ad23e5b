// Drives the reading of icon files with hostile input: the input is an icon
// file whose directory is parsed for the image chosen for a wanted size (its
// first byte), whose chosen image is bounded by the file and decoded. ASan
// and UBSan report any read outside the data. Seeds: fuzz/seeds/icoDirectory.
#include <cstdint>
#include <cstdlib>

#include "imaging/graphicsEngine.h"
#include "quietLog.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  gdiStart();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const int32_t wanted = int32_t(data[0]) * 2;
  gdiIcoChoice c{};
  if (gdiIcoChoose(data + 1, size - 1, uint32_t(wanted), &c)) {
    if (c.index < 0 || uint32_t(c.index) >= c.count || c.chosen == 0 || c.chosen > 256) std::abort();
  }
  imgSizeReport report{};
  delete gdiIcoImageOf(data + 1, size - 1, wanted, &report);
  return 0;
}
