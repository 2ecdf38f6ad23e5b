// Drives the reduced JPEG decode with hostile bytes and holds it to libjpeg:
// the input is the file; its length picks the reduction (1/8, 2/8 or 4/8,
// the quick road's, or another from the byte before the end). The decode must
// give libjpeg's answer, size and pixels byte for byte (the decode by
// libjpeg alone is the reference), and ASan and UBSan report any read
// outside the input. The decode runs twice: as made, and with the picture
// split into 2 to 8 pieces (the length picks how many), so that the split
// decode meets the same hostile data. Seeds: fuzz/seeds/jpegDecode.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/jpegDecode.h"
#include "platform/jpegFast.h"

namespace {

struct rows {
  std::vector<uint8_t> bytes;
  uint32_t width = 0, height = 0;
};

uint8_t* give(void* context, uint32_t width, uint32_t height, pf::jpegPixels pixels, size_t* stride) {
  auto* r = static_cast<rows*>(context);
  if (uint64_t(width) * height > (1u << 20)) return nullptr;
  r->width = width, r->height = height;
  *stride = size_t(width) * (pixels == pf::jpegPixels::grey ? 1 : 4);
  r->bytes.assign(*stride * height, 0x55);
  return r->bytes.data();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  static const uint32_t quick[3] = {1, 2, 4};
  const uint32_t eighths = size % 4 == 3 ? 1 + data[size - 2] % 8 : quick[size % 4 % 3];
  rows theirs;
  const bool b = pf::jpegDecodeReducedByLibjpeg(data, size, eighths, {&theirs, give});
  for (uint32_t pieces : {0u, 2 + uint32_t(size / 4 % 7)}) {
    pf::jpegFastForcePieces(pieces);
    rows ours;
    pf::jpegInfo info;
    const bool a = pf::jpegDecodeReduced(data, size, eighths, {&ours, give}, &info);
    if (a != b || ours.width != theirs.width || ours.height != theirs.height || ours.bytes != theirs.bytes)
      std::abort();
  }
  pf::jpegFastForcePieces(0);
  return 0;
}
