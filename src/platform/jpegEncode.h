// JPEG pictures encoded in memory through libjpeg, with the settings of the
// picture layer's writer (Qt's JPEG plug-in over the same library): baseline
// Huffman coding with the standard tables scaled to the quality, YCbCr 4:2:0
// for colour, the accurate integer DCT, a JFIF header with the resolution
// given, then the comment segments and, for colour, the ICC profile. So the
// bytes equal that writer's for the same rows and settings.
//
// The rows are read as they are: one byte a pixel for grey, three bytes
// (red, green, blue) or the 32-bit pixels of 0xffRRGGBB words (blue, green,
// red, then a byte not read, in memory on this processor) for colour.
//
// Each call is independent; any number may run on different threads.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace pf {

enum class jpegRows : uint8_t {
  grey,  // one byte a pixel
  rgb,   // three bytes a pixel: red, green, blue
  xrgb,  // four bytes a pixel, 0x??RRGGBB words; the top byte is not read
};

struct jpegEncodeSettings {
  int quality = 75;  // 0 to 100
  // The JFIF resolution: unit 1 dots per inch, 2 per centimetre, 0 none.
  uint8_t densityUnit = 0;
  uint16_t xDensity = 1, yDensity = 1;
  // Comment segments in this order (each at most 65533 bytes), then the
  // ICC profile (colour only; none when empty), split into APP2 segments
  // as the ICC's rules say.
  const std::string_view* comments = nullptr;
  size_t commentCount = 0;
  const uint8_t* icc = nullptr;
  size_t iccLength = 0;
};

// The encoded bytes from malloc (the caller frees them with free()) and
// their length; null when the size is 0 or beyond JPEG's 65500, the rows
// are null, a comment is too long, or memory was refused.
uint8_t* jpegEncode(const uint8_t* rows, size_t stride, uint32_t width, uint32_t height, jpegRows layout,
                    const jpegEncodeSettings& settings, size_t* length);

// For the tests: on the calling thread, each later call has the nth
// allocation of its output buffer refused, as malloc refuses it (1 its first
// buffer, 2 the first growth …; 0 none).
void jpegEncodeRefuseAllocation(int nth);

}  // namespace pf
