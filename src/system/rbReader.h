// The buffered random-access reader of the format readers: reads at absolute
// 64-bit offsets are served from one window of the file kept in memory, so
// that many small reads near each other cost one system read. Reads larger
// than the window go straight to the file.
//
// The offsets and lengths come from the files being read, which may be
// truncated or hostile: every range is tested against the file size and the
// window without overflow, and a read that runs past the end of the file
// fails without copying anything.
//
// The caller opens the file and hands the handle over; closing the reader
// closes it. A reader belongs to one thread.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/files.h"

struct __attribute__((packed)) rbReader {
  pf::fileHandle handle;  // the open file; 0 (or noFile) when none
  uint64_t fileSize;      // read once at open
  uint32_t windowSize;    // the smaller of the requested size and the file size
  uint8_t* window;        // windowSize bytes, zero-filled at allocation
  uint64_t windowOffset;  // file offset of the window's first byte
  uint32_t windowFill;    // valid bytes in the window
  uint64_t hits;          // reads served from the window
  uint64_t refills;       // window refills caused by reads
};

// Starts a reader (all zero before) over an open file. -1 for a size that
// cannot be read or an empty file (nothing is allocated, the handle stays the
// caller's); -108 when the window cannot be allocated; otherwise the result
// of filling the window from offset 0 (the reader then owns the handle).
statusCode rbOpen(rbReader* r, pf::fileHandle handle, uint32_t windowSize);
// Copies length bytes at the offset: 0, or -1 for a closed reader or a range
// that runs past the end of the file, -108 without a window, the read's
// status when the system read fails.
statusCode rbRead(rbReader* r, uint64_t offset, uint32_t length, void* dest);
// 2, 4 or 8 bytes at the offset as a big-endian number (as rbRead).
statusCode rbReadU16BE(rbReader* r, uint64_t offset, uint16_t* out);
statusCode rbReadU32BE(rbReader* r, uint64_t offset, uint32_t* out);
statusCode rbReadU64BE(rbReader* r, uint64_t offset, uint64_t* out);
// The text of count bytes at the offset (cut at the end of the file), up to
// its first zero unit: UTF-16LE, else ANSI, else UTF-8. Empty when the read
// fails.
strBlock rbReadString(rbReader* r, uint64_t offset, uint32_t count, bool utf16, bool ansi);
// Fills the window from the offset: -1 for a closed reader or an offset at or
// beyond the end of the file, -108 without a window.
statusCode rbFill(rbReader* r, uint64_t offset);
// The zero bytes that end the file, looking at most at the last limit bytes
// window by window; 0 when the window is larger than the limit; -1 for a
// limit of 0 or a closed reader.
int64_t rbTrailingNuls(rbReader* r, uint64_t limit);
// Frees the window and closes the handle (not 0 or noFile); -1, with an error
// line, when the close fails. The counters keep their values.
statusCode rbClose(rbReader* r);
