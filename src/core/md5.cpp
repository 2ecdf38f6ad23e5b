// MD5: the digest over bytes.
#include "core/md5.h"

#include <bit>
#include <cstring>

namespace {

// n must lie between 1 and 31, since a shift of a 32-bit value by 32 is undefined; the steps below
// pass 4 to 23.
inline uint32_t rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }

// Writes the low byte first on a host of either byte order: 0x67452301 becomes 01 23 45 67.
inline void putLe32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = uint8_t(v >> (8 * i));
}

// Joins the two words into one 64-bit count, so a carry out of the low word reaches the high one.
// With low 0xFFFFFFF8 and high 0, one more byte gives low 0 and high 1. The count wraps modulo
// 2^64.
void addBits(uint32_t* low, uint32_t* high, uint64_t bytes) {
  uint64_t bits = (uint64_t(*high) << 32 | *low) + (bytes << 3);
  *low = uint32_t(bits);
  *high = uint32_t(bits >> 32);
}

// The four round functions in the forms with the shortest dependency chains
// (F and G need no NOT of a late value; G's two terms never share a bit, so
// they can be added).
inline uint32_t F(uint32_t x, uint32_t y, uint32_t z) { return z ^ (x & (y ^ z)); }
inline uint32_t G(uint32_t x, uint32_t y, uint32_t z) { return (x & z) + (y & ~z); }
inline uint32_t H(uint32_t x, uint32_t y, uint32_t z) { return x ^ y ^ z; }
inline uint32_t I(uint32_t x, uint32_t y, uint32_t z) { return y ^ (x | ~z); }

// Only the variable passed as a is changed. The callers rotate the names (a, d, c, b) instead of
// moving values between variables, so after four steps each name has its first role again. The
// sums wrap modulo 2^32, as the algorithm needs.
#define MD5_STEP(f, a, b, c, d, x, k, r) a = b + rotl(a + f(b, c, d) + (x) + (k), r)

