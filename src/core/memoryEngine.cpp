// Memory engine: the dynamic arrays and the accounting of the bytes all containers hold.
#include "core/memoryEngine.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "core/lockLoop.h"
#include "core/log.h"
#include "platform/sysInfo.h"

namespace {

// ---- accounting ------------------------------------------------------------------
//
// Every buffer made, grown or freed is counted, from every thread, so the
// counting must not serialise the threads: each thread adds to counters of
// its own, and a reading sums them. A thread's counters are folded into the
// retired sums when it ends. The values never read below 0: a sum that a
// subtraction took below 0 (the frees of containers made before a reset)
// reads as 0.

enum : int { cLive, cFlex, cAlloc, cUsed, cValues };

// The values are atomic because sumCounts reads them from other threads. The next link is guarded
// by the registry's mutex.
struct threadCounts {
  std::atomic<int64_t> v[cValues]{};  // written by its thread only
  threadCounts* next = nullptr;
};

// The mutex guards the list, the retired sums and the base. A reading is retired plus running
// minus base; a reset moves the base, since the running counters may be written by their own
// threads only.
struct countRegistry {
  std::mutex m;
  threadCounts* running = nullptr;  // the counters of the threads that counted
  int64_t retired[cValues] = {};    // what ended threads counted
  int64_t base[cValues] = {};       // the sums at the last reset
};

// Never destroyed: threads may count (and end) after static destruction.
countRegistry& registry() {
  static countRegistry* r = new countRegistry;
  return *r;
}

// The engine is linked into programs, never loaded at run time, so its
// per-thread values are reached directly.
#define ORV_THREAD_VALUE thread_local __attribute__((tls_model("initial-exec")))
// Null until the thread's first count and again after its end; memStatsCount takes the slow way in
// both cases.
ORV_THREAD_VALUE threadCounts* t_counts = nullptr;
// A plain flag without a destructor, so it can still be read by thread-local destructors that run
// after t_end's.
ORV_THREAD_VALUE bool t_ended = false;

// Folds the thread's counters into the retired sums when the thread ends;
// counting after that goes straight to the retired sums.
struct threadEnd {
  bool armed = false;
  ~threadEnd() {
    threadCounts* c = t_counts;
    // Both values are set before anything else, so a later count on this thread neither uses the
    // deleted counters nor attaches new ones.
    t_counts = nullptr;
    t_ended = true;
    if (!c) return;
    countRegistry& r = registry();
    std::lock_guard<std::mutex> g(r.m);
    // Folding and unlinking happen under one lock, so a reading finds these counts either in the
    // list or in the retired sums, never in both and never in neither.
    for (int k = 0; k < cValues; ++k) r.retired[k] += c->v[k].load(std::memory_order_relaxed);
    // Walks the links themselves and not the nodes, so the first node is removed like any other.
    for (threadCounts** p = &r.running; *p; p = &(*p)->next)
      if (*p == c) {
        *p = c->next;
        break;
      }
    delete c;
  }
};
thread_local threadEnd t_end;

threadCounts* attachCounts() {
  // Null tells countSlowly that the thread has already folded its counters.
  if (t_ended) return nullptr;
  t_end.armed = true;  // its destructor now runs at the thread's end
  auto* c = new threadCounts;
  countRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  // The counters enter the list while still zero, so a reading between here and the first add sees
  // nothing wrong.
  c->next = r.running;
  r.running = c;
  t_counts = c;
  return c;
}

// A separate load and store is enough because one thread alone writes the value; a reader sees the
// old or the new value, never a mix. Called from a second thread, it would lose counts.
inline void add(threadCounts* c, int k, int64_t d) {
  c->v[k].store(c->v[k].load(std::memory_order_relaxed) + d, std::memory_order_relaxed);
}

// The first count of a thread, and counts after its end.
__attribute__((noinline)) void countSlowly(const int64_t* d) {
  if (threadCounts* c = attachCounts()) {
    for (int k = 0; k < cValues; ++k) add(c, k, d[k]);
    return;
  }
  countRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  for (int k = 0; k < cValues; ++k) r.retired[k] += d[k];
}

// The sums of all threads, under the registry's lock.
void sumCounts(const countRegistry& r, int64_t* out) {
  // Overwrites out and never reads the base, which lets memResetStatistics pass the base itself as
  // the target.
  for (int k = 0; k < cValues; ++k) out[k] = r.retired[k];
  for (const threadCounts* c = r.running; c; c = c->next)
    for (int k = 0; k < cValues; ++k) out[k] += c->v[k].load(std::memory_order_relaxed);
}

std::mutex g_statusLock;  // the last status read
memStatus g_lastStatus{};

void statsAdd(uint32_t live, uint64_t alloc, uint64_t used) {
  memStatsCount(memStatsAdd, live, 0, alloc, used);
}
void statsSub(uint32_t live, uint64_t alloc, uint64_t used) {
  memStatsCount(memStatsSub, live, 0, alloc, used);
}

// ---- locking and the cache -------------------------------------------------------

struct daLock {
  // Members are initialised in the order of their declaration, so m must stay declared before
  // owned, which is got by locking m.
  explicit daLock(const DA* a) : m(a ? a->mutex : 0), owned(uLockLoop(m) == stOk) {}
  ~daLock() {
    if (m && owned) uReleaseMutex(m);
  }
  uHandle m;
  bool owned;
};

// The cache pair is written by lock-free searches from several threads; its
// two words are read and written atomically, and a hit is trusted only after
// the element at the index is seen to carry the key.
uint32_t* cacheKeyPtr(DA* a) {
  // The address is computed from the offset because DA is packed and a plain pointer to its member
  // would promise an alignment the type does not give. The asserts in the header fix the offsets
  // at 36 and 40, both aligned for these words.
  return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(a) + offsetof(DA, cacheKey));
}
int64_t* cacheIndexPtr(DA* a) {
  return reinterpret_cast<int64_t*>(reinterpret_cast<char*>(a) + offsetof(DA, cacheIndex));
}
// The two stores are separate, so a reader may pair the key of one search with the index of
// another. The key daNoKey with index -1 means empty.
void setCache(DA* a, uint32_t key, int64_t index) {
  __atomic_store_n(cacheKeyPtr(a), key, __ATOMIC_RELAXED);
  __atomic_store_n(cacheIndexPtr(a), index, __ATOMIC_RELAXED);
}

