// Memory engine: the flexible data arrays, the store of (id, length, type, data) entries.
#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <numeric>
#include <optional>
#include <vector>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/memoryEngineFDAIndex.h"
#include "core/lockLoop.h"
#include "core/log.h"

static_assert(std::endian::native == std::endian::little, "stores are little-endian in memory and in files");

// memoryEngine.cpp: the injected failure of memFailInitsOfSize.
bool memInitFails(uint64_t bytes);

namespace {

constexpr uint64_t chGrowthSlack = 2000;

uint32_t rd32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, sizeof v);
  return v;
}
void wr32(uint8_t* p, uint32_t v) { std::memcpy(p, &v, sizeof v); }

void countUsed(int64_t delta) {
  if (delta > 0) memStatsCount(memStatsAdd, 0, 0, 0, static_cast<uint64_t>(delta));
  else if (delta < 0) memStatsCount(memStatsSub, 0, 0, 0, static_cast<uint64_t>(-delta));
}

// An entry header read from the buffer.
struct entryView {
  uint32_t id, length, type;
  uint64_t off;
};

// Reads the header at the offset when a whole one lies inside `used`.
bool headerAt(const FDA* f, uint64_t off, entryView* e) {
  if (!f->data || off > f->used || f->used - off < fdaHeaderSize) return false;
  const uint8_t* p = f->data + off;
  e->id = rd32(p);
  e->length = rd32(p + 4);
  e->type = rd32(p + 8);
  e->off = off;
  return true;
}

// True when the entry's data, too, lies inside `used`.
bool fits(const FDA* f, const entryView& e) { return e.off + fdaHeaderSize + e.length <= f->used; }
uint64_t nextOf(const entryView& e) { return e.off + fdaHeaderSize + e.length; }

DA* indexOf(FDA* f) { return reinterpret_cast<DA*>(reinterpret_cast<char*>(f) + offsetof(FDA, index)); }

// An array with elements has a buffer (count <= capacity, a buffer whenever
// the capacity is not 0).
bool hasIndex(const FDA* f) { return f->index.count && f->index.data; }

// The search cache is written by readers of a store that several threads
// read at once (catalog item data): each field is read and written as one
// relaxed atomic word, and a use of the pair is checked against the entry
// header it names, so a pair of two searches is never taken for a hit.
uint32_t* cacheIdOf(FDA* f) { return reinterpret_cast<uint32_t*>(reinterpret_cast<char*>(f) + offsetof(FDA, cacheId)); }
int64_t* cacheOffsetOf(FDA* f) {
  return reinterpret_cast<int64_t*>(reinterpret_cast<char*>(f) + offsetof(FDA, cacheOffset));
}
uint32_t cachedId(FDA* f) { return __atomic_load_n(cacheIdOf(f), __ATOMIC_RELAXED); }
int64_t cachedOffset(FDA* f) { return __atomic_load_n(cacheOffsetOf(f), __ATOMIC_RELAXED); }

void setCache(FDA* f, uint32_t id, int64_t off) {
  __atomic_store_n(cacheIdOf(f), id, __ATOMIC_RELAXED);
  __atomic_store_n(cacheOffsetOf(f), off, __ATOMIC_RELAXED);
}

void writeHeader(uint8_t* p, uint32_t id, uint32_t length, uint32_t type) {
  wr32(p, id);
  wr32(p + 4, length);
  wr32(p + 8, type);
}

// After entries moved: the cache is stale and an existing index is rebuilt.
void afterMove(FDA* f) {
  setCache(f, fdaNoId, -1);
  if (hasIndex(f)) memIndexFDA(f, 0);
}

// After a single change: an existing index is adjusted for it, or rebuilt
// where it cannot be (see memoryEngineFDAIndex.h).
void indexAfter(FDA* f, uint64_t oldUsed, const fdaEdit& e) {
  if (!hasIndex(f)) return;
  if (fdaDesignedPathsOnly() || !fdaAdjust(f, oldUsed, e)) memIndexFDA(f, 0);
}

// Data handed in may lie inside the store's own buffer (an entry copied to
// another type); it is copied out before the buffer moves.
struct ownBytes {
  ownBytes(const FDA* f, const void* data, uint32_t length) : p(static_cast<const uint8_t*>(data)) {
    if (p && f->data && p >= f->data && p < f->data + f->capacity) {
      copy.assign(p, p + length);
      p = copy.data();
    }
  }
  const uint8_t* p;
  std::vector<uint8_t> copy;
};

// ---- searching ---------------------------------------------------------------------

enum class stop { found, larger, end, corrupt };

struct located {
  stop how;
  uint64_t off;
  bool seen;        // an entry of the id was met on the way
  uint32_t length;  // the data length of the entry found
  uint64_t first;   // the offset of the id's first entry, when seen
};

// The designed search over the index's points: the point of the id or the one
// below it. The cache pair of an index with a state refers to the state: that
// index is searched through a copy.
__attribute__((noinline)) bool designedStart(FDA* f, uint32_t id, uint64_t* start) {
  DA* index = indexOf(f);
  DA copy;
  if (fdaRefersToState(f)) {
    copy = *index;
    memResetDACache(&copy);
    index = &copy;
  }
  int64_t i = -1;
  memFindDA(index, id, &i);
  if (i < 0 || static_cast<uint64_t>(i) >= index->count) return false;
  fdaIndexPoint pt;
  std::memcpy(&pt, memAtDA(index, static_cast<uint64_t>(i)), sizeof pt);
  entryView e{};
  if (headerAt(f, pt.offset, &e)) *start = pt.offset;
  return true;
}

// Where a search for the id starts: the cached first entry of the id, else
// the first entry of the id from the table of a large store's index (or of
// the first larger id when there is none), else the index point of the id or
// the one below it, else the first entry. False when the index rules the id
// out.
inline __attribute__((always_inline)) bool searchStart(FDA* f, uint32_t id, uint64_t* start) {
  *start = 0;
  const bool indexed = hasIndex(f);
  const int64_t cached = cachedOffset(f);
  if (cachedId(f) == id && cached >= 0 && !(indexed && cached == 0) && uint64_t(cached) <= f->used &&
      f->used - uint64_t(cached) >= fdaHeaderSize) {
    uint32_t first;
    std::memcpy(&first, f->data + cached, sizeof first);
    if (first == id) {
      *start = static_cast<uint64_t>(cached);
      return true;
    }
  }
  if (!indexed) return true;
  if (fdaStart(fdaState(f), f, id, start)) return true;
  return designedStart(f, id, start);
}

// Walks from start: the entry (id, type), or the first entry with a larger
// id, or the end of the chain; an entry whose data runs past `used` stops it.
// The first entry of the id met goes into the cache.
inline __attribute__((always_inline)) located walkTo(FDA* f, uint32_t id, uint32_t type, uint64_t start) {
  const uint8_t* const d = f->data;
  const uint64_t used = f->used;
  uint64_t off = start;
  if (!d || off > used) return {stop::end, off, false, 0, 0};
  fdaEntry e;
  // Up to the id's entries.
  for (;;) {
    if (used - off < fdaHeaderSize) return {stop::end, off, false, 0, 0};
    std::memcpy(&e, d + off, sizeof e);
    if (e.length > used - off - fdaHeaderSize) return {stop::corrupt, off, false, 0, 0};
    if (e.id >= id) break;
    off += fdaHeaderSize + e.length;
  }
  if (e.id > id) return {stop::larger, off, false, 0, 0};
  setCache(f, id, static_cast<int64_t>(off));
  const uint64_t first = off;
  if (type == fdaAnyType) return {stop::found, off, true, e.length, first};
  // Along the id's run.
  for (;;) {
    if (e.type == type) return {stop::found, off, true, e.length, first};
    off += fdaHeaderSize + e.length;
    if (used - off < fdaHeaderSize) return {stop::end, off, true, 0, first};
    std::memcpy(&e, d + off, sizeof e);
    if (e.length > used - off - fdaHeaderSize) return {stop::corrupt, off, true, 0, first};
    if (e.id != id) return {stop::larger, off, true, 0, first};
  }
}

located locate(FDA* f, uint32_t id, uint32_t type) {
  uint64_t start;
  if (!searchStart(f, id, &start)) start = 0;
  return walkTo(f, id, type, start);
}

// Offset of entry number n: 0, `stNotFound` when there are not that many,
// `stInvalid` when the chain breaks before it. *before gets the id of the
// entry in front of it, -1 for the first.
statusCode entryNumber(const FDA* f, uint64_t n, uint64_t* off, int64_t* before = nullptr) {
  uint64_t o = 0;
  int64_t prev = -1;
  entryView e{};
  for (uint64_t i = 0;; ++i) {
    if (!headerAt(f, o, &e)) return stNotFound;
    if (!fits(f, e)) return stInvalid;
    if (i == n) break;
    prev = e.id;
    o = nextOf(e);
  }
  *off = o;
  if (before) *before = prev;
  return stOk;
}

// ---- changing --------------------------------------------------------------------

// Removes n bytes at the offset (whole entries) under the caller's lock.
void removeBytes(FDA* f, uint64_t off, uint64_t n) {
  std::memmove(f->data + off, f->data + off + n, f->used - off - n);
  f->used -= n;
  countUsed(-static_cast<int64_t>(n));
  setCache(f, fdaNoId, -1);
}

// Removes n bytes of entries of the id at the offset under the caller's lock
// and adjusts the index; idBefore tells that an entry of the id lies in front
// of them (so the id cannot be gone).
void removeIndexed(FDA* f, uint64_t off, uint64_t n, uint32_t id, bool idBefore) {
  const uint64_t oldUsed = f->used;
  removeBytes(f, off, n);
  entryView next{};
  const bool gone = !idBefore && !(headerAt(f, off, &next) && next.id == id);
  indexAfter(f, oldUsed, {fdaEdit::removed, off, -static_cast<int64_t>(n), id, gone});
}

// Removes the whole entry at the offset, as removeIndexed.
void removeEntry(FDA* f, uint64_t off, bool idBefore) {
  entryView e{};
  headerAt(f, off, &e);
  removeIndexed(f, off, fdaHeaderSize + e.length, e.id, idBefore);
}

