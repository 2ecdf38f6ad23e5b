// SHA-1 through libcrypto's digest interface.
#include "platform/sha1Digest.h"

#include <openssl/evp.h>

#include <cstring>

namespace pf {

namespace {

// Fetched once: an implicit fetch on every start would look the algorithm up
// in the providers again for each digest.
const EVP_MD* sha1Method() {
  static EVP_MD* md = EVP_MD_fetch(nullptr, "SHA1", nullptr);
  return md;
}

EVP_MD_CTX* ctxOf(sha1Engine* e) { return reinterpret_cast<EVP_MD_CTX*>(e); }

}  // namespace

sha1Engine* sha1Begin() {
  const EVP_MD* md = sha1Method();
  if (!md) return nullptr;
  EVP_MD_CTX* c = EVP_MD_CTX_new();
  if (!c) return nullptr;
  if (EVP_DigestInit_ex(c, md, nullptr) != 1) {
    EVP_MD_CTX_free(c);
    return nullptr;
  }
  return reinterpret_cast<sha1Engine*>(c);
}

bool sha1Add(sha1Engine* e, const void* bytes, uint64_t count) {
  if (!e) return false;
  if (count == 0) return true;
  return bytes && EVP_DigestUpdate(ctxOf(e), bytes, static_cast<size_t>(count)) == 1;
}

bool sha1End(sha1Engine* e, uint8_t digest[20]) {
  std::memset(digest, 0, 20);
  if (!e) return false;
  unsigned n = 0;
  unsigned char out[EVP_MAX_MD_SIZE];
  const bool ok = EVP_DigestFinal_ex(ctxOf(e), out, &n) == 1 && n == 20;
  if (ok) std::memcpy(digest, out, 20);
  EVP_MD_CTX_free(ctxOf(e));
  return ok;
}

void sha1Drop(sha1Engine* e) {
  if (e) EVP_MD_CTX_free(ctxOf(e));
}

}  // namespace pf
