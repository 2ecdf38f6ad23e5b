// The image engine: encoding pictures into bytes and bytes back into
// pictures, the preview buffers (imgBlob) in which pictures travel through
// both programs and are stored in catalogs, the choice of how a preview of a
// file is made, scaling with the choice between a quick scaled read and a
// high-quality redraw, turning by the EXIF orientation, fitting onto
// canvases with a drop shadow, badges, text, pie sectors and zoomed regions,
// the loading of picture files with their scaling rule, and the reader of
// binary PPM files.
//
// Pictures are gdiPicture objects (imaging/picture.h): they never throw, keep
// the status of their last failed call, and belong to whoever receives them.
// Encoded bytes handed out (JPEG bytes and the like) come from malloc and are
// freed by the caller with free(); an imgBlob is freed with memFreeDA.
//
// Every routine may be called on any thread at once: each call works on its
// own pictures and buffers; the engine keeps no state beyond what gdiStart
// sets and the hook tables registered at start-up.
//
// Colours: a colorRef is a Windows COLORREF (0x00BBGGRR), drawn as the
// opaque ARGB 0xFFRRGGBB; routines that take three colour bytes take them in
// the order red, green, blue. Canvases the engine makes are 24-bit RGB
// (QImage::Format_RGB888); a device context is a QPainter.
//
// The size report (imgSizeReport) and the previewSource codes are declared
// with the readers' hooks, which the engine fills (gdiStart).
#pragma once
#include <QImage>
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "imaging/picture.h"
#include "readers/media/imagingHooks.h"  // imgSizeReport, the previewSource and scalingRule codes

class QPainter;
struct movieInfoRecord;

// ---- records and codes ----------------------------------------------------------------

// One encoded picture (a JPEG file image as a rule) in a DA of element size 1:
// capacity = byte length + 6, count = byte length, with its own lock. An
// empty imgBlob is all zeros; a picture was made when both the capacity and
// the count are non-zero.
struct imgBlob : DA {};
static_assert(sizeof(imgBlob) == 48, "imgBlob is a plain DA");

inline bool imgBlobHasData(const imgBlob& b) { return b.capacity && b.count; }

// pictureFormat: the program's picture format codes (any other value is PNG).
enum : uint32_t {
  picJpeg = 48653,  // with a quality 0 to 100
  picPng = 48654,
  picTiff = 48655,
  picBmp = 48656,
  picGif = 48657,
};

// JPEG qualities: every thumbnail and preview, and pictures saved as files.
constexpr uint32_t jpegPreviewQuality = 50;
constexpr uint32_t jpegFileQuality = 95;

// The scalingRule codes (scaleAlways ...) are in readers/media/imagingHooks.h.
bool gdiRuleScales(uint8_t rule, int32_t edge, uint32_t width, uint32_t height);

// RotateFlipType; the quarter turns (1, 3, 5, 7) exchange width and height.
enum : uint8_t {
  rotateNoneFlipNone = 0,
  rotate90FlipNone = 1,
  rotate180FlipNone = 2,
  rotate270FlipNone = 3,
  rotateNoneFlipX = 4,
  rotate90FlipX = 5,
  rotate180FlipX = 6,
  rotate270FlipX = 7,
};

using colorRef = uint32_t;
// The opaque ARGB colour of a COLORREF.
constexpr uint32_t gdiArgbOf(colorRef c) {
  return 0xFF000000u | (c & 0xFFu) << 16 | (c & 0xFF00u) | (c >> 16 & 0xFFu);
}

struct rgbBytes {
  uint8_t red, green, blue;
};
struct gdiPoint {
  int32_t x, y;
};
struct gdiRect {
  int32_t x, y, width, height;
};
// A rectangle by its edges (the drop shadow's).
struct gdiEdges {
  int32_t left, top, right, bottom;
};

