// Shared-memory engine: the block table, locking, copies into the data area,
// the info block, and the generator's attach.
#include "generatorlink/sharedMemoryEngine.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <map>
#include <mutex>
#include <vector>

#include "core/log.h"
#include "platform/sharedBlock.h"
#include "platform/sysError.h"
#include "platform/thisProcess.h"

namespace {

constexpr uint32_t lockStepMs = 5000;

// The table: records in ascending id order, looked up and changed only under
// its lock, and copied out, so that a record that moves never hurts a reader.
struct blockTable {
  std::mutex lock;
  std::vector<smeRecord> records;
};
blockTable& table() {
  static blockTable* t = new blockTable;  // lives for the whole process
  return *t;
}
uint32_t g_nextId = smeFirstBlockId;  // under the table's lock

bool findRecord(uint32_t id, smeRecord* out) {
  blockTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = std::lower_bound(t.records.begin(), t.records.end(), id,
                             [](const smeRecord& r, uint32_t key) { return r.blockId < key; });
  if (it == t.records.end() || it->blockId != id) return false;
  *out = *it;
  return true;
}

// Gives the record the next id and adds it. The id is taken under the same
// lock as the add, so that records of blocks made on several threads at once
// still come in ascending order.
bool addRecord(smeRecord* r) {
  blockTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  r->blockId = g_nextId;
  try {
    t.records.push_back(*r);
  } catch (...) {
    return false;
  }
  ++g_nextId;
  return true;
}

bool takeRecord(uint32_t id, smeRecord* out) {
  blockTable& t = table();
  std::lock_guard<std::mutex> g(t.lock);
  auto it = std::lower_bound(t.records.begin(), t.records.end(), id,
                             [](const smeRecord& r, uint32_t key) { return r.blockId < key; });
  if (it == t.records.end() || it->blockId != id) return false;
  *out = *it;
  t.records.erase(it);
  return true;
}

// The levels of each block's lock (recursive, robust) this thread holds, by
// block id: a close gives back exactly these, never a level it does not own.
thread_local std::map<uint32_t, uint32_t> t_levels;

void tookLevel(uint32_t blockId) { ++t_levels[blockId]; }
bool holdsLevel(uint32_t blockId) { return t_levels.count(blockId) != 0; }
void gaveLevel(uint32_t blockId) {
  auto it = t_levels.find(blockId);
  if (it != t_levels.end() && --it->second == 0) t_levels.erase(it);
}

uint64_t dataArea(const smeRecord& r) { return r.size > smeInfoSize ? r.size - smeInfoSize : 0; }

void copyName(char (&to)[32], const char* from) {
  std::memset(to, 0, sizeof to);
  if (from) std::strncpy(to, from, smeNameMax);
}

// Takes the block's mutex: waits of 5,000 ms until owned, or until limitMs
// have passed. An abandoned lock is taken over (the platform made it
// consistent again) and logged; a lock that fails for any other reason than a
// wait running out is logged and refused, since waiting on would only spin.
bool lockBlock(const smeRecord& r, uint32_t limitMs = pf::waitInfinite) {
  if (!r.mutex) return false;
  const auto start = std::chrono::steady_clock::now();
  for (;;) {
    uint32_t step = lockStepMs;
    if (limitMs != pf::waitInfinite) {
      const auto spent = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
      const uint64_t left = spent.count() < limitMs ? limitMs - static_cast<uint64_t>(spent.count()) : 0;
      step = static_cast<uint32_t>(std::min<uint64_t>(left, lockStepMs));
    }
    switch (pf::mutexLock(r.mutex, step)) {
      case pf::lockResult::acquired:
        tookLevel(r.blockId);
        return true;
      case pf::lockResult::abandoned:
        logMsg(logNormal, "sme: block lock abandoned by its owner, taken over", r.blockId, r.creatorPid, LOGSRC,
               __LINE__);
        tookLevel(r.blockId);
        return true;
      case pf::lockResult::timeout:
        if (step < lockStepMs) return false;  // the limit has passed
        continue;
      case pf::lockResult::stale:
      case pf::lockResult::failed:
      default:
        logErr(r.blockId, LOGSRC, __LINE__, r.size);
        logMsg(logNormal, "sme: block lock can not be had", r.blockId, r.creatorPid, LOGSRC, __LINE__);
        return false;
    }
  }
}

smeInfoBlock infoOf(const smeRecord& r) {
  smeInfoBlock info{};
  info.blockId = r.blockId;
  info.size = r.size;
  info.creatorPid = r.creatorPid;
  info.mapping = static_cast<uint32_t>(r.mapping);
  info.mutex = static_cast<uint32_t>(r.mutex);
  info.event = static_cast<uint32_t>(r.event);
  info.mappedSize = r.size;
  std::memcpy(info.name, r.name, sizeof info.name);
  info.name[smeNameMax] = 0;
  return info;
}

// Whether bytes at the offset may be written: they end inside the data area
// and start at or above lowestFree. Logs the refusal.
bool roomFor(const smeRecord& r, uint64_t offset, uint64_t bytes, uint64_t lowestFree, const char* refusal) {
  const uint64_t area = dataArea(r);
  if (offset >= lowestFree && offset <= area && bytes <= area - offset) return true;
  logMsg(logNormal, refusal, r.size, static_cast<int64_t>(bytes), LOGSRC, __LINE__);
  return false;
}

void closeRecord(const smeRecord& r) {
  if (r.mutex) {
    // Taken once more so that a copy in progress ends first; then every level
    // this thread holds is released, since a robust mutex that stays owned
    // would be left in the thread's list of held locks after the unmap.
    pf::lockResult got = pf::mutexLock(r.mutex, lockStepMs);
    if (got == pf::lockResult::acquired || got == pf::lockResult::abandoned) tookLevel(r.blockId);
    if (got == pf::lockResult::timeout) logMsg(logNormal, "sme: closing a block whose lock is held", r.blockId, 0, LOGSRC, __LINE__);
    auto held = t_levels.find(r.blockId);
    if (held != t_levels.end()) {
      for (uint32_t n = held->second; n > 0; --n) pf::mutexUnlock(r.mutex);
      t_levels.erase(held);
    }
    pf::mutexClose(r.mutex);
  }
  if (r.event) pf::handleClose(r.event);
  pf::sharedBlock b{static_cast<int>(r.mapping), r.view, static_cast<size_t>(r.mappedSize)};
  pf::sharedBlockClose(&b);
}

}  // namespace

