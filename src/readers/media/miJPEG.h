// The JPEG reader: walks a JPEG file's markers for the frame header (size,
// bit depth, the CMYK case), the comment, the EXIF block of APP1 and the IPTC
// block among the Photoshop resources of APP13; makes the preview through the
// image engine, turned by the EXIF orientation; and stores the media-info
// record, the comment and the EXIF and IPTC records with their tagged values
// for item 0. The module also gives the kind, summary and format-name texts of
// picture records, which it registers in the media-info record's text table.
//
// Every length of the walk comes from the file: each read is bounded by its
// segment and by the file, a segment length below 2 ends the walk, fill bytes
// (0xFF) before a marker are skipped, and every step moves forward. Photoshop
// resources are walked by their real layout (signature, id, Pascal name padded
// to an even length, 32-bit size, data padded to an even length); unknown
// signatures are searched for byte by byte.
//
// Media-info record of a JPEG (type 1001): offset 2 the bits per pixel
// (precision × components, 0 without a frame header), 4 width, 6 height (the
// upright size after a quarter turn of the preview), 8 zero, 12 flags (bit 0
// CMYK, miFlagCmyk).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/exifReader.h"
#include "readers/image/iptcReader.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"

// The reader entry (miReader): 1 when a frame header or the picture's size
// was read (the records are then stored), else 0 with nothing stored.
// With a preview to make and metadata to read, the marker walk and the XMP
// read run on a kept second thread of the process while the picture loads
// (the results are those of the reading in sequence).
uint8_t miGetJPEGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
// Whether readings may use that second thread (on at start); off reads every
// file in sequence on the caller's thread. For tests and measurements.
void miJpegReadBeside(bool on);
// Makes that second thread now (when readings may use it), so that a
// program that will read pictures starts it during its own start rather
// than in its first file's time.
void miJpegStartBeside();

// The marker walk over the file: fills what is given (record, IPTC texts,
// EXIF record, comment; each may be null). 1 when a frame header (C0, C1 or
// C2) was read. A comment is UTF-8 when its bytes are valid UTF-8, otherwise
// Windows-1252; a later comment replaces an earlier one.
uint8_t miJpegScan(const strBlock& path, mediaInfoRecord* record, iptcStrings* iptc, exifInfoRecord* exif,
                   strBlock* comment);

// "JPEG, 24 Bit", "JPEG, 32 Bit CMYK", "JPEG", "JPEG, CMYK".
strBlock miJpegKindText(const mediaInfoRecord& r);
// "4000 x 3000, 24 bit, JPG": the size when both sides are set, the bits
// when set, then the format name.
strBlock miImageSizeText(const mediaInfoRecord& r);
// The format name of a picture record's type ("JPG", "TIFF" … "CRM"); empty
// for other types.
strBlock miImageFormatName(const mediaInfoRecord& r);

// Registers the texts above in the media-info record's text table (kind
// texts of JPEG records, format names, picture descriptions). At start-up.
void miJpegInstallTexts();
