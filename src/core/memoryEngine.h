// The memory engine: the dynamic array DA of fixed-size records with an
// optional lock and a one-entry search cache, the flexible data array FDA of
// tagged variable-length entries with the tagged-value lists kept in them,
// and the global accounting of the bytes all containers hold. (The loaders
// that read both from files are memLoadDA and memLoadFDA in
// system/memoryFiles.h.)
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/status.h"
#include "platform/waitable.h"

// 48 bytes, fields without gaps; aligned to 8 so that the cache index, which
// lock-free searches read and write, is an aligned 64-bit word.
struct __attribute__((packed, aligned(8))) DA {
  uint32_t elementSize;  // 0 in a record that holds no buffer
  uint64_t capacity;     // elements the buffer holds; 0: no buffer
  uint64_t count;        // elements in use
  uint8_t* data;
  uHandle mutex;         // the array's own lock, or 0
  uint32_t cacheKey;     // key of the last successful search; 0xFFFFFFFF empty
  int64_t cacheIndex;    // its index; -1 empty (strings: carries strTempMark)
};
static_assert(sizeof(DA) == 48, "DA is 48 bytes");
static_assert(offsetof(DA, cacheKey) == 36 && offsetof(DA, cacheIndex) == 40, "DA layout");

constexpr uint32_t daNoKey = 0xFFFFFFFFu;

struct memStatus {
  uint64_t usedBytes;        // accounted used bytes
  uint64_t allocatedBytes;   // accounted allocated bytes
  uint64_t workingSet;       // process working set
  uint64_t pageFileUsage;    // process page-file (committed) usage
  uint64_t totalPhysical;
  uint64_t totalVirtual;
  uint64_t availVirtual;
  uint64_t availPhysical;
};

enum : uint32_t { memStatsAdd = 223, memStatsSub = 224 };

using daWalkFn = bool (*)(uint64_t index, void* element, void* ctx1, void* ctx2);
using daCompareFn = int (*)(void* ctx, const void* a, const void* b);

statusCode memInitDA(DA* a, uint32_t elementSize, uint64_t capacity, bool withLock);
// For tests of what callers do without memory: on the calling thread, every
// memInitDA and memInitFDA of exactly this many bytes fails with stNoMemory until
// it is called again with 0.
void memFailInitsOfSize(uint64_t bytes);
// memInitDA without a lock for an array that starts with a copy of count
// elements (count <= capacity); the rest of the buffer is zero-filled as a
// new buffer is. Makers of strings from a known text use it; with elements
// null the caller writes the first count elements itself at once.
statusCode memInitDAWith(DA* a, uint32_t elementSize, uint64_t capacity, const void* elements, uint64_t count);
statusCode memFreeDA(DA* a, uint64_t* bytesFreed = nullptr);
// Shrinking below the count cuts the count, logs "data loss by memResize!"
// and returns stDataLoss.
statusCode memResize(DA* a, uint64_t newCapacity);
statusCode memAppendDA(DA* a, const void* element);
statusCode memAppendDAtoDA(DA* target, const DA* source);
statusCode memInsertDA(DA* a, uint64_t index, const void* element);
statusCode memInsertDAn(DA* a, uint64_t index, uint64_t n, const void* elements);
statusCode memSetDA(DA* a, uint64_t index, const void* element);
statusCode memSortedSetDA(DA* a, uint32_t key, const void* element, bool insertIfMissing);
// 0 and the index, or stNotFound and a hint (the key belongs at hint, +1 or +2).
statusCode memFindDA(DA* a, uint32_t key, int64_t* index);
statusCode memGetDAByKey(DA* a, uint32_t key, void** element);
statusCode memDeleteDA(DA* a, uint32_t key, int64_t index, uint64_t n);
statusCode memTruncateDA(DA* a, uint64_t n);
statusCode memPopDA(DA* a);
statusCode memClearDA(DA* a);
statusCode memCopyDA(const DA* source, DA* target);
void memSortDA(DA* a, void* ctx, daCompareFn compare);
statusCode memWalkDA(DA* a, void* ctx1, void* ctx2, daWalkFn callback, uint64_t n);
void memResetDACache(DA* a);
void memDetachDA(DA* a);
bool memDAHasData(const DA* a);
bool memDAHasElements(const DA* a);
uint64_t memCountDA(const DA* a);