// The process-wide state gdiStart sets.
// FX flag: 1 when drop shadows are drawn (the blur is the engine's own, so 1
// once gdiStart ran).
int32_t gdiFxFlag();
// Camera RAW through LibRaw in this process: -1 not yet known, 0 absent, 1
// present. The main program has no LibRaw and only ever turns -1 into 0.
int32_t rawLibState();
void setRawLibState(int32_t state);

// ---- hooks the other imaging modules and the program register ----------------------------

struct gdiSourceHooks {
  // The JPEG bytes (quality 50) of a file's preview chosen by its type, with
  // their length; null for none. Default until the by-type makers register:
  // a ".PPM" file through the PPM reader, another picture file through
  // gdiThumbnail, anything else none.
  uint8_t* (*thumbBlobByType)(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length,
                              imgSizeReport* report);
  // The outside viewer's picture of a file. Default: none.
  gdiPicture* (*viewerThumbImage)(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report);
  // An icon of the program's resources at the size (a new picture), for the
  // badges. Default: none, so no badge is drawn.
  gdiPicture* (*resourceIcon)(uint16_t iconId, int32_t size);
};
gdiSourceHooks gdiHooks();
// Registers a table; null entries keep their defaults, nullptr restores all.
void setGdiSourceHooks(const gdiSourceHooks* t);

// ---- the engine -----------------------------------------------------------------------

// Once at start-up, on the main thread, before any other call: makes sure a
// QGuiApplication exists (on the offscreen platform when none was made, for
// the fonts of the text routines), sets the decode limit and the FX flag,
// and registers the engine in the hooks of the layers below: the
// preferences' (RAW previews, and the pictures behind their bitmap handles:
// a handle is a gdiPicture*) and the readers' (gdiPreviewBlob); starts the
// movie layer (imaging/movieFrames.h).
void gdiStart();
// At the end of the program: deletes the application object gdiStart made.
void gdiShutdown();

// The encoded bytes of the picture in the format (the quality only for
// JPEG): 0, or -1 with nothing handed out (the picture's status tells why).
statusCode gdiEncodeToMemory(gdiPicture* image, uint8_t** bytes, uint64_t* length, uint32_t format,
                             uint32_t quality);
// The JPEG road of gdiEncodeToMemory for pixels libjpeg reads as they are
// (32-bit RGB with or without alpha, 24-bit RGB, 8-bit grey): the bytes Qt's
// JPEG writer gives for the picture at the quality (0 to 100), from malloc,
// with their length. Null for other formats or when the encode failed; the
// writer encodes those.
uint8_t* gdiJpegDirect(const QImage& image, uint32_t quality, uint64_t* length);

// The engine's encoders, in the order they are listed.
struct gdiEncoder {
  const char16_t* mimeType;
  const char* qtFormat;  // QImageWriter's name; null: the engine's own GIF writer
};
// The index of the encoder whose MIME type equals the text exactly, with
// the encoder; -1 when none (or its plug-in is not installed).
int32_t gdiEncoderClsid(const char16_t* mimeType, const gdiEncoder** encoder);

// A copy of the bytes as an imgBlob. Nothing is done for a length of 0 or a
// missing output; a failed allocation leaves it empty.
void gdiBlobFromBytes(imgBlob* out, const void* bytes, uint64_t length);
// The JPEG (quality 50) thumbnail of encoded bytes under the rule.
void gdiThumbBlobFromBytes(imgBlob* out, const void* bytes, uint64_t length, uint16_t edge, uint8_t rule,
                           imgSizeReport* report);
// The JPEG (quality 50) preview of a file from the source.
void gdiPreviewBlob(imgBlob* out, const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report,
                    uint32_t source);
// The picture encoded as an imgBlob; when the encoding fails the picture is
// redrawn into a fresh bitmap and encoded once more (the failsafe). The
// caller keeps its picture.
void gdiEncodeBlob(imgBlob* out, gdiPicture* image, uint32_t format, uint32_t quality);

