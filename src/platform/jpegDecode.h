// JPEG pictures in memory through libjpeg: the header's facts and the
// decode reduced in the DCT (to 1/8, 2/8 … 8/8 of the size) straight into
// the caller's pixel rows, with the settings of the picture layer's reader (the
// accurate integer IDCT, smooth upsampling), so its pixels equal that
// reader's. Colour pictures come as 32-bit pixels in the byte order of
// 0xffRRGGBB words (blue, green, red, then 0xff in memory on this
// processor), grey ones as one byte a pixel.
//
// Sequential Huffman pictures reduced to 1/8, 2/8 or 4/8 (the previews'
// reductions) take a quicker road of the same pixels where it is built and
// switched on (platform/jpegFast.h); libjpeg decodes the rest, and whatever
// that road declines.
//
// Damaged data reads as far as it goes, as the picture readers read it: a
// picture cut short keeps its grey remainder; only a header or frame that
// cannot be parsed fails. Nothing is read outside the bytes given.
//
// Each call is independent; any number may run on different threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pf {

enum class jpegPixels : uint8_t {
  unsupported,  // CMYK, YCCK and other layouts: read by other means
  grey,         // one byte a pixel
  colour,       // four bytes a pixel, 0xffRRGGBB
};

struct jpegInfo {
  uint32_t width = 0, height = 0;
  jpegPixels pixels = jpegPixels::unsupported;
  // The JFIF resolution's unit (1 dots per inch, 2 per centimetre, else
  // none) and its values.
  uint8_t densityUnit = 0;
  uint16_t xDensity = 0, yDensity = 0;
  // The comment segments' texts, in the file's order, and the ICC profile
  // the file carries (empty when none).
  std::vector<std::string> comments;
  std::vector<uint8_t> iccProfile;
};

// The header's facts (comments and profile included when asked): false when
// the bytes hold no JPEG header libjpeg parses.
bool jpegReadInfo(const uint8_t* bytes, size_t length, jpegInfo* out, bool withMarkers);

// A side of the picture reduced to eighths/8 in the DCT (rounded up), as
// the decode gives it.
inline uint32_t jpegReducedSide(uint32_t side, uint32_t eighths) {
  return uint32_t((uint64_t(side) * eighths + 7) / 8);
}

// Where the decoded rows go: called once with the reduced size and the
// pixel kind, it gives the first row and the distance between rows in
// bytes, or null to stop without decoding.
struct jpegTarget {
  void* context = nullptr;
  uint8_t* (*rows)(void* context, uint32_t width, uint32_t height, jpegPixels pixels, size_t* stride) = nullptr;
};

// Decodes the picture reduced to eighths/8 of its size (1 to 8) into the
// target's rows, and gives the header's facts with comments and profile in
// info when one is passed: false when the header or frame cannot be parsed,
// the layout is unsupported, the target gave no rows, or the data failed
// beyond what a reader reads past (then the rows hold what was decoded).
bool jpegDecodeReduced(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target,
                       jpegInfo* info = nullptr);

// The same decode by libjpeg alone, never the quicker road: the answer,
// size and pixels that road must give. For the tests, the fuzz target and
// the benchmark that hold the two side by side.
bool jpegDecodeReducedByLibjpeg(const uint8_t* bytes, size_t length, uint32_t eighths, const jpegTarget& target,
                                jpegInfo* info = nullptr);

}  // namespace pf
