// SHA-1's block step through OpenSSL's libcrypto, which runs it on the
// processor's SHA instructions where it has them (and on its own tuned code
// where not). The padding, the length and the digest's bytes stay with the
// caller (core/sha1.h).
#pragma once
#include <cstdint>

namespace pf {

// The compression function over n blocks of 64 bytes, updating the five
// state words in place.
void sha1Blocks(uint32_t state[5], const uint8_t* blocks, uint64_t n);

}  // namespace pf