// A picture of the bytes: 0 with the picture (also when the bytes cannot be
// decoded: its status tells, its size reads 0), or -1 and none when no
// picture can be made.
statusCode gdiDecodeFromMemory(const void* bytes, uint64_t length, gdiPicture** out);
// {0, 0, width, height} of the encoded picture; all zero when unreadable.
void gdiImageSizeFromBytes(gdiRect* out, const void* bytes, uint64_t length);

// An icon picture drawn centred on a square of the background colour (32-bit
// ARGB): twice its width when that is at most half the edge, its own width up
// to two thirds of it, the whole edge above.
gdiPicture* gdiIconToImage(gdiPicture* icon, int32_t edge, colorRef background);
void gdiIconSize(gdiRect* out, gdiPicture* icon);
// A new 32-bit ARGB picture filled with the opaque colour; null for a size
// that is not positive or cannot be allocated.
gdiPicture* gdiFilledBitmap(int32_t width, int32_t height, colorRef color);
// A copy of the pixels for the user interface (which makes a pixmap of it);
// null for no picture (a failure is recorded in the picture). The caller
// deletes it.
QImage* gdiToHBitmap(gdiPicture* bitmap);

// True for the picture kinds that are not decoded here (Photoshop, WebP,
// HEIF, AVIF, EPS, SVG, OpenEXR, DICOM, GoPro RAW): the outside viewer's.
bool gdiNeedsViewer(const strBlock& path);
bool gdiNeedsViewerCode(uint32_t typeCode);

// One level-1 log line with the movie's size, codec, duration, bit rate and
// frame rate, the preview size when both sides are set and a non-zero error.
void gdiMovieInfoText(const movieInfoRecord& info);

// ---- scaling, orientation, drawing ----------------------------------------------------

// The high-quality threshold (prfThumbnailsHqThreshold): scalings to
// an edge at or above it redraw with smooth (bicubic) interpolation, below
// it they are quick scaled reads. Read at each scaling.
int32_t gdiHqThreshold();

uint8_t gdiOrientationToRotateFlip(uint16_t orientation);
// Turns the picture in place: 0 (a failure is recorded in the picture and
// the report left alone). A quarter turn exchanges the report's source size
// and sets its rotated flag; every turn sets its result size.
statusCode gdiRotateFlip(gdiPicture* picture, uint8_t rotateFlip, imgSizeReport* report);
// The source preview turned and encoded as JPEG 50. The source is consumed
// (freed) when it has bytes, also when they cannot be decoded.
void gdiRotateBlob(imgBlob* out, imgBlob* source, uint8_t rotateFlip, imgSizeReport* report);
// The source preview scaled to the edge (0: as it is) and encoded as JPEG of
// the quality; the source stays the caller's.
void gdiResizeBlob(imgBlob* out, const imgBlob* source, int16_t edge, uint32_t quality);
// The picture scaled to fit the edge (the width alone with widthOnly): 0 and
// a new picture, 0 and none for a picture of size 0, or -1 and none. A
// smooth redraw that runs out of memory sets stNoMemory in the report and
// falls back to the quick scaled read.
statusCode gdiScaleImage(gdiPicture* source, int16_t edge, gdiPicture** out, imgSizeReport* report,
                         bool widthOnly);
// A new 16-bit picture of the size with the source stretched onto it; null
// for no source or a size that is not positive.
QImage* gdiStretchHBitmap(const QImage* source, int32_t width, int32_t height);
// The picture fitted onto a new canvas of the edge (0: the natural size),
// centred on a square with the square flag, over a blurred drop shadow with
// the shadow flag; the offsets at which it was drawn. 0.
statusCode gdiFitImage(gdiPicture* source, int32_t edge, bool square, bool shadow, colorRef background,
                       gdiPicture** canvas, gdiPoint* offsets);
