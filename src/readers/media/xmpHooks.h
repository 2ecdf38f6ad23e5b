// The readers' call into the XMP reading above them (the generator's XMP
// frame registers it at start-up, in both programs; until then, and in the
// readers' own tests, the default reads nothing), with the result record
// both sides use and the one routine through which every reader reads a
// file's XMP.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/EXIF_Reader.h"
#include "readers/image/IPTC_Reader.h"
#include "readers/media/miReadOptions.h"

// What a reading found (20 bytes, native order).
struct xmpReadResult {
  int32_t pages;
  int32_t pageHeight;  // points (pixels for pixel units)
  int32_t pageWidth;
  uint8_t exifData;      // the EXIF record holds data
  uint8_t iptcData;      // the IPTC texts hold data
  uint8_t taggedValues;  // the tagged-value buffer holds bytes
  uint8_t texts;         // the text store holds bytes
  uint8_t preview;       // a preview came from an embedded thumbnail
};
static_assert(sizeof(xmpReadResult) == 20, "xmpReadResult is 20 bytes");

struct miXmpHooks {
  // The file's XMP (a sidecar that belongs to it, the file itself with open
  // 1, a scan of its bytes) into the records given, all but the path
  // optional: the IPTC texts, the EXIF record's GPS position and comment,
  // a preview of at most previewSize pixels (0: the image preview size) made
  // from an embedded thumbnail, the result, tagged values and text entries.
  // preferential 1 lets XMP values replace what the records hold. 0 when
  // something was found, a negative answer otherwise. Default: -1, nothing
  // read.
  int32_t (*readFile)(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, DA* preview,
                      xmpReadResult* result, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                      uint8_t preferential, uint8_t open);

  static constexpr auto members() { return std::tuple{&miXmpHooks::readFile}; }
};

const miXmpHooks& miXmp();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setMiXmpHooks(const miXmpHooks* t);

// A reader's XMP reading: nothing with the request's prfDisarmXMP (-1),
// else readFile with the request's prfPreferXMP. A preview goes into
// *preview only when one is given and the XMP made it: *previewMade is then
// set. The text entries go to the item's store (item 0) and set the
// request's gotXmp.
int32_t miReadXmp(const strBlock& path, miReadOptions* request, iptcStrings* iptc, exifInfoRecord* exif,
                  DA* preview, uint8_t* previewMade, TLVBuffer* tags, FDA* itemData, uint32_t previewSize,
                  uint8_t open);