// End of the run of entries of the id that starts at the offset.
uint64_t runEnd(const FDA* f, uint64_t off, uint32_t id) {
  entryView e{};
  while (headerAt(f, off, &e) && e.id == id && fits(f, e)) off = nextOf(e);
  return off;
}

statusCode growFailed(statusCode st, int line) {
  logErr(st, LOGSRC, line);
  return st;
}

// The growth rules of memChFDA: capacity after replacing an entry's data by
// a difference, or after inserting an entry of the length.
uint64_t capacityAfterReplace(uint64_t capacity, uint64_t used, int64_t diff) {
  if (diff > 0 && used + static_cast<uint64_t>(diff) > capacity)
    return capacity + static_cast<uint64_t>(diff) + chGrowthSlack;
  return capacity;
}
uint64_t capacityAfterInsert(uint64_t capacity, uint64_t used, uint32_t length) {
  uint64_t need = length + fdaHeaderSize;
  return used + need > capacity ? capacity + need + chGrowthSlack : capacity;
}

statusCode replaceData(FDA* f, uint64_t off, uint32_t oldLength, uint32_t length, const uint8_t* data) {
  int64_t diff = static_cast<int64_t>(length) - static_cast<int64_t>(oldLength);
  uint64_t cap = capacityAfterReplace(f->capacity, f->used, diff);
  if (cap != f->capacity) {
    statusCode st = memResizeFDA(f, cap);
    if (st != stOk) return growFailed(st, __LINE__);
  }
  uint64_t tail = off + fdaHeaderSize + oldLength;
  if (diff) std::memmove(f->data + off + fdaHeaderSize + length, f->data + tail, f->used - tail);
  wr32(f->data + off + 4, length);
  if (length) std::memcpy(f->data + off + fdaHeaderSize, data, length);
  f->used = static_cast<uint64_t>(static_cast<int64_t>(f->used) + diff);
  countUsed(diff);
  return stOk;
}

statusCode insertEntry(FDA* f, uint64_t off, uint32_t id, uint32_t type, uint32_t length, const uint8_t* data) {
  uint64_t cap = capacityAfterInsert(f->capacity, f->used, length);
  if (cap != f->capacity) {
    statusCode st = memResizeFDA(f, cap);
    if (st != stOk) return growFailed(st, __LINE__);
  }
  uint64_t n = length + fdaHeaderSize;
  std::memmove(f->data + off + n, f->data + off, f->used - off);
  writeHeader(f->data + off, id, length, type);
  if (length) std::memcpy(f->data + off + fdaHeaderSize, data, length);
  f->used += n;
  countUsed(static_cast<int64_t>(n));
  return stOk;
}

// True when every entry lies inside `used` and the chain ends exactly there;
// *lastId gets the id of the last entry, -1 for none.
bool wholeChain(const FDA* f, int64_t* lastId = nullptr) {
  uint64_t off = 0;
  int64_t last = -1;
  entryView e{};
  while (headerAt(f, off, &e)) {
    if (!fits(f, e)) return false;
    last = e.id;
    off = nextOf(e);
  }
  if (lastId) *lastId = last;
  return off == f->used;
}

// What one look at a batch's changes tells: whether a change lacks its data,
// whether the changes come by id, whether a change's data lies in the
// store's own buffer (which a pass in place moves), and the most bytes the
// changes can add.
struct batchFacts {
  bool dataMissing = false, inOrder = true, ownData = false;
  uint64_t mostAdded = 0;
  uint32_t longest = 0;  // the longest data of a change
};
batchFacts factsOf(const FDA* f, const fdaChange* ch, uint64_t n) {
  batchFacts b;
  const auto* lo = f->data;
  const auto* hi = f->data + f->capacity;
  for (uint64_t i = 0; i < n; ++i) {
    const auto* p = static_cast<const uint8_t*>(ch[i].data);
    if (ch[i].length && !p) b.dataMissing = true;
    if (p && ch[i].length && p < hi && p + ch[i].length > lo) b.ownData = true;
    if (i && ch[i].id < ch[i - 1].id) b.inOrder = false;
    b.mostAdded += fdaHeaderSize + ch[i].length;
    b.longest = std::max(b.longest, ch[i].length);
  }
  return b;
}

// The state of the store's index when a batch can set its entries in place:
// the state holds the first offset of every id of a whole, sorted store and
// no change's data lies in the store's own buffer.
const fdaIndexState* inPlaceState(const FDA* f, const batchFacts& b) {
  const fdaIndexState* s = hasIndex(f) ? fdaState(f) : nullptr;
  if (!s || !s->sorted || !s->table || s->limit != fdaDefaultIndexPoints || b.ownData) return nullptr;
  return s;
}

// memcpy without a call for the short data most entries hold.
inline void copyBytes(uint8_t* to, const void* from, uint32_t n) {
  const auto* p = static_cast<const uint8_t*>(from);
  if (n > 16) {
    std::memcpy(to, p, n);
  } else if (n >= 8) {  // two words, overlapping when n < 16
    uint64_t a, b;
    std::memcpy(&a, p, 8);
    std::memcpy(&b, p + n - 8, 8);
    std::memcpy(to, &a, 8);
    std::memcpy(to + n - 8, &b, 8);
  } else {
    for (uint32_t i = 0; i < n; ++i) to[i] = p[i];
  }
}

