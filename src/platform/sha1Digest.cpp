// SHA-1 through libcrypto's digest interface.
#include "platform/sha1Digest.h"

#include <openssl/evp.h>
#include <openssl/opensslv.h>

#include <cstring>

#include "platform/lateLibrary.h"

namespace pf {

namespace {

// libcrypto is loaded at the first digest (dlopen), not with the program:
// its size and symbols cost every start of both programs, also the starts
// that never take a digest.
#define ORV_CRYPTO_FUNCTIONS(F) \
  F(EVP_MD_fetch)               \
  F(EVP_MD_CTX_new)             \
  F(EVP_MD_CTX_free)            \
  F(EVP_DigestInit_ex)          \
  F(EVP_DigestUpdate)           \
  F(EVP_DigestFinal_ex)

struct cryptoApi {
  ORV_CRYPTO_FUNCTIONS(ORV_LATE_MEMBER)
  EVP_MD* sha1 = nullptr;
};

// The soname follows the major version of the headers built against.
static_assert(OPENSSL_VERSION_MAJOR == 3, "libcrypto's soname is libcrypto.so.3");
constexpr const char* cryptoName = "libcrypto.so.3";

cryptoApi api;

// The library, its functions and the SHA-1 method, fetched once (an implicit
// fetch on every start would look the algorithm up in the providers again
// for each digest); null when any of them cannot be had. The library stays
// loaded for the process.
const cryptoApi* cryptoLoad() {
  static const cryptoApi* loaded = []() -> const cryptoApi* {
    void* h = lateOpen(cryptoName);
    if (!h) return nullptr;
    cryptoApi a;
    bool all = true;
#define ORV_CRYPTO_BIND(name) all = lateBind(h, #name, &a.name) && all;
    ORV_CRYPTO_FUNCTIONS(ORV_CRYPTO_BIND)
#undef ORV_CRYPTO_BIND
    if (!all || !(a.sha1 = a.EVP_MD_fetch(nullptr, "SHA1", nullptr))) return nullptr;
    api = a;
    return &api;
  }();
  return loaded;
}

EVP_MD_CTX* ctxOf(sha1Engine* e) { return reinterpret_cast<EVP_MD_CTX*>(e); }

}  // namespace

sha1Engine* sha1Begin() {
  const cryptoApi* cr = cryptoLoad();
  if (!cr) return nullptr;
  EVP_MD_CTX* c = cr->EVP_MD_CTX_new();
  if (!c) return nullptr;
  if (cr->EVP_DigestInit_ex(c, cr->sha1, nullptr) != 1) {
    cr->EVP_MD_CTX_free(c);
    return nullptr;
  }
  return reinterpret_cast<sha1Engine*>(c);
}

bool sha1Add(sha1Engine* e, const void* bytes, uint64_t count) {
  if (!e) return false;
  if (count == 0) return true;
  // An engine exists only once the library is loaded.
  return bytes && api.EVP_DigestUpdate(ctxOf(e), bytes, static_cast<size_t>(count)) == 1;
}

bool sha1End(sha1Engine* e, uint8_t digest[20]) {
  std::memset(digest, 0, 20);
  if (!e) return false;
  unsigned n = 0;
  unsigned char out[EVP_MAX_MD_SIZE];
  const bool ok = api.EVP_DigestFinal_ex(ctxOf(e), out, &n) == 1 && n == 20;
  if (ok) std::memcpy(digest, out, 20);
  api.EVP_MD_CTX_free(ctxOf(e));
  return ok;
}

void sha1Drop(sha1Engine* e) {
  if (e) api.EVP_MD_CTX_free(ctxOf(e));
}

}  // namespace pf
