// Memory files: dynamic arrays and flexible data arrays read from files.
#include "system/memoryFiles.h"

#include <algorithm>

#include "core/log.h"
#include "system/fileEngine.h"

namespace {

// The region [offset, offset + bytes) lies inside the file.
bool regionInFile(pf::fileHandle fd, uint64_t offset, uint64_t bytes) {
  uint64_t end;
  if (__builtin_add_overflow(offset, bytes, &end)) return false;
  int64_t size = pf::fileSizeOf(fd);
  return size >= 0 && static_cast<uint64_t>(size) >= end;
}

// A region the process cannot hold is refused with its line, before anything
// is allocated.
bool refusedAsTooLarge(uint64_t bytes, const char* who, int line) {
  if (memRegionFits(bytes)) return false;
  logMsg(logNormal, who, static_cast<int64_t>(bytes), 0, LOGSRC, line);
  pf::setLastError(pf::errNotEnoughMemory);
  return true;
}

}  // namespace

bool memRegionFits(uint64_t bytes) {
  memStatus ms = memLastStatus();
  if (ms.totalPhysical == 0) memGetStatus(&ms);
  uint64_t limit = ms.totalPhysical;
  if (ms.totalVirtual) limit = limit ? std::min(limit, ms.totalVirtual) : ms.totalVirtual;
  return limit == 0 || bytes <= limit;
}

statusCode memLoadDA(pf::fileHandle fd, uint64_t offset, uint64_t count, uint32_t elementSize, DA* a) {
  if (!a || elementSize == 0) return stFail;
  uint64_t bytes;
  if (__builtin_mul_overflow(count, uint64_t(elementSize), &bytes) || !regionInFile(fd, offset, bytes)) return stFail;
  // An empty array still gets room for two elements: an element larger than
  // the whole file (a size read from it) is no array.
  if (count < 2 && !regionInFile(fd, 0, elementSize)) return stFail;
  if (refusedAsTooLarge(bytes, "memLoadDA: region too large to hold, not loaded", __LINE__)) return stNoMemory;
  statusCode st = memInitDA(a, elementSize, count, false);
  if (st != stOk) return st;
  if (bytes && (st = readFile(fd, offset, bytes, a->data, false)) != stOk) {
    memFreeDA(a);
    return st;
  }
  a->count = count;
  memStatsCount(memStatsAdd, 0, 0, 0, bytes);
  memResetDACache(a);
  return stOk;
}

statusCode memLoadFDA(pf::fileHandle fd, uint64_t offset, uint64_t length, FDA* f) {
  if (!f || !regionInFile(fd, offset, length)) return stInvalid;
  if (refusedAsTooLarge(length, "memLoadFDA: region too large to hold, not loaded", __LINE__)) return stNoMemory;
  statusCode st = memInitFDA(f, length, false);
  if (st != stOk) return st;
  if (length && (st = readFile(fd, offset, length, f->data, false)) != stOk) {
    memFreeFDA(f);
    return st;
  }
  f->used = length;
  memStatsCount(memStatsAdd, 0, 0, 0, length);
  memResetFDACache(f);
  return stOk;
}