uint32_t smeCreate(uint32_t size, const char* name) {
  char label[32];
  copyName(label, name);
  pf::sharedBlock b;
  if (size < smeInfoSize || !label[0] || !pf::sharedBlockCreate(size, label, &b)) {
    logErr(stFail, LOGSRC, __LINE__, size);
    return 0;
  }
  uHandle mutex = pf::mutexInitShared(pf::sharedBlockMutexStorage(b));
  if (!mutex) {
    // Without its lock both processes would race on the data area.
    logErr(stInvalid, LOGSRC, __LINE__, size);
    pf::sharedBlockClose(&b);
    return 0;
  }
  smeRecord r{};
  r.size = size;
  r.creatorPid = static_cast<uint32_t>(pf::processId());
  r.mapping = b.fd;
  r.mutex = mutex;
  r.view = b.view;
  r.mappedSize = b.length;
  std::memcpy(r.name, label, sizeof r.name);
  if (!addRecord(&r)) {
    logErr(stNoMemory, LOGSRC, __LINE__, size);
    closeRecord(r);
    return 0;
  }
  smeWriteInfo(r.blockId);
  return r.blockId;
}

uint8_t* smeLock(uint32_t blockId) { return smeLockWithin(blockId, pf::waitInfinite); }

uint8_t* smeLockWithin(uint32_t blockId, uint32_t limitMs) {
  smeRecord r;
  if (!findRecord(blockId, &r) || !r.view) return nullptr;
  if (!lockBlock(r, limitMs)) return nullptr;
  return r.view + smeInfoSize;
}

