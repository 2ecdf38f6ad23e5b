// SHA-1: the digest over bytes.
#include "core/sha1.h"

#include "core/log.h"
#include "platform/sha1Digest.h"

sha1Context::~sha1Context() { pf::sha1Drop(engine); }

void sha1Init(sha1Context* ctx) {
  pf::sha1Drop(ctx->engine);
  ctx->engine = pf::sha1Begin();
  ctx->failed = !ctx->engine;
}

void sha1Update(sha1Context* ctx, const void* data, uint64_t count) {
  // An empty piece returns before data is used; after a failure further bytes are ignored.
  if (ctx->failed || count == 0) return;
  if (!pf::sha1Add(ctx->engine, data, count)) ctx->failed = true;
}

void sha1Final(uint8_t digest[20], sha1Context* ctx) {
  const bool ok = pf::sha1End(ctx->failed ? nullptr : ctx->engine, digest);
  // After a failure sha1End was given null, so the engine is still owned here and must be dropped
  // before the pointer is cleared.
  if (ctx->failed) pf::sha1Drop(ctx->engine);
  ctx->engine = nullptr;
  ctx->failed = false;
  if (!ok) logErr(stNoMemory, LOGSRC, __LINE__);
}
