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
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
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

// The largest XMP packet read from a file (a sidecar, a RIFF "_PMX" chunk).
constexpr uint64_t miXmpMaxPacketBytes = uint64_t{64} << 20;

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

  // The XMP of a movie or audio file stored for item 0 of the item's data:
  // the IPTC record (0x10005) and the EXIF record (0x10006), each once
  // (replacing one the item holds), the tagged values (0x10008) and the
  // text entries; XMP values replace the reader's. The result's flags tell
  // what was stored and whether the preview holds a picture. The reading's
  // answer. Default: 0, nothing stored, every flag clear.
  int32_t (*readMedia)(const strBlock& path, FDA* itemData, DA* preview, xmpReadResult* result,
                       uint32_t previewSize, uint8_t open);
  // The same for a packet held in memory (a WAVE file's "_PMX" chunk), not
  // preferential, a preview at the image preview size. Default: as above.
  int32_t (*readWave)(const void* bytes, uint64_t n, FDA* itemData, DA* preview, xmpReadResult* result);
  // The MOV reader's pass: the file's XMP fills what its records still lack
  // (never preferential), a preview at the movie preview size when one is
  // handed over; open 1 unless the request ignores XMP in movies. The
  // reader stores the records itself. Default: nothing changed.
  void (*movReadViaXmp)(const strBlock& path, iptcStrings* iptc, exifInfoRecord* exif, DA* preview,
                        TLVBuffer* tags, FDA* texts, miReadOptions* request);

  static constexpr auto members() {
    return std::tuple{&miXmpHooks::readFile, &miXmpHooks::readMedia, &miXmpHooks::readWave,
                      &miXmpHooks::movReadViaXmp};
  }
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
// miReadXmp in two steps, for a reader that reads the XMP beside other work
// and stores its entries later: the reading, whose text entries go into
// *texts (a fresh store; null reads none) and which changes nothing in the
// request, then the entries kept: appended to the item's store (setting
// gotXmp) or freed when there are none or the append fails.
int32_t miReadXmpApart(const strBlock& path, const miReadOptions* request, iptcStrings* iptc, exifInfoRecord* exif,
                       DA* preview, uint8_t* previewMade, TLVBuffer* tags, FDA* texts, uint32_t previewSize,
                       uint8_t open);
void miKeepXmpTexts(FDA* texts, FDA* itemData, miReadOptions* request);

// A movie reader's XMP step (the AVI, FLV, MPEG and other-video readers):
// nothing with the request's prfDisarmXMP (-1), else readMedia with the
// preview only when none was made yet (previewMade), whose flags then go
// into the request (gotIptc, gotExif, gotTaggedValues, gotXmp, gotPreview).
int32_t miReadMediaXmp(const strBlock& path, FDA* itemData, DA* preview, uint8_t* previewMade,
                       miReadOptions* request, uint8_t open);
// The request's flags of what a media reading stored.
void miNoteXmpResult(const xmpReadResult& result, miReadOptions* request);
