// Module scan: the scan table and the scan record.
#include "scan/scan.h"

#include <atomic>
#include <map>
#include <mutex>
#include <string>
#include <utility>

#include "core/lockLoop.h"
#include "scan/scanInFlight.h"
#include "core/log.h"

namespace {

// Relaxed increments are enough, since ids only have to differ and publish no other data.
std::atomic<uint32_t> g_nextScanId{scnFirstScanId};

std::mutex g_makeLock;           // makes the table once
std::atomic<uHandle> g_tableMutex{0};
// This array and the path map below are read and changed under the table mutex and have to stay in
// step.
DA g_table{};                    // ScanRecord elements in ascending scanId
std::map<uint32_t, std::u16string> g_startPaths;  // the table's copies, by scan id

// The table's copy of the caller's record: without the owned part and the
// start path (kept in g_startPaths).
ScanRecord tableCopy(const ScanRecord& r) {
  ScanRecord c = r;
  c.own = nullptr;
  c.startPath = strBlock{};
  return c;
}

// The pointer holds only while the table mutex is held, because an add may move the buffer.
ScanRecord* recordAt(int64_t index) { return static_cast<ScanRecord*>(memAtDA(&g_table, uint64_t(index))); }

void logNotFound() {
  logMsg(logNormal, "scanID not found!", int64_t(g_table.count), int64_t(g_table.count * sizeof(ScanRecord)),
         LOGSRC, __LINE__);
}

// Holds the table mutex for one operation.
struct tableLock {
  // The handle is 0 until the first add, so callers test tableMade before they construct this.
  uMutexGuard guard{g_tableMutex.load(std::memory_order_acquire)};
};

bool tableMade() { return g_tableMutex.load(std::memory_order_acquire) != 0; }

// The table's buffer, where leak checkers look for pointers: the DA keeps
// its own at an offset they do not read.
void* volatile g_tableBuffer = nullptr;

}  // namespace

uint32_t scnNextScanId() { return g_nextScanId.fetch_add(1, std::memory_order_relaxed); }

uHandle scanTableMutex() { return g_tableMutex.load(std::memory_order_acquire); }

statusCode scanRecordAdd(ScanRecord* record) {
  if (!record) return stFail;
  if (!tableMade()) {
    std::lock_guard<std::mutex> g(g_makeLock);
    // Checked again under the lock: of two first adders, the second finds the table made and must
    // not initialise it over the first one's.
    if (!tableMade()) {
      uHandle m = pf::mutexCreate();
      if (!m) return stFail;
      if (memInitDA(&g_table, sizeof(ScanRecord), scnTableCapacity, true) != stOk) {
        // The handle has not been published yet, so a later add starts afresh.
        pf::mutexClose(m);
        return stNoMemory;
      }
      g_tableBuffer = g_table.data;
      // Stored last: a thread that sees a nonzero handle through the acquire load also sees the
      // initialised array.
      g_tableMutex.store(m, std::memory_order_release);
    }
  }
  if (record->scanId == 0 || record->scanId == scnNoScanId) record->scanId = scnNextScanId();
  tableLock hold;
  int64_t at = -1;
  const bool replaces = memFindDA(&g_table, record->scanId, &at) == stOk;
  // A full table grows by 12 % of its capacity in whole records, by 2 when
  // that comes to 0.
  if (!replaces && g_table.count == g_table.capacity) {
    // Integer division makes small tables take the fallback: capacity 5 gives 60 / 100 = 0 and
    // grows to 7, while 100 grows to 112.
    const uint64_t step = g_table.capacity * 12 / 100;
    statusCode grown = memResize(&g_table, g_table.capacity + (step ? step : 2));
    if (grown != stOk) return grown;
  }
  ScanRecord copy = tableCopy(*record);
  statusCode st = memSortedSetDA(&g_table, copy.scanId, &copy, true);
  // Written only after a successful insert, so a failed add leaves no new path behind.
  if (st == stOk) g_startPaths[copy.scanId] = std::u16string(strView(record->startPath));
  // The resize may have moved the buffer.
  g_tableBuffer = g_table.data;
  return st;
}

