// SHA-1 (FIPS 180-1, the same as FIPS 180-4), for the disc ids of audio CDs;
// the block step is libcrypto's (platform/sha1Blocks.h).
#pragma once
#include <cstdint>

struct sha1Context {
  uint32_t state[5];  // set by the caller before the first update (sha1Init)
  uint32_t bitsLow;   // the message length in bits, low and high word
  uint32_t bitsHigh;
  uint8_t block[64];
  uint32_t waiting;   // bytes of block in use
};

// The standard's initial state and a zero length.
void sha1Init(sha1Context* ctx);
// The block step over the 64 bytes held in the context.
void sha1Transform(sha1Context* ctx);
// Consumes any number of bytes.
void sha1Update(sha1Context* ctx, const void* data, uint64_t count);
// Pads, appends the big-endian length and writes the 20-byte digest.
void sha1Final(uint8_t digest[20], sha1Context* ctx);