// The place of the id among the points of every id (ascending, `n` of
// them): its own point, or that of the first larger id (n when none). Item
// ids are mostly dense, and a batch asks for them in ascending order: the
// id's own place is tried first, then the search starts at the last place.
uint64_t tablePlace(const fdaIndexPoint* t, uint64_t n, uint32_t firstId, uint32_t id, uint64_t hint) {
  const uint64_t guess = uint64_t(id) - firstId;
  if (guess < n && t[guess].id == id) return guess;
  uint64_t lo = hint < n && t[hint].id < id ? hint + 1 : 0, hi = n;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (t[mid].id < id) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

// applyChanges over a store whose index state holds the first offset of
// every id, in the store's own buffer. A first pass reaches each changed
// id's run through the table, works out what the changes make of it and
// writes the plan of the new store: pieces of the old bytes that stay as
// they are (untouched entries, one piece as long as they lie together) and
// the entries the changes set. A second pass follows the plan alone, from
// the back when no piece moves down (the moves then never overwrite bytes
// still to be read), or from the front when none moves up; otherwise false,
// and the caller writes a new buffer. The index then follows the moves, or
// is rebuilt where an id was added. inOrder: the changes come by id.
template <class Nth>
bool applyInPlace(FDA* f, const fdaIndexState* s, const fdaChange* ch, uint64_t n, bool onlyIfHeld, bool inOrder,
                  uint64_t mostAdded, Nth nth, statusCode* result) {
  const uint64_t oldUsed = f->used;
  const uint8_t* const d = f->data;

  // A piece of the plan: old bytes (at, size), or, with the top bit of size
  // set, the entry of change number `at` (its header and data, size bytes).
  struct piece {
    uint64_t at, size;
  };
  constexpr uint64_t setBit = 1ull << 63;
  std::vector<piece> plan;
  plan.reserve(2 * n + 2);
  uint64_t dest = 0;  // where the next piece lands
  bool back = true, front = true;
  piece open{0, 0};  // the kept bytes that later ones may still join
  auto keep = [&](uint64_t from, uint64_t to) {
    if (to <= from) return;
    const int64_t by = int64_t(dest) - int64_t(from);
    back = back && by >= 0;
    front = front && by <= 0;
    if (open.size && open.at + open.size == from) {
      open.size += to - from;  // the same move
    } else {
      if (open.size) plan.push_back(open);
      open = {from, to - from};
    }
    dest += to - from;
  };
  auto set = [&](uint64_t i) {
    const uint64_t size = fdaHeaderSize + ch[i].length;
    if (open.size) plan.push_back(open);
    open.size = 0;
    plan.push_back({i, size | setBit});
    dest += size;
  };

  // The growth of the capacity as the changes made one by one give it (for
  // a batch out of id order from the changes' own order).
  uint64_t cap = f->capacity, used = oldUsed;
  auto grow = [&](int64_t diff) {
    if (diff > 0 && used + uint64_t(diff) > cap) cap += uint64_t(diff) + chGrowthSlack;
    used = uint64_t(int64_t(used) + diff);
  };
  std::vector<int64_t> diffs;
  if (!inOrder) diffs.assign(n, 0);
  bool any = false, idAdded = false;
  std::vector<uint64_t> invalidIds;  // logged once the batch is made here
  // A change that keeps its entry's length where nothing moves is written at
  // once, while its bytes are at hand (were the batch then written to a new
  // buffer after all, setting it again gives the same bytes). A growth that
  // fails must leave the store unchanged: the old bytes are kept where the
  // store could need to grow, that is unless the bytes the changes seen so
  // far add and the most the others can add fit in the capacity.
  uint64_t rising = 0, unseen = mostAdded;
  std::vector<std::pair<uint64_t, uint32_t>> undoAt;
  std::vector<uint8_t> undo;
  auto applied = [&](uint64_t i, int64_t diff) {
    any = true;
    if (diff > 0) rising += uint64_t(diff);
    if (ch[i].id == fdaNoId) invalidIds.push_back(i);
    if (inOrder) grow(diff);
    else diffs[i] = diff;
  };

  // The run of one id changed more than once: its entries after the changes,
  // each left where it was (src) or set by a change.
  struct runEntry {
    uint64_t src, change;
    uint32_t length, type;
    bool changed;
  };
  std::vector<runEntry> run;
  std::vector<std::pair<uint32_t, int64_t>> grown;  // by id, for the index
  constexpr uint64_t none = ~0ull;
  const fdaIndexPoint* const t = s->table;
  const uint64_t tableSize = s->tableSize;
  uint64_t hint = 0;
  uint64_t done = 0;  // the old bytes in front of this are planned
  for (uint64_t k = 0; k < n;) {
    const uint64_t first = nth(k);
    const uint32_t id = ch[first].id;
    uint64_t end = k + 1;
    while (end < n && ch[nth(end)].id == id) ++end;
    // The id's run from the table: it ends where the next id's begins.
    const uint64_t place = tablePlace(t, tableSize, s->firstId, id, hint);
    hint = place;
    const bool held = place < tableSize && t[place].id == id;
    const uint64_t from = place < tableSize ? t[place].offset : oldUsed;
    const uint64_t to = !held ? from : place + 1 < tableSize ? t[place + 1].offset : oldUsed;
    if (from < done || to < from || to > oldUsed) return false;
    keep(done, from);
    uint64_t off = from;
    int64_t grew = 0;
    fdaEntry e;
    if (end == k + 1) {
      // One change of the id, the common case: its entry in the run.
      const fdaChange& c = ch[first];
      uint64_t match = none;
      uint32_t oldLength = 0;
      while (off < to) {
        if (to - off < fdaHeaderSize) return false;
        std::memcpy(&e, d + off, sizeof e);
        if (e.id != id || e.length > to - off - fdaHeaderSize) return false;  // never in a sorted store
        if (match == none && e.type == c.type) {
          match = off;
          oldLength = e.length;
        }
        off += fdaHeaderSize + e.length;
      }
      unseen -= fdaHeaderSize + c.length;
      if (onlyIfHeld && (match == none || oldLength == 0)) {
        keep(from, to);
      } else if (match != none) {
        grew = int64_t(c.length) - int64_t(oldLength);
        if (grew == 0 && dest == from && id != fdaNoId) {
          uint8_t* const bytes = f->data + match + fdaHeaderSize;
          if (oldUsed + rising + unseen > f->capacity) {
            undoAt.push_back({match + fdaHeaderSize, c.length});
            undo.insert(undo.end(), bytes, bytes + c.length);
          }
          copyBytes(bytes, c.data, c.length);
          keep(from, to);
        } else {
          keep(from, match);
          set(first);
          keep(match + fdaHeaderSize + oldLength, to);
        }
        applied(first, grew);
      } else {
        grew = int64_t(c.length) + int64_t(fdaHeaderSize);
        idAdded = idAdded || !held;
        keep(from, to);
        set(first);
        applied(first, grew);
      }
    } else {
      run.clear();
      while (off < to) {
        if (to - off < fdaHeaderSize) return false;
        std::memcpy(&e, d + off, sizeof e);
        if (e.id != id || e.length > to - off - fdaHeaderSize) return false;
        run.push_back({off, 0, e.length, e.type, false});
        off += fdaHeaderSize + e.length;
      }
      for (uint64_t j = k; j < end; ++j) {
        const uint64_t i = nth(j);
        const fdaChange& c = ch[i];
        auto at = std::find_if(run.begin(), run.end(), [&](const runEntry& r) { return r.type == c.type; });
        if (onlyIfHeld && (at == run.end() || at->length == 0)) continue;
        int64_t diff;
        if (at != run.end()) {
          diff = int64_t(c.length) - int64_t(at->length);
          *at = {at->src, i, c.length, c.type, true};
        } else {
          diff = int64_t(c.length) + int64_t(fdaHeaderSize);
          run.push_back({0, i, c.length, c.type, true});
        }
        grew += diff;
        applied(i, diff);
      }
      for (uint64_t j = k; j < end; ++j) unseen -= fdaHeaderSize + ch[nth(j)].length;
      idAdded = idAdded || (!held && !run.empty());
      for (const runEntry& r : run) {
        if (r.changed) set(r.change);
        else keep(r.src, r.src + fdaHeaderSize + r.length);
      }
    }
    if (grew) grown.push_back({id, grew});
    done = to;
    k = end;
  }
  keep(done, oldUsed);
  if (open.size) plan.push_back(open);
  if (!any) {
    *result = stOk;
    return true;
  }
  if (!inOrder)
    for (uint64_t i = 0; i < n; ++i) grow(diffs[i]);
  if ((!back && !front) || dest != used) return false;
  for (uint64_t i : invalidIds)
    logMsg(logDetail, "memChFDA: ID is kINVALID!", ch[i].type, ch[i].length, LOGSRC, __LINE__);
  if (cap != f->capacity) {
    statusCode st = memResizeFDA(f, cap);
    if (st != stOk) {
      const uint8_t* old = undo.data();
      for (const auto& [off, length] : undoAt) {
        std::memcpy(f->data + off, old, length);
        old += length;
      }
      *result = growFailed(st, __LINE__);
      return true;
    }
  }

  // The second pass writes the store.
  uint8_t* const w = f->data;
  auto put = [&](const piece& p, uint64_t to) {
    if (p.size & setBit) {
      const fdaChange& c = ch[p.at];
      writeHeader(w + to, c.id, c.length, c.type);
      copyBytes(w + to + fdaHeaderSize, c.data, c.length);
    } else if (to != p.at) {
      std::memmove(w + to, w + p.at, p.size);
    }
  };
  if (back) {
    uint64_t to = used;
    for (size_t j = plan.size(); j-- > 0;) {
      to -= plan[j].size & ~setBit;
      put(plan[j], to);
    }
  } else {
    uint64_t to = 0;
    for (const piece& p : plan) {
      put(p, to);
      to += p.size & ~setBit;
    }
    // The bytes the store no longer holds are cleared, as a new buffer's are
    // (new entries behind every moved one can still make it longer).
    if (used < oldUsed) std::memset(w + used, 0, oldUsed - used);
  }
  countUsed(int64_t(used) - int64_t(oldUsed));
  f->used = used;
  setCache(f, fdaNoId, -1);
  // Where nothing moved the index holds as it is.
  if (idAdded || (!grown.empty() && !fdaShifted(f, oldUsed, grown))) memIndexFDA(f, 0);
  *result = stOk;
  return true;
}

// applyChanges, without onlyIfHeld, over a store whose index state holds the
// first offset of every id: one pass from the back, which reads each changed
// id's run through the table and writes it at once, with what lies between
// the runs, so that the store ends at its used bytes plus the most the
// changes can add (every change adds at most its entry's size, so no write
// overtakes a byte still to be read; a store without room for that grows
// first). A batch of new entries adds exactly that and the store then starts
// where it did; otherwise it is moved down once at the end. False, with
// nothing written, when the changes look like replacements rather than new
// entries (applyInPlace writes those where they are).
template <class Nth>
bool applyFromTheBack(FDA* f, const fdaIndexState* s, const fdaChange* ch, uint64_t n, const batchFacts& facts,
                      Nth nth, statusCode* result) {
  const uint64_t oldUsed = f->used, mostAdded = facts.mostAdded;
  const fdaIndexPoint* const t = s->table;
  const uint64_t tableSize = s->tableSize;
  uint8_t* w = f->data;
  // The run of the id, from the table.
  struct bounds {
    uint64_t from, to;
    bool held;
    uint64_t at;  // the place in the table
  };
  auto runOf = [&](uint32_t id, uint64_t hint, bounds* b) {
    const uint64_t at = tablePlace(t, tableSize, s->firstId, id, hint);
    b->at = at;
    b->held = at < tableSize && t[at].id == id;
    b->from = at < tableSize ? t[at].offset : oldUsed;
    b->to = !b->held ? b->from : at + 1 < tableSize ? t[at + 1].offset : oldUsed;
    return b->from <= b->to && b->to <= oldUsed;
  };
  // The entry of the type in the run: its offset, or none; false when the
  // run is not whole.
  constexpr uint64_t none = ~0ull;
  auto find = [&](const bounds& b, uint32_t id, uint32_t type, uint64_t* match, uint32_t* length) {
    *match = none;
    for (uint64_t off = b.from; off < b.to;) {
      fdaEntry e;
      if (b.to - off < fdaHeaderSize) return false;
      std::memcpy(&e, w + off, sizeof e);
      if (e.id != id || e.length > b.to - off - fdaHeaderSize) return false;
      if (*match == none && e.type == type) {
        *match = off;
        *length = e.length;
      }
      off += fdaHeaderSize + e.length;
    }
    return true;
  };
  // A few changes spread over the batch must add entries.
  bounds b{};
  for (uint64_t j = 0; j < 8 && j < n; ++j) {
    const fdaChange& c = ch[nth(j * (n - 1) / 7)];
    uint64_t match;
    uint32_t length;
    if (!runOf(c.id, 0, &b) || !find(b, c.id, c.type, &match, &length) || match != none) return false;
  }
  // Without room the store grows first to the most the designed batch can
  // grow it to (a growth adds the change's size and the slack to bytes
  // beyond the capacity), and at the end back to what the changes made one
  // by one give it, worked out from each change's size.
  const uint64_t oldCapacity = f->capacity;
  const bool room = mostAdded <= oldCapacity && oldUsed <= oldCapacity - mostAdded;
  std::vector<int64_t> diffs;
  if (!room) {
    if (memResizeFDA(f, oldUsed + mostAdded + fdaHeaderSize + facts.longest + chGrowthSlack) != stOk) return false;
    w = f->data;
    diffs.assign(n, 0);
  }
  auto sized = [&](uint64_t i, int64_t diff) {
    if (!room) diffs[i] = diff;
  };

  const uint64_t end = oldUsed + mostAdded;
  uint64_t right = end;  // the new bytes from here on are written
  auto keep = [&](uint64_t from, uint64_t to) {
    right -= to - from;
    if (right != from && to > from) std::memmove(w + right, w + from, to - from);
  };
  auto put = [&](uint64_t i) {
    const fdaChange& c = ch[i];
    right -= fdaHeaderSize + c.length;
    writeHeader(w + right, c.id, c.length, c.type);
    copyBytes(w + right + fdaHeaderSize, c.data, c.length);
  };
  struct runEntry {
    uint64_t src, change;
    uint32_t length, type;
    bool changed;
  };
  std::vector<runEntry> run;
  // The table follows the moves as the pass goes (its points above the run
  // at hand are not read again): the points between two runs move with what
  // lies between them, the point of a run goes where the run went. A new id
  // leaves it to a rebuild.
  fdaIndexPoint* const points = fdaReferenced(f) == s ? const_cast<fdaIndexPoint*>(t) : nullptr;
  uint64_t above = tableSize, aboveStart = 0;  // the place of the run written last, and its new start
  auto moveBelow = [&](uint64_t at, int64_t by) {
    if (!points) return;
    for (uint64_t j = at; j < above; ++j) {
      fdaIndexPoint pt;
      std::memcpy(&pt, points + j, sizeof pt);
      pt.offset = uint64_t(int64_t(pt.offset) + by);
      std::memcpy(points + j, &pt, sizeof pt);
    }
    if (above < tableSize) std::memcpy(&points[above].offset, &aboveStart, sizeof aboveStart);
  };
  std::vector<uint64_t> invalidIds;
  bool idAdded = false;
  uint64_t next = oldUsed;  // the old start of what follows the run
  for (uint64_t k = n; k > 0;) {
    const uint32_t id = ch[nth(k - 1)].id;
    uint64_t first = k - 1;
    while (first > 0 && ch[nth(first - 1)].id == id) --first;
    // The table of a sorted store bounds whole runs that ascend; the bounds
    // are held to that, so that no write leaves the buffer whatever it holds.
    runOf(id, 0, &b);
    b.to = std::min(b.to, next);
    b.from = std::min(b.from, b.to);
    keep(b.to, next);
    if (b.held && !idAdded) moveBelow(b.at + 1, int64_t(right) - int64_t(b.to));
    if (first == k - 1) {
      const uint64_t i = nth(first);
      const fdaChange& c = ch[i];
      uint64_t match;
      uint32_t length = 0;
      find(b, id, c.type, &match, &length);
      if (id == fdaNoId) invalidIds.push_back(i);
      if (match == none) {
        idAdded = idAdded || !b.held;
        sized(i, int64_t(fdaHeaderSize) + c.length);
        put(i);
        keep(b.from, b.to);
      } else {
        sized(i, int64_t(c.length) - int64_t(length));
        keep(match + fdaHeaderSize + length, b.to);
        put(i);
        keep(b.from, match);
      }
    } else {
      run.clear();
      for (uint64_t off = b.from; off < b.to && b.to - off >= fdaHeaderSize;) {
        fdaEntry e;
        std::memcpy(&e, w + off, sizeof e);
        if (e.length > b.to - off - fdaHeaderSize) break;
        run.push_back({off, 0, e.length, e.type, false});
        off += fdaHeaderSize + e.length;
      }
      for (uint64_t j = first; j < k; ++j) {
        const uint64_t i = nth(j);
        const fdaChange& c = ch[i];
        auto at = std::find_if(run.begin(), run.end(), [&](const runEntry& r) { return r.type == c.type; });
        if (at != run.end()) {
          sized(i, int64_t(c.length) - int64_t(at->length));
          *at = {at->src, i, c.length, c.type, true};
        } else {
          sized(i, int64_t(fdaHeaderSize) + c.length);
          run.push_back({0, i, c.length, c.type, true});
        }
      }
      if (id == fdaNoId)
        for (uint64_t j = k; j-- > first;) invalidIds.push_back(nth(j));  // reversed with the others below
      idAdded = idAdded || !b.held;
      for (size_t j = run.size(); j-- > 0;) {
        if (run[j].changed) put(run[j].change);
        else keep(run[j].src, run[j].src + fdaHeaderSize + run[j].length);
      }
    }
    above = b.at;
    aboveStart = right;
    next = b.from;
    k = first;
  }
  keep(0, next);
  if (!idAdded) moveBelow(0, int64_t(right));
  // The store begins at `right`: where it did when every change added its entry.
  const uint64_t used = end - right;
  if (right) {
    std::memmove(w, w + right, used);
    std::memset(w + used, 0, right);
    if (points && !idAdded)
      for (uint64_t j = 0; j < tableSize; ++j) {
        fdaIndexPoint pt;
        std::memcpy(&pt, points + j, sizeof pt);
        pt.offset -= right;
        std::memcpy(points + j, &pt, sizeof pt);
      }
  }
  std::reverse(invalidIds.begin(), invalidIds.end());
  for (uint64_t i : invalidIds)
    logMsg(logDetail, "memChFDA: ID is kINVALID!", ch[i].type, ch[i].length, LOGSRC, __LINE__);
  countUsed(int64_t(used) - int64_t(oldUsed));
  f->used = used;
  setCache(f, fdaNoId, -1);
  if (!room) {
    uint64_t capacity = oldCapacity, grown = oldUsed;
    for (uint64_t i = 0; i < n; ++i) {
      capacity = capacityAfterReplace(capacity, grown, diffs[i]);
      grown = uint64_t(int64_t(grown) + diffs[i]);
    }
    memResizeFDA(f, capacity);  // smaller: the buffer stays where it is or moves whole
  }
  // The designed points take their ids' offsets from the table as it is now.
  if (idAdded || !points || !fdaShifted(f, oldUsed, {})) memIndexFDA(f, 0);
  *result = stOk;
  return true;
}

// Sets entries (id, type) as memChFDA does, one change after the other, in a
// single pass that writes a new buffer. With onlyIfHeld a change applies only
// where the store holds (id, type) with data at that moment.
statusCode applyChanges(FDA* f, const fdaChange* ch, uint64_t n, bool onlyIfHeld) {
  if (!f) return stInvalid;
  if (n == 0) return stOk;
  if (!ch) return stFail;
  uMutexGuard lock(f->mutex);
  const batchFacts facts = factsOf(f, ch, n);
  if (facts.dataMissing) return stFail;
  const fdaIndexState* state = inPlaceState(f, facts);
  if (!state && !wholeChain(f)) return stInvalid;

  // The changes by id, in their own order among one id: most batches come
  // in id order already and need no sorting.
  std::vector<uint64_t> order;
  const bool inOrder = facts.inOrder;
  if (!inOrder) {
    order.resize(n);
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(), [&](uint64_t a, uint64_t b) { return ch[a].id < ch[b].id; });
  }
  auto nth = [&](uint64_t k) { return inOrder ? k : order[k]; };
  if (state) {
    statusCode st = stOk;
    if (!onlyIfHeld && applyFromTheBack(f, state, ch, n, facts, nth, &st)) return st;
    if (applyInPlace(f, state, ch, n, onlyIfHeld, inOrder, facts.mostAdded, nth, &st)) return st;
    if (!wholeChain(f)) return stInvalid;
  }

  enum : uint8_t { skipped, replaced, inserted };
  std::vector<uint8_t> kind(n, skipped);
  std::vector<int64_t> diff(n, 0);

  // The new buffer as pieces: runs of untouched bytes (whole entries, those
  // of a changed id that stay as they are among them, one run as long as
  // they lie together) and rewritten entries.
  struct piece {
    const uint8_t* bytes;  // raw run, or the data of an entry
    uint64_t length;
    uint32_t id, type;
    bool raw;
  };
  std::vector<piece> pieces;
  pieces.reserve(2 * n + 1);
  auto rawBytes = [&](const uint8_t* p, uint64_t length) {
    if (!length) return;
    if (!pieces.empty() && pieces.back().raw && pieces.back().bytes + pieces.back().length == p)
      pieces.back().length += length;
    else
      pieces.push_back({p, length, 0, 0, true});
  };
  struct runEntry {
    piece p;
    uint64_t off;  // of its header in the store; for an inserted entry unused
    bool changed;
  };
  std::vector<runEntry> run;
  uint64_t off = 0;
  entryView e{};
  bool any = false;
  for (uint64_t k = 0; k < n;) {
    uint32_t id = ch[nth(k)].id;
    uint64_t rawStart = off;
    while (headerAt(f, off, &e) && e.id < id) off = nextOf(e);
    rawBytes(f->data + rawStart, off - rawStart);
    run.clear();
    while (headerAt(f, off, &e) && e.id == id) {
      run.push_back({{f->data + off + fdaHeaderSize, e.length, id, e.type, false}, off, false});
      off = nextOf(e);
    }
    for (; k < n && ch[nth(k)].id == id; ++k) {
      uint64_t i = nth(k);
      const fdaChange& c = ch[i];
      auto held = std::find_if(run.begin(), run.end(), [&](const runEntry& r) { return r.p.type == c.type; });
      if (onlyIfHeld && (held == run.end() || held->p.length == 0)) continue;
      if (id == fdaNoId) logMsg(logDetail, "memChFDA: ID is kINVALID!", c.type, c.length, LOGSRC, __LINE__);
      any = true;
      const auto* data = static_cast<const uint8_t*>(c.data);
      if (held != run.end()) {
        kind[i] = replaced;
        diff[i] = static_cast<int64_t>(c.length) - static_cast<int64_t>(held->p.length);
        held->p.bytes = data;
        held->p.length = c.length;
        held->changed = true;
      } else {
        kind[i] = inserted;
        run.push_back({{data, c.length, id, c.type, false}, 0, true});
      }
    }
    for (const runEntry& r : run) {
      if (r.changed) pieces.push_back(r.p);
      else rawBytes(f->data + r.off, fdaHeaderSize + r.p.length);
    }
  }
  if (!any) return stOk;
  if (off < f->used) rawBytes(f->data + off, f->used - off);

  // The capacity the same changes made one by one would have grown to.
  uint64_t cap = f->capacity, used = f->used;
  for (uint64_t i = 0; i < n; ++i) {
    if (kind[i] == replaced) {
      cap = capacityAfterReplace(cap, used, diff[i]);
      used = static_cast<uint64_t>(static_cast<int64_t>(used) + diff[i]);
    } else if (kind[i] == inserted) {
      cap = capacityAfterInsert(cap, used, ch[i].length);
      used += ch[i].length + fdaHeaderSize;
    }
  }
  auto* buf = static_cast<uint8_t*>(std::malloc(cap ? cap : 1));
  if (!buf) return growFailed(stNoMemory, __LINE__);
  uint8_t* w = buf;
  for (const piece& p : pieces) {
    if (!p.raw) {
      writeHeader(w, p.id, static_cast<uint32_t>(p.length), p.type);
      w += fdaHeaderSize;
    }
    if (p.length) std::memcpy(w, p.bytes, p.length);
    w += p.length;
  }
  std::memset(w, 0, cap - used);

  if (f->data) {
    memStatsCount(memStatsSub, 0, 0, f->capacity, 0);
    memStatsCount(memStatsAdd, 0, 0, cap, 0);
  } else {
    memStatsCount(memStatsAdd, 0, 1, cap, 0);
  }
  countUsed(static_cast<int64_t>(used) - static_cast<int64_t>(f->used));
  std::free(f->data);
  f->data = buf;
  f->capacity = cap;
  f->used = used;
  afterMove(f);
  return stOk;
}

