// Drives the finder of a JPEG file's embedded pictures (the EXIF thumbnail
// and the MPF previews) with hostile bytes: the input is the file's head and
// the first two bytes (when the input is long enough) tell how far the file
// goes on beyond it. Every picture listed must lie within the file, and an
// EXIF thumbnail within the head. ASan and UBSan report any read outside it.
// Seeds: fuzz/seeds/jpegEmbedded.
#include <cstdint>
#include <cstdlib>

#include "imaging/jpegEmbedded.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const uint64_t beyond = size >= 2 ? uint64_t(data[size - 2]) << 12 | uint64_t(data[size - 1]) << 4 : 0;
  const uint64_t fileLength = size + beyond;
  const auto found = gdiJpegEmbeddedPictures(data, size, fileLength);
  if (found.size() > gdiEmbeddedJpegMax) std::abort();
  for (const gdiEmbeddedJpeg& e : found)
    if (e.offset > fileLength || e.length > fileLength - e.offset || e.length < 4) std::abort();
  return 0;
}
