// SHA-1: the digest over bytes.
#include "core/sha1.h"

#include <cstring>

#include "platform/sha1Blocks.h"

namespace {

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

void sha1Transform(sha1Context* ctx) { pf::sha1Blocks(ctx->state, ctx->block, 1); }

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
  pf::sha1Blocks(ctx->state, p, count / 64);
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