statusCode smeUnlock(uint32_t blockId) {
  smeRecord r;
  // A lock this thread does not hold is not given back (the caller's lock
  // failed, or it unlocks once too often).
  if (!findRecord(blockId, &r) || !r.mutex || !holdsLevel(blockId)) return stFail;
  if (pf::mutexUnlock(r.mutex) != 0) return stFail;
  gaveLevel(blockId);
  return stOk;
}

uint32_t smeSize(uint32_t blockId) {
  smeRecord r;
  return findRecord(blockId, &r) ? r.size : smeUnknownSize;
}

int smeMappingFd(uint32_t blockId) {
  smeRecord r;
  return findRecord(blockId, &r) ? static_cast<int>(r.mapping) : -1;
}

smeDADescriptor smeCopyDA(uint32_t blockId, const DA* a, uint32_t offset, uint64_t lowestFree) {
  smeDADescriptor d{};
  smeRecord r;
  if (!findRecord(blockId, &r)) {
    d.status = stNotFound;
    return d;
  }
  const bool buffer = a && a->data && a->capacity;
  uint64_t bytes = 0;
  if (buffer && __builtin_mul_overflow(static_cast<uint64_t>(a->elementSize), a->count, &bytes)) bytes = UINT64_MAX;
  if (!roomFor(r, offset, bytes, lowestFree, "sme: not enough memory. da not copied.")) {
    d.status = stNoMemory;
    return d;
  }
  uint8_t* data = smeLock(blockId);
  if (data) {
    if (bytes) std::memcpy(data + offset, a->data, bytes);
    if (buffer) {
      // The packed record's fields are copied out before use: a reference
      // to one (std::min takes them) could be misaligned.
      const uint64_t capacity = a->capacity;
      d.elementSize = a->elementSize;
      d.capacity = static_cast<uint32_t>(std::min<uint64_t>(capacity, UINT32_MAX));
      d.count = static_cast<uint32_t>(a->count);
    }
    d.offset = offset;
  } else {
    d.status = stNotFound;
  }
  smeUnlock(blockId);
  return d;
}

smeFDADescriptor smeCopyFDA(uint32_t blockId, const FDA* f, uint32_t offset, uint64_t lowestFree) {
  smeFDADescriptor d{};
  smeRecord r;
  if (!f || !f->data || !f->used) return d;
  if (!findRecord(blockId, &r)) {
    d.status = stNotFound;
    return d;
  }
  if (!roomFor(r, offset, f->used, lowestFree, "sme: not enough memory. fda not copied.")) {
    d.status = stNoMemory;
    return d;
  }
  uint8_t* data = smeLock(blockId);
  if (data) {
    std::memcpy(data + offset, f->data, f->used);
    const uint64_t capacity = f->capacity;  // a copy: the store's record is packed
    d.capacity = static_cast<uint32_t>(std::min<uint64_t>(capacity, UINT32_MAX));
    d.used = static_cast<uint32_t>(f->used);
    d.offset = offset;
  } else {
    d.status = stNotFound;
  }
  smeUnlock(blockId);
  return d;
}

statusCode smeWriteInfo(uint32_t blockId) {
  smeRecord r;
  if (!findRecord(blockId, &r)) return stFail;
  uint8_t* data = smeLock(blockId);
  statusCode st = stNotFound;
  if (data) {
    smeInfoBlock info = infoOf(r);
    std::memcpy(r.view, &info, sizeof info);
    st = stOk;
  }
  smeUnlock(blockId);
  return st;
}

smeRecord smeInfoToRecord(const smeInfoBlock& info) {
  smeRecord r{};
  r.blockId = info.blockId;
  r.size = info.size;
  r.creatorPid = info.creatorPid;
  r.mapping = info.mapping;
  r.mutex = info.mutex;
  r.event = info.event;
  r.view = nullptr;
  r.mappedSize = info.mappedSize;
  std::memcpy(r.name, info.name, sizeof r.name);
  r.name[smeNameMax] = 0;
  return r;
}

