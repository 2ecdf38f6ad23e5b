// SHA-1 through OpenSSL's libcrypto, which runs it on the processor's SHA
// instructions where it has them (and on its own tuned code where not).
// A digest is fed in as many pieces as the caller likes, so a caller that
// polls for a cancel between its pieces keeps doing so.
#pragma once
#include <cstdint>

namespace pf {

struct sha1Engine;

// A new digest in its initial state, or null when libcrypto cannot give one
// (no memory, or no SHA-1 in its providers).
sha1Engine* sha1Begin();
// Adds bytes; false when libcrypto refused them (the digest is then unusable).
bool sha1Add(sha1Engine* e, const void* bytes, uint64_t count);
// Writes the 20-byte digest and frees the engine; false when libcrypto failed
// (the digest is then all zero). A null engine gives false.
bool sha1End(sha1Engine* e, uint8_t digest[20]);
// Frees an engine without finishing it (null is fine).
void sha1Drop(sha1Engine* e);

}  // namespace pf