// The entries of a store as changes, under one id when one is given.
std::vector<fdaChange> changesOf(const FDA* source, const uint32_t* asId) {
  std::vector<fdaChange> v;
  uint64_t off = 0;
  entryView e{};
  while (headerAt(source, off, &e) && fits(source, e)) {
    v.push_back({asId ? *asId : e.id, e.type, e.length, source->data + off + fdaHeaderSize});
    off = nextOf(e);
  }
  return v;
}

}  // namespace

// ---- life cycle --------------------------------------------------------------------

statusCode memInitFDA(FDA* f, uint64_t capacity, bool withLock) {
  if (!f) return stFail;
  std::memset(f, 0, sizeof *f);
  memDetachDA(indexOf(f));
  setCache(f, fdaNoId, -1);
  if (capacity == 0) return stOk;
  if (memInitFails(capacity)) return stNoMemory;
  void* p = std::calloc(1, capacity);
  if (!p) return stNoMemory;
  if (withLock) {
    f->mutex = pf::mutexCreate();
    if (!f->mutex) {
      std::free(p);
      logMsg(logDetail, "memEngine: could NOT create semaphore!", 0, 0, LOGSRC, __LINE__);
      return stFail;
    }
  }
  f->data = static_cast<uint8_t*>(p);
  f->capacity = capacity;
  memStatsCount(memStatsAdd, 0, 1, capacity, 0);
  return stOk;
}