// The 64 steps over each of n blocks, with the sine table's constants and
// the rotations of the standard written out.
void transform(uint32_t state[4], const uint8_t* block, uint64_t n) {
  // The block is copied into words without swapping bytes, so a big-endian build must stop here
  // and not yield wrong digests.
  static_assert(std::endian::native == std::endian::little, "MD5 words are read as little-endian");
  // The running values stay in locals over all blocks and are stored once after the loop. With n 0
  // the state is written back unchanged.
  uint32_t sa = state[0], sb = state[1], sc = state[2], sd = state[3];
  for (; n; --n, block += 64) {
    uint32_t x[16];
    // The copy lets block start at any address; md5Update passes the caller's data directly, which
    // need not be aligned for 32-bit reads.
    std::memcpy(x, block, 64);
    uint32_t a = sa, b = sb, c = sc, d = sd;

    MD5_STEP(F, a, b, c, d, x[0], 0xd76aa478, 7);
    MD5_STEP(F, d, a, b, c, x[1], 0xe8c7b756, 12);
    MD5_STEP(F, c, d, a, b, x[2], 0x242070db, 17);
    MD5_STEP(F, b, c, d, a, x[3], 0xc1bdceee, 22);
    MD5_STEP(F, a, b, c, d, x[4], 0xf57c0faf, 7);
    MD5_STEP(F, d, a, b, c, x[5], 0x4787c62a, 12);
    MD5_STEP(F, c, d, a, b, x[6], 0xa8304613, 17);
    MD5_STEP(F, b, c, d, a, x[7], 0xfd469501, 22);
    MD5_STEP(F, a, b, c, d, x[8], 0x698098d8, 7);
    MD5_STEP(F, d, a, b, c, x[9], 0x8b44f7af, 12);
    MD5_STEP(F, c, d, a, b, x[10], 0xffff5bb1, 17);
    MD5_STEP(F, b, c, d, a, x[11], 0x895cd7be, 22);
    MD5_STEP(F, a, b, c, d, x[12], 0x6b901122, 7);
    MD5_STEP(F, d, a, b, c, x[13], 0xfd987193, 12);
    MD5_STEP(F, c, d, a, b, x[14], 0xa679438e, 17);
    MD5_STEP(F, b, c, d, a, x[15], 0x49b40821, 22);

    // From here the words are taken in another order: this round steps the index by 5 modulo 16
    // (1, 6, 11, 0), the next by 3 from 5 (5, 8, 11, 14) and the last by 7 from 0 (0, 7, 14, 5).
    // Each round uses all 16 words once.
    MD5_STEP(G, a, b, c, d, x[1], 0xf61e2562, 5);
    MD5_STEP(G, d, a, b, c, x[6], 0xc040b340, 9);
    MD5_STEP(G, c, d, a, b, x[11], 0x265e5a51, 14);
    MD5_STEP(G, b, c, d, a, x[0], 0xe9b6c7aa, 20);
    MD5_STEP(G, a, b, c, d, x[5], 0xd62f105d, 5);
    MD5_STEP(G, d, a, b, c, x[10], 0x02441453, 9);
    MD5_STEP(G, c, d, a, b, x[15], 0xd8a1e681, 14);
    MD5_STEP(G, b, c, d, a, x[4], 0xe7d3fbc8, 20);
    MD5_STEP(G, a, b, c, d, x[9], 0x21e1cde6, 5);
    MD5_STEP(G, d, a, b, c, x[14], 0xc33707d6, 9);
    MD5_STEP(G, c, d, a, b, x[3], 0xf4d50d87, 14);
    MD5_STEP(G, b, c, d, a, x[8], 0x455a14ed, 20);
    MD5_STEP(G, a, b, c, d, x[13], 0xa9e3e905, 5);
    MD5_STEP(G, d, a, b, c, x[2], 0xfcefa3f8, 9);
    MD5_STEP(G, c, d, a, b, x[7], 0x676f02d9, 14);
    MD5_STEP(G, b, c, d, a, x[12], 0x8d2a4c8a, 20);

    MD5_STEP(H, a, b, c, d, x[5], 0xfffa3942, 4);
    MD5_STEP(H, d, a, b, c, x[8], 0x8771f681, 11);
    MD5_STEP(H, c, d, a, b, x[11], 0x6d9d6122, 16);
    MD5_STEP(H, b, c, d, a, x[14], 0xfde5380c, 23);
    MD5_STEP(H, a, b, c, d, x[1], 0xa4beea44, 4);
    MD5_STEP(H, d, a, b, c, x[4], 0x4bdecfa9, 11);
    MD5_STEP(H, c, d, a, b, x[7], 0xf6bb4b60, 16);
    MD5_STEP(H, b, c, d, a, x[10], 0xbebfbc70, 23);
    MD5_STEP(H, a, b, c, d, x[13], 0x289b7ec6, 4);
    MD5_STEP(H, d, a, b, c, x[0], 0xeaa127fa, 11);
    MD5_STEP(H, c, d, a, b, x[3], 0xd4ef3085, 16);
    MD5_STEP(H, b, c, d, a, x[6], 0x04881d05, 23);
    MD5_STEP(H, a, b, c, d, x[9], 0xd9d4d039, 4);
    MD5_STEP(H, d, a, b, c, x[12], 0xe6db99e5, 11);
    MD5_STEP(H, c, d, a, b, x[15], 0x1fa27cf8, 16);
    MD5_STEP(H, b, c, d, a, x[2], 0xc4ac5665, 23);

    MD5_STEP(I, a, b, c, d, x[0], 0xf4292244, 6);
    MD5_STEP(I, d, a, b, c, x[7], 0x432aff97, 10);
    MD5_STEP(I, c, d, a, b, x[14], 0xab9423a7, 15);
    MD5_STEP(I, b, c, d, a, x[5], 0xfc93a039, 21);
    MD5_STEP(I, a, b, c, d, x[12], 0x655b59c3, 6);
    MD5_STEP(I, d, a, b, c, x[3], 0x8f0ccc92, 10);
    MD5_STEP(I, c, d, a, b, x[10], 0xffeff47d, 15);
    MD5_STEP(I, b, c, d, a, x[1], 0x85845dd1, 21);
    MD5_STEP(I, a, b, c, d, x[8], 0x6fa87e4f, 6);
    MD5_STEP(I, d, a, b, c, x[15], 0xfe2ce6e0, 10);
    MD5_STEP(I, c, d, a, b, x[6], 0xa3014314, 15);
    MD5_STEP(I, b, c, d, a, x[13], 0x4e0811a1, 21);
    MD5_STEP(I, a, b, c, d, x[4], 0xf7537e82, 6);
    MD5_STEP(I, d, a, b, c, x[11], 0xbd3af235, 10);
    MD5_STEP(I, c, d, a, b, x[2], 0x2ad7d2bb, 15);
    MD5_STEP(I, b, c, d, a, x[9], 0xeb86d391, 21);

    // The block's result is added to the values it started from and does not replace them; the
    // next block starts from these sums.
    sa += a;
    sb += b;
    sc += c;
    sd += d;
  }
  state[0] = sa;
  state[1] = sb;
  state[2] = sc;
  state[3] = sd;
}

