// SHA-1's block step through libcrypto.
// The block step alone (SHA1_Transform) is declared by the 1.1 interface.
#define OPENSSL_API_COMPAT 10101
#include "platform/sha1Blocks.h"

#include <openssl/sha.h>

namespace pf {

void sha1Blocks(uint32_t state[5], const uint8_t* blocks, uint64_t n) {
  if (!n) return;
  SHA_CTX c{};
  c.h0 = state[0], c.h1 = state[1], c.h2 = state[2], c.h3 = state[3], c.h4 = state[4];
  for (; n; --n, blocks += 64) SHA1_Transform(&c, blocks);
  state[0] = c.h0, state[1] = c.h1, state[2] = c.h2, state[3] = c.h3, state[4] = c.h4;
}

}  // namespace pf
