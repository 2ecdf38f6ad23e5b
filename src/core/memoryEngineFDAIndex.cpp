// Memory engine: the state of a flexible data array's index, its table of every id and its adjustment to single changes.
#include "core/memoryEngineFDAIndex.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <new>

namespace {

std::atomic<bool> g_designedOnly{false};

// ---- the slots the index's cache pair refers to --------------------------------------

using fdaSlots::chunkSlots;
using fdaSlots::maxChunks;
using stateSlot = fdaSlots::slot;

// The slots, a chunk at a time, under the lock; chunks are never freed.
std::mutex g_slotLock;
stateSlot* g_chunks[maxChunks];
std::vector<uint32_t> g_freeSlots;
uint32_t g_nextSlot = 0;

stateSlot* slotAt(uint32_t index) {
  if (index / chunkSlots >= maxChunks) return nullptr;
  stateSlot* chunk = g_chunks[index / chunkSlots];
  return chunk ? chunk + index % chunkSlots : nullptr;
}

DA* indexOf(FDA* f) { return reinterpret_cast<DA*>(reinterpret_cast<char*>(f) + offsetof(FDA, index)); }
const DA* indexOf(const FDA* f) {
  return reinterpret_cast<const DA*>(reinterpret_cast<const char*>(f) + offsetof(FDA, index));
}

// The cache pair is read and written with relaxed atomics, as the DA
// routines do.
void readPair(const DA* a, uint32_t* key, int64_t* index) {
  const char* base = reinterpret_cast<const char*>(a);
  *key = __atomic_load_n(reinterpret_cast<const uint32_t*>(base + offsetof(DA, cacheKey)), __ATOMIC_RELAXED);
  *index = __atomic_load_n(reinterpret_cast<const int64_t*>(base + offsetof(DA, cacheIndex)), __ATOMIC_RELAXED);
}
void writePair(DA* a, uint32_t key, int64_t index) {
  char* base = reinterpret_cast<char*>(a);
  __atomic_store_n(reinterpret_cast<uint32_t*>(base + offsetof(DA, cacheKey)), key, __ATOMIC_RELAXED);
  __atomic_store_n(reinterpret_cast<int64_t*>(base + offsetof(DA, cacheIndex)), index, __ATOMIC_RELAXED);
}

using fdaSlots::addressBits;
using fdaSlots::alignmentBits;
using fdaSlots::generationMask;

// The slot's address fits the reference (it always does in a user address space).
bool addressFits(const stateSlot* s) {
  const auto a = reinterpret_cast<uintptr_t>(s);
  return (a & 63) == 0 && (a >> alignmentBits) >> addressBits == 0;
}

int64_t tagOf(const stateSlot* s, uint32_t generation, bool ownPoints) {
  return static_cast<int64_t>(0x8000000000000000ull | (uint64_t(ownPoints) << fdaSlots::ownPointsBit) |
                              (uint64_t(generation & generationMask) << addressBits) |
                              (reinterpret_cast<uintptr_t>(s) >> alignmentBits));
}

// Whether the state's table is the index's own points.
bool ownPoints(const fdaIndexState* s) { return s->table && !s->sampled; }

// The slot's next generation, as the reference of the state it now holds.
int64_t nextTag(stateSlot* slot, bool own) {
  const uint32_t generation = (slot->generation.load(std::memory_order_relaxed) + 1) & generationMask;
  slot->generation.store(generation, std::memory_order_release);
  const int64_t tag = tagOf(slot, generation, own);
  slot->tag.store(tag, std::memory_order_release);
  return tag;
}

// The slot and generation the index refers to; false when it refers to none.
bool referenceOf(const FDA* f, stateSlot** slot, uint32_t* generation) {
  uint32_t key;
  int64_t index;
  readPair(indexOf(f), &key, &index);
  if (index >= -1) return false;
  const auto bits = static_cast<uint64_t>(index);
  *slot = reinterpret_cast<stateSlot*>((bits & fdaSlotRef::addressMask) << alignmentBits);
  *generation = static_cast<uint32_t>((bits >> addressBits) & generationMask);
  return true;
}

fdaIndexState* referenced(const FDA* f) { return fdaReferenced(f); }

// Points the table at the points of every id as they are now. The cache
// pair's key follows the table's first id; its reference takes a new
// generation when the table is, or was, the index's own points and they moved.
void refreshTable(FDA* f, fdaIndexState* s) {
  DA* index = indexOf(f);
  const fdaIndexPoint* const before = s->table;
  const bool wasOwn = ownPoints(s);
  if (!s->sorted) {
    s->table = nullptr;
    s->tableSize = 0;
  } else if (s->sampled) {
    s->table = s->every.empty() ? nullptr : s->every.data();
    s->tableSize = s->every.size();
  } else {
    s->table = index->count ? reinterpret_cast<const fdaIndexPoint*>(index->data) : nullptr;
    s->tableSize = index->count;
  }
  if (s->table) std::memcpy(&s->firstId, &s->table[0].id, sizeof s->firstId);
  stateSlot* slot;
  uint32_t generation;
  if (!referenceOf(f, &slot, &generation) || &slot->state != s) return;  // not attached yet
  uint32_t key;
  int64_t ref;
  readPair(index, &key, &ref);
  const bool own = ownPoints(s);
  if (own != wasOwn || (own && s->table != before)) ref = nextTag(slot, own);
  writePair(index, s->firstId, ref);
}

// ---- points -------------------------------------------------------------------------
//
// The points of a sorted store ascend by id and by offset alike.

// The first point with an offset at or past off.
template <class Points>
size_t firstAtOrPast(const Points& p, size_t n, uint64_t off) {
  size_t lo = 0, hi = n;
  while (lo < hi) {
    size_t mid = lo + (hi - lo) / 2;
    if (p(mid).offset < off) lo = mid + 1;
    else hi = mid;
  }
  return lo;
}

fdaIndexPoint pointAt(const DA* a, size_t i) {
  fdaIndexPoint p;
  std::memcpy(&p, a->data + i * sizeof p, sizeof p);
  return p;
}
void setOffset(DA* a, size_t i, uint64_t off) {
  std::memcpy(a->data + i * sizeof(fdaIndexPoint) + offsetof(fdaIndexPoint, offset), &off, sizeof off);
}

// Moves the offsets of the points behind the change; the point at the
// change's own offset moves for an insertion in front of another id's
// entries and stays otherwise.
struct shifter {
  const fdaEdit& e;
  bool moves(const fdaIndexPoint& p) const {
    if (p.offset != e.off) return p.offset > e.off;
    return e.kind == fdaEdit::inserted && p.id != e.id;
  }
};

bool adjustIndex(FDA* f, fdaIndexState* s, const fdaEdit& e) {
  DA* index = indexOf(f);
  const size_t n = static_cast<size_t>(index->count);
  auto at = [&](size_t i) { return pointAt(index, i); };
  const size_t from = firstAtOrPast(at, n, e.off);
  if (e.kind == fdaEdit::truncated) {
    if (from < n && memTruncateDA(index, from) != stOk) return false;
    return true;
  }
  shifter sh{e};
  for (size_t i = from; i < n; ++i) {
    fdaIndexPoint p = at(i);
    if (sh.moves(p)) setOffset(index, i, static_cast<uint64_t>(static_cast<int64_t>(p.offset) + e.bytes));
  }
  if (!e.idChanged) return true;
  if (e.kind == fdaEdit::inserted) {
    // Every id has a point, or the new entry is the first one.
    if (s->sampled && e.off != 0) return true;
    fdaIndexPoint p{e.id, e.off};
    return memInsertDA(index, from, &p) == stOk;
  }
  if (e.kind != fdaEdit::removed) return true;
  if (from < n && at(from).offset == e.off && at(from).id == e.id && memDeleteDA(index, 0, int64_t(from), 1) != stOk)
    return false;
  // The first entry always has a point.
  if (f->used > 0 && (index->count == 0 || pointAt(index, 0).offset != 0)) {
    fdaIndexPoint p;
    std::memcpy(&p.id, f->data, sizeof p.id);
    p.offset = 0;
    return memInsertDA(index, 0, &p) == stOk;
  }
  return true;
}

void adjustTable(std::vector<fdaIndexPoint>& t, const fdaEdit& e) {
  auto at = [&](size_t i) -> const fdaIndexPoint& { return t[i]; };
  const size_t from = firstAtOrPast(at, t.size(), e.off);
  if (e.kind == fdaEdit::truncated) {
    t.resize(from);
    return;
  }
  shifter sh{e};
  for (size_t i = from; i < t.size(); ++i)
    if (sh.moves(t[i])) t[i].offset = static_cast<uint64_t>(static_cast<int64_t>(t[i].offset) + e.bytes);
  if (!e.idChanged) return;
  if (e.kind == fdaEdit::inserted) t.insert(t.begin() + static_cast<ptrdiff_t>(from), fdaIndexPoint{e.id, e.off});
  else if (e.kind == fdaEdit::removed && from < t.size() && t[from].id == e.id)
    t.erase(t.begin() + static_cast<ptrdiff_t>(from));
}

}  // namespace