// Pointer to element i (no bounds check beyond the capacity: null past it).
inline void* memAtDA(const DA* a, uint64_t i) {
  return (a && a->data && i < a->capacity) ? a->data + i * a->elementSize : nullptr;
}

// The global accounting. Each thread counts apart and a reading sums the
// threads' counts, so counting takes no lock; a sum below 0 reads as 0.
statusCode memStatsCount(uint32_t op, uint32_t liveDelta, uint32_t fdaDelta, uint64_t allocDelta,
                         uint64_t usedDelta);
struct memStatistics {
  uint32_t liveArrays;
  uint32_t liveFlexArrays;
  uint64_t allocatedBytes;
  uint64_t usedBytes;
};
memStatistics memGetStatistics();
void memResetStatistics();  // zeroes the accounting (main window creation)
statusCode memGetStatus(memStatus* s);
// A copy of the last status read (taken under its lock).
memStatus memLastStatus();
// Writes the "memStats: sumAlloc ..." line of the accounting and the process
// figures, each in the unit form of the size texts (memoryEngineStats.cpp).
void memStats();
uint64_t memTotalMemory();
void memEngineEnd();

// ---- flexible data arrays ----------------------------------------------------------
//
// One buffer of entries {u32 id, u32 length, u32 type, length data bytes},
// packed, little-endian, in ascending unsigned id order; the entries of one id
// follow each other in the order they were added. The buffer is written to
// and read from catalog files as it is, so this layout is a file format.
// Types below 0x10000 hold text, types from 0x10000 binary records.
// Every length and offset read from a buffer is checked against `used`
// before it is followed: a store may come from another computer.

constexpr uint32_t fdaNoId = 0xFFFFFFFFu;     // the invalid id (sorts last)
constexpr uint32_t fdaAnyType = 0xFFFFFFFFu;  // search: any type of the id
constexpr uint32_t fdaMaxType = 0x20000;
constexpr uint32_t fdaFirstBinaryType = 0x10000;
constexpr uint64_t fdaHeaderSize = 12;
constexpr uint32_t fdaDefaultIndexPoints = 4096;

struct __attribute__((packed)) fdaEntry {
  uint32_t id;
  uint32_t length;
  uint32_t type;
  // followed by `length` data bytes
};
static_assert(sizeof(fdaEntry) == fdaHeaderSize, "fdaEntry header is 12 bytes");

// A point of the sampled index: the offset of the first entry of an id.
struct __attribute__((packed)) fdaIndexPoint {
  uint32_t id;
  uint64_t offset;
};
static_assert(sizeof(fdaIndexPoint) == 12, "fdaIndexPoint is 12 bytes");

// Fields without gaps; aligned to 8 so that the embedded index DA keeps the
// alignment its lock-free cache relies on.
struct __attribute__((packed, aligned(8))) FDA {
  uint64_t capacity;    // size of the buffer in bytes
  uint64_t used;        // bytes the entries occupy (they tile them exactly)
  uint8_t* data;
  uHandle mutex;        // the store's own re-entrant lock, or 0
  DA index;             // sampled index of fdaIndexPoint, or no buffer
  uint32_t cacheId;     // id of the last entry found by a search; fdaNoId empty
  int64_t cacheOffset;  // offset of the first entry of that id; -1 empty
};
static_assert(offsetof(FDA, index) == 32 && offsetof(FDA, cacheId) == 80 && offsetof(FDA, cacheOffset) == 84,
              "FDA layout");

// Returning false stops the walk.
using fdaWalkFn = bool (*)(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx);

// One change of memChFDAn: set entry (id, type) to these bytes.
struct fdaChange {
  uint32_t id;
  uint32_t type;
  uint32_t length;
  const void* data;
};

statusCode memInitFDA(FDA* f, uint64_t capacity, bool withLock);
statusCode memFreeFDA(FDA* f, uint64_t* bytesFreed = nullptr);
void memResetFDACache(FDA* f);
void memDetachFDA(FDA* f);
statusCode memResizeFDA(FDA* f, uint64_t newCapacity);
// Appends at the end without looking at the order (building a store in id order).
statusCode memAFDae(FDA* f, uint32_t id, uint32_t type, uint32_t length, const void* data);
// entryIndex -1: replaces entry (id, type) or inserts it at its sorted place.
// Otherwise the entry of that number: mode 0 replaces its data (keeping its id
// and type), mode 1 inserts the new entry in front of it, any other mode
// appends at the end; an entry number past the last entry gives `stNotFound`.
statusCode memChFDA(FDA* f, uint32_t id, uint32_t type, uint32_t length, const void* data,
                    int64_t entryIndex = -1, uint32_t mode = 0);