// The key is the first four bytes of an element. Past the end this gives daNoKey, the highest
// value, so memSortedSetDA can look at places behind the last element and see them sort after
// every other key.
uint32_t keyAt(const DA* a, uint64_t i) {
  if (i >= a->count) return daNoKey;
  uint32_t k;
  std::memcpy(&k, a->data + i * a->elementSize, sizeof k);
  return k;
}

bool mulOverflows(uint64_t a, uint64_t b, uint64_t* r) { return __builtin_mul_overflow(a, b, r); }

// Grows the buffer to newCap under the caller's lock (re-entrant).
statusCode growTo(DA* a, uint64_t newCap) { return memResize(a, newCap); }

// Growth by 22 percent, at least 2 elements: 100 becomes 122, while for 4 the quotient is 0 and
// the result 6. Growing in proportion keeps reallocations rare during long runs of appends.
uint64_t growAppend(uint64_t cap) {
  uint64_t q = cap * 22 / 100;
  return cap + (q ? q : 2);
}
// The same with 12 percent: 100 becomes 112 and 8 becomes 10.
uint64_t growSet(uint64_t cap) {
  uint64_t q = cap * 12 / 100;
  return cap + (q ? q : 2);
}

}  // namespace

// ---- arrays ----------------------------------------------------------------------

namespace {
thread_local uint64_t t_failInitBytes = 0;
}
void memFailInitsOfSize(uint64_t bytes) { t_failInitBytes = bytes; }
// The first test keeps 0 meaning off.
bool memInitFails(uint64_t bytes) { return t_failInitBytes && bytes == t_failInitBytes; }