// ---- the interface --------------------------------------------------------------------

bool fdaRefersToState(const FDA* f) {
  stateSlot* slot;
  uint32_t generation;
  return referenceOf(f, &slot, &generation);
}

void fdaAttachState(FDA* f, uint32_t limit, bool sorted, bool sampled, std::vector<fdaIndexPoint> firstOffsets) {
  // A store out of order keeps the designed index alone: its searches depend
  // on the index's own cache pair, which the state's reference would take.
  if (!sorted || g_designedOnly.load(std::memory_order_relaxed) || !memDAHasElements(indexOf(f))) return;
  stateSlot* slot;
  {
    std::lock_guard<std::mutex> g(g_slotLock);
    uint32_t index;
    if (!g_freeSlots.empty()) {
      index = g_freeSlots.back();
      g_freeSlots.pop_back();
    } else {
      index = g_nextSlot;
      if (index / chunkSlots >= maxChunks) return;  // more indexed stores than slots: the designed paths
      if (!g_chunks[index / chunkSlots]) {
        auto* chunk = new (std::nothrow) stateSlot[chunkSlots];
        if (!chunk) return;
        if (!addressFits(chunk) || !addressFits(chunk + chunkSlots - 1)) {
          delete[] chunk;
          return;
        }
        for (uint32_t i = 0; i < chunkSlots; ++i) chunk[i].number = index - index % chunkSlots + i;
        g_chunks[index / chunkSlots] = chunk;
      }
      ++g_nextSlot;
    }
    slot = slotAt(index);
  }
  fdaIndexState& s = slot->state;
  s.data = f->data;
  s.used = f->used;
  s.limit = limit;
  s.sorted = sorted;
  s.sampled = sampled;
  if (sampled) s.every = std::move(firstOffsets);
  refreshTable(f, &s);
  writePair(indexOf(f), s.firstId, nextTag(slot, ownPoints(&s)));
}

