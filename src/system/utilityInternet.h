// Internet access: GET requests with limits, and the network state lines.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"

// Limits of every request. The defaults: connect within 15 s, the whole
// answer within 60 s, at most 5 MiB.
struct uHttpLimits {
  uint32_t connectTimeoutMs;
  uint32_t totalTimeoutMs;
  uint64_t maxBytes;
};
uHttpLimits uHttpGetLimits();
void uHttpSetLimits(const uHttpLimits& limits);

// GET of the URL (at most 2,048 characters): the whole body of a 2xx answer
// in a new block allocated with malloc (the caller frees it with free), its
// size in *length; an empty answer gives a block of length 0. Null (and
// *length untouched) on failure: no connection, a time-out, a body over the
// limit, or an answer outside 2xx. With showMessage, a 404 is also shown to
// the user. A temporary URL is freed.
void* uHttpGet(strBlock url, uint32_t* length, bool showMessage);

// GET into a byte array: 0 when a non-empty body came (the array then holds
// it, with room for 6 bytes more, and its content's file type code in the
// cacheKey field); -1 otherwise, the array left as it was.
statusCode uHttpGetDA(strBlock url, DA* out, int64_t unused = 0);

// Writes the connection-state line; 0.
statusCode uNetStatus();
// Writes the line about the proxy in use; 0.
statusCode uAutoProxy();
