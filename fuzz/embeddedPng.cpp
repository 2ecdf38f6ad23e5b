// Drives the marker search of the embedded PNG preview with hostile files:
// the input is laid into a virtual file of up to three windows and a half
// (its first two bytes choose the file's size and where the input lies, the
// rest is zero bytes), read through the search's reader, so that markers
// fall at every place of both windows, across their edges and outside them.
// Every read must lie inside the file, and a picture found must lie inside
// it and run from a signature to an end chunk. ASan and UBSan report any
// read outside the data. Seeds: fuzz/seeds/embeddedPng.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "quietLog.h"
#include "readers/media/miEmbeddedPng.h"

namespace {

struct virtualFile {
  const uint8_t* data;
  uint64_t length;
  uint64_t at;  // where the input lies
  uint64_t size;
};

statusCode readAt(void* context, uint64_t offset, uint64_t length, uint8_t* dest) {
  const auto* f = static_cast<virtualFile*>(context);
  if (offset > f->size || length > f->size - offset) std::abort();  // the search read outside the file
  std::memset(dest, 0, length);
  const uint64_t from = std::max(offset, f->at), to = std::min(offset + length, f->at + f->length);
  if (from < to) std::memcpy(dest + (from - offset), f->data + (from - f->at), to - from);
  return stOk;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  quietLog();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const uint64_t n = size - 2;
  // Sizes from the input's own length up to 3.5 windows; the input anywhere.
  const uint64_t fileSize = n + uint64_t(data[0]) * (miPngWindow * 7 / 2) / 255;
  const uint64_t at = fileSize > n ? uint64_t(data[1]) * (fileSize - n) / 255 : 0;
  virtualFile f{data + 2, n, at, fileSize};
  DA png{};
  uint64_t start = 0, end = 0;
  if (miFindEmbeddedPng(fileSize, readAt, &f, &png, &start, &end)) {
    if (end > fileSize || start >= end || png.count != end - start) std::abort();
    if (std::memcmp(png.data, miPngStartMarker, 8) != 0 || std::memcmp(png.data + png.count - 8, miPngEndMarker, 8) != 0)
      std::abort();
  }
  memFreeDA(&png);
  return 0;
}
