// SHA-1: the digest over bytes.
#include "core/sha1.h"

#include <cstring>

namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline void putBe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (24 - 8 * i));
}

}  // namespace

void sha1Init(sha1Context* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
  ctx->state[4] = 0xC3D2E1F0;
}

namespace {

inline uint32_t be32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return __builtin_bswap32(v);
}

// The 80 rounds over each of n blocks, written out in groups of five (the
// five state words rotate through the macro's arguments), with the message
// schedule kept in sixteen words.
void transform(uint32_t state[5], const uint8_t* block, uint64_t n) {
  uint32_t sa = state[0], sb = state[1], sc = state[2], sd = state[3], se = state[4];
  for (; n; --n, block += 64) {
    uint32_t w[16];
    for (int i = 0; i < 16; ++i) w[i] = be32(block + 4 * i);
    uint32_t a = sa, b = sb, c = sc, d = sd, e = se;
#define SHA1_W(i) (w[(i) & 15] = rotl(w[((i) + 13) & 15] ^ w[((i) + 8) & 15] ^ w[((i) + 2) & 15] ^ w[(i) & 15], 1))
#define SHA1_R(f, k, a, b, c, d, e, x) \
  e += rotl(a, 5) + (f) + (k) + (x);   \
  b = rotl(b, 30)
#define SHA1_F1(b, c, d) (d ^ (b & (c ^ d)))
#define SHA1_F2(b, c, d) (b ^ c ^ d)
#define SHA1_F3(b, c, d) ((b & c) + (d & (b ^ c)))
#define SHA1_FIVE(f, k, i, X)                     \
  SHA1_R(f(b, c, d), k, a, b, c, d, e, X(i));     \
  SHA1_R(f(a, b, c), k, e, a, b, c, d, X(i + 1)); \
  SHA1_R(f(e, a, b), k, d, e, a, b, c, X(i + 2)); \
  SHA1_R(f(d, e, a), k, c, d, e, a, b, X(i + 3)); \
  SHA1_R(f(c, d, e), k, b, c, d, e, a, X(i + 4))
#define SHA1_LOAD(i) w[i]
    SHA1_FIVE(SHA1_F1, 0x5A827999, 0, SHA1_LOAD);
    SHA1_FIVE(SHA1_F1, 0x5A827999, 5, SHA1_LOAD);
    SHA1_FIVE(SHA1_F1, 0x5A827999, 10, SHA1_LOAD);
    SHA1_R(SHA1_F1(b, c, d), 0x5A827999, a, b, c, d, e, w[15]);
    SHA1_R(SHA1_F1(a, b, c), 0x5A827999, e, a, b, c, d, SHA1_W(16));
    SHA1_R(SHA1_F1(e, a, b), 0x5A827999, d, e, a, b, c, SHA1_W(17));
    SHA1_R(SHA1_F1(d, e, a), 0x5A827999, c, d, e, a, b, SHA1_W(18));
    SHA1_R(SHA1_F1(c, d, e), 0x5A827999, b, c, d, e, a, SHA1_W(19));
    SHA1_FIVE(SHA1_F2, 0x6ED9EBA1, 20, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0x6ED9EBA1, 25, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0x6ED9EBA1, 30, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0x6ED9EBA1, 35, SHA1_W);
    SHA1_FIVE(SHA1_F3, 0x8F1BBCDC, 40, SHA1_W);
    SHA1_FIVE(SHA1_F3, 0x8F1BBCDC, 45, SHA1_W);
    SHA1_FIVE(SHA1_F3, 0x8F1BBCDC, 50, SHA1_W);
    SHA1_FIVE(SHA1_F3, 0x8F1BBCDC, 55, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0xCA62C1D6, 60, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0xCA62C1D6, 65, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0xCA62C1D6, 70, SHA1_W);
    SHA1_FIVE(SHA1_F2, 0xCA62C1D6, 75, SHA1_W);
#undef SHA1_LOAD
#undef SHA1_FIVE
#undef SHA1_F3
#undef SHA1_F2
#undef SHA1_F1
#undef SHA1_R
#undef SHA1_W
    sa += a;
    sb += b;
    sc += c;
    sd += d;
    se += e;
  }
  state[0] = sa;
  state[1] = sb;
  state[2] = sc;
  state[3] = sd;
  state[4] = se;
}

}  // namespace

void sha1Transform(sha1Context* ctx) { transform(ctx->state, ctx->block, 1); }

void sha1Update(sha1Context* ctx, const void* data, uint64_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t bits = (uint64_t(ctx->bitsHigh) << 32 | ctx->bitsLow) + (count << 3);
  ctx->bitsLow = uint32_t(bits);
  ctx->bitsHigh = uint32_t(bits >> 32);
  if (ctx->waiting) {  // fill the waiting block first
    uint32_t take = 64 - ctx->waiting;
    if (take > count) take = uint32_t(count);
    std::memcpy(ctx->block + ctx->waiting, p, take);
    ctx->waiting += take;
    p += take;
    count -= take;
    if (ctx->waiting < 64) return;
    sha1Transform(ctx);
    ctx->waiting = 0;
  }
  // Full blocks straight from the caller's data, then the rest waits.
  transform(ctx->state, p, count / 64);
  p += count / 64 * 64;
  count %= 64;
  std::memcpy(ctx->block, p, count);
  ctx->waiting = uint32_t(count);
}

void sha1Final(uint8_t digest[20], sha1Context* ctx) {
  uint8_t length[8];
  putBe32(length, ctx->bitsHigh);
  putBe32(length + 4, ctx->bitsLow);
  static const uint8_t pad[64] = {0x80};
  uint32_t used = ctx->waiting;
  sha1Update(ctx, pad, used < 56 ? 56 - used : 120 - used);
  sha1Update(ctx, length, 8);
  for (int i = 0; i < 5; ++i) putBe32(digest + 4 * i, ctx->state[i]);
  std::memset(ctx, 0, sizeof *ctx);
}