statusCode memFreeFDA(FDA* f, uint64_t* bytesFreed) {
  if (bytesFreed) *bytesFreed = 0;
  if (!f) return stFail;
  uHandle m = f->mutex;
  const bool owned = uLockLoop(m) == stOk;  // an unusable lock is not released
  uint64_t bytes = 0;
  if (f->data) {
    std::free(f->data);
    memStatsCount(memStatsSub, 0, 1, f->capacity, f->used);
    bytes = f->capacity;
  }
  uint64_t indexBytes = 0;
  fdaReleaseState(f);
  memFreeDA(indexOf(f), &indexBytes);
  if (bytesFreed) *bytesFreed = bytes + indexBytes;
  f->data = nullptr;
  f->capacity = 0;
  f->used = 0;
  setCache(f, fdaNoId, -1);
  if (m) {
    if (owned) uReleaseMutex(m);
    pf::mutexClose(m);
    f->mutex = 0;
  }
  return stOk;
}

void memResetFDACache(FDA* f) {
  if (f) setCache(f, fdaNoId, -1);
}

void memDetachFDA(FDA* f) {
  if (!f) return;
  f->data = nullptr;
  f->capacity = 0;
  f->used = 0;
  f->mutex = 0;
  memDetachDA(indexOf(f));
  setCache(f, fdaNoId, -1);
}

statusCode memResizeFDA(FDA* f, uint64_t newCapacity) {
  if (!f || newCapacity == 0) return stInvalid;
  uMutexGuard lock(f->mutex);
  if (newCapacity < f->used) return stInvalid;
  void* p = std::realloc(f->data, newCapacity);
  if (!p) {
    logErr(stNoMemory, LOGSRC, __LINE__, static_cast<int64_t>(newCapacity));
    return stNoMemory;
  }
  uint64_t old = f->data ? f->capacity : 0;
  if (newCapacity > old) std::memset(static_cast<uint8_t*>(p) + old, 0, newCapacity - old);
  if (f->data) {
    memStatsCount(memStatsSub, 0, 0, old, 0);
    memStatsCount(memStatsAdd, 0, 0, newCapacity, 0);
  } else {
    memStatsCount(memStatsAdd, 0, 1, newCapacity, 0);
  }
  const uint8_t* oldData = f->data;
  f->data = static_cast<uint8_t*>(p);
  f->capacity = newCapacity;
  if (oldData != f->data) fdaBufferMoved(f, oldData);
  return stOk;
}

// ---- adding and changing entries -------------------------------------------------

statusCode memAFDae(FDA* f, uint32_t id, uint32_t type, uint32_t length, const void* data) {
  if (!f) return stInvalid;
  if (length && !data) return stFail;
  if (id == fdaNoId) logMsg(logDetail, "memAFDae: ID is kINVALID!", type, length, LOGSRC, __LINE__);
  uMutexGuard lock(f->mutex);
  ownBytes bytes(f, data, length);
  if (f->capacity <= f->used + length + fdaHeaderSize) {
    uint64_t grow = std::max<uint64_t>(f->capacity * 12 / 100, 2ull * length + 24);
    statusCode st = memResizeFDA(f, f->capacity + grow);
    if (st != stOk) return st;
  }
  const uint64_t oldUsed = f->used;
  writeHeader(f->data + f->used, id, length, type);
  if (length) std::memcpy(f->data + f->used + fdaHeaderSize, bytes.p, length);
  f->used += length + fdaHeaderSize;
  countUsed(length + fdaHeaderSize);
  // The index's points are left as they are; a large store's table follows.
  if (hasIndex(f)) fdaAppended(f, oldUsed, id);
  return stOk;
}

statusCode memChFDA(FDA* f, uint32_t id, uint32_t type, uint32_t length, const void* data, int64_t entryIndex,
                    uint32_t mode) {
  if (!f) return stInvalid;
  if (length && !data) return stFail;
  if (id == fdaNoId && entryIndex == -1) logMsg(logDetail, "memChFDA: ID is kINVALID!", type, length, LOGSRC, __LINE__);
  uMutexGuard lock(f->mutex);
  ownBytes bytes(f, data, length);
  statusCode st;
  entryView e{};
  const uint64_t oldUsed = f->used;
  fdaEdit edit{};
  bool inOrder = true;  // the change keeps the ids ascending
  if (entryIndex == -1) {
    located at = locate(f, id, type);
    setCache(f, fdaNoId, -1);
    if (at.how == stop::corrupt || (at.how == stop::end && at.off != f->used)) return stInvalid;
    if (at.how == stop::found) {
      headerAt(f, at.off, &e);
      st = replaceData(f, at.off, e.length, length, bytes.p);
      edit = {fdaEdit::resized, at.off, int64_t(length) - int64_t(e.length), id, false};
    } else {
      st = insertEntry(f, at.off, id, type, length, bytes.p);
      edit = {fdaEdit::inserted, at.off, int64_t(length) + int64_t(fdaHeaderSize), id, !at.seen};
    }
  } else {
    uint64_t off = 0;
    int64_t before = -1;
    st = entryIndex < 0 ? statusCode(stNotFound) : entryNumber(f, static_cast<uint64_t>(entryIndex), &off, &before);
    setCache(f, fdaNoId, -1);
    if (st != stOk) return st;
    headerAt(f, off, &e);
    const int64_t inserted = int64_t(length) + int64_t(fdaHeaderSize);
    if (mode == 0) {
      st = replaceData(f, off, e.length, length, bytes.p);
      edit = {fdaEdit::resized, off, int64_t(length) - int64_t(e.length), e.id, false};
    } else if (mode == 1) {
      st = insertEntry(f, off, id, type, length, bytes.p);
      inOrder = before <= int64_t(id) && id <= e.id;
      edit = {fdaEdit::inserted, off, inserted, id, before != int64_t(id) && e.id != id};
    } else {
      int64_t last = -1;
      if (!wholeChain(f, &last)) return stInvalid;
      const uint64_t end = f->used;
      st = insertEntry(f, end, id, type, length, bytes.p);
      inOrder = last <= int64_t(id);
      edit = {fdaEdit::inserted, end, inserted, id, last != int64_t(id)};
    }
  }
  if (st != stOk) return st;
  if (!inOrder) {
    if (hasIndex(f)) memIndexFDA(f, 0);
  } else {
    indexAfter(f, oldUsed, edit);
  }
  return stOk;
}

statusCode memChFDAn(FDA* f, const fdaChange* changes, uint64_t n) { return applyChanges(f, changes, n, false); }

// ---- searching -------------------------------------------------------------------

statusCode memFindFDA(FDA* f, uint32_t id, uint32_t type, int64_t* offset) {
  if (offset) *offset = -1;
  if (!f) return stInvalid;
  uint64_t start;
  if (!searchStart(f, id, &start)) return stNotFound;
  located at = walkTo(f, id, type, start);
  if (offset) *offset = at.how == stop::found ? static_cast<int64_t>(at.off) : 0;
  return at.how == stop::found ? stOk : stNotFound;
}

fdaGot memGetFDASearched(FDA* f, uint32_t id, uint32_t type) {
  uint64_t start;
  if (!f) return {nullptr, 0, stInvalid};
  if (f->data && f->used && searchStart(f, id, &start)) {
    located at = walkTo(f, id, type, start);
    if (at.how == stop::found) return {f->data + at.off + fdaHeaderSize, at.length, stOk};
  }
  return {nullptr, 0, stNotFound};
}

// ---- removing entries ------------------------------------------------------------

namespace {

// Under the store's lock, hands the offset of the first entry (id, type) and
// the offset of the id's first entry to the removal, which removes entries
// with removeIndexed; the search's code when there is none.
template <typename removal>
statusCode removeFound(FDA* f, uint32_t id, uint32_t type, removal remove) {
  if (!f) return stInvalid;
  uMutexGuard lock(f->mutex);
  uint64_t start;
  if (!searchStart(f, id, &start)) return stNotFound;
  const located at = walkTo(f, id, type, start);
  if (at.how != stop::found) return stNotFound;
  remove(at.off, at.first);
  return stOk;
}

}  // namespace