// The record is overwritten without a look at its old content, so it must not own a buffer or a
// lock when it comes here.
statusCode memInitDA(DA* a, uint32_t elementSize, uint64_t capacity, bool withLock) {
  if (!a) return stFail;
  std::memset(a, 0, sizeof *a);
  setCache(a, daNoKey, -1);
  // An element size of 0 succeeds without a buffer; the calls that add elements then return
  // stFail.
  if (elementSize == 0) return stOk;
  // Capacity 0 stands for a record without a buffer, so a new buffer gets at least 2 elements.
  if (capacity == 0) capacity = 2;
  uint64_t bytes;
  if (mulOverflows(elementSize, capacity, &bytes) || memInitFails(bytes)) return stNoMemory;
  void* p = std::calloc(1, bytes);
  if (!p) return stNoMemory;
  a->data = static_cast<uint8_t*>(p);
  a->elementSize = elementSize;
  a->capacity = capacity;
  a->count = 0;
  if (withLock) {
    a->mutex = pf::mutexCreate();
    if (!a->mutex) {
      logMsg(logDetail, "memEngine: could NOT create semaphore!", 0, 0, LOGSRC, __LINE__);
      return stFail;
    }
  }
  statsAdd(1, bytes, 0);
  return stOk;
}

statusCode memInitDAWith(DA* a, uint32_t elementSize, uint64_t capacity, const void* elements, uint64_t count) {
  // The count is compared with the capacity as passed, before 0 becomes 2: one element with
  // capacity 0 is refused.
  if (!a || count > capacity) return stFail;
  std::memset(a, 0, sizeof *a);
  setCache(a, daNoKey, -1);
  if (elementSize == 0) return stOk;
  if (capacity == 0) capacity = 2;
  uint64_t bytes, used;
  if (mulOverflows(elementSize, capacity, &bytes)) return stNoMemory;
  // Cannot overflow, as count is at most capacity and the product with capacity has just been
  // checked.
  used = uint64_t(elementSize) * count;
  void* p = std::malloc(bytes);
  if (!p) return stNoMemory;
  if (used && elements) std::memcpy(p, elements, used);
  // Only the part behind the used bytes is cleared. With elements null the used part holds
  // indeterminate bytes until the caller fills it.
  std::memset(static_cast<uint8_t*>(p) + used, 0, bytes - used);
  a->data = static_cast<uint8_t*>(p);
  a->elementSize = elementSize;
  a->capacity = capacity;
  a->count = count;
  statsAdd(1, bytes, used);
  return stOk;
}

statusCode memFreeDA(DA* a, uint64_t* bytesFreed) {
  if (bytesFreed) *bytesFreed = 0;
  if (!a) return stFail;
  uHandle m = a->mutex;
  const bool owned = uLockLoop(m) == stOk;  // an unusable lock is not released
  // A record without a buffer skips this part and the call still returns stOk, so freeing an
  // already freed record changes nothing.
  if (a->capacity && a->data) {
    uint64_t bytes = uint64_t(a->elementSize) * a->capacity;
    std::free(a->data);
    statsSub(1, bytes, uint64_t(a->elementSize) * a->count);
    if (bytesFreed) *bytesFreed = bytes;
    a->data = nullptr;
    a->capacity = 0;
    a->count = 0;
    setCache(a, daNoKey, -1);
  }
  if (m) {
    // The lock is released before its handle is closed, and the field is zeroed so that no later
    // call uses the closed handle.
    if (owned) uReleaseMutex(m);
    pf::mutexClose(m);
    a->mutex = 0;
  }
  return stOk;
}

