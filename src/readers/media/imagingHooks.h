// The readers' calls into the image engine above them (imaging registers its
// routines at start-up; until then, and in the readers' own tests, harmless
// defaults answer), with the records and codes both sides use.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"

class gdiPicture;  // a picture of the image engine, opaque to the readers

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

// scalingRule, compared with the edge length E (an E of 0 or less never
// scales; any other rule never scales either).
enum : uint8_t {
  scaleAlways = 1,     // always fit to E
  scaleIfLarger = 2,   // only when the width or the height is larger than E
  scaleIfSmaller = 3,  // only when both are smaller than E
};

struct miImagingHooks {
  // The JPEG preview (quality 50) of a file, scaled under the scaling rule
  // to the edge, as a byte block (element size 1; empty when none was made,
  // with the report's status set). Default: an empty block and
  // stFileNotFound in the report.
  void (*previewBlob)(DA* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                      uint32_t source);
  // The JPEG thumbnail (quality 50) of encoded picture bytes, scaled under
  // the rule to the edge, as a byte block (empty when none was made). Default:
  // an empty block.
  void (*thumbBlobFromBytes)(DA* out, const void* bytes, uint64_t length, uint16_t edge, uint8_t rule,
                             imgSizeReport* report);
  // The picture of a file scaled under the rule (gdiLoadImageFile); null when
  // the file cannot be read. The caller deletes it with deletePicture.
  // Default: null and stFileNotFound in the report.
  gdiPicture* (*loadImageFile)(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report);
  // Turns the picture in place by an EXIF orientation (1..8); a quarter turn
  // exchanges the report's source size and sets its rotated flag. Default:
  // nothing.
  void (*rotateByOrientation)(gdiPicture* picture, uint16_t orientation, imgSizeReport* report);
  // The picture encoded as a JPEG preview of quality 50 into the byte block
  // (empty when the encoding fails). Default: an empty block.
  void (*encodePreview)(DA* out, gdiPicture* picture);
  // Deletes a picture (null is harmless). Default: nothing.
  void (*deletePicture)(gdiPicture* picture);
  // A picture of encoded bytes (gdiDecodeFromMemory): null when none can be
  // made; bytes that cannot be decoded give a picture of size 0. Default:
  // null.
  gdiPicture* (*decodeFromMemory)(const void* bytes, uint64_t length);
  // The picture scaled to fit the edge (gdiScaleImage): a new picture, null
  // for a picture of size 0 or a failed scaling; the report gets the source
  // size and the result's size. Default: null.
  gdiPicture* (*scaleImage)(gdiPicture* picture, int16_t edge, imgSizeReport* report);
  // The best-fitting image of an icon file for the edge (gdiIcoFileImage):
  // a new picture, with its size and bit depth in the report's source size
  // and depth; null when the file is no readable icon file. Default: null.
  gdiPicture* (*icoFileImage)(const strBlock& path, int32_t edge, imgSizeReport* report);
  // The icon drawn centred on a square of the edge in the background colour
  // (gdiIconToImage): a new picture, null when none can be made. Default:
  // null.
  gdiPicture* (*iconToImage)(gdiPicture* icon, int32_t edge, uint32_t background);
  // The JPEG bytes (quality 50) of the desktop's own preview of the file at
  // the edge (gdiShellPreviewBlob), from malloc, with their length; null and
  // length 0 when there is none. Default: none.
  uint8_t* (*shellPreviewBlob)(const strBlock& path, int32_t edge, uint64_t* length);
  // A copy of encoded bytes as a byte block (gdiBlobFromBytes); empty for no
  // bytes. Default: an empty block.
  void (*blobFromBytes)(DA* out, const void* bytes, uint64_t length);
  // Camera RAW through LibRaw in this process: -1 not yet known, 0 absent, 1
  // present; the setter records a finding. Defaults: -1, and nothing.
  int32_t (*rawLibState)();
  void (*setRawLibState)(int32_t state);
  // Encoded bytes decoded and, with an edge, scaled or fitted onto a square
  // of the background colour (0x00BBGGRR) with a shadow, badged with the
  // icon of the id (0 none) (gdiMiniPreview): a new picture, none when the
  // bytes give no picture; the report gets the decoded size and the result's
  // size. Default: none.
  gdiPicture* (*miniPreview)(const void* bytes, uint64_t length, int16_t edge, bool square, uint16_t badgeIconId,
                             uint32_t background, bool shadow, imgSizeReport* report, bool widthOnly,
                             bool shrinkOnly);
  // gdiImageSizeFromBytes: the width and height of an encoded picture, read
  // from its bytes; 0 and 0 when they cannot be read. Default: 0 and 0.
  void (*imageSizeFromBytes)(const void* bytes, uint64_t length, int32_t* width, int32_t* height);

  static constexpr auto members() {
    return std::tuple{&miImagingHooks::previewBlob,      &miImagingHooks::thumbBlobFromBytes,
                      &miImagingHooks::loadImageFile,    &miImagingHooks::rotateByOrientation,
                      &miImagingHooks::encodePreview,    &miImagingHooks::deletePicture,
                      &miImagingHooks::decodeFromMemory, &miImagingHooks::scaleImage,
                      &miImagingHooks::icoFileImage,     &miImagingHooks::iconToImage,
                      &miImagingHooks::shellPreviewBlob, &miImagingHooks::blobFromBytes,
                      &miImagingHooks::rawLibState,      &miImagingHooks::setRawLibState,
                      &miImagingHooks::miniPreview,      &miImagingHooks::imageSizeFromBytes};
  }
};

const miImagingHooks& miImaging();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setMiImagingHooks(const miImagingHooks* t);
