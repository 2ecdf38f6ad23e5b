// Random bytes as a store and a sequence of single changes and batches, made
// to two copies: one with the adjusted index and the table of every id, one
// over the designed paths alone (the index rebuilt after every change, a
// batch written to a new buffer). After every change both must hold the
// same bytes and capacity, return the same codes, and every search must find
// the same entry and leave the same cache.
// Input: one byte of index limit, two bytes of store length, the store, then
// changes of eight bytes each (kind, id, type, length, entry number).
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/memoryEngineFDAIndex.h"

namespace {

void mustHold(bool ok) {
  if (!ok) std::abort();
}

template <class Call>
statusCode designed(Call call) {
  memFDAUseDesignedPaths(true);
  statusCode st = call();
  memFDAUseDesignedPaths(false);
  return st;
}

void sameStores(const FDA& a, const FDA& b) {
  mustHold(a.used == b.used && a.capacity == b.capacity);
  mustHold(a.used == 0 || std::memcmp(a.data, b.data, a.used) == 0);
  mustHold(a.cacheId == b.cacheId && a.cacheOffset == b.cacheOffset);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  static bool quiet = [] {
    logSetTap([](const char*, size_t) {});
    return true;
  }();
  (void)quiet;
  if (size < 3) return 0;
  const uint32_t limit = in[0] % 8;  // small limits: sampled points already at a few ids
  size_t storeBytes = std::min<size_t>(size - 3, size_t(in[1]) | size_t(in[2]) << 8);
  const uint8_t* store = in + 3;
  const uint8_t* ops = store + storeBytes;
  size_t opBytes = size - 3 - storeBytes;

  FDA fast, slow;
  if (memInitFDA(&fast, storeBytes, false) != stOk) return 0;
  if (storeBytes) std::memcpy(fast.data, store, storeBytes);
  fast.used = storeBytes;
  memStatsCount(memStatsAdd, 0, 0, 0, storeBytes);
  memInitFDA(&slow, 0, false);
  memCopyFDA(&fast, &slow, false);
  memIndexFDA(&fast, limit);
  designed([&] { return memIndexFDA(&slow, limit); });

  uint8_t payload[64];
  std::memset(payload, 'p', sizeof payload);
  for (; opBytes >= 8; ops += 8, opBytes -= 8) {
    const uint8_t kind = ops[0] % 11;
    const uint32_t id = ops[1] | uint32_t(ops[2]) << 8;
    const uint32_t type = ops[3] % 6;
    const uint32_t len = ops[4] % sizeof payload;
    const uint64_t nth = ops[5] | uint64_t(ops[6]) << 8;
    const uint16_t key = ops[7] % 4;
    auto both = [&](auto call) {
      statusCode a = call(fast);
      statusCode b = designed([&] { return call(slow); });
      mustHold(a == b);
    };
    switch (kind) {
      case 0: both([&](FDA& f) { return memChFDA(&f, id, type, len, payload); }); break;
      case 1: both([&](FDA& f) { return memChFDA(&f, id, type, len, payload, int64_t(nth), ops[7] % 3); }); break;
      case 2: both([&](FDA& f) { return memDeleteFDA(&f, id, type); }); break;
      case 3: both([&](FDA& f) { return memDeleteFDAId(&f, id); }); break;
      case 4: both([&](FDA& f) { return memDeleteFDAIdType(&f, id, type); }); break;
      case 5: both([&](FDA& f) { return memDeleteFDAAt(&f, nth); }); break;
      case 6: both([&](FDA& f) { return memSetFDATLV(&f, id, fdaTaggedValues, key, len, payload); }); break;
      case 7: both([&](FDA& f) { return memTruncateFDA(&f, nth); }); break;
      case 8: both([&](FDA& f) { return memAFDae(&f, id, type, len, payload); }); break;
      case 9: {
        // A batch of up to 16 changes around the id, new types of it first
        // (as batches of new entries come), in or out of id order.
        fdaChange batch[16];
        const uint32_t n = 1 + ops[7] % 16, spread = ops[5] % 4;
        for (uint32_t j = 0; j < n; ++j) {
          const uint32_t at = ops[6] & 1 ? n - 1 - j : j;
          batch[j] = {id + at * spread, j < n / 2 ? 6 + (type + j) % 3 : (type + j) % 6, (len + 7 * j) % 64, payload};
        }
        both([&](FDA& f) { return memChFDAn(&f, batch, n); });
        break;
      }
      default: both([&](FDA& f) { return memIndexFDA(&f, limit); });
    }
    sameStores(fast, slow);
    for (uint32_t probe : {id, id + 1, id - 1, uint32_t(nth), 0u, fdaNoId}) {
      for (uint32_t t : {type, fdaAnyType}) {
        int64_t a = -7, b = -7;
        mustHold(memFindFDA(&fast, probe, t, &a) == memFindFDA(&slow, probe, t, &b));
        mustHold(a == b);
        sameStores(fast, slow);
      }
    }
  }
  memFreeFDA(&fast);
  memFreeFDA(&slow);
  return 0;
}