statusCode memResize(DA* a, uint64_t newCapacity) {
  if (!a || newCapacity == 0) return stFail;
  // growTo comes here from callers that already hold the lock, which works because the lock is
  // re-entrant.
  daLock lock(a);
  if (a->elementSize == 0) return stFail;
  uint64_t bytes;
  if (mulOverflows(a->elementSize, newCapacity, &bytes)) {
    logErr(stNoMemory, LOGSRC, __LINE__, -1, -1);
    return stNoMemory;
  }
  // With data null this allocates a new buffer. On failure realloc keeps the old block, so the
  // array is unchanged when stNoMemory is returned. Bytes gained by growing are not cleared.
  void* p = std::realloc(a->data, bytes);
  if (!p) {
    logErr(stNoMemory, LOGSRC, __LINE__, static_cast<int64_t>(bytes), -1);
    return stNoMemory;
  }
  uint64_t oldBytes = uint64_t(a->elementSize) * a->capacity;
  bool hadBuffer = a->data != nullptr && a->capacity != 0;
  a->data = static_cast<uint8_t*>(p);
  a->capacity = newCapacity;
  // A replaced buffer swaps its bytes in the accounting and leaves the number of live arrays
  // alone: 10 elements of 8 bytes grown to 20 subtract 80 and add 160. A first buffer counts as
  // one more live array.
  if (hadBuffer) {
    statsSub(0, oldBytes, 0);
    statsAdd(0, bytes, 0);
  } else {
    statsAdd(1, bytes, 0);
  }
  // With count 10 and a new capacity of 4, the count becomes 4 and 6 elements leave the used
  // bytes. The resize itself has taken place, so stDataLoss is a report and memCopyDA goes on
  // after it.
  if (a->count > newCapacity) {
    uint64_t lost = a->count - newCapacity;
    a->count = newCapacity;
    statsSub(0, 0, lost * a->elementSize);
    logMsg(logDetail, "data loss by memResize!", static_cast<int64_t>(newCapacity), static_cast<int64_t>(newCapacity),
           LOGSRC, __LINE__);
    return stDataLoss;
  }
  return stOk;
}

statusCode memAppendDA(DA* a, const void* element) {
  if (!a || !element) return stFail;
  daLock lock(a);
  if (!a->data || a->elementSize == 0) return stFail;
  if (a->count >= a->capacity) {
    // Growing may move the buffer, so element must not point into it, and pointers into the array
    // taken earlier no longer hold.
    statusCode st = growTo(a, growAppend(a->capacity));
    if (st != stOk) return st;
  }
  std::memcpy(a->data + a->count * a->elementSize, element, a->elementSize);
  // The cache can stay, because an append changes neither the index nor the key of an existing
  // element.
  a->count++;
  statsAdd(0, 0, a->elementSize);
  return stOk;
}

statusCode memAppendDAtoDA(DA* target, const DA* source) {
  if (!target || !source) return stFail;
  daLock lock(target);
  if (!source->data || source->count == 0) return stOk;
  if (!target->data) return stFail;
  if (target->elementSize != source->elementSize) return stInvalid;
  // n is fixed before the growth and source->data is read after it, so an array can be appended to
  // itself.
  uint64_t n = source->count;
  // An exact fit grows as well: capacity 10 with 6 elements and 4 more becomes 34.
  if (target->count + n >= target->capacity) {
    statusCode st = growTo(target, target->capacity + n + 20);
    if (st != stOk) return st;
  }
  std::memmove(target->data + target->count * target->elementSize, source->data, n * source->elementSize);
  target->count += n;
  statsAdd(0, 0, n * target->elementSize);
  return stOk;
}

namespace {
// Moves the tail up by n and copies the new elements in; the caller holds the
// lock and has made room.
void insertRun(DA* a, uint64_t index, uint64_t n, const void* elements) {
  // With 5 elements, index 2 and n 3, elements 2 to 4 move to 5 to 7 and the new ones take 2 to 4.
  // The ranges can overlap, hence memmove. The cache is emptied because every index from the
  // insertion place on has shifted.
  uint32_t es = a->elementSize;
  std::memmove(a->data + (index + n) * es, a->data + index * es, (a->count - index) * es);
  std::memcpy(a->data + index * es, elements, n * es);
  a->count += n;
  setCache(a, daNoKey, -1);
  statsAdd(0, 0, n * es);
}
}  // namespace

