// The AVI reader (".AVI"): a movie preview from the movie tools, the facts
// of the movie information that came with it, then the file's RIFF header:
// the main AVI header's frame size and the first stream header's rate,
// length and handler, taken only when that stream is the video stream
// ("vids"). The XMP of the file follows (readers/media/xmpHooks.h).
//
// Header layout read (little-endian, as AVI writers lay it out): "RIFF" at
// 0, "AVI " at 8, "LIST" size "hdrl" at 12, "avih" at 24 with the 56-byte
// main header at 32 (microseconds per frame, ..., width at 32 + 32, height
// at 32 + 36), "LIST" size "strl" at 88, "strh" at 100 with the stream
// header at 108 (type, handler, flags, priority and language, initial
// frames, scale at 108 + 20, rate at + 24, start, length at + 32).
//
// Record (type 2002): the movie record of readers/media/miMovieFrame.h; the
// handler's four characters in file order at 12. Tagged values: 1 frame
// rate (fractional), 3 running time above 65,535 s, 8 bit rate (from the
// movie information).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

constexpr uint16_t mtAviMovie = 2002;

// What the header stage found.
struct aviHeader {
  uint32_t width, height;
  uint32_t scale, rate, length;
  uint8_t handler[4];  // in file order
  float frameRate;     // rate / scale, 0 for scale 0
  uint32_t seconds;    // length × scale / rate, truncated; 0 when that does not fit 32 bits
};

// Reads the header of the buffered bytes: 1 found, 0 not laid out as above
// (or the first stream is no video stream), -1 no AVI file or a read failed.
struct rbReader;
int32_t aviReadHeader(rbReader* r, aviHeader* out);

// The reader entry (miReader).
uint8_t miGetAVIInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