void fdaReleaseState(FDA* f) {
  stateSlot* slot;
  uint32_t generation;
  if (!referenceOf(f, &slot, &generation)) return;
  writePair(indexOf(f), daNoKey, -1);
  std::lock_guard<std::mutex> g(g_slotLock);
  if ((slot->generation.load(std::memory_order_relaxed) & generationMask) != generation) return;  // released before
  slot->tag.store(0, std::memory_order_relaxed);
  slot->generation.store((generation + 1) & generationMask, std::memory_order_release);
  slot->state = fdaIndexState{};
  try {
    g_freeSlots.push_back(slot->number);
  } catch (const std::bad_alloc&) {
    // the slot stays unused
  }
}

std::vector<fdaIndexPoint> fdaTakeTable(FDA* f) {
  std::vector<fdaIndexPoint> t;
  fdaIndexState* s = referenced(f);
  if (!s || !s->sampled) return t;
  s->table = nullptr;
  s->tableSize = 0;
  t.swap(s->every);
  t.clear();
  return t;
}

bool fdaAdjust(FDA* f, uint64_t oldUsed, const fdaEdit& e) {
  fdaIndexState* s = referenced(f);
  if (!s || s->data != f->data || s->used != oldUsed || !s->sorted || s->limit != fdaDefaultIndexPoints) return false;
  if (e.kind == fdaEdit::resized && e.bytes == 0) return true;  // nothing moved
  // The DA routines that insert or delete points reset the index's cache
  // pair, which holds the reference to the state: it is put back afterwards.
  uint32_t key;
  int64_t tag;
  readPair(indexOf(f), &key, &tag);
  bool ok = adjustIndex(f, s, e);
  writePair(indexOf(f), key, tag);
  try {
    if (ok && s->sampled) adjustTable(s->every, e);
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  if (!ok) {
    s->table = nullptr;  // until the caller's rebuild replaces the state
    s->tableSize = 0;
    return false;
  }
  s->used = f->used;
  refreshTable(f, s);
  return true;
}

void fdaAppended(FDA* f, uint64_t oldUsed, uint32_t id) {
  fdaIndexState* s = referenced(f);
  if (!s || s->data != f->data || s->used != oldUsed) return;
  s->used = f->used;
  if (!s->sampled) {
    // The designed points do not follow appended entries, so the index no
    // longer holds every id: the next change rebuilds it.
    s->sorted = false;
  } else {
    try {
      if (s->every.empty() || id < s->every.back().id) s->sorted = false;
      else if (id > s->every.back().id) s->every.push_back(fdaIndexPoint{id, oldUsed});
    } catch (const std::bad_alloc&) {
      s->sorted = false;
    }
  }
  refreshTable(f, s);
}

bool fdaShifted(FDA* f, uint64_t oldUsed, const std::vector<std::pair<uint32_t, int64_t>>& grown) {
  fdaIndexState* s = referenced(f);
  if (!s || s->data != f->data || s->used != oldUsed || !s->sorted || s->limit != fdaDefaultIndexPoints) return false;
  DA* index = indexOf(f);
  const uint32_t limit = s->limit;
  // A fresh build samples exactly when there are more ids than the limit.
  const uint64_t ids = s->sampled ? s->every.size() : index->count;
  if (s->sampled != (ids > limit) || index->capacity < limit) return false;
  // The points of every id, in place: each moves by the growth of the ids below it.
  auto shift = [&](fdaIndexPoint* p, size_t n) {
    size_t g = 0;
    int64_t by = 0;
    for (size_t i = 0; i < n; ++i) {
      fdaIndexPoint pt;
      std::memcpy(&pt, p + i, sizeof pt);
      while (g < grown.size() && grown[g].first < pt.id) by += grown[g++].second;
      if (by) {
        pt.offset = static_cast<uint64_t>(static_cast<int64_t>(pt.offset) + by);
        std::memcpy(p + i, &pt, sizeof pt);
      }
    }
  };
  if (!s->sampled) {
    if (!grown.empty()) shift(reinterpret_cast<fdaIndexPoint*>(index->data), static_cast<size_t>(index->count));
  } else if (grown.empty()) {
    // Ids neither came nor went, so the designed points are those of the same
    // ids: each takes its id's offset from the table, which has moved.
    auto* p = reinterpret_cast<fdaIndexPoint*>(index->data);
    const fdaIndexPoint* const t = s->every.data();
    const uint64_t n = s->every.size();
    for (uint64_t i = 0; i < index->count; ++i) {
      fdaIndexPoint pt;
      std::memcpy(&pt, p + i, sizeof pt);
      uint64_t at = uint64_t(pt.id) - t[0].id;
      if (at >= n || t[at].id != pt.id) {
        at = static_cast<uint64_t>(std::lower_bound(t, t + n, pt.id, [](const fdaIndexPoint& a, uint32_t id) {
                                     return a.id < id;
                                   }) - t);
        if (at >= n || t[at].id != pt.id) return false;
      }
      pt.offset = t[at].offset;
      std::memcpy(p + i, &pt, sizeof pt);
    }
  } else {
    shift(s->every.data(), s->every.size());
    // The designed points chosen from every id as memIndexFDA chooses them.
    const uint64_t step = ids / limit + 1;
    uint64_t count = 0;
    uint32_t last = 0;
    for (size_t i = 0; i < s->every.size(); ++i) {
      if (i == 0 || s->every[i].id >= last + step) {
        std::memcpy(index->data + count * sizeof(fdaIndexPoint), &s->every[i], sizeof(fdaIndexPoint));
        ++count;
        last = s->every[i].id;
      }
    }
    const int64_t delta = (static_cast<int64_t>(count) - static_cast<int64_t>(index->count)) * int64_t(sizeof(fdaIndexPoint));
    if (delta > 0) memStatsCount(memStatsAdd, 0, 0, 0, static_cast<uint64_t>(delta));
    else if (delta < 0) memStatsCount(memStatsSub, 0, 0, 0, static_cast<uint64_t>(-delta));
    index->count = count;
  }
  s->used = f->used;
  refreshTable(f, s);
  return true;
}

void fdaBufferMoved(FDA* f, const uint8_t* oldData) {
  fdaIndexState* s = referenced(f);
  if (s && s->data == oldData) s->data = f->data;
}

void memFDAUseDesignedPaths(bool on) { g_designedOnly.store(on, std::memory_order_relaxed); }
bool fdaDesignedPathsOnly() { return g_designedOnly.load(std::memory_order_relaxed); }