statusCode memInsertDAn(DA* a, uint64_t index, uint64_t n, const void* elements) {
  if (!a || !elements || n == 0) return stFail;
  daLock lock(a);
  if (!a->data || a->elementSize == 0) return stFail;
  // An index equal to the count is allowed and appends.
  if (index > a->count) return stInvalid;
  if (a->count + n >= a->capacity) {
    statusCode st = growTo(a, a->capacity + n + 20);
    if (st != stOk) return st;
  }
  insertRun(a, index, n, elements);
  return stOk;
}

statusCode memInsertDA(DA* a, uint64_t index, const void* element) {
  if (!a || !element) return stFail;
  daLock lock(a);
  if (!a->data || a->elementSize == 0) return stFail;
  if (index > a->count) return stInvalid;
  if (a->count >= a->capacity) {
    statusCode st = growTo(a, a->capacity + 20);
    if (st != stOk) return st;
  }
  insertRun(a, index, 1, element);
  return stOk;
}

statusCode memSetDA(DA* a, uint64_t index, const void* element) {
  if (!a || !element) return stFail;
  daLock lock(a);
  if (!a->data || a->elementSize == 0) return stFail;
  // Replaces existing elements only; an index at or past the count never extends the array.
  if (index >= a->count) return stNotFound;
  if (a->count == a->capacity) {
    statusCode st = growTo(a, growSet(a->capacity));
    if (st != stOk) return st;
  }
  std::memcpy(a->data + index * a->elementSize, element, a->elementSize);
  // The new element may carry another key than the old one.
  setCache(a, daNoKey, -1);
  return stOk;
}

// Takes no lock and writes nothing but the cache. The binary search needs the elements in
// ascending unsigned key order.
statusCode memFindDA(DA* a, uint32_t key, int64_t* index) {
  if (index) *index = -1;
  if (!a || !a->data || a->elementSize < sizeof(uint32_t)) return stFail;
  uint64_t count = a->count;
  if (count == 0) return stNotFound;

  // 1. The cache: a hint, trusted only when the element carries the key.
  uint32_t ck = __atomic_load_n(cacheKeyPtr(a), __ATOMIC_RELAXED);
  int64_t ci = __atomic_load_n(cacheIndexPtr(a), __ATOMIC_RELAXED);
  if (ck == key && ci >= 0 && static_cast<uint64_t>(ci) < count && keyAt(a, ci) == key) {
    if (index) *index = ci;
    return stOk;
  }

  // 2. Direct probes for arrays keyed 1, 2, 3 ...
  int64_t found = -1;
  if (key <= count) {
    // Index key - 1 fits keys that start at 1, index key fits keys that start at 0: key 5 is
    // looked for at 4, then at 5. Where neither matches, the search goes on.
    if (key >= 1 && keyAt(a, key - 1) == key) found = key - 1;
    else if (keyAt(a, key) == key) found = key;
  }

  // 3. Binary search, starting at the cached element when it lies below the key.
  int64_t probe = 0;
  if (found < 0) {
    uint64_t lower = 0;
    if (ci >= 0 && static_cast<uint64_t>(ci) < count && ck <= key) {
      lower = static_cast<uint64_t>(ci);
      // The cached key may not belong to the cached index, so the element itself is asked before
      // the part below it is left out.
      if (keyAt(a, lower) > key) lower = 0;
    }
    uint64_t upper = count - 1;
    for (;;) {
      uint64_t p = upper > lower ? lower + (upper - lower) / 2 : lower;
      probe = static_cast<int64_t>(p);
      uint32_t k = keyAt(a, p);
      if (k == key) {
        found = probe;
        break;
      }
      // When the range has shrunk to one element, that element has just been probed, so the search
      // ends here.
      if (upper <= lower) break;
      if (k < key) {
        lower = p + 1;
      } else if (p == 0) {
        upper = 0;
      } else if (p > lower) {
        upper = p - 1;
      } else {
        upper = p;
      }
    }
  }

  if (found >= 0) {
    setCache(a, key, found);
    if (index) *index = found;
    return stOk;
  }
  // The last probe can lie one below the insertion place, so the hint is up to two below it. Among
  // 10, 20, 30, 40 the key 25 ends at probe 2, hint 1, and belongs at 2. Among 10, 20 and so on to
  // 80 the key 35 also ends at probe 2, hint 1, but belongs at 3.
  if (index) *index = probe > 0 ? probe - 1 : 0;
  return stNotFound;
}

