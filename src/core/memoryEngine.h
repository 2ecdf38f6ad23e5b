// The memory engine: the dynamic array DA of fixed-size records with an
// optional lock and a one-entry search cache, and the global accounting of
// the bytes all containers hold.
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

// The global accounting.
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
const memStatus& memLastStatus();
void memStats();
uint64_t memTotalMemory();
void memEngineEnd();