statusCode memDeleteFDA(FDA* f, uint32_t id, uint32_t type) {
  return removeFound(f, id, type, [f](uint64_t off, uint64_t first) { removeEntry(f, off, first < off); });
}

statusCode memDeleteFDAId(FDA* f, uint32_t id) {
  return removeFound(f, id, fdaAnyType,
                     [f, id](uint64_t off, uint64_t) { removeIndexed(f, off, runEnd(f, off, id) - off, id, false); });
}

statusCode memDeleteFDAIds(FDA* f, const uint32_t* ids, uint64_t n) {
  if (!f || (n && !ids)) return stInvalid;
  uMutexGuard lock(f->mutex);
  if (!n || !f->data) return stOk;
  // One pass: entries of the ids are skipped, the others move up in place.
  uint64_t read = 0, write = 0, next = 0;
  entryView e{};
  while (headerAt(f, read, &e) && fits(f, e)) {
    const uint64_t size = fdaHeaderSize + e.length;
    while (next < n && ids[next] < e.id) ++next;
    if (next >= n || ids[next] != e.id) {
      if (write != read) std::memmove(f->data + write, f->data + read, size);
      write += size;
    }
    read += size;
  }
  if (read < f->used) {  // a damaged tail stays as it was
    std::memmove(f->data + write, f->data + read, f->used - read);
    write += f->used - read;
  }
  countUsed(-static_cast<int64_t>(f->used - write));
  f->used = write;
  afterMove(f);
  return stOk;
}

statusCode memDeleteFDAIdType(FDA* f, uint32_t id, uint32_t type) {
  return removeFound(f, id, fdaAnyType, [f, id, type](uint64_t off, uint64_t first) {
    entryView e{};
    while (headerAt(f, off, &e) && e.id == id && fits(f, e)) {
      if (e.type == type) removeEntry(f, off, first < off);
      else off = nextOf(e);
    }
  });
}

statusCode memDeleteFDAAt(FDA* f, uint64_t n) {
  if (!f) return stInvalid;
  uMutexGuard lock(f->mutex);
  uint64_t off = 0;
  int64_t before = -1;
  if (entryNumber(f, n, &off, &before) != stOk) return stNotFound;
  entryView e{};
  headerAt(f, off, &e);
  removeEntry(f, off, before == int64_t(e.id));
  return stOk;
}

statusCode memTruncateFDA(FDA* f, uint64_t n) {
  if (!f) return stInvalid;
  if (n == ~0ull) return stNotFound;
  uMutexGuard lock(f->mutex);
  uint64_t cut = 0;
  if (entryNumber(f, n + 1, &cut) != stOk) return stNotFound;
  const uint64_t oldUsed = f->used;
  countUsed(-static_cast<int64_t>(f->used - cut));
  f->used = cut;
  setCache(f, fdaNoId, -1);
  indexAfter(f, oldUsed, {fdaEdit::truncated, cut, 0, 0, false});
  return stOk;
}

statusCode memClearFDA(FDA* f) {
  if (!f) return stInvalid;
  countUsed(-static_cast<int64_t>(f->used));
  f->used = 0;
  fdaReleaseState(f);
  memFreeDA(indexOf(f));
  setCache(f, fdaNoId, -1);
  return stOk;
}

// ---- whole stores ----------------------------------------------------------------

statusCode memCopyFDA(const FDA* source, FDA* target, bool usedOnly) {
  if (!target || !source) return stFail;
  if (source == target) return stOk;
  uint64_t wanted = usedOnly ? source->used : source->capacity;
  if (!target->data) {
    statusCode st = memInitFDA(target, wanted, source->mutex != 0);
    if (st != stOk) return st;
  } else {
    // The old entries go first, so that a smaller buffer can hold the new ones.
    countUsed(-static_cast<int64_t>(target->used));
    target->used = 0;
    if (target->capacity != wanted && source->capacity) {
      statusCode st = memResizeFDA(target, source->capacity);
      if (st != stOk) return st;
    }
  }
  if (source->used) std::memcpy(target->data, source->data, source->used);
  target->used = source->used;
  countUsed(static_cast<int64_t>(source->used));
  // The target's cache and index described its old entries.
  afterMove(target);
  return stOk;
}

statusCode memAppendFDA(FDA* source, FDA* target, bool reindex) {
  if (!source || !target || source == target) return stInvalid;
  // Left as they are by a check that stops before reading an entry.
  constexpr uint32_t marker = 0;
  uint32_t srcLow = marker, srcHigh = marker, trgLow = marker, trgHigh = marker;
  statusCode st = memCheckFDA(source, &srcLow, &srcHigh, false);
  if (st != stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "sourceFDA check failed... (corrupt? low:%lu, high:%lu, err:%lu)", (unsigned long)srcLow,
           (unsigned long)srcHigh, (unsigned long)st);
    return stInvalid;
  }
  // The target is checked, grown and filled as one step under its lock.
  uMutexGuard lock(target->mutex);
  st = memCheckFDA(target, &trgLow, &trgHigh, true);
  if (st != stOk) {
    logFmt(logDetail, LOGSRC, __LINE__, "targetFDA check failed... (corrupt? low:%lu, high:%lu, err:%lu)", (unsigned long)trgLow,
           (unsigned long)trgHigh, (unsigned long)st);
    return stInvalid;
  }
  if (trgLow > trgHigh || trgHigh > srcLow || srcLow > srcHigh) {
    logFmt(logDetail, LOGSRC, __LINE__, "source and target FDA don't match... (src %lu/%lu, trg %lu/%lu, err:%lu)",
           (unsigned long)srcLow, (unsigned long)srcHigh, (unsigned long)trgLow, (unsigned long)trgHigh, 0ul);
    return stInvalid;
  }
  if (uint64_t(srcHigh) > 3ull * trgHigh && target->used > 0)
    logFmt(logDetail, LOGSRC, __LINE__, "warning: appending FDA with unusually high sourceID... (src %lu/%lu, trg %lu/%lu)",
           (unsigned long)srcLow, (unsigned long)srcHigh, (unsigned long)trgLow, (unsigned long)trgHigh);
  if (target->capacity <= target->used + source->used) {
    st = memResizeFDA(target, target->capacity + source->used);
    if (st != stOk) return st;
  }
  if (source->used) std::memcpy(target->data + target->used, source->data, source->used);
  target->used += source->used;
  countUsed(static_cast<int64_t>(source->used));
  memFreeFDA(source);
  if (reindex && hasIndex(target)) memIndexFDA(target, 0);
  return stOk;
}

statusCode memMergeFDA(FDA* target, const FDA* source, bool all) {
  if (!target || !source) return stFail;
  if (!target->data && source->used) {
    statusCode st = memInitFDA(target, source->used, true);
    if (st != stOk) return st;
  }
  std::vector<fdaChange> changes = changesOf(source, nullptr);
  statusCode st = applyChanges(target, changes.data(), changes.size(), !all);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  return st;
}

statusCode memExtractFDAId(FDA* f, uint32_t id, FDA* newStore) {
  if (!f || !newStore) return stInvalid;
  located at = locate(f, id, fdaAnyType);
  if (at.how != stop::found) return stNotFound;
  uint64_t n = runEnd(f, at.off, id) - at.off;
  statusCode st = memInitFDA(newStore, n, false);
  if (st != stOk) return st;
  std::memcpy(newStore->data, f->data + at.off, n);
  newStore->used = n;
  countUsed(static_cast<int64_t>(n));
  return stOk;
}

statusCode memCopyFDAToId(const FDA* source, FDA* target, uint32_t id) {
  if (!source || !target) return stInvalid;
  std::vector<fdaChange> changes = changesOf(source, &id);
  statusCode st = applyChanges(target, changes.data(), changes.size(), false);
  if (st != stOk) logErr(st, LOGSRC, __LINE__);
  return st;
}

statusCode memSetFDAId(FDA* f, uint32_t id) {
  if (!f) return stInvalid;
  setCache(f, fdaNoId, -1);
  if (!wholeChain(f)) return stInvalid;
  uint64_t off = 0;
  entryView e{};
  while (headerAt(f, off, &e)) {
    wr32(f->data + off, id);
    off = nextOf(e);
  }
  // The index points carried the old ids.
  afterMove(f);
  return stOk;
}

statusCode memWalkFDA(FDA* f, void* ctx, fdaWalkFn callback) {
  if (!f) return stInvalid;
  if (!callback) return stFail;
  if (!f->data || f->used < fdaHeaderSize) return stNotFound;
  uint64_t off = 0;
  entryView e{};
  while (headerAt(f, off, &e)) {
    if (!fits(f, e)) return stInvalid;
    if (!callback(e.id, e.type, e.length, f->data + off + fdaHeaderSize, ctx)) return stOk;
    off = nextOf(e);
  }
  return stNotFound;
}

statusCode memWalkFDAFrom(FDA* f, uint64_t* offset, uint64_t maxEntries, void* ctx, fdaWalkFn callback) {
  if (!f || !offset) return stInvalid;
  if (!callback) return stFail;
  if (!f->data || *offset >= f->used) return stNotFound;
  entryView e{};
  for (uint64_t n = 0; n < maxEntries; ++n) {
    if (!headerAt(f, *offset, &e)) return stNotFound;
    if (!fits(f, e)) return stInvalid;
    const uint64_t at = *offset;
    *offset = nextOf(e);
    if (!callback(e.id, e.type, e.length, f->data + at + fdaHeaderSize, ctx)) return stCancelled;
  }
  return *offset < f->used ? statusCode{stOk} : statusCode{stNotFound};
}

// ---- checking, converting, indexing ------------------------------------------------

namespace {

// The repair of memCheckFDA drops repeated empty entries in one pass: the
// entries kept are moved down over the gap a span at a time, and the rest of
// the buffer follows when the check ends, so a run of any length costs its
// size once. The store is locked from the first drop until it is whole again.
class entryDropper {
 public:
  explicit entryDropper(FDA* f) : f_(f) {}
  ~entryDropper() { finish(); }
  entryDropper(const entryDropper&) = delete;
  entryDropper& operator=(const entryDropper&) = delete;

  // Bytes dropped so far: offsets read minus this are those of the store
  // once the drops are done.
  uint64_t gap() const { return gap_; }