statusCode memGetDAByKey(DA* a, uint32_t key, void** element) {
  if (element) *element = nullptr;
  int64_t i = -1;
  statusCode st = memFindDA(a, key, &i);
  if (st != stOk) return st;
  // Points into the buffer and holds only until the array grows or its elements move.
  if (element) *element = a->data + static_cast<uint64_t>(i) * a->elementSize;
  return stOk;
}

// The key argument decides the place only. The element is stored as given, so its first four bytes
// must equal the key, or later searches miss it.
statusCode memSortedSetDA(DA* a, uint32_t key, const void* element, bool insertIfMissing) {
  if (!a || !element || !a->data || a->elementSize < sizeof(uint32_t)) return stFail;
  // Held over the search and the change, so the hint stays right between them; memAppendDA,
  // memInsertDA and memResize lock again inside it.
  daLock lock(a);
  int64_t hint = -1;
  statusCode st = memFindDA(a, key, &hint);
  if (st == stOk) {
    if (a->count == a->capacity) {
      statusCode g = growTo(a, growSet(a->capacity));
      if (g != stOk) return g;
    }
    std::memcpy(a->data + static_cast<uint64_t>(hint) * a->elementSize, element, a->elementSize);
    setCache(a, daNoKey, -1);
    return stOk;
  }
  if (st != stNotFound) return st;
  if (!insertIfMissing) return stNotFound;
  // An empty array gives the hint -1, so its first element is appended.
  if (hint < 0 || static_cast<uint64_t>(hint) >= a->count) return memAppendDA(a, element);
  uint64_t h = static_cast<uint64_t>(hint);
  // Tries the three places the hint allows. For key 35 with 20, 30, 40 at the hint and behind it,
  // the third case gives hint + 2. If no case fits, as in an array that is out of order, nothing
  // is inserted and stNotFound is returned.
  uint32_t k0 = keyAt(a, h), k1 = keyAt(a, h + 1), k2 = keyAt(a, h + 2);
  uint64_t at;
  if (k0 > key) at = h;
  else if (k0 < key && key < k1) at = h + 1;
  else if (k0 <= key && k1 < key && key < k2) at = h + 2;
  else return stNotFound;
  if (at > a->count) return stInvalid;
  return memInsertDA(a, at, element);
}

statusCode memDeleteDA(DA* a, uint32_t key, int64_t index, uint64_t n) {
  if (!a) return stFail;
  // The checks, and the search by key, see the array the deletion changes.
  daLock lock(a);
  if (!a->data || a->count == 0 || n == 0 || n > a->count) return stFail;
  // Index -1 asks for a search by key; with any other index the key is ignored.
  if (index == -1) {
    if (key == daNoKey) return stFail;
    statusCode st = memFindDA(a, key, &index);
    if (st != stOk) return st;
  }
  if (index < 0 || static_cast<uint64_t>(index) >= a->count) return stNotFound;
  uint64_t i = static_cast<uint64_t>(index);
  // With 5 elements, index 3 and n 4, n becomes 2.
  if (i + n > a->count) n = a->count - i;  // never move from beyond the end
  uint32_t es = a->elementSize;
  std::memmove(a->data + i * es, a->data + (i + n) * es, (a->count - i - n) * es);
  a->count -= n;
  setCache(a, daNoKey, -1);
  statsSub(0, 0, n * es);
  return stOk;
}