statusCode scanRecordGet(uint32_t scanId, ScanRecord* out) {
  if (!out) return stFail;
  if (!tableMade()) {
    logNotFound();
    return stNotFound;
  }
  tableLock hold;
  int64_t at = -1;
  if (memFindDA(&g_table, scanId, &at) != stOk) {
    logNotFound();
    return stNotFound;
  }
  const ScanRecord& r = *recordAt(at);
  // Both fields are saved first, because the whole-record assignment below overwrites them.
  scanOwned* own = out->own;
  strBlock path = out->startPath;
  // Capacity 0 means unallocated: the caller then receives a new block, which it has to free, or
  // an empty one when no path is stored.
  if (!path.capacity) {
    auto it = g_startPaths.find(scanId);
    path = it == g_startPaths.end() || it->second.empty() ? strBlock{} : strFromView(it->second);
  }
  *out = r;
  out->own = own;
  out->startPath = path;
  return stOk;
}

statusCode scanRecordPut(const ScanRecord& record) {
  if (!tableMade()) {
    logNotFound();
    return stNotFound;
  }
  tableLock hold;
  int64_t at = -1;
  if (memFindDA(&g_table, record.scanId, &at) != stOk) {
    logNotFound();
    return stNotFound;
  }
  ScanRecord* r = recordAt(at);
  ScanRecord copy = tableCopy(record);
  if (copy.threadHandle == 0 && copy.threadId == 0) {
    copy.threadHandle = r->threadHandle;
    copy.threadId = r->threadId;
  }
  {
    // The record is overwritten in place rather than through a memory engine call, so the array's
    // own lock is taken by hand, inside the table mutex, and its cache is reset afterwards.
    uMutexGuard daLock(g_table.mutex);
    *r = copy;
  }
  memResetDACache(&g_table);
  return stOk;
}

uint64_t scanTableCount() {
  if (!tableMade()) return 0;
  tableLock hold;
  return g_table.count;
}

uint64_t scanTableCapacity() {
  if (!tableMade()) return 0;
  tableLock hold;
  return g_table.capacity;
}

// ---- the owned part ---------------------------------------------------------------------

void scnFreeSequences(scanOwned* own) {
  if (!own) return;
  memFreeDA(&own->sequences);
  strListFree(&own->sequenceNames);
  strListFree(&own->sequenceStems);
  // The index holds row numbers into the lists just freed, so it has to go with them.
  own->stems = sequenceIndex{};
}

void scanOwnedFree(scanOwned* own) {
  if (!own) return;
  memFreeDA(&own->currentFolder);
  memFreeDA(&own->itemTable);
  memFreeFDA(&own->itemData);
  scnFreeSequences(own);
  memFreeDA(&own->oldItems);
  memFreeDA(&own->oldUserItems);
  memFreeDA(&own->oldTable);
  memFreeFDA(&own->oldData);
  memFreeDA(&own->oldBlobs.entries);
  // The entries are freed before this assignment, which would otherwise drop the only pointer to
  // them.
  own->oldBlobs = blobIndex{};
  // Setting the field back to noFile keeps a second call from closing the same handle again.
  if (own->oldFile != pf::noFile) pf::closeFile(own->oldFile);
  own->oldFile = pf::noFile;
  own->oldIndex = oldItemIndex{};
  own->oldUserIndex = oldItemIndex{};
  own->oldUserByDate = false;
  own->oldTaken = false;
  memFreeDA(&own->failedFiles);
  own->settings.reset();
  own->previewWriter = nullptr;
  own->sequenceSkipNs = 0;
  // The exchange clears the pointer before the call, so a repeated free cannot hand over the same
  // object twice.
  scnFlightEnd(std::exchange(own->flight, nullptr));
}
