// Memory files: dynamic arrays and flexible data arrays read from files.
#include "system/memoryFiles.h"

#include "core/log.h"

namespace {

// The region [offset, offset + bytes) lies inside the file.
bool regionInFile(pf::fileHandle fd, uint64_t offset, uint64_t bytes) {
  uint64_t end;
  if (__builtin_add_overflow(offset, bytes, &end)) return false;
  int64_t size = pf::fileSizeOf(fd);
  return size >= 0 && static_cast<uint64_t>(size) >= end;
}

bool readExactly(pf::fileHandle fd, uint64_t offset, void* buf, uint64_t bytes) {
  int64_t got = pf::readAt(fd, offset, buf, bytes);
  if (got == static_cast<int64_t>(bytes)) return true;
  logErr(stFail, LOGSRC, __LINE__, static_cast<int64_t>(offset), got);
  return false;
}

}  // namespace

statusCode memLoadDA(pf::fileHandle fd, uint64_t offset, uint64_t count, uint32_t elementSize, DA* a) {
  if (!a || elementSize == 0) return stFail;
  uint64_t bytes;
  if (__builtin_mul_overflow(count, uint64_t(elementSize), &bytes) || !regionInFile(fd, offset, bytes)) return stFail;
  // An empty array still gets room for two elements: an element larger than
  // the whole file (a size read from it) is no array.
  if (count < 2 && !regionInFile(fd, 0, elementSize)) return stFail;
  statusCode st = memInitDA(a, elementSize, count, false);
  if (st != stOk) return st;
  if (bytes && !readExactly(fd, offset, a->data, bytes)) {
    memFreeDA(a);
    return stFail;
  }
  a->count = count;
  memStatsCount(memStatsAdd, 0, 0, 0, bytes);
  memResetDACache(a);
  return stOk;
}

statusCode memLoadFDA(pf::fileHandle fd, uint64_t offset, uint64_t length, FDA* f) {
  if (!f || !regionInFile(fd, offset, length)) return stInvalid;
  statusCode st = memInitFDA(f, length, false);
  if (st != stOk) return st;
  if (length && !readExactly(fd, offset, f->data, length)) {
    memFreeFDA(f);
    return stFail;
  }
  f->used = length;
  memStatsCount(memStatsAdd, 0, 0, 0, length);
  memResetFDACache(f);
  return stOk;
}