statusCode memTruncateDA(DA* a, uint64_t n) {
  if (!a || n == ~0ull || static_cast<uint32_t>(n) == 0xFFFFFFFFu) return stFail;
  daLock lock(a);
  if (n > a->count) return stFail;
  statsSub(0, 0, (a->count - n) * a->elementSize);
  // The buffer keeps its size. The cache may keep an index that is now cut off, as memFindDA
  // compares it with the count before use.
  a->count = n;
  return stOk;
}

// Does not take the array's lock, so callers that share the array must keep others out themselves.
statusCode memPopDA(DA* a) {
  if (!a || !a->data || a->count == 0) return stFail;
  a->count--;
  statsSub(0, 0, a->elementSize);
  return stOk;
}

statusCode memClearDA(DA* a) {
  if (!a) return stFail;
  // Only the used bytes leave the accounting; the buffer and its capacity stay for new elements.
  statsSub(0, 0, a->count * a->elementSize);
  a->count = 0;
  setCache(a, daNoKey, -1);
  return stOk;
}

statusCode memCopyDA(const DA* source, DA* target) {
  if (!source || !source->data || !target) return stFail;
  if (!target->data) {
    // A target without a buffer is set up from scratch and gets a lock of its own when the source
    // has one.
    statusCode st = memInitDA(target, source->elementSize, source->count, source->mutex != 0);
    if (st != stOk) return st;
  }
  if (target->elementSize != source->elementSize) return stFail;
  // Equal capacities guarantee that the source's elements fit. A loss reported by the resize does
  // not matter, since the target's content is overwritten below.
  if (target->capacity != source->capacity) {
    statusCode st = memResize(target, source->capacity);
    if (st != stOk && st != stDataLoss) return st;
  }
  // Read after the resize, which has already subtracted any elements it cut. Reading it earlier
  // would subtract those twice.
  uint64_t oldUsed = target->count * target->elementSize;
  std::memcpy(target->data, source->data, source->count * source->elementSize);
  target->count = source->count;
  setCache(target, daNoKey, -1);
  statsSub(0, 0, oldUsed);
  statsAdd(0, 0, target->count * target->elementSize);
  return stOk;
}

void memSortDA(DA* a, void* ctx, daCompareFn compare) {
  if (!a || !compare) return;
  daLock lock(a);
  if (!a->data || a->count == 0) return;
  // qsort_r hands one pointer to its callback, so the compare function and its context travel
  // together in this record.
  struct thunk {
    daCompareFn fn;
    void* ctx;
  } t{compare, ctx};
  qsort_r(a->data, a->count, a->elementSize,
          [](const void* x, const void* y, void* arg) {
            auto* th = static_cast<thunk*>(arg);
            return th->fn(th->ctx, x, y);
          },
          &t);
  // Elements have changed places, so a cached index no longer fits its key. After sorting by
  // anything but the leading key, memFindDA's binary search cannot be relied on.
  setCache(a, daNoKey, -1);
}

statusCode memWalkDA(DA* a, void* ctx1, void* ctx2, daWalkFn callback, uint64_t n) {
  if (!a || !callback) return stFail;
  // An n beyond the count, such as the largest 64-bit value, walks the whole array.
  if (n > a->count) n = a->count;
  for (uint64_t i = 0; i < n; ++i) {
    // A callback that returns false ends the walk with stOk, meaning found; a walk that reaches
    // the end gives stNotFound, also when there was nothing to walk.
    if (!callback(i, a->data + i * a->elementSize, ctx1, ctx2)) return stOk;
  }
  return stNotFound;
}

void memResetDACache(DA* a) {
  if (a) setCache(a, daNoKey, -1);
}

// Gives up the buffer and the lock without freeing them or changing the accounting, for a record
// whose content now belongs to another. The bytes stay counted until that owner frees them.
void memDetachDA(DA* a) {
  if (!a) return;
  a->data = nullptr;
  a->capacity = 0;
  a->count = 0;
  a->elementSize = 0;
  a->mutex = 0;
  setCache(a, daNoKey, -1);
}