  void drop(uint64_t off, uint64_t n) {
    if (gap_ == 0) {
      lock_.emplace(uHandle(f_->mutex));
      keptFrom_ = off;
    } else if (off != keptFrom_) {
      std::memmove(f_->data + keptFrom_ - gap_, f_->data + keptFrom_, off - keptFrom_);
    }
    gap_ += n;
    keptFrom_ = off + n;
  }

  // Moves the rest down and shortens the store; the cache is stale and an
  // existing index is rebuilt.
  void finish() {
    if (gap_ == 0) return;
    std::memmove(f_->data + keptFrom_ - gap_, f_->data + keptFrom_, f_->used - keptFrom_);
    f_->used -= gap_;
    countUsed(-static_cast<int64_t>(gap_));
    gap_ = 0;
    afterMove(f_);
    lock_.reset();
  }

 private:
  FDA* f_;
  uint64_t gap_ = 0;
  uint64_t keptFrom_ = 0;
  std::optional<uMutexGuard> lock_;
};

}  // namespace

statusCode memCheckFDA(FDA* f, uint32_t* lowId, uint32_t* highId, bool incremental) {
  if (!f) return stFail;
  if (!f->data) return stInvalid;
  entryView e{};
  uint32_t low = 0;
  if (headerAt(f, 0, &e)) {
    low = e.id;
    if (lowId) *lowId = low;
  }

  uint64_t off = 0;
  if (incremental) {
    const uint32_t cachedKey = cachedId(f);
    const int64_t cached = cachedOffset(f);
    if (cachedKey != fdaNoId && cachedKey >= low && cached > 0 && headerAt(f, static_cast<uint64_t>(cached), &e) &&
        e.id == cachedKey)
      off = static_cast<uint64_t>(cached);
    else
      setCache(f, fdaNoId, -1);
  }

  auto ul = [](uint64_t v) { return static_cast<unsigned long>(v); };
  auto ull = [](uint64_t v) { return static_cast<unsigned long long>(v); };
  auto addr = [](const void* p) { return static_cast<unsigned long long>(reinterpret_cast<uintptr_t>(p)); };

  // Offsets and sizes are reported, and the cache set, as they are once
  // the dropped entries are gone.
  entryDropper dropped(f);
  auto at = [&](uint64_t o) { return o - dropped.gap(); };
  auto used = [&] { return f->used - dropped.gap(); };

  uint32_t cur = 0;
  int logRepairs = -1;  // not asked yet
  bool first = true, havePrev = false;
  uint32_t prevType = 0, prevLength = 0;
  uint64_t prevOff = 0, firstOff = off;
  while (headerAt(f, off, &e)) {
    if (!fits(f, e)) {
      logFmt(logDetail, LOGSRC, __LINE__,
             "FDA check data length error... corrupt? (ID: %lu/%#010llx[%lu:%lu:%lu:%llu];  %lu|%llu:%lu:%llu;  "
             "%#010llx:%#010llx)",
             ul(e.id), ull(e.id), ul(cur), ul(prevType), ul(prevLength), ull(prevOff), ul(e.type), ull(at(off)),
             ul(e.length), ull(used()), addr(f->data), addr(f->data + at(off)));
      return stFdaLength;
    }
    if (e.id < cur) {
      logFmt(logDetail, LOGSRC, __LINE__, "FDA check dataID problem... corrupt? (ID: %lu/%#010llx[%lu:%lu:%lu:%llu];  %lu|%llu:%lu:%llu)",
             ul(e.id), ull(e.id), ul(cur), ul(prevType), ul(prevLength), ull(prevOff), ul(e.type), ull(at(off)),
             ul(e.length), ull(used()));
      return stFdaIdOrder;
    }
    if (havePrev && e.id == cur && e.type == prevType) {
      if (e.length != 0) {
        logFmt(logDetail, LOGSRC, __LINE__,
               "FDA check double dataType problem... corrupt? (ID: %lu/%#010llx[%lu:%lu:%lu:%llu];  %lu|%llu:%lu:%llu)",
               ul(e.id), ull(e.id), ul(cur), ul(prevType), ul(prevLength), ull(prevOff), ul(e.type), ull(at(off)),
               ul(e.length), ull(used()));
        return stFdaDoubleType;
      }
      // Each dropped entry has its line; whether lines of the level are
      // written is asked once per check (a hostile store holds millions).
      if (logRepairs < 0) logRepairs = logLevelWritten(logDetail);
      if (logRepairs)
        logFmt(logDetail, LOGSRC, __LINE__,
               "FDA check empty data problem... fixing. (ID: %lu/%#010llx[%lu:%lu:%lu:%llu];  %lu|%llu:%lu:%llu)", ul(e.id),
               ull(e.id), ul(cur), ul(prevType), ul(prevLength), ull(prevOff), ul(e.type), ull(at(off)), ul(e.length),
               ull(used()));
      uint64_t end = off + fdaHeaderSize;  // an empty duplicate of the entry in front
      if (!logRepairs) {
        // Without lines to write, the duplicates that follow it go with it.
        const uint8_t* const d = f->data;
        const uint64_t same = uint64_t(e.id);  // the id and the length 0
        for (uint64_t head; f->used - end >= fdaHeaderSize; end += fdaHeaderSize) {
          std::memcpy(&head, d + end, sizeof head);
          if (head != same || rd32(d + end + 8) != e.type) break;
        }
      }
      dropped.drop(off, end - off);
      off = end;
      continue;
    }
    if (e.type > fdaMaxType) {
      logFmt(logDetail, LOGSRC, __LINE__,
             "FDA check data type integrity error... corrupt? (ID: %lu/%#010llx[%lu:%lu:%llu];  %llu|%llu;  "
             "%#010llx:%#010llx)",
             ul(cur), ull(firstOff), ul(prevType), ul(prevLength), ull(prevOff), ull(at(off)), ull(used()),
             addr(f->data), addr(f->data + at(off)));
      return stFdaType;
    }
    if (first || e.id != cur) {
      cur = e.id;
      firstOff = at(off);
      first = false;
    }
    havePrev = true;
    prevType = e.type;
    prevLength = e.length;
    prevOff = at(off);
    off = nextOf(e);
  }
  if (off != f->used) {
    logFmt(logDetail, LOGSRC, __LINE__,
           "FDA check data integrity error... corrupt? (ID: %lu/%#010llx[%lu:%lu:%llu];  %llu|%llu;  "
           "%#010llx:%#010llx)",
           ul(cur), ull(firstOff), ul(prevType), ul(prevLength), ull(prevOff), ull(at(off)), ull(used()),
           addr(f->data), addr(f->data + at(off)));
    return stFdaChainEnd;
  }
  dropped.finish();
  if (!first) {
    if (highId) *highId = cur;
    if (incremental) setCache(f, cur, static_cast<int64_t>(firstOff));
  }
  return stOk;
}

statusCode memSwapFDA(FDA* f, bool mapText) {
  if (!f || !f->data) return stInvalid;
  uMutexGuard lock(f->mutex);
  statusCode st = stOk;
  uint64_t off = 0;
  while (off <= f->used && f->used - off >= fdaHeaderSize) {
    uint8_t* p = f->data + off;
    uint32_t id = __builtin_bswap32(rd32(p));
    uint32_t length = __builtin_bswap32(rd32(p + 4));
    uint32_t type = __builtin_bswap32(rd32(p + 8));
    if (off + fdaHeaderSize + length > f->used) {
      st = stInvalid;
      break;
    }
    writeHeader(p, id, length, type);
    if (mapText && type < fdaFirstBinaryType && length) cnvMacRomanTo1252(p + fdaHeaderSize, length);
    off += fdaHeaderSize + length;
  }
  afterMove(f);
  return st;
}

namespace {

// The designed points, found by counting the ids first and then walking the
// entries again: for a store whose runs find no room.
void pointsByWalking(FDA* f, DA* index, uint32_t limit) {
  const uint64_t ids = memCountIDs(f);
  const uint64_t step = ids <= limit ? 1 : ids / limit + 1;
  bool first = true;
  uint64_t last = 0, off = 0;
  entryView e{};
  while (headerAt(f, off, &e) && fits(f, e)) {
    if (step == 1 ? (first || e.id != last) : (first || e.id >= last + step)) {
      fdaIndexPoint pt{e.id, off};
      statusCode a = memAppendDA(index, &pt);
      if (a != stOk) logErr(a, LOGSRC, __LINE__);
      last = e.id;
    }
    first = false;
    off = nextOf(e);
  }
}

}  // namespace

