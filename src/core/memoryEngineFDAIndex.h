// Inside the memory engine: what a flexible data array's index carries
// beside its designed points, so that single changes adjust the index in
// place of rebuilding it and searches in a large store need no long walk.
//
// memIndexFDA builds the designed points and, beside them, a state: which
// buffer and used bytes the index describes, whether the entries are whole
// and in ascending id order, and, when the points are sampled (more ids than
// the limit), a table with the first offset of every id. The index DA's
// search cache pair carries a reference to the state (the address of the
// slot that holds it and the slot's generation, as a negative index that no
// search takes for a hit, beside the id of the table's first point as the
// key), so the state travels with the FDA record when the record is copied,
// as the buffer does, and a search reaches it in one step. A state that no longer matches its store (another buffer, other used
// bytes) reads as none, and the store falls back to the designed paths.
//
// After a single change the index is adjusted: the offsets of the points
// behind the change move by its size, a point for a new id is added where the
// index (or the table) holds every id, and the point of an id that is gone is
// removed. Every search then finds what the designed search over a freshly
// built index finds; only the points may differ from a fresh build.
//
// Everything here runs under the store's lock, except fdaState and fdaStart,
// which lock-free searches call.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <type_traits>
#include <utility>
#include <vector>

#include "core/memoryEngine.h"

struct fdaIndexState {
  // What a search reads first, together.
  const uint8_t* data = nullptr;  // the buffer and the used bytes the index describes
  uint64_t used = 0;
  // The points of every id the searches go through: `every`, or the index's
  // own points when they are not sampled; null for a store out of order.
  const fdaIndexPoint* table = nullptr;
  uint64_t tableSize = 0;
  uint32_t firstId = 0;  // the id of the table's first point
  uint32_t limit = 0;    // the point limit the index was built with
  bool sorted = false;   // every entry whole, ids ascending along them
  bool sampled = false;  // the points are sampled; `every` holds a point per id
  std::vector<fdaIndexPoint> every;
};

// The slots that hold the states (memoryEngineFDAIndex.cpp). A slot is never
// freed, only reused with a new generation, so a reference to a released
// state reads a slot whose generation moved on.
namespace fdaSlots {
struct alignas(64) slot {
  std::atomic<uint32_t> generation{0};
  uint32_t number = 0;  // its place among the slots
  std::atomic<int64_t> tag{0};  // the reference to the slot while its state lives, else 0
  fdaIndexState state;
};
constexpr uint32_t chunkSlots = 1024, maxChunks = 4096;
// The reference: an index below -1, which no DA routine writes and memFindDA
// never takes for a hit. The index holds the top bit, the slot's generation
// (16 bits) and the slot's address (47 bits, its low six zero), whose lowest
// bit tells whether the state's table is the index's own points; the key beside it is the id of
// the state's first table point (`firstId`). When the index's own points move
// to another buffer, the slot takes a new generation and the index a new
// reference, so a copy of the record that still names the old buffer no
// longer matches.
using fdaSlotRef::ownPointsBit;
using fdaSlotRef::addressBits;
using fdaSlotRef::alignmentBits;
using fdaSlotRef::generationMask;
// memGetFDA reads the slot's first fields as fdaSlotRef::head lays them out.
static_assert(std::is_standard_layout_v<slot> && std::is_standard_layout_v<fdaIndexState>, "slot layout");
static_assert(alignof(slot) == 64 && alignof(slot) >= 1u << alignmentBits && (fdaSlotRef::addressMask & 63) == 0 &&
                  ownPointsBit < 6,
              "slot alignment");
static_assert(offsetof(slot, generation) == offsetof(fdaSlotRef::head, generation) && sizeof(slot::generation) == 4 &&
                  offsetof(slot, number) == offsetof(fdaSlotRef::head, number) &&
                  offsetof(slot, tag) == offsetof(fdaSlotRef::head, tag) && sizeof(slot::tag) == 8 &&
                  offsetof(slot, state) + offsetof(fdaIndexState, data) == offsetof(fdaSlotRef::head, data) &&
                  offsetof(slot, state) + offsetof(fdaIndexState, used) == offsetof(fdaSlotRef::head, used) &&
                  offsetof(slot, state) + offsetof(fdaIndexState, table) == offsetof(fdaSlotRef::head, table) &&
                  offsetof(slot, state) + offsetof(fdaIndexState, tableSize) == offsetof(fdaSlotRef::head, tableSize) &&
                  offsetof(slot, state) + offsetof(fdaIndexState, firstId) == offsetof(fdaSlotRef::head, firstId),
              "the slot begins as fdaSlotRef::head");
}  // namespace fdaSlots

