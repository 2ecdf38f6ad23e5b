// The readers' calls into the image engine above them (imaging registers its
// routines at start-up; until then, and in the readers' own tests, harmless
// defaults answer), with the records and codes both sides use.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"

// Sizes that the loading and scaling routines of the image engine report
// (picSizeInfo; 20 bytes, native order).
struct __attribute__((packed)) imgSizeReport {
  uint32_t sourceWidth;   // 0
  uint32_t sourceHeight;  // 4
  uint32_t depth;         // 8: bit depth, set only by the icon routines
  uint16_t width;         // 12: the picture handed back or encoded
  uint16_t height;        // 14
  uint16_t status;        // 16: 0, stNoMemory, stFileNotFound or a failed PPM read
  uint8_t rotated;        // 18: 1 after a quarter turn
  uint8_t unused;         // 19
};
static_assert(sizeof(imgSizeReport) == 20, "imgSizeReport is 20 bytes");
using picSizeInfo = imgSizeReport;

// previewSource: where a file's preview is taken from (any other value: by
// file type).
enum : uint32_t {
  prvByType = 21464,   // by file type (a ".PPM" file through the PPM reader)
  prvDecoded = 21465,  // the file decoded by the image engine
  prvByTypeToo = 21466,
  prvRawLib = 21467,   // camera RAW through LibRaw: not in the main program
  prvPpm = 21469,      // the file read as binary PPM
  prvViewer = 21470,   // the picture of the outside image viewer
};

struct miImagingHooks {
  // The JPEG preview (quality 50) of a file, scaled under the scaling rule
  // to the edge, as a byte block (element size 1; empty when none was made,
  // with the report's status set). Default: an empty block and
  // stFileNotFound in the report.
  void (*previewBlob)(DA* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                      uint32_t source);

  static constexpr auto members() { return std::tuple{&miImagingHooks::previewBlob}; }
};

const miImagingHooks& miImaging();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setMiImagingHooks(const miImagingHooks* t);
