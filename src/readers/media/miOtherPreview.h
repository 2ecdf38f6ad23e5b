// The fallback reader: every file kind without a reader of its own that the
// in-process dispatch hands on (documents, picture formats without a parser
// here, several camera RAW kinds, layered-image documents with a PNG
// preview, e-books, comic archives, presentations and 3-D model files).
//
// A fixed table names, for each kind, its media type and the steps that are
// tried; the steps run in one order: PDF, decoded picture, type renderer,
// PPM reader, outside viewer, icon, embedded PNG, 7-Zip, exiftool, desktop
// preview. The preview steps stop at the first that made a picture (the
// exiftool step still reads metadata after one); the picture steps reach the
// image engine, the 7-Zip step the archive readers and the exiftool step the
// tools, each through its hook table. The reader then appends the
// media-info record, the EXIF and IPTC records gathered, a text and the
// tagged values for item 0, and reports what it did in the request.
//
// Document layout of the media-info record (16 bytes, big-endian):
//   0 u16 media type of the table row
//   2 u16 count: pages of a PDF, slides of a presentation, pictures of a
//         comic archive, bits per pixel of an icon; 0 otherwise
//   4 u32 size word (width << 16) + height: the source picture's pixels, or
//         a PDF page in units of 3.5 mm (miPdf.h)
//   8 u32 version × 10: the PDF version, a presentation's application
//   12 u32 0
//
// Camera RAW kinds: with scnReadRAWwithXFT every one is read by the ".X3F"
// row (viewer, exiftool, desktop; media type 1007); without it a RAW kind
// not in the table is not read here. Either way an unknown LibRaw state is
// recorded as absent (this process has no LibRaw of its own).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

// The steps of a table row, in their order.
enum : uint16_t {
  osPdf = 1 << 0,           // the PDF scan and the PDF tools' first page
  osDecoded = 1 << 1,       // the picture decoded by the image engine
  osTypeRenderer = 1 << 2,  // the image engine's renderer of the file type
  osPpm = 1 << 3,           // the PPM reader
  osViewer = 1 << 4,        // the outside image viewer
  osIcon = 1 << 5,          // the best image of an icon file
  osEmbeddedPng = 1 << 6,   // the PNG near the end of the file (miEmbeddedPng.h)
  osSevenZip = 1 << 7,      // a cover, thumbnail or picture out of the archive
  osExiftool = 1 << 8,      // exiftool's embedded picture and the metadata
  osShell = 1 << 9,         // the desktop's own preview of the file
};

struct otherKindRow {
  uint32_t typeCode;
  uint16_t mediaType;
  uint16_t steps;
};
constexpr uint32_t otherKindRows = 57;
extern const otherKindRow otherKindTable[otherKindRows];

// The first row of the code; null when it has none.
const otherKindRow* miOtherKind(uint32_t typeCode);

// The resolution a PDF preview of the edge is rendered at: by the edge below
// the threshold (44 dpi below 300 pixels, 72 below 600, 100 below 1,200, 150
// from there), 0 from the threshold on (the PDF tools choose by the page).
int16_t miOtherPdfResolution(uint32_t edge, int32_t hqThreshold);

// Reads the file (typeCode 0: the code of its path) into item 0 of the store
// and the preview buffer. False when the code (after the RAW redirection) has
// no row, and for an icon file whose icon step is reached while scnImgIcons
// is off: nothing is written then, and the dispatch goes on with the generic
// video reader. True for every kind of the table, also when nothing could be
// read. Without a preview buffer no preview step runs.
bool miOtherPreview(const strBlock& path, uint32_t typeCode, FDA* itemStore, DA* preview, miReadOptions* request);

// The reader entry (miReader) of the dispatch: miOtherPreview of the path's
// code.
uint8_t miOtherPreviewReader(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
