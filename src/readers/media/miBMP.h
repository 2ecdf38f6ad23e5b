// The BMP reader (".BMP"): a picture preview through the image engine, then
// the bitmap headers: the 14-byte file header ("BM", size, two reserved
// words, pixel offset) and the info header behind it. A 12-byte header (OS/2
// 1.x) has 16-bit width and height, planes and bit count; a header of 40
// bytes or more is read as BITMAPINFOHEADER (width, height, planes, bit
// count, compression, image size, horizontal and vertical pixels per metre,
// ...); any other size is refused, and so is a height of -2^31. A negative
// height marks a top-down bitmap: the size is taken as its absolute value.
// Dots per inch are pixels per metre / 39.37 rounded to the nearest (72 for
// 0 and for a header without resolution).
//
// Record (type 1004, big-endian): 2 bits per pixel, 4 width, 6 height, 8
// horizontal dots per inch, 10 vertical dots per inch.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/image/mediaInfo.h"
#include "readers/media/miReadOptions.h"

// What the headers give.
struct bmpFacts {
  uint32_t width, height;
  uint16_t bits;
  uint16_t dpiX, dpiY;
  bool topDown;
};

// The facts of the first 14 + headerBytes bytes of a file (at most 54 are
// looked at): false for no BMP file, a refused header size or height.
bool bmpParseHeaders(const uint8_t* bytes, uint64_t n, bmpFacts* out);
// Dots per inch of pixels per metre (72 for 0).
uint16_t bmpDotsPerInch(int32_t pixelsPerMetre);

// The reader entry (miReader).
uint8_t miGetBMPInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);

// "BMP, 96 dpi, 24 Bit": the vertical dots per inch and the bits.
strBlock miBmpKindText(const mediaInfoRecord& r);
// "1024 x 768, 96 dpi, 24 bit BMP".
strBlock miBmpDetailsText(const mediaInfoRecord& r);
// Registers both texts for media type 1004.
void miBmpInstallTexts();