// A badge icon (32 pixels on pictures above 256 on both sides, else 16) in
// the lower right corner, inset by the margins; none on pictures below 20
// pixels. The same picture is handed back. 0.
statusCode gdiBadgeImage(gdiPicture* picture, uint16_t iconId, int32_t xInset, int32_t yInset,
                         gdiPicture** out);
// A blurred shadow of the rectangle in the colour (-1: grey 0x848484) on
// the canvas: 0, or -1 without the FX flag.
statusCode gdiDropShadow(gdiPicture* canvas, const gdiEdges& rect, int64_t shadowColor);
// The text with its top-left corner at the point, in the sans-serif face at
// the size (12 points for 0 or less), in the colour (black for none), turned
// about the origin by the angle. A marked text is freed. 0.
statusCode gdiDrawText(gdiPicture* bitmap, strBlock text, gdiPoint point, int16_t points, bool bold,
                       const rgbBytes* color, float angle);
// The pie sector of the 400 × 400 ellipse at the point between the start
// angle and start + sweep (degrees, clockwise), in the colour or black.
statusCode gdiDrawPie(gdiPicture* bitmap, gdiPoint point, const rgbBytes* color, float start, float sweep);
// The source region (point / scale, size / scale) drawn into the destination
// rectangle: 0 or -1.
statusCode gdiDrawImageInto(gdiPicture* target, gdiPicture* source, gdiPoint sourcePoint, gdiRect dest,
                            float scale);
// The same into a device context: -1 without a bitmap or with scale 0,
// otherwise 0.
statusCode gdiDrawImageToDC(QPainter* dc, gdiPicture* bitmap, gdiPoint sourcePoint, gdiRect dest, float scale);
// Encoded bytes decoded, scaled or fitted, badged: a new picture or none.
gdiPicture* gdiMiniPreview(const void* bytes, uint64_t length, int16_t edge, bool square, uint16_t badgeIconId,
                           colorRef background, bool shadow, imgSizeReport* report, bool widthOnly,
                           bool shrinkOnly);

// ---- loading files and PPM ------------------------------------------------------------

// The picture of a file, scaled under the rule (a ".WMF" file to at most
// 1024); none when it cannot be read. A failed scaling hands back the
// unscaled picture with its status in the report.
gdiPicture* gdiLoadImageFile(const strBlock& path, uint8_t rule, int16_t edge, imgSizeReport* report);
// The JPEG bytes (quality 50, malloc'd) of the picture, which is deleted;
// the length is set (0 for none). None for no picture.
uint8_t* gdiJpegPreviewOf(gdiPicture* picture, uint64_t* length);
// The JPEG bytes (quality 50) of a file's picture under the rule; when
// memory runs short the picture is loaded once more at 640.
uint8_t* gdiThumbnail(const strBlock& path, uint8_t rule, int16_t edge, uint64_t* length, imgSizeReport* report);
// The JPEG bytes (quality 50) of encoded bytes under the rule.
uint8_t* gdiThumbFromBytes(const void* bytes, uint64_t length, uint8_t rule, int16_t edge, uint64_t* outLength,
                           imgSizeReport* report);
// The JPEG bytes (quality 50) of a binary PPM file; none sets stFileNotFound
// in the report.
uint8_t* gdiPpmThumbnail(const strBlock& path, int16_t edge, uint64_t* length, imgSizeReport* report);

