// The MPEG-1/MPEG-2 video reader (".MPG", ".MPV", ".M2V", ".TS", "MPEG"): a
// movie preview from the movie tools, whose facts are stored when they know
// the picture height; otherwise the file's first video sequence header
// (00 00 01 B3): 12 bits width, 12 bits height, 4 bits aspect, 4 bits frame
// rate code, 18 bits bit rate in units of 400 bit/s. The search starts at
// byte 0, so that an elementary stream, which starts with its sequence
// header, is read from its first header. The running time is the bytes
// behind the header at the declared bit rate; the value 0x3FFFF marks a
// variable rate and counts as none; without a running time ffmpeg's movie
// information gives it when ffmpeg may run.
//
// Record (type 2004, big-endian): 2 seconds (0xFFFF above 65,535, then
// tagged value 3), 4 width, 6 height, 8 whole frames per second; the codec
// field is zero from the header.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/stringEngine.h"
#include "readers/media/miReadOptions.h"

struct rbReader;

constexpr uint16_t mtMpegMovie = 2004;
constexpr uint32_t mpegVariableRate = 0x3FFFF;

// The offset of the first start code 00 00 01 xx at or after start whose
// code byte is the wanted one (any with 0), xx in *code; 0 with *code 0
// when there is none before the last 4 bytes (and for a file of 10 bytes or
// less), so that a start code at 0 is told from none by *code; -1 when a
// read fails. The search goes through the reader's window.
int64_t mpegFindStartCode(rbReader* r, uint64_t start, uint8_t wanted, uint8_t* code);

// The fields of a sequence header (the 12 bytes at its start code).
struct mpegSequence {
  uint32_t width, height;
  uint8_t rateCode;
  float frameRate;    // 0 for code 0 and 9 to 15
  uint32_t bitRate;   // in units of 400 bit/s; 0 for the variable-rate mark
};
mpegSequence mpegParseSequence(const uint8_t header[12]);

// The reader entry (miReader).
uint8_t miGetMPEGInfo(const strBlock& path, FDA* itemData, DA* preview, miReadOptions* request);
