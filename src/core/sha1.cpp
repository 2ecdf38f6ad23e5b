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

void sha1Transform(sha1Context* ctx) {
  uint32_t w[80];
  const uint8_t* b = ctx->block;
  for (int i = 0; i < 16; ++i)
    w[i] = uint32_t(b[4 * i]) << 24 | uint32_t(b[4 * i + 1]) << 16 | uint32_t(b[4 * i + 2]) << 8 | b[4 * i + 3];
  for (int i = 16; i < 80; ++i) w[i] = rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
  uint32_t a = ctx->state[0], bb = ctx->state[1], c = ctx->state[2], d = ctx->state[3], e = ctx->state[4];
  for (int i = 0; i < 80; ++i) {
    uint32_t f, k;
    if (i < 20) f = (bb & c) | (~bb & d), k = 0x5A827999;
    else if (i < 40) f = bb ^ c ^ d, k = 0x6ED9EBA1;
    else if (i < 60) f = (bb & c) | (bb & d) | (c & d), k = 0x8F1BBCDC;
    else f = bb ^ c ^ d, k = 0xCA62C1D6;
    uint32_t t = rotl(a, 5) + f + e + k + w[i];
    e = d;
    d = c;
    c = rotl(bb, 30);
    bb = a;
    a = t;
  }
  ctx->state[0] += a;
  ctx->state[1] += bb;
  ctx->state[2] += c;
  ctx->state[3] += d;
  ctx->state[4] += e;
}

void sha1Update(sha1Context* ctx, const void* data, uint64_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint64_t bits = (uint64_t(ctx->bitsHigh) << 32 | ctx->bitsLow) + (count << 3);
  ctx->bitsLow = uint32_t(bits);
  ctx->bitsHigh = uint32_t(bits >> 32);
  while (count) {
    uint32_t take = 64 - ctx->waiting;
    if (take > count) take = uint32_t(count);
    std::memcpy(ctx->block + ctx->waiting, p, take);
    ctx->waiting += take;
    p += take;
    count -= take;
    if (ctx->waiting == 64) {
      sha1Transform(ctx);
      ctx->waiting = 0;
    }
  }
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
