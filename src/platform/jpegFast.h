// The quick road of the reduced JPEG decode: sequential Huffman pictures of
// 8-bit samples, grey or YCbCr in one interleaved scan, reduced by 1/8, 2/8
// or 4/8, with the picture's whole scan decoded here (one look-up gives a
// code and its value) and then the same reduced IDCT, upsampling and colour
// conversion as libjpeg's decode with the accurate integer IDCT and smooth
// upsampling, so the pixels are byte-equal to it.
//
// The header comes parsed (by libjpeg, in jpegDecode.cpp); what is read here
// is the entropy-coded data and the markers within and after it. Anything
// but whole, well-formed data (a damaged code, a coefficient past the
// block, data cut short, a restart marker out of turn, anything but the
// end of the picture after the scan) gives false, and the caller decodes
// the file with libjpeg, whose reading of damaged data is the reference.
//
// A picture with much entropy-coded data is decoded on several threads (a
// pool made at the first such picture and kept), with the same pixels and
// answer. A decode takes the processors' count divided by the pictures
// decoded at once, at most four threads, so that the decodes of all the
// program's generator instances never take more threads than there are
// processors: the host says how many instances it runs in the environment
// of each it starts (ORV_JPEG_DECODES_AT_ONCE, 1 to 64; 4 where it is not
// set). On a machine of fewer processors than twice the pictures at once
// there is no pool. The pool's threads are named "jpegDecode".
//
// The road is built where the compiler targets x86-64 with SSE2 (the build
// option ORV_JPEG_FAST); elsewhere every decode is libjpeg's. It is also
// turned off at run time by ORV_JPEG_FAST=0 in the environment (for the
// tests and benchmarks) or by the program (the generator's setting).
//
// Nothing is read outside the bytes given; each call is independent.
#pragma once
#include <cstddef>
#include <cstdint>

namespace pf {

// A Huffman table as the file states it: the count of codes of each length
// (counts[1] … counts[16]) and the symbols in code order.
struct jpegHuffman {
  uint8_t counts[17] = {};
  uint8_t symbols[256] = {};
};

struct jpegFastComponent {
  uint8_t h = 1, v = 1;        // sampling factors
  uint8_t dcTable = 0, acTable = 0;  // indexes into the frame's tables
  uint16_t quant[64] = {};    // the quantization table in natural order
};

struct jpegFastFrame {
  uint32_t width = 0, height = 0;
  uint32_t components = 0;        // 1 (grey) or 3 (YCbCr)
  jpegFastComponent comp[3];      // in the frame's order
  uint8_t scanOrder[3] = {};      // the frame index of the scan's i-th component
  uint32_t restartInterval = 0;   // MCUs between restart markers, 0 for none
  const jpegHuffman* dc[4] = {};  // null where the file has none
  const jpegHuffman* ac[4] = {};
};

// True when the frame is one this road decodes at eighths/8 (1, 2 or 4;
// sampling that needs no vertical upsampling at that reduction).
bool jpegFastFits(const jpegFastFrame& frame, uint32_t eighths);

// Decodes the scan whose entropy-coded data starts at data (the rest of
// the file, length bytes) into rows of the reduced size (grey bytes, or
// 0xffRRGGBB words), each stride bytes from the last. False as above; the
// rows may then hold part of a picture.
bool jpegFastDecode(const jpegFastFrame& frame, uint32_t eighths, const uint8_t* data, size_t length, uint8_t* rows,
                    size_t stride);

// Whether this build has the quick road.
bool jpegFastBuilt();
// Whether the reduced decode takes the quick road: built, and neither
// ORV_JPEG_FAST=0 in the environment nor jpegFastSetEnabled(false).
// jpegFastDecode itself runs wherever it is built, for the tests that hold
// it beside libjpeg.
bool jpegFastEnabled();
// The program's switch (on as made); any thread, any time: a decode under
// way finishes on the road it took.
void jpegFastSetEnabled(bool on);

// The threads one decode takes: min(4, processors / pictures decoded at
// once), at least 1 (the caller alone).
uint32_t jpegFastThreadsPerDecode();

// Makes the pool of the split decode now, as the first such picture would:
// a program that will decode pictures starts its threads during its own
// start rather than in its first picture's time. Nothing where there is no
// pool or the road is off; any thread, any number of times.
void jpegFastStartPool();

// For the tests, the fuzz target and the benchmark: 0 (as made) leaves the
// choice to the picture's size, 1 decodes every picture on one thread, n > 1
// splits every picture into n pieces (on the calling thread alone where the
// pool is in use or there is none).
void jpegFastForcePieces(uint32_t pieces);

}  // namespace pf
