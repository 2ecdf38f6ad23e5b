// The registry of find-window records, its lock and the last-window cache.
#include "findui/find/model/findWindowRecords.h"

#include <cassert>
#include <cstdlib>
#include <deque>
#include <map>
#include <memory>
#include <mutex>

#include "core/log.h"
#include "core/upcalls.h"
#include "search/findEngine.h"
#include "search/queryEngine.h"

namespace {

// Keeps the find-window records in one process-wide map behind a recursive mutex, and copies and
// frees the criteria rows that records and queries hold. A record enters through findWndStore, is
// reached by window id or find id, and leaves through findWndRemove, which frees it under the
// lock. A lookup that hands out a record leaves the mutex held, so it needs a matching
// findWndUnlock; findWndLocked pairs the two. The small accessors copy single values out under
// that lock. Beside the registry sits g_cache, a snapshot of one window's handles that does not
// follow later changes to the record.
constexpr statusCode stNoWindow = 22002;

// The map's key order makes begin() the lowest window id, and holding records by unique_ptr keeps
// a record's address fixed while other entries come and go.
struct windowRegistry {
  std::recursive_mutex lock;
  std::map<uint32_t, std::unique_ptr<findWindowRec>> records;
  uint32_t nextId = findFirstWindowId;
  bool registered = false;
  // The cancel events of every window made, kept for the program's life.
  std::deque<std::atomic<uint8_t>> cancelEvents;
};

windowRegistry& registry() {
  static windowRegistry* r = new windowRegistry;  // outlives every window, also at exit
  return *r;
}

findWndCache g_cache;

void assertUiThread() { assert(shellUp().onUiThread == nullptr || shellUp().onUiThread()); }

}  // namespace

// The plain assignment first shares the buffers of from, so the owned pointers are replaced right
// after it; otherwise freeing both rows would release the same memory twice. A text without data
// becomes an empty block.
void findCopyCriterion(const findCriterion& from, findCriterion* to) {
  *to = from;
  to->value = from.value.data ? strFromView(strView(from.value)) : strBlock{};
  to->value2 = from.value2.data ? strFromView(strView(from.value2)) : strBlock{};
  to->folderSet = DA{};
  to->needles = nullptr;
  if (to->refImage) queryRetainImage(to->refImage);
}

void findCriteriaCopy(const DA& from, DA* to) {
  memInitDA(to, sizeof(findCriterion), memCountDA(&from) + 2, true);
  const auto* c = static_cast<const findCriterion*>(static_cast<const void*>(from.data));
  for (uint64_t i = 0; c && i < from.count; ++i) {
    findCriterion copy{};
    findCopyCriterion(c[i], &copy);
    memAppendDA(to, &copy);
  }
}

statusCode findAddCriterion(findQuery* q, const findCriterion& c) {
  if (!q) return stFail;
  if (!q->rows.capacity && memInitDA(&q->rows, sizeof(findCriterion), q->rowCount ? q->rowCount : 3, true) != stOk) {
    logErr(stFail, LOGSRC, __LINE__);
    return stFail;
  }
  findCriterion copy{};
  findCopyCriterion(c, &copy);
  if (!copy.text8[0]) queryFillText8(copy.text8, copy.value);
  if (memAppendDA(&q->rows, &copy) != stOk) {
    logErr(stFail, LOGSRC, __LINE__);
    // The copy never reached the list, so findCriteriaFree would not find it; its texts and its
    // hold on the picture are given back here.
    memFreeDA(&copy.value);
    memFreeDA(&copy.value2);
    queryReleaseImage(copy.refImage);
    return stFail;
  }
  return stOk;
}

void findCriteriaFree(DA* rows) {
  auto* r = static_cast<findCriterion*>(static_cast<void*>(rows->data));
  for (uint64_t i = 0; r && i < rows->count; ++i) {
    memFreeDA(&r[i].value);
    memFreeDA(&r[i].value2);
    memFreeDA(&r[i].folderSet);
    queryReleaseImage(r[i].refImage);
  }
  memFreeDA(rows);
}

findWindowRec::findWindowRec() {
  memInitDA(&catalogIds, sizeof(uint32_t), 4, false);
  memInitDA(&preparedCriteria, sizeof(findCriterion), 2, false);
  memInitDA(&resultColumns, 12, 8, false);
}

findWindowRec::~findWindowRec() {
  memFreeDA(&catalogIds);
  findCriteriaFree(&preparedCriteria);
  memFreeDA(&resultColumns);
}

statusCode findWndRegisterClass() {
  windowRegistry& r = registry();
  const std::lock_guard<std::recursive_mutex> held(r.lock);
  if (r.registered) return stOk;
  fndeStartEngine();
  // The contexts' registry goes with the program at the latest (the
  // shutdown frees it earlier; a second release does nothing).
  std::atexit([] { fndeFreeFindContexts(); });
  r.registered = true;
  r.nextId = findFirstWindowId;
  return stOk;
}