statusCode smeVerify(uint32_t blockId) {
  smeRecord r;
  uint8_t* data = findRecord(blockId, &r) ? smeLock(blockId) : nullptr;
  if (!data) {
    logErr(stInvalid, LOGSRC, __LINE__, blockId);
    smeUnlock(blockId);
    return stInvalid;
  }
  smeInfoBlock seen;
  std::memcpy(&seen, r.view, sizeof seen);
  if (seen.blockId != r.blockId || seen.size != r.size || seen.creatorPid != r.creatorPid) {
    logFmt(logDetail, LOGSRC, __LINE__,
           "sme info block corrupted(?). restoring. (ID:%lu/%lu; size:%lu/%lu; pID:%lu/%lu)",
           static_cast<unsigned long>(r.blockId), static_cast<unsigned long>(seen.blockId),
           static_cast<unsigned long>(r.size), static_cast<unsigned long>(seen.size),
           static_cast<unsigned long>(r.creatorPid), static_cast<unsigned long>(seen.creatorPid));
    smeInfoBlock info = infoOf(r);
    std::memcpy(r.view, &info, sizeof info);
  }
  smeUnlock(blockId);
  return stOk;
}

statusCode smeClose(uint32_t blockId) {
  smeRecord r;
  if (!takeRecord(blockId, &r)) return stFail;
  closeRecord(r);
  return stOk;
}

uint32_t smeAttach(const char* name, uHandle hostProcess) {
  (void)hostProcess;
  char label[32];
  copyName(label, name);
  pf::sharedBlock b;
  if (!label[0] || !pf::sharedBlockAttach(pf::sharedBlockChildFd, label, &b)) {
    logErr(stFail, LOGSRC, __LINE__, pf::sharedBlockChildFd);
    return smeAttachFailed;
  }
  smeInfoBlock info;
  std::memcpy(&info, b.view, sizeof info);
  if (info.size == 0) {
    logErr(stInvalid, LOGSRC, __LINE__);
    logFmt(logNormal, LOGSRC, __LINE__, "sme: empty sme encountered?! (%lu;%lu;%lu)",
           static_cast<unsigned long>(info.blockId), static_cast<unsigned long>(info.creatorPid),
           static_cast<unsigned long>(info.mappedSize));
  }
  // The size bounds every copy: it must lie within what is mapped.
  if (info.size > b.length - pf::sharedBlockPageSize()) {
    logErr(stInvalid, LOGSRC, __LINE__, info.size, static_cast<int64_t>(b.length));
    pf::sharedBlockClose(&b);
    return smeAttachFailed;
  }
  smeRecord r = smeInfoToRecord(info);
  r.mutex = pf::mutexAttach(pf::sharedBlockMutexStorage(b));
  if (!r.mutex) {
    logErr(stInvalid, LOGSRC, __LINE__);
    pf::sharedBlockClose(&b);
    return smeAttachFailed;
  }
  r.mapping = b.fd;
  r.event = 0;
  r.view = b.view;
  r.mappedSize = b.length;
  std::memcpy(r.name, label, sizeof r.name);
  if (!addRecord(&r)) {
    logErr(stNoMemory, LOGSRC, __LINE__);
    closeRecord(r);
    return smeAttachFailed;
  }
  return r.blockId;
}

statusCode smeWrite(uint32_t blockId, const void* bytes, uint32_t length) {
  if (!bytes || !length) return stFail;
  smeRecord r;
  if (!findRecord(blockId, &r)) return stNotFound;
  if (length > dataArea(r)) return stNoMemory;
  uint8_t* data = smeLock(blockId);
  statusCode st = stNotFound;
  if (data) {
    std::memcpy(data, bytes, length);
    st = stOk;
  }
  smeUnlock(blockId);
  return st;
}
