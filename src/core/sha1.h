// SHA-1 (FIPS 180-1, the same as FIPS 180-4), for the disc ids of audio CDs;
// the digest itself is libcrypto's (platform/sha1Digest.h).
#pragma once
#include <cstdint>

namespace pf {
struct sha1Engine;
}

// One digest in progress. It owns libcrypto's state from sha1Init to
// sha1Final (or to its end, when it is dropped unfinished).
struct sha1Context {
  pf::sha1Engine* engine = nullptr;
  bool failed = false;  // libcrypto gave no digest or refused bytes

  sha1Context() = default;
  ~sha1Context();
  sha1Context(const sha1Context&) = delete;
  sha1Context& operator=(const sha1Context&) = delete;
};

// The standard's initial state and a zero length (a digest in progress is
// dropped).
void sha1Init(sha1Context* ctx);
// Consumes any number of bytes, in as many calls as the caller likes.
void sha1Update(sha1Context* ctx, const void* data, uint64_t count);
// Writes the 20-byte digest and ends the digest. When libcrypto failed on
// the way (no memory) the digest is all zero and the events log says so.
void sha1Final(uint8_t digest[20], sha1Context* ctx);
