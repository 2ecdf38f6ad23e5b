// MD5: the digest over bytes.
#include "core/md5.h"

#include <cstring>

namespace {

inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

inline uint32_t le32(const uint8_t* p) {
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

inline void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// The sine table and the rotations of the four rounds.
constexpr uint32_t K[64] = {
    0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
    0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
    0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
    0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
    0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
    0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
    0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
    0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391,
};
constexpr int R[4][4] = {{7, 12, 17, 22}, {5, 9, 14, 20}, {4, 11, 16, 23}, {6, 10, 15, 21}};

void addBits(uint32_t* low, uint32_t* high, uint64_t bytes) {
  uint64_t bits = (uint64_t(*high) << 32 | *low) + (bytes << 3);
  *low = uint32_t(bits);
  *high = uint32_t(bits >> 32);
}

}  // namespace

void md5Init(md5Context* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
}

void md5Transform(md5Context* ctx, const uint8_t block[64]) {
  uint32_t x[16];
  for (int i = 0; i < 16; ++i) x[i] = le32(block + 4 * i);
  uint32_t a = ctx->state[0], b = ctx->state[1], c = ctx->state[2], d = ctx->state[3];
  for (int i = 0; i < 64; ++i) {
    uint32_t f;
    int g;
    switch (i / 16) {
      case 0: f = (b & c) | (~b & d), g = i; break;
      case 1: f = (d & b) | (~d & c), g = (5 * i + 1) % 16; break;
      case 2: f = b ^ c ^ d, g = (3 * i + 5) % 16; break;
      default: f = c ^ (b | ~d), g = (7 * i) % 16; break;
    }
    uint32_t t = d;
    d = c;
    c = b;
    b = b + rotl(a + f + K[i] + x[g], R[i / 16][i % 4]);
    a = t;
  }
  ctx->state[0] += a;
  ctx->state[1] += b;
  ctx->state[2] += c;
  ctx->state[3] += d;
}

void md5Update(md5Context* ctx, const void* data, uint64_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  uint32_t used = (ctx->bitsLow >> 3) & 63;
  addBits(&ctx->bitsLow, &ctx->bitsHigh, count);
  if (used) {
    uint32_t room = 64 - used;
    if (count < room) {
      std::memcpy(ctx->block + used, p, count);
      return;
    }
    std::memcpy(ctx->block + used, p, room);
    md5Transform(ctx, ctx->block);
    p += room;
    count -= room;
  }
  for (; count >= 64; p += 64, count -= 64) md5Transform(ctx, p);
  if (count) std::memcpy(ctx->block, p, count);
}

void md5Final(md5Context* ctx, uint8_t digest[16]) {
  uint8_t length[8];
  putLe32(length, ctx->bitsLow);
  putLe32(length + 4, ctx->bitsHigh);
  uint32_t used = (ctx->bitsLow >> 3) & 63;
  static const uint8_t pad[64] = {0x80};
  md5Update(ctx, pad, used < 56 ? 56 - used : 120 - used);
  md5Update(ctx, length, 8);
  for (int i = 0; i < 4; ++i) putLe32(digest + 4 * i, ctx->state[i]);
  std::memset(ctx, 0, sizeof *ctx);
}
