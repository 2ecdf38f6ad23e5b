// Random bytes as a store loaded from a catalog file: optionally converted
// from big-endian, then checked; what passes the check goes through the
// searches, the index, tagged values and changes, and must check again. The
// check runs at logging level 2 (its lines formatted) and, on a copy, at
// level 1 (no lines): both must leave the same store, codes, ids and cache.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <initializer_list>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "core/upcalls.h"

namespace {

int g_level = 2;

void init() {
  static bool done = false;
  if (done) return;
  done = true;
  static prefsUpcalls p{};
  p.getInt = [](uint32_t id) -> int32_t { return id == prfLoggingLevel ? g_level : -1; };
  setPrefsUpcalls(&p);
  logSetTap([](const char*, size_t) {});
}

void mustHold(bool ok) {
  if (!ok) std::abort();
}

bool visit(uint32_t, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto* f = static_cast<FDA*>(ctx);
  // Every pointer handed out lies inside the used bytes.
  mustHold(data >= f->data && data + length <= f->data + f->used);
  if (type == fdaTaggedValues) {
    const uint8_t* v;
    uint16_t n;
    for (uint16_t key : {0, 1, 30})
      if (memFindTLV(data, length, key, &v, &n) == stOk) mustHold(v >= data && v + n <= data + length);
  }
  return true;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* in, size_t size) {
  init();
  if (size < 1) return 0;
  const uint8_t mode = in[0];
  ++in;
  --size;
  FDA f, f2;
  memInitFDA(&f2, 0, false);
  // The buffer is exactly the input, so any read past `used` leaves the allocation.
  if (memInitFDA(&f, size, mode & 1) != stOk) return 0;
  if (size) std::memcpy(f.data, in, size);
  f.used = size;

  if (mode & 2) memSwapFDA(&f, mode & 4);
  FDA quiet;
  memInitFDA(&quiet, 0, false);
  memCopyFDA(&f, &quiet, true);
  uint32_t low = 0, high = 0, quietLow = 0, quietHigh = 0;
  statusCode st = memCheckFDA(&f, &low, &high, mode & 8);
  g_level = 1;
  mustHold(memCheckFDA(&quiet, &quietLow, &quietHigh, mode & 8) == st);
  g_level = 2;
  mustHold(quiet.used == f.used && (f.used == 0 || std::memcmp(quiet.data, f.data, f.used) == 0));
  mustHold(quietLow == low && quietHigh == high && quiet.cacheId == f.cacheId && quiet.cacheOffset == f.cacheOffset);
  memFreeFDA(&quiet);
  memIndexFDA(&f, (mode >> 4) * 3);
  memWalkFDA(&f, &f, visit);
  int64_t off;
  uint32_t len;
  uint8_t* p;
  for (uint32_t id : {low, high, low + 1, high - 1, 0u, fdaNoId}) {
    if (memGetFDA(&f, id, fdaAnyType, &len, &p) == stOk) mustHold(p >= f.data && p + len <= f.data + f.used);
    memFindFDA(&f, id, 1, &off);
  }
  memCountIDs(&f);

  if (st == stOk) {
    TLVBuffer t;
    if (memGetTLVList(&t, &f, high) == stOk) {
      memSetTLV(&t, 7, 3, "abc");
      memDeleteTLV(&t, 1);
      std::free(t.data);
    }
    memSetFDATLV(&f, low, fdaTaggedValues, 30, 4, "\1\0\0\0");
    memChFDA(&f, high, 2, 5, "hello");
    const fdaChange ch[] = {{low, 1, 1, "a"}, {high + 1, 3, 0, nullptr}, {low, 0x10002, 2, "bb"}};
    memChFDAn(&f, ch, 3);
    // Changes keep a sound store sound.
    mustHold(memCheckFDA(&f, nullptr, nullptr, false) == stOk);
    memExtractFDAId(&f, high, &f2);
    mustHold(f2.used == 0 || memCheckFDA(&f2, nullptr, nullptr, false) == stOk);
    memDeleteFDAIdType(&f, low, 1);
  } else {
    // Changes to a broken store are refused or stay inside it.
    memChFDA(&f, low, 1, 1, "a");
    memChFDA(&f, 1, 1, 1, "a", 0, 0);
    memDeleteFDAId(&f, low);
    memTruncateFDA(&f, 0);
    memSetFDAId(&f, 1);
  }
  memFreeFDA(&f);
  memFreeFDA(&f2);
  return 0;
}