// The state the index refers to, whether or not it matches the store.
inline fdaIndexState* fdaReferenced(const FDA* f) {
  const char* base = reinterpret_cast<const char*>(f) + offsetof(FDA, index);
  const int64_t tag = __atomic_load_n(reinterpret_cast<const int64_t*>(base + offsetof(DA, cacheIndex)), __ATOMIC_RELAXED);
  if (tag >= -1) return nullptr;
  const auto bits = static_cast<uint64_t>(tag);
  auto* s = reinterpret_cast<fdaSlots::slot*>((bits & fdaSlotRef::addressMask) << fdaSlots::alignmentBits);
  const auto generation = static_cast<uint32_t>((bits >> fdaSlots::addressBits) & fdaSlots::generationMask);
  if ((s->generation.load(std::memory_order_acquire) & fdaSlots::generationMask) != generation) return nullptr;
  return &s->state;
}

// The state of the store's index, or null when it has none or it no longer
// matches the store.
inline const fdaIndexState* fdaState(const FDA* f) {
  const fdaIndexState* s = fdaReferenced(f);
  return s && s->data == f->data && s->used == f->used ? s : nullptr;
}

// True when the index's cache pair refers to a state (which need not match
// the store any more): such an index is searched through a copy of its DA.
bool fdaRefersToState(const FDA* f);

// Where a search for the id starts, from the points of every id (the table of
// a sampled index, or the index itself): the offset of the id's first entry,
// or, when the store holds no entry of the id, the offset of the first entry
// of a larger id (or the end of the entries). False without such points.
inline bool fdaStart(const fdaIndexState* s, const FDA* f, uint32_t id, uint64_t* start) {
  if (!s || !s->table) return false;
  const fdaIndexPoint* t = s->table;
  const uint64_t n = s->tableSize;
  // Item ids are mostly dense: the id's own place first.
  const uint64_t guess = uint64_t(id) - s->firstId;
  if (guess < n && t[guess].id == id) {
    *start = t[guess].offset;
    return true;
  }
  uint64_t lo = 0, hi = n;
  while (lo < hi) {
    const uint64_t mid = lo + (hi - lo) / 2;
    if (t[mid].id < id) lo = mid + 1;
    else hi = mid;
  }
  *start = lo == n ? f->used : t[lo].offset;
  return true;
}

// memIndexFDA, once it has built the designed points with the limit: gives
// the index a state. sorted tells that every entry is whole and the ids
// ascend; firstOffsets holds a point for every id when the points are sampled
// and the store is sorted (empty otherwise).
void fdaAttachState(FDA* f, uint32_t limit, bool sorted, bool sampled, std::vector<fdaIndexPoint> firstOffsets);
// Frees the state of the store's index (before the index is freed or
// rebuilt); nothing when it has none.
void fdaReleaseState(FDA* f);
// Before a rebuild releases the state: takes its table of every id out of it,
// emptied with its room kept, for the rebuild to fill (an empty vector when
// the state holds none).
std::vector<fdaIndexPoint> fdaTakeTable(FDA* f);

// One change, already made to the store's bytes.
struct fdaEdit {
  enum : uint8_t { inserted, removed, resized, truncated } kind;
  uint64_t off;      // the entry inserted, removed or resized; the cut of a truncation
  int64_t bytes;     // the change of size behind off: + inserted, - removed (header and data), or
                     // the data's change of length
  uint32_t id;       // the entry's id
  bool idChanged;    // inserted: the store held no entry of the id before; removed: it holds none now
};

// Adjusts the index, its points and its table, for the change; false when it
// cannot (no state that matched the store before the change, a store out of
// order, an index built with a limit other than the default): then the
// caller rebuilds the index. oldUsed is the store's used bytes before it.
bool fdaAdjust(FDA* f, uint64_t oldUsed, const fdaEdit& e);

// memAFDae appended an entry: the table follows (the designed points do not);
// an entry out of order leaves the store to the designed paths.
void fdaAppended(FDA* f, uint64_t oldUsed, uint32_t id);

// A batch set entries of ids the store held, in place: the first entry of
// each id moved by the growth (+) or shrinking (-) of the ids below it, given
// by id ascending (none: the caller moved the points of every id itself). The
// points are those a fresh build chooses; false when the index cannot follow
// (as fdaAdjust): then the caller rebuilds it.
bool fdaShifted(FDA* f, uint64_t oldUsed, const std::vector<std::pair<uint32_t, int64_t>>& grown);

// The store's buffer moved (it grew or shrank): the state follows.
void fdaBufferMoved(FDA* f, const uint8_t* oldData);

// Benchmarks and the equivalence tests: with on set, indexes get no state,
// so every search and change takes the designed path (the index rebuilt after
// each change).
void memFDAUseDesignedPaths(bool on);
bool fdaDesignedPathsOnly();