// The same as memChFDA by id and type for each change in turn (same bytes,
// capacity and index), in one pass over the store: for batch edits.
statusCode memChFDAn(FDA* f, const fdaChange* changes, uint64_t n);
// 0 and the entry's offset, or `stNotFound` (offset 0; -1 when the index rules it out).
statusCode memFindFDA(FDA* f, uint32_t id, uint32_t type, int64_t* offset);
// What memGetFDA finds, returned in two registers.
struct fdaGot {
  uint8_t* data;
  uint32_t length;
  statusCode status;
};
// memGetFDA past its two short roads: the whole search (memoryEngineFDA.cpp).
fdaGot memGetFDASearched(FDA* f, uint32_t id, uint32_t type);

// Inside the memory engine (memoryEngineFDAIndex.h, which checks the layout):
// the index DA's cache pair of a store with an index state names the slot
// that holds the state (the index, below -1, which no DA search writes or
// takes for a hit) and the id of the state's first table point (the key), and
// the slot begins with these fields, which memGetFDA reads without a call.
namespace fdaSlotRef {
// The index: the top bit, the generation (16 bits) and the address (47 bits,
// of a slot aligned to 64 bytes), whose lowest bit tells whether the table is
// the index's own points.
constexpr unsigned addressBits = 47, alignmentBits = 0, ownPointsBit = 0;
constexpr uint64_t generationMask = 0xFFFF;
constexpr uint64_t addressMask = ((1ull << addressBits) - 1) & ~uint64_t(63);
struct head {
  uint32_t generation;  // an atomic word
  uint32_t number;
  int64_t tag;          // an atomic word: the reference to the state while it lives, else 0
  const uint8_t* data;  // the buffer and the used bytes the state describes
  uint64_t used;
  const fdaIndexPoint* table;  // the first offset of every id, or null
  uint64_t tableSize;
  uint32_t firstId;
};

// The entry (id, type) in the run of the id whose first entry, e, starts at
// off and ends at next, whole inside the used bytes. One bound for each entry
// passed over: the next header lies within the used bytes; the data of an
// entry found behind the first must lie there too. (Offsets stay far below
// 2^64: a length is 32 bits.)
static_assert(__BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__, "entries are read in native order");
inline fdaGot runOf(uint8_t* d, uint64_t used, uint64_t off, uint64_t next, fdaEntry e, uint32_t type) {
  if (e.type == type || type == fdaAnyType) return {d + off + fdaHeaderSize, e.length, 0};
  const uint32_t id = e.id;
  const uint64_t last = used - fdaHeaderSize;  // the last offset a header fits at
  for (off = next; off <= last; off = next) {
    const uint8_t* const h = d + off;
    uint32_t hid, htype;
    uint64_t length = 0;  // the 32-bit length in the low half (entries are little-endian, as this host)
    __builtin_memcpy(&hid, h + offsetof(fdaEntry, id), sizeof hid);
    if (hid != id) break;
    __builtin_memcpy(&length, h + offsetof(fdaEntry, length), sizeof(uint32_t));
    __builtin_memcpy(&htype, h + offsetof(fdaEntry, type), sizeof htype);
    next = off + fdaHeaderSize + length;
    if (htype == type) {
      if (next > used) break;
      return {d + off + fdaHeaderSize, uint32_t(length), 0};
    }
  }
  return {nullptr, 0, stNotFound};
}

inline uint64_t word(const char* p) {
  uint64_t w;
  __builtin_memcpy(&w, p, sizeof w);
  return w;
}

// The two short roads of memGetFDA (see there), else the whole search.
inline fdaGot got(FDA* f, uint32_t id, uint32_t type) {
  if (f) {
    // The pairs are read as the searches write them: each field one relaxed word.
    char* const base = reinterpret_cast<char*>(f);
    uint8_t* const d = f->data;
    const uint64_t used = f->used;
    fdaEntry e;
    if (__atomic_load_n(reinterpret_cast<uint32_t*>(base + offsetof(FDA, cacheId)), __ATOMIC_RELAXED) == id) {
      // An indexed store's search starts from its index at offset 0.
      const int64_t cached =
          __atomic_load_n(reinterpret_cast<int64_t*>(base + offsetof(FDA, cacheOffset)), __ATOMIC_RELAXED);
      if (cached > 0 && d && uint64_t(cached) + fdaHeaderSize <= used) {
        const auto off = uint64_t(cached);
        __builtin_memcpy(&e, d + off, sizeof e);
        const uint64_t next = off + fdaHeaderSize + e.length;
        if (e.id == id && next <= used) return runOf(d, used, off, next, e, type);
      }
    } else {
      // The index's cache pair names the slot of its state, which is
      // released before the index is freed; the state counts while the slot
      // still carries the same reference and describes this buffer and
      // these used bytes. Then the table holds the first offset of every id
      // (a state without one has no table size), and an id whose place in
      // it holds another id's offset is left to the whole search. The pair's
      // key is the table's first id, and the reference tells whether the
      // table is the index's own points (then their buffer in this record is
      // the state's: the reference changes when it moves), so the place and
      // the points are found in the record while the slot is read beside them.
      char* const index = base + offsetof(FDA, index);
      const uint32_t first = __atomic_load_n(reinterpret_cast<uint32_t*>(index + offsetof(DA, cacheKey)), __ATOMIC_RELAXED);
      const int64_t tag = __atomic_load_n(reinterpret_cast<int64_t*>(index + offsetof(DA, cacheIndex)), __ATOMIC_RELAXED);
      if (tag < -1) {
        const char* const slot =
            reinterpret_cast<const char*>((uint64_t(tag) & addressMask) << alignmentBits);
        // One compare each, kept apart (the empty statements): each branch is
        // foreseen, and no value is kept for another use.
        if (__atomic_load_n(reinterpret_cast<const int64_t*>(slot + offsetof(head, tag)), __ATOMIC_ACQUIRE) != tag)
          goto whole;
        __asm__ volatile("");
        if (word(slot + offsetof(head, data)) != reinterpret_cast<uintptr_t>(d)) goto whole;
        __asm__ volatile("");
        if (word(slot + offsetof(head, used)) != used) goto whole;
        __asm__ volatile("");
        const uint64_t place = uint64_t(id) - first;
        if (place >= word(slot + offsetof(head, tableSize))) goto whole;
        const char* table;
        if (uint64_t(tag) >> ownPointsBit & 1) [[likely]] {
          __builtin_memcpy(&table, index + offsetof(DA, data), sizeof table);
        } else {
          __asm__ volatile("");  // a branch, not a choice that waits for the slot
          __builtin_memcpy(&table, slot + offsetof(head, table), sizeof table);
        }
        uint64_t off;
        __builtin_memcpy(&off, table + place * sizeof(fdaIndexPoint) + offsetof(fdaIndexPoint, offset), sizeof off);
        if (off + fdaHeaderSize <= used) {
          __builtin_memcpy(&e, d + off, sizeof e);
          // As the search, which caches a first entry only when it is whole.
          const uint64_t next = off + fdaHeaderSize + e.length;
          if (e.id == id && next <= used) {
            __atomic_store_n(reinterpret_cast<uint32_t*>(base + offsetof(FDA, cacheId)), id, __ATOMIC_RELAXED);
            __atomic_store_n(reinterpret_cast<int64_t*>(base + offsetof(FDA, cacheOffset)), int64_t(off),
                             __ATOMIC_RELAXED);
            return runOf(d, used, off, next, e, type);
          }
        }
      }
    }
  }
whole:
  return memGetFDASearched(f, id, type);
}
}  // namespace fdaSlotRef