// A binary PPM header: "P6", then width, height and maximum value as decimal
// numbers separated by runs of blanks, tabs, CR and LF and by "#" comment
// lines, then one separator and the pixel data. It must lie within the first
// ppmHeaderWindow bytes.
constexpr uint32_t ppmHeaderWindow = 1024;
struct ppmHeader {
  uint32_t width;
  uint32_t height;
  uint32_t maxValue;     // 1 to 65535; from 256 on two bytes a sample, most significant first
  uint32_t dataOffset;   // where the pixel data starts
  uint64_t dataBytes;    // width × height × 3 × bytes a sample
};
// 0 for a valid header in the bytes (which may run past it), else stInvalid.
statusCode gdiParsePpmHeader(const uint8_t* bytes, uint64_t length, ppmHeader* out);
// The picture of a binary PPM file (scaled to the edge unless it is 0);
// none for a file that is missing, not "P6", of size 0, shorter than its
// header says, or beyond the decode limit.
gdiPicture* gdiLoadPpm(const strBlock& path, int16_t edge, imgSizeReport* report);
// The same for the bytes of a whole PPM file in memory.
gdiPicture* gdiPpmFromBytes(const uint8_t* bytes, uint64_t length, int16_t edge, imgSizeReport* report);
// The rows widened to a multiple of 12 bytes (zero-filled behind): a new
// buffer (free()) with the widened width and total, or none with status 0
// when the rows need no padding, stInvalid for 0 bits, stNoMemory when the
// buffer cannot be had.
uint8_t* gdiPadRows(uint32_t width, uint32_t rows, uint32_t bits, const uint8_t* pixels, uint64_t total,
                    uint32_t* widenedWidth, uint64_t* newTotal, statusCode* status);
// A picture of rows of 24-bit RGB (or 32-bit RGBA) pixels, each row
// total / height bytes long (padding behind the pixels is ignored), scaled to
// the edge unless it is 0; none for missing pixels, a size of 0 or rows too
// short for the width.
gdiPicture* gdiBitmapFromRgb(uint32_t width, uint32_t height, uint32_t bits, const uint8_t* pixels, uint64_t total,
                             int16_t edge, imgSizeReport* report);

// ---- icon files and the desktop's previews ------------------------------------------------

// The image of an icon file chosen for a wanted size: over the directory's
// entries (a width byte of 0 is 256) the largest size lg, the largest size ln
// not above the wanted one (0 for none), the smallest size hn above it (256
// for none) and the largest bit count; the chosen size is lg when that is
// below the wanted size, else ln when it is at least half of it, else hn, so
// that an icon is never enlarged when a larger image exists and an image of
// at least half the wanted size beats a larger one. Of the images of that
// size the one with the most bits is taken.
struct gdiIcoChoice {
  uint32_t count;            // entries of the directory
  uint32_t largest;          // lg
  uint32_t largestNotAbove;  // ln
  uint32_t highestAbove;     // hn
  uint32_t bits;             // the largest bit count
  uint32_t chosen;           // the chosen size
  int32_t index;             // its entry; -1 for none
};
// The choice over an icon file's first bytes (its 6-byte header and the
// entries behind it, 16 bytes each): false for bytes that are no icon
// directory (reserved word not 0, type not 1, no entries) or do not hold all
// its entries.
bool gdiIcoChoose(const uint8_t* directory, uint64_t length, uint32_t wanted, gdiIcoChoice* out);
// The most bytes one image of an icon file may have (the largest real ones
// have about 270 KB).
constexpr uint32_t gdiIcoImageLimit = 16u << 20;
// The chosen image of the icon file (a new picture; its size and the largest
// bit count into the report's source size and depth), logged at level 2 with
// the sizes of the choice; none for a file that is missing, no icon file or
// whose image cannot be decoded.
gdiPicture* gdiIcoFileImage(const strBlock& path, int32_t wanted, imgSizeReport* report);
// The same for the bytes of a whole icon file in memory.
gdiPicture* gdiIcoImageOf(const uint8_t* bytes, uint64_t length, int32_t wanted, imgSizeReport* report);

// The JPEG bytes (quality 50) of the desktop's thumbnail of the file
// (system/shellThumbnail.h), scaled down to the edge when larger (an edge of
// 0 asks for 256), with their length; none (logged at level 2) when the
// desktop has none.
uint8_t* gdiShellPreviewBlob(const strBlock& path, int32_t edge, uint64_t* length);