uint32_t findWndStore(std::unique_ptr<findWindowRec> rec) {
  if (!rec) return 0;
  assertUiThread();
  windowRegistry& r = registry();
  const std::lock_guard<std::recursive_mutex> held(r.lock);
  if (!rec->cancelEvent) {
    // A deque does not move its elements when it grows at the end, so cancelEvent pointers handed
    // out earlier stay valid.
    r.cancelEvents.emplace_back(0);
    rec->cancelEvent = &r.cancelEvents.back();
  }
  // The counter only moves forward here: with 3354 and 3355 given, removing 3354 still makes the
  // next new record 3356.
  if (rec->windowId == 0) rec->windowId = r.nextId++;
  const uint32_t id = rec->windowId;
  r.records[id] = std::move(rec);
  return id;
}

// With a null out this only tests that the window exists: the lock is dropped before stOk returns,
// and the caller has nothing to unlock. With out set, success leaves the mutex held.
statusCode findWndLock(uint32_t windowId, findWindowRec** out) {
  if (out) *out = nullptr;
  assertUiThread();
  windowRegistry& r = registry();
  r.lock.lock();
  auto it = windowId == findAnyWindow ? r.records.begin() : r.records.find(windowId);
  if (it == r.records.end()) {
    r.lock.unlock();
    return stNoWindow;
  }
  if (out) {
    *out = it->second.get();
  } else {
    r.lock.unlock();
  }
  return stOk;
}

statusCode findWndUnlock(findWindowRec* rec) {
  if (!rec) return stFail;
  registry().lock.unlock();
  return stOk;
}

statusCode findWndLockByFindId(const Token& t, uint32_t findId, findWindowRec** out) {
  if (out) *out = nullptr;
  if (findId == findAnyWindow) findId = t.id2;
  if (findId == findAnyWindow) return stFail;
  assertUiThread();
  windowRegistry& r = registry();
  r.lock.lock();
  for (auto& [id, rec] : r.records) {
    // Windows that have not run a find carry find id 0, so a search for 0 must match none of them.
    if (rec->findId != findId || findId == 0) continue;
    if (out) {
      *out = rec.get();
    } else {
      r.lock.unlock();
    }
    return stOk;
  }
  r.lock.unlock();
  return stNoWindow;
}

statusCode findWndRemove(uint32_t windowId) {
  findWindowRec* rec = nullptr;
  const statusCode st = findWndLock(windowId, &rec);
  if (st != stOk) return st;
  windowRegistry& r = registry();
  // The key is read from the record because the argument may be findAnyWindow, which is no key of
  // the map.
  const uint32_t id = rec->windowId;
  std::unique_ptr<findWindowRec> gone = std::move(r.records[id]);
  r.records.erase(id);
  // The cache keeps the removed id with empty handles, so a later refresh without force returns at
  // once and answers list id -1 and no window.
  if (g_cache.windowId == id) {
    g_cache = findWndCache{};
    g_cache.windowId = id;
  }
  gone.reset();
  r.lock.unlock();
  return stOk;
}

std::vector<uint32_t> findWndIds() {
  windowRegistry& r = registry();
  const std::lock_guard<std::recursive_mutex> held(r.lock);
  std::vector<uint32_t> ids;
  for (const auto& [id, rec] : r.records) ids.push_back(id);
  return ids;
}

int64_t findWndFindId(uint32_t windowId) {
  findWndLocked rec(windowId);
  return rec ? int64_t(rec->findId) : -1;
}

uint8_t findWndCriteriaShown(uint32_t windowId) {
  findWndLocked rec(windowId);
  return rec ? rec->criteriaShown : 0;
}

int64_t findWndFoundCount(uint32_t windowId) {
  uint32_t findId = 0;
  {
    findWndLocked rec(windowId);
    if (!rec || rec->running) return -1;
    findId = rec->findId;
  }
  // The engine is asked only after the scope above has given back its lock, using the find id
  // copied out of the record.
  return findId ? int64_t(fndeHitCount(findId)) : 0;
}

void findWndCacheRefresh(uint32_t windowId, bool force) {
  if (g_cache.windowId == windowId && !force) return;
  findWndCache fresh;
  fresh.windowId = windowId;
  findWindowRec* rec = nullptr;
  if (findWndLock(windowId, &rec) == stOk) {
    fresh.window = rec->window;
    // A record without a list holds 0, which becomes -1 here, the same answer as for a window that
    // has no record.
    fresh.resultsListId = rec->resultsListId ? int64_t(rec->resultsListId) : -1;
    fresh.statusBar = rec->ownStatusBar;
    fresh.progressBar = rec->progressBar;
    fresh.cancelEvent = rec->cancelEvent;
    findWndUnlock(rec);
  }
  g_cache = fresh;
}

const findWndCache& findWndCached() { return g_cache; }

int64_t findWndListViewId(uint32_t windowId) {
  findWndCacheRefresh(windowId, false);
  return g_cache.resultsListId;
}

QPointer<QWidget> findWndHwnd(uint32_t windowId) {
  findWndCacheRefresh(windowId, false);
  return g_cache.window;
}

// The cancel events and the registered flag stay: pointers taken earlier remain valid, and a
// following findWndRegisterClass does not start the engine again.
void findWndResetForTests() {
  windowRegistry& r = registry();
  const std::lock_guard<std::recursive_mutex> held(r.lock);
  r.records.clear();
  r.nextId = findFirstWindowId;
  g_cache = findWndCache{};
}