// 0, the entry's data and length; or `stNotFound`, null and 0 (`stInvalid`
// for a missing store). Two roads are taken here, without a call: another
// entry of the id found last (its run walked from the first entry the search
// cache names), and, in a store whose index holds the first offset of every
// dense id, the id's first entry from that table; each ends as the whole
// search ends, with the same cache.
inline statusCode memGetFDA(FDA* f, uint32_t id, uint32_t type, uint32_t* length, uint8_t** data) {
  const fdaGot r = fdaSlotRef::got(f, id, type);
  if (length) *length = r.length;
  if (data) *data = r.data;
  return r.status;
}
statusCode memDeleteFDA(FDA* f, uint32_t id, uint32_t type);
statusCode memDeleteFDAId(FDA* f, uint32_t id);
// Removes every entry of the ids (ascending) in one pass over the store.
statusCode memDeleteFDAIds(FDA* f, const uint32_t* ids, uint64_t n);
statusCode memDeleteFDAIdType(FDA* f, uint32_t id, uint32_t type);
statusCode memDeleteFDAAt(FDA* f, uint64_t n);
// Keeps the first n + 1 entries.
statusCode memTruncateFDA(FDA* f, uint64_t n);
statusCode memClearFDA(FDA* f);
statusCode memCopyFDA(const FDA* source, FDA* target, bool usedOnly);
// Appends the source's entries behind the target's and frees the source.
statusCode memAppendFDA(FDA* source, FDA* target, bool reindex);
// Sets every source entry in the target (all), or only those the target
// already holds with data.
statusCode memMergeFDA(FDA* target, const FDA* source, bool all);
statusCode memExtractFDAId(FDA* f, uint32_t id, FDA* newStore);
statusCode memCopyFDAToId(const FDA* source, FDA* target, uint32_t id);
statusCode memSetFDAId(FDA* f, uint32_t id);
statusCode memWalkFDA(FDA* f, void* ctx, fdaWalkFn callback);
// The same in steps: at most maxEntries entries from the one at *offset,
// which then names the entry after the last walked. 0 when entries are
// left; 22002 at the end; stCancelled when the callback stopped the walk.
statusCode memWalkFDAFrom(FDA* f, uint64_t* offset, uint64_t maxEntries, void* ctx, fdaWalkFn callback);
// Checks the entry chain (`stFdaLength` .. `stFdaChainEnd`) and removes empty duplicate entries.
statusCode memCheckFDA(FDA* f, uint32_t* lowId, uint32_t* highId, bool incremental);
// Converts big-endian entry headers to native order; with mapText the data
// of text entries goes through macRomanTo1252.
statusCode memSwapFDA(FDA* f, bool mapText);
// Rebuilds the index with at most limit points (0: the default, 4,096).
statusCode memIndexFDA(FDA* f, uint32_t limit);
uint64_t memCountIDs(const FDA* f);
uint32_t memChecksum(const void* bytes, uint64_t length);
// The checksum of the entry's data, or the status code in its place.
uint32_t memChecksumFDA(FDA* f, uint32_t id, uint32_t type);