bool memDAHasData(const DA* a) { return a && a->data && a->capacity; }
bool memDAHasElements(const DA* a) { return memDAHasData(a) && a->count; }
uint64_t memCountDA(const DA* a) { return memDAHasData(a) ? a->count : 0; }

// ---- accounting ------------------------------------------------------------------

statusCode memStatsCount(uint32_t op, uint32_t liveDelta, uint32_t fdaDelta, uint64_t allocDelta,
                         uint64_t usedDelta) {
  // An unknown op counts nothing and is still answered with stOk.
  if (op != memStatsAdd && op != memStatsSub) return stOk;
  // The sign is 64 bits wide, so a 32-bit delta is widened before it is negated and cannot wrap to
  // a large positive number.
  const int64_t sign = op == memStatsAdd ? 1 : -1;
  const int64_t d[cValues] = {sign * liveDelta, sign * fdaDelta, sign * static_cast<int64_t>(allocDelta),
                              sign * static_cast<int64_t>(usedDelta)};
  threadCounts* c = t_counts;
  if (__builtin_expect(c == nullptr, 0)) {
    countSlowly(d);
    return stOk;
  }
  add(c, cLive, d[cLive]);
  add(c, cFlex, d[cFlex]);
  add(c, cAlloc, d[cAlloc]);
  add(c, cUsed, d[cUsed]);
  return stOk;
}

memStatistics memGetStatistics() {
  countRegistry& r = registry();
  int64_t v[cValues];
  {
    std::lock_guard<std::mutex> g(r.m);
    sumCounts(r, v);
    for (int k = 0; k < cValues; ++k) v[k] -= r.base[k];
  }
  // A buffer of 100 bytes made before a reset and freed after it leaves -100, which reads as 0.
  auto floor0 = [](int64_t x) { return x > 0 ? static_cast<uint64_t>(x) : 0; };
  memStatistics s;
  s.liveArrays = static_cast<uint32_t>(floor0(v[cLive]));
  s.liveFlexArrays = static_cast<uint32_t>(floor0(v[cFlex]));
  s.allocatedBytes = floor0(v[cAlloc]);
  s.usedBytes = floor0(v[cUsed]);
  return s;
}

void memResetStatistics() {
  countRegistry& r = registry();
  std::lock_guard<std::mutex> g(r.m);
  // The current sums become the new base, so the next reading starts from 0 while the threads keep
  // counting undisturbed.
  sumCounts(r, r.base);
}

statusCode memGetStatus(memStatus* s) {
  if (!s) return stFail;
  memStatistics st = memGetStatistics();
  s->usedBytes = st.usedBytes;
  s->allocatedBytes = st.allocatedBytes;
  pf::memoryFigures m = pf::readMemoryFigures();
  s->workingSet = m.workingSet;
  s->pageFileUsage = m.privateBytes;
  s->totalPhysical = m.totalPhysical;
  s->availPhysical = m.availPhysical;
  s->totalVirtual = m.totalVirtual;
  s->availVirtual = m.availVirtual;
  // Taken only for the copy, after the figures have been gathered, so memLastStatus never waits
  // for the system calls.
  std::lock_guard<std::mutex> g(g_statusLock);
  g_lastStatus = *s;
  return stOk;
}

memStatus memLastStatus() {
  std::lock_guard<std::mutex> g(g_statusLock);
  return g_lastStatus;
}

uint64_t memTotalMemory() {
  memStatus s = memLastStatus();
  // The system is asked only while no status has been read yet; later calls use the stored totals.
  if (s.totalPhysical == 0) memGetStatus(&s);
  // The smaller total counts, as a process can use no more than its address space even with more
  // physical memory.
  return s.totalPhysical < s.totalVirtual ? s.totalPhysical : s.totalVirtual;
}

void memEngineEnd() {
  // Waits until no thread is folding or summing counters. Nothing is freed, because threads may
  // still count afterwards.
  std::lock_guard<std::mutex> g(registry().m);
}
