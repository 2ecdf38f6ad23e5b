// MD5 (RFC 1321) over bytes, for the digest of a whole file's contents that
// items keep and the FileCheck task compares (cnvFileMD5 in
// system/fileDigest.h reads the file).
#pragma once
#include <cstdint>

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