#undef MD5_STEP

}  // namespace

// Must run before the first md5Update, which derives the fill of the block from the length and so
// needs it to start at 0.
void md5Init(md5Context* ctx) {
  std::memset(ctx, 0, sizeof *ctx);
  ctx->state[0] = 0x67452301;
  ctx->state[1] = 0xEFCDAB89;
  ctx->state[2] = 0x98BADCFE;
  ctx->state[3] = 0x10325476;
}

// Changes the state only: the length is not counted and pending bytes in the block are left alone.
void md5Transform(md5Context* ctx, const uint8_t block[64]) { transform(ctx->state, block, 1); }

void md5Update(md5Context* ctx, const void* data, uint64_t count) {
  const auto* p = static_cast<const uint8_t*>(data);
  // The fill of the block is not stored but follows from the length: after 70 bytes bitsLow is
  // 560, 560 >> 3 is 70 and 70 & 63 is 6. It must be read before addBits counts the new bytes.
  uint32_t used = (ctx->bitsLow >> 3) & 63;
  addBits(&ctx->bitsLow, &ctx->bitsHigh, count);
  if (used) {
    uint32_t room = 64 - used;
    // Only a block that stays incomplete returns here. With 60 bytes waiting and 4 arriving, count
    // equals room and the block is transformed at once, so a full block is never left waiting.
    if (count < room) {
      std::memcpy(ctx->block + used, p, count);
      return;
    }
    std::memcpy(ctx->block + used, p, room);
    md5Transform(ctx, ctx->block);
    p += room;
    count -= room;
  }
  transform(ctx->state, p, count / 64);
  p += count / 64 * 64;
  count %= 64;
  // Nothing is pending at this point, as the block was empty or has just been transformed, so the
  // last 1 to 63 bytes go to its start.
  if (count) std::memcpy(ctx->block, p, count);
}

void md5Final(md5Context* ctx, uint8_t digest[16]) {
  uint8_t length[8];
  // The length is saved before padding, because md5Update counts the padding bytes as well.
  putLe32(length, ctx->bitsLow);
  putLe32(length + 4, ctx->bitsHigh);
  uint32_t used = (ctx->bitsLow >> 3) & 63;
  static const uint8_t pad[64] = {0x80};
  // Fills up to byte 56 of a block, leaving 8 for the length, and always adds at least the 0x80
  // byte. With 3 bytes used it adds 53, with 55 just 1, and with 56 the full 64, running into one
  // more block.
  md5Update(ctx, pad, used < 56 ? 56 - used : 120 - used);
  // These 8 bytes complete the block, so md5Update transforms it and the state is final.
  md5Update(ctx, length, 8);
  for (int i = 0; i < 4; ++i) putLe32(digest + 4 * i, ctx->state[i]);
  // The state is cleared too, so the context needs md5Init before another message.
  std::memset(ctx, 0, sizeof *ctx);
}