statusCode memIndexFDA(FDA* f, uint32_t limit) {
  if (!f) return stInvalid;
  uMutexGuard lock(f->mutex);
  DA* index = indexOf(f);
  // The runs below fill the room of the table of every id the last build left.
  std::vector<fdaIndexPoint> runs = fdaTakeTable(f);
  fdaReleaseState(f);
  memFreeDA(index);
  if (f->used == 0) return stOk;
  if (limit == 0 || limit > fdaDefaultIndexPoints) limit = fdaDefaultIndexPoints;
  statusCode st = memInitDA(index, sizeof(fdaIndexPoint), limit, f->mutex != 0);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__);
    return st;
  }
  // One walk over the whole entries: the first entry of each run of one id
  // (memCountIDs counts these runs), and whether the ids ascend. Every point
  // lies at such a first entry, so the points are chosen from the runs, and
  // for sampled points of a sorted store the runs are the table of every id
  // (see memoryEngineFDAIndex.h). While the runs fit the limit they are the
  // points and go straight into the index; past it they go on in `runs`.
  bool sorted = true;
  uint64_t off = 0, ids = 0;
  bool spilled = false;
  try {
    const uint8_t* const d = f->data;
    const uint64_t used = f->used;
    uint8_t* const points = index->data;
    uint32_t prev = 0;
    fdaEntry e;
    while (d && used - off >= fdaHeaderSize) {
      std::memcpy(&e, d + off, sizeof e);
      if (e.length > used - off - fdaHeaderSize) break;  // the entry runs past the end
      if (ids == 0 || e.id != prev) {
        if (ids && e.id < prev) sorted = false;
        const fdaIndexPoint run{e.id, off};
        if (ids < limit) {
          std::memcpy(points + ids * sizeof run, &run, sizeof run);
        } else {
          if (!spilled) {
            runs.resize(limit);
            std::memcpy(runs.data(), points, limit * sizeof run);
            spilled = true;
          }
          runs.push_back(run);
        }
        ++ids;
      }
      prev = e.id;
      off += fdaHeaderSize + e.length;
    }
  } catch (const std::bad_alloc&) {
    pointsByWalking(f, index, limit);  // no room for the runs: the points alone, without a table
    return stOk;
  }
  const uint64_t step = ids <= limit ? 1 : ids / limit + 1;
  if (step == 1) {
    index->count = ids;
    memStatsCount(memStatsAdd, 0, 0, 0, ids * sizeof(fdaIndexPoint));
  } else {
    // A table kept for good holds little more room than its points.
    if (runs.capacity() > 2 * ids + 1024) {
      try {
        runs.shrink_to_fit();
      } catch (const std::bad_alloc&) {
        // it keeps its room
      }
    }
    // The sampled points go straight into the index while it has room
    // (sparse ids can give more points than the limit; those are appended).
    uint64_t direct = 0, last = 0;
    for (size_t i = 0; i < runs.size(); ++i) {
      if (i == 0 || runs[i].id >= last + step) {
        if (index->count < index->capacity) {
          std::memcpy(index->data + index->count++ * sizeof(fdaIndexPoint), &runs[i], sizeof(fdaIndexPoint));
          ++direct;
        } else {
          statusCode a = memAppendDA(index, &runs[i]);
          if (a != stOk) logErr(a, LOGSRC, __LINE__);
        }
        last = runs[i].id;
      }
    }
    if (direct) memStatsCount(memStatsAdd, 0, 0, 0, direct * sizeof(fdaIndexPoint));
  }
  // The points (or the table) must hold every id for the searches through them.
  const bool collect = step > 1 && !fdaDesignedPathsOnly() && sorted;
  const bool exact = step > 1 ? collect : index->count == ids;
  if (exact) fdaAttachState(f, limit, sorted && off == f->used, step > 1, collect ? std::move(runs) : std::vector<fdaIndexPoint>{});
  return stOk;
}

uint64_t memCountIDs(const FDA* f) {
  if (!f) return 0;
  uint64_t n = 0;
  uint32_t last = 0;
  uint64_t off = 0;
  entryView e{};
  while (headerAt(f, off, &e) && fits(f, e)) {
    if (n == 0 || e.id != last) ++n;
    last = e.id;
    off = nextOf(e);
  }
  return n;
}

uint32_t memChecksum(const void* bytes, uint64_t length) {
  if (!bytes) return 0;
  const auto* p = static_cast<const uint8_t*>(bytes);
  uint32_t sum = 0;
  for (uint64_t i = 0; i < length; ++i) sum += static_cast<uint32_t>(i + 1) * p[i];
  return sum;
}

uint32_t memChecksumFDA(FDA* f, uint32_t id, uint32_t type) {
  if (!f) return stInvalid;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  statusCode st = memGetFDA(f, id, type, &length, &data);
  if (st != stOk) return static_cast<uint32_t>(static_cast<uint16_t>(st));
  return memChecksum(data, length);
}

// ---- tagged values ---------------------------------------------------------------

namespace {

struct tlvItem {
  uint16_t length, key;
  uint64_t off;
};

// Reads the item at the offset when it lies wholly inside the list.
bool tlvAt(const uint8_t* list, uint64_t used, uint64_t off, tlvItem* it) {
  if (!list || off > used || used - off < tlvHeaderSize) return false;
  uint32_t h = rd32(list + off);
  it->length = static_cast<uint16_t>(h & 0xFFFF);
  it->key = static_cast<uint16_t>(h >> 16);
  it->off = off;
  return off + tlvHeaderSize + it->length <= used;
}

uint64_t tlvNext(const tlvItem& it) { return it.off + tlvHeaderSize + it.length; }

bool tlvLocate(const uint8_t* list, uint64_t used, uint16_t key, tlvItem* found) {
  uint64_t off = 0;
  tlvItem it;
  while (tlvAt(list, used, off, &it)) {
    if (it.key == key) {
      *found = it;
      return true;
    }
    off = tlvNext(it);
  }
  return false;
}

// Bytes behind the last whole item cannot be reached by any walk; an item
// appended behind them would be lost, so they are cut before appending.
void tlvCutBrokenTail(TLVBuffer* t) {
  uint64_t off = 0;
  tlvItem it;
  while (tlvAt(t->data, t->used, off, &it)) off = tlvNext(it);
  t->used = off;
}

statusCode tlvGetList(TLVBuffer* out, FDA* f, uint32_t id, uint32_t type) {
  *out = {};
  if (!f) return stInvalid;
  if (!f->data || f->used == 0) return stNotFound;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  statusCode st = memGetFDA(f, id, type, &length, &data);
  if (st != stOk) return st;
  auto* p = static_cast<uint8_t*>(std::malloc(length ? length : 1));
  if (!p) return stNoMemory;
  if (length) std::memcpy(p, data, length);
  out->data = p;
  out->capacity = length;
  out->used = length;
  return stOk;
}

}  // namespace

statusCode memGetTLVList(TLVBuffer* out, FDA* f, uint32_t id) {
  if (!out) return stFail;
  return tlvGetList(out, f, id, fdaTaggedValues);
}

statusCode memGetTLVListOrEmpty(TLVBuffer* out, FDA* f, uint32_t id, uint32_t type) {
  if (!out) return stFail;
  *out = {};
  int64_t off;
  if (f && f->data && f->used && memFindFDA(f, id, type, &off) == stOk) {
    statusCode st = tlvGetList(out, f, id, type);
    if (st == stOk) tlvCutBrokenTail(out);
    return st;
  }
  out->data = static_cast<uint8_t*>(std::calloc(1, 127));
  if (!out->data) return stNoMemory;
  out->capacity = 127;
  return stOk;
}

statusCode memAppendTLV(TLVBuffer* t, uint16_t key, uint32_t length, const void* data) {
  if (!t) return -2;
  // The item's length field is 16 bits wide.
  if (length > tlvMaxLength) return stInvalid;
  if (length && !data) return stFail;
  const auto* src = static_cast<const uint8_t*>(data);
  std::vector<uint8_t> own;
  if (src && t->data && src >= t->data && src < t->data + t->capacity) {
    own.assign(src, src + length);
    src = own.data();
  }
  uint64_t need = t->used + length + tlvHeaderSize;
  if (t->capacity <= need) {
    void* p = std::realloc(t->data, need);
    if (!p) return stNoMemory;
    t->data = static_cast<uint8_t*>(p);
    t->capacity = need;
  }
  wr32(t->data + t->used, (uint32_t(key) << 16) | length);
  if (length) std::memcpy(t->data + t->used + tlvHeaderSize, src, length);
  t->used += length + tlvHeaderSize;
  return stOk;
}

statusCode memFindTLV(const void* list, uint64_t used, uint16_t key, const uint8_t** data, uint16_t* length) {
  if (data) *data = nullptr;
  if (length) *length = 0;
  tlvItem it;
  if (!tlvLocate(static_cast<const uint8_t*>(list), used, key, &it)) return stNotFound;
  if (data) *data = static_cast<const uint8_t*>(list) + it.off + tlvHeaderSize;
  if (length) *length = it.length;
  return stOk;
}

bool memHasTLVInRange(const void* list, uint64_t used, uint16_t lowest, uint16_t highest) {
  uint64_t off = 0;
  tlvItem it;
  while (tlvAt(static_cast<const uint8_t*>(list), used, off, &it)) {
    if (it.key >= lowest && it.key <= highest) return true;
    off = tlvNext(it);
  }
  return false;
}

statusCode memDeleteTLV(TLVBuffer* t, uint16_t key) {
  if (!t) return -2;
  if (!t->data) return -3;
  tlvItem it;
  if (!tlvLocate(t->data, t->used, key, &it)) return stNotFound;
  uint64_t end = tlvNext(it);
  std::memmove(t->data + it.off, t->data + end, t->used - end);
  t->used -= end - it.off;
  return stOk;
}

statusCode memSetTLV(TLVBuffer* t, uint16_t key, uint32_t length, const void* data) {
  if (!t) return -2;
  if (!t->data && !data) return -3;
  if (length > tlvMaxLength) return stInvalid;
  if (t->data) {
    tlvCutBrokenTail(t);
    memDeleteTLV(t, key);
  }
  return memAppendTLV(t, key, length, data);
}

statusCode memSetFDATLV(FDA* f, uint32_t id, uint32_t type, uint16_t key, uint32_t length, const void* data) {
  TLVBuffer list;
  statusCode st = memGetTLVListOrEmpty(&list, f, id, type);
  if (st != stOk) return st;
  st = memSetTLV(&list, key, length, data);
  if (st == stOk) st = memChFDA(f, id, type, static_cast<uint32_t>(list.used), list.data);
  std::free(list.data);
  return st;
}

statusCode memMergeFDATLV(FDA* f, uint32_t id, uint32_t type, const TLVBuffer* items) {
  int64_t off;
  if (!f || !f->data || f->used == 0 || memFindFDA(f, id, type, &off) != stOk) {
    if (!items) return -2;
    if (items->used > 0xFFFFFFFFull) return stInvalid;
    return memChFDA(f, id, type, static_cast<uint32_t>(items->used), items->data);
  }
  TLVBuffer list;
  statusCode st = tlvGetList(&list, f, id, type);
  if (st != stOk) return st;
  uint64_t at = 0;
  tlvItem it;
  while (items && tlvAt(items->data, items->used, at, &it)) {
    st = memSetTLV(&list, it.key, it.length, items->data + at + tlvHeaderSize);
    if (st != stOk) break;
    at = tlvNext(it);
  }
  if (st == stOk) st = memChFDA(f, id, type, static_cast<uint32_t>(list.used), list.data);
  std::free(list.data);
  return st;
}