// ---- tagged values ---------------------------------------------------------------
//
// A list of items {u16 length, u16 key, length data bytes} in native byte
// order (read as one u32 the header is (key << 16) | length), stored as the
// data of entry type 0x10008 of an id.

constexpr uint32_t fdaTaggedValues = 0x10008;
constexpr uint32_t tlvMaxLength = 0xFFFF;
constexpr uint64_t tlvHeaderSize = 4;

// An editable copy of a list. The buffer comes from the C library (free()),
// and is not counted in the memory statistics.
struct __attribute__((packed)) TLVBuffer {
  uint64_t capacity;
  uint64_t used;
  uint8_t* data;
};

statusCode memGetTLVList(TLVBuffer* out, FDA* f, uint32_t id);
// The list of entry (id, type) ready for appending (bytes behind its last
// whole item, which no walk reaches, are cut), or an empty list of 127
// zero-filled bytes when the store is missing or empty or holds no such entry.
statusCode memGetTLVListOrEmpty(TLVBuffer* out, FDA* f, uint32_t id, uint32_t type);
// Items hold at most 65,535 bytes; a longer one is refused with `stInvalid`.
statusCode memAppendTLV(TLVBuffer* t, uint16_t key, uint32_t length, const void* data);
statusCode memDeleteTLV(TLVBuffer* t, uint16_t key);
statusCode memSetTLV(TLVBuffer* t, uint16_t key, uint32_t length, const void* data);
statusCode memSetFDATLV(FDA* f, uint32_t id, uint32_t type, uint16_t key, uint32_t length, const void* data);
statusCode memMergeFDATLV(FDA* f, uint32_t id, uint32_t type, const TLVBuffer* items);
// The first item with the key in a list of `used` bytes: 0, its data and
// length, or `stNotFound`. Only items that lie wholly inside the list are seen.
statusCode memFindTLV(const void* list, uint64_t used, uint16_t key, const uint8_t** data, uint16_t* length);
// True when an item whose key lies within the bounds (both included) lies
// wholly inside the list.
bool memHasTLVInRange(const void* list, uint64_t used, uint16_t lowest, uint16_t highest);
