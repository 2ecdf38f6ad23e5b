// The TIFF reader: walks a TIFF file's image file directories (IFDs) once
// through the buffered reader, takes the picture's size, colour kind,
// resolution and compression from the baseline tags, hands every other entry
// to the EXIF walker's handlers (exifTag, exifGpsTag) and the IPTC-NAA block
// to the IIM parser; makes the preview through the image engine (then the
// desktop, then exiftool), reads the file's XMP, and stores the media-info
// record, the EXIF and IPTC records and one list of tagged values for item
// 0. The module also gives the two texts of a TIFF's media-info record,
// which it registers for media type 1003.
//
// The file is outside input: every read goes through the buffered reader,
// which refuses ranges past the end of the file; directory offsets are
// taken only between 8 and the file size less 12 and each is walked once;
// the walk stops after exifMaxDirectories directories or exifMaxEntries
// entries; the IPTC block is parsed within the file.
//
// Media-info record of a TIFF (type 1003, big-endian): 2 colour kind, 4
// width, 6 height (65,535 for larger sides), 8 horizontal and 10 vertical
// resolution in whole dpi (65,535 for more), 12 the compression code, with
// tiffBigEndianBit for a big-endian file.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"
#include "system/rbReader.h"

// Files outside these sizes are not read.
constexpr uint64_t tiffMinFileSize = 200;
constexpr uint64_t tiffMaxFileSize = uint64_t{1} << 32;
constexpr uint32_t tiffBigEndianBit = 0x10;

// Compression codes of the record, from the TIFF Compression value.
enum : uint16_t {
  tiffNone = 1,
  tiffCcittRle = 2,
  tiffCcittFax3 = 3,
  tiffCcittFax4 = 4,
  tiffLzw = 5,
  tiffPackBits = 6,  // 32773 is 7 below; 32771 is 6
  tiffOther = 8,
  tiffJpeg = 9,
  tiffDeflate = 10,
};

// Colour kinds of the record, from PhotometricInterpretation and the bits
// per sample.
enum : uint16_t {
  tiffKind1Bit = 1,
  tiffKind4Bit = 2,
  tiffKind8Bit = 3,
  tiffKindPalette = 4,
  tiffKind32Bit = 5,
  tiffKindCmyk = 6,
  tiffKind48BitRgb = 7,
  tiffKind24BitRgb = 8,
  tiffKindYCbCr = 9,
};

// The working record of one walk.
struct tiffInfo {
  uint16_t byteOrder;    // 1 "II", 2 "MM", 0 unknown
  uint16_t directories;  // IFDs visited
  uint32_t height;
  uint32_t width;
  float yResolution;
  float xResolution;
  uint16_t compression;  // code of the table above
  uint16_t colourKind;
  uint16_t bitsPerSample;  // of the first sample, 0 for four or more samples
  uint16_t resolutionUnit;  // kept, not applied
};

// The record's compression code of a TIFF Compression value.
uint16_t miTIFFCompressionCode(uint32_t compression);
// The colour kind of a PhotometricInterpretation value with the bits per
// sample; 0 for 4 and 7 and above.
uint16_t miTIFFColourKind(uint32_t photometric, uint32_t bits);

// The walk over an open reader, into the zeroed info and the records given
// (each may be null). Baseline values come from the first directory that is
// not a reduced-resolution image or a page of another kind; later
// directories fill only what is still 0. True when the byte order is known,
// a directory was visited, width, height, compression and colour kind are
// set and no read failed; a resolution of 0 then reads 72.
bool miTIFFWalk(rbReader* r, tiffInfo* info, iptcStrings* iptc, exifInfoRecord* exif);

// Opens the file and walks it: true when the walk found a complete picture,
// which then fills the record (when given); the EXIF record (when given)
// gets what was found in either case. info (optional) gets the walk's
// record.
bool miTIFFParse(const strBlock& path, mediaInfoRecord* record, iptcStrings* iptc, exifInfoRecord* exif,
                 tiffInfo* info = nullptr);

// The reader entry (miReader): 1 when the media information was read and
// stored, else 0 (also when only a preview was asked for); the request's
// result fields tell what was done.
uint8_t miGetTIFFInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);

// "TIFF, 300 dpi, 24 bit RGB": the horizontal resolution and the colour
// kind's part.
strBlock miTIFFKindText(const mediaInfoRecord& r);
// "2000 x 1000, 150 dpi, 8 bit, TIFF" as 8-bit text into the buffer of
// size bytes (cut to fit, always terminated); its length.
uint32_t miTIFFDescription(const mediaInfoRecord& r, char* buffer, uint32_t size);

// Registers the two texts for media type 1003. At start-up.
void miTiffInstallTexts();
