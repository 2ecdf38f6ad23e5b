// MD5 (RFC 1321), for the digest of a whole file's contents that items keep
// and the FileCheck task compares.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "platform/waitable.h"

struct md5Context {
  uint32_t bitsLow;   // the message length in bits, low and high word
  uint32_t bitsHigh;
  uint32_t state[4];  // A, B, C, D
  uint8_t block[64];  // an incomplete block waiting for more bytes
};

// The initial state and a zero length.
void md5Init(md5Context* ctx);
// The block step of the standard over one 64-byte block.
void md5Transform(md5Context* ctx, const uint8_t block[64]);
// Consumes any number of bytes; full blocks are transformed straight from the
// caller's data.
void md5Update(md5Context* ctx, const void* data, uint64_t count);
// Pads, appends the length and writes the 16-byte digest.
void md5Final(md5Context* ctx, uint8_t digest[16]);

// Chunk in which files are read and hashed.
constexpr uint32_t md5FileChunk = 0x4000000;  // 64 MiB
// Files larger than this poll the cancel event.
constexpr uint64_t md5CancelPollSize = 0x1000000;  // 16 MiB

// The MD5 digest of a file's contents (the path is released when marked).
// 0 with the digest written (an empty file too); 22101 not found, 22102
// access denied, 22103 still a sharing violation after 4 retries, 22036
// cancelled through the event, -1 for a folder, another kind of file or any
// other failure; the reader's code when the file cannot be read. Nothing is
// written to the digest unless the result is 0.
statusCode cnvFileMD5(strBlock path, uint8_t digest[16], uHandle cancelEvent);
