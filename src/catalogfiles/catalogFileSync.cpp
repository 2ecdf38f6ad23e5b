// catalogFile: the sync thread, its pause and its periodic save.
#include "catalogfiles/catalogFileSync.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "catalogfiles/catalogFileStorage.h"
#include "core/appEvents.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbSave.h"
#include "database/dbTokenLists.h"
#include "database/dbWalks.h"
#include "platform/thisProcess.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "prefs/optionsConfig.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

// Shared by the thread and whoever stops it: both hold it through a shared_ptr, so the flag
// outlives the thread's record in the table.
struct syncThreadEnd {
  std::atomic<bool> ended{false};
};

namespace {

// ---- hooks -----------------------------------------------------------------------------------

statusCode defLoadAllQueries() { return stOk; }
void defCheckUpdate() {}

// constinit has the table filled in at compile time, so a hook can be registered or called during
// static initialisation.
constinit serviceTable<lsSyncHooks> g_hooks{{lsAs, defLoadAllQueries, defCheckUpdate}};

// ---- the table -------------------------------------------------------------------------------

constexpr uint32_t kStepMs = 1111;
constexpr uint32_t kPausePollMs = 1500;
constexpr uint32_t kIterationMs = 22000;
constexpr uint32_t kSaveBetweenPassesMs = 60000;
constexpr uint32_t kSaveInPassMs = 120000;
constexpr int64_t kLogSizeLimit = 176000000;

std::mutex g_lock;                       // syncThreads, the id counter and the pause count
std::condition_variable g_wake;          // the last resume, an abort
std::vector<syncThreadRec>* g_threads;   // made with the first start; never freed
uint32_t g_idCounter = 0;
uint32_t g_pauses = 0;
uint32_t g_still = 0;                    // the sync id of the thread while it sleeps or waits out a pause
std::condition_variable g_stillChanged;  // g_still set, a record removed
std::vector<uint32_t> g_queued;          // folders handed over by lsQueueAutoSync

// The caller must hold g_lock, and the pointer is good only while it stays held: a push_back or
// erase by another thread can move the records. Id 0 matches nothing, because the first start
// hands out 1.
syncThreadRec* findLocked(uint32_t syncId) {
  if (!g_threads) return nullptr;
  for (syncThreadRec& r : *g_threads)
    if (r.syncId == syncId) return &r;
  return nullptr;
}

// A missing record counts as aborted, so a thread whose record is gone stops instead of running on
// without signals.
bool abortedLocked(uint32_t syncId) {
  const syncThreadRec* r = findLocked(syncId);
  return !r || pf::eventIsSet(r->abortEvent);
}

bool aborted(uint32_t syncId) {
  std::lock_guard g(g_lock);
  return abortedLocked(syncId);
}

void post(uint32_t event, int64_t value, const Token* t = nullptr) {
  shellUp().postMessage(event, const_cast<Token*>(t), value);
}

// Unsigned subtraction stays right when the tick counter wraps: from 4294967000 to 500 it gives
// 796.
uint32_t since(uint32_t tick) { return dbTick() - tick; }

// The "verifying catalogs..." pass before the first folder pass.
void startupChecks() {
  post(appEventSyncCheckCatalogs, 0);
  logMsg(logDetail, "verifying catalogs...", dbCatFldCount(), dbCatCount(), LOGSRC, __LINE__);
  catVerify();
  dbSleep(223);
  post(appEventSyncCheckSmartFolders, 0);
  lsSyncUp().loadAllQueries();
  post(appEventSyncTextClear2, 1);
}

// The folders handed over by other threads, each passed over once (ignoring
// the setting, not the start-up pass).
void queuedPasses(uint32_t syncId) {
  for (;;) {
    uint32_t folderId;
    {
      // The lock covers only the queue. It has to be released before the pass, since
      // lsSyncWaitPaused takes the same non-recursive mutex.
      std::lock_guard g(g_lock);
      if (g_queued.empty()) return;
      folderId = g_queued.front();
      // Taken out before the pass, so a folder queued again while it is being synced gets another
      // pass.
      g_queued.erase(g_queued.begin());
    }
    if (lsSyncWaitPaused(syncId)) return;
    catFld* r = nullptr;
    // The folder may have been deleted since it was queued; its id is then dropped and the next
    // one is tried.
    if (dbFindCatFld(folderId, &r) != stOk) continue;
    const Token folder{tokenKindCatFolder, folderId, tokenNoId, tokenNoId, dbCatFldParent(folderId)};
    lsSyncUp().autoSync(folder, true, false, true, syncId);
  }
}

// One AutoSync pass over every catalog folder in list order.
void folderPass(uint32_t syncId, bool startup, bool newInBigFolders, bool autoSyncFlag, uint32_t* pauseMs,
                uint32_t* lastSave) {
  DA list{};
  dbListCatFldTokens(&list, false);
  catsOnline();
  const Token* folders = reinterpret_cast<const Token*>(list.data);
  for (uint64_t i = 0; i < list.count; ++i) {
    if (lsSyncWaitPaused(syncId)) break;
    // Handed-over folders go ahead of the next one in the list, so they need not wait for the
    // whole pass to finish.
    queuedPasses(syncId);
    // The setting is read again for each folder, so switching it off ends a running pass; the
    // start-up pass goes on regardless. Leaving by break, not return, still clears the status text
    // and frees the list.
    if (!startup && !optGetBool(prfUseAutoSync)) break;
    const Token folder{tokenKindCatFolder, folders[i].id1, tokenNoId, tokenNoId, folders[i].id4};
    lsSyncUp().autoSync(folder, startup, startup, newInBigFolders, syncId);
    if (lsSyncWaitPaused(syncId)) break;
    if (!startup) {
      if (!optGetBool(prfUseAutoSync)) break;
      *pauseMs = optGetInt(prfAutoSyncDelay);
      // A long pass saves on its way, at twice the interval used between passes. The start-up pass
      // skips this, and its pauseMs of 0 makes the sleep below return at once.
      if (since(*lastSave) > kSaveInPassMs) {
        lsdc(false);
        *lastSave = dbTick();
      }
    }
    lsSyncSleep(syncId, *pauseMs, autoSyncFlag);
  }
  post(appEventSyncTextClear, 0);
  memFreeDA(&list);
}

// A log that cannot be examined counts as an oversized one.
void checkLogSize() {
  if (optGetInt(prfLoggingLevel) == 0 || optGetBool(prfLogKeepArchives)) return;
  strBlock path = optGetString(prfLogFilePath, false);
  // Only a successful open and size query can clear this. A file of exactly 176000000 bytes still
  // passes; an empty path leaves it set.
  bool big = true;
  pf::fileHandle fd = pf::noFile;
  if (strLength(path) && feOpen(path, &fd, false, 0, false) == stOk) {
    int64_t size = 0;
    if (feHandleSize(fd, &size) == stOk && size <= kLogSizeLimit) big = false;
    feClose(fd);
  }
  memFreeDA(&path);
  if (!big) return;
  optSetBool(prfLogKeepArchives, 1);
  optSetBool(prfLogRemoveOldArchives, 1);
}

void startupHousekeeping() {
  lsCleanTemp(0, 0);
  optPruneArchives(0);
  logPruneArchives(0, 0);
  logTurnover(0);
  if (!optGetBool(prfCheckUpdatesAuto)) return;
  // Both are minute counts.
  const uint32_t now = cnvNowRwTime(true), last = optGetInt(prfLastUpdateCheck);
  if (last < now && now - last > 2592000) lsSyncUp().checkUpdate();
}

void laterHousekeeping(uint32_t* lastSave) {
  checkLogSize();
  logTurnover(240);
  logPruneArchives(0, 1440);
  optPruneArchives(1440);
  lsCleanTemp(1440, 1440);
  if (since(*lastSave) > kSaveBetweenPassesMs) {
    lsdc(false);
    *lastSave = dbTick();
  }
}

// Body of the detached thread. Each iteration does a folder pass or an idle sleep, then the queued
// folders, then housekeeping. Each lsSyncSleep is followed by lsSyncWaitPaused before catalog work
// resumes; lsSyncThreadWaitStill relies on that, because it counts a sleeping thread as still.
void syncThread(uint32_t syncId) {
  std::shared_ptr<syncThreadEnd> end;
  uint32_t threadId = 0;
  {
    // The creator holds g_lock until the record is in the table and the thread is started, so this
    // lookup waits for it and finds the record unless it was removed.
    std::lock_guard g(g_lock);
    if (syncThreadRec* r = findLocked(syncId)) {
      r->threadId = static_cast<uint32_t>(pf::threadId());
      threadId = r->threadId;
      // Kept locally because the record, with its own reference, is removed before the flag is set
      // at the end.
      end = r->handle;
    }
  }
  logFmt(logDetail, LOGSRC, __LINE__, "starting syncThread... (%lu/%lu/%lums)", syncId, threadId,
         optGetInt(prfAutoSyncDelay));
  // (Windows initialised COM here; nothing of the kind is needed.)
  bool startup = true;
  uint32_t lastSave = 0;
  for (;;) {
    uint32_t pauseMs = 0;
    bool newInBigFolders = false, autoSyncFlag = false, pass = true;
    const uint32_t began = dbTick();
    if (startup) {
      startupChecks();
      autoSyncFlag = true;
      // With the setting on, big folders are left to the later iterations, which pass true. With
      // it off no regular pass follows, so the start-up pass takes their new catalogs itself.
      newInBigFolders = !optGetBool(prfUseAutoSync);
    } else {
      pauseMs = optGetInt(prfAutoSyncDelay);
      if (optGetBool(prfUseAutoSync)) {
        autoSyncFlag = true;
        newInBigFolders = true;
      } else {
        pauseMs = kIterationMs;
        // Idle iteration: the clear flag lets this sleep, and those further down, end after one
        // step once the setting is switched on, so AutoSync begins soon afterwards.
        lsSyncSleep(syncId, kIterationMs, false);
        pass = false;
      }
    }
    if (pass) folderPass(syncId, startup, newInBigFolders, autoSyncFlag, &pauseMs, &lastSave);
    if (lsSyncWaitPaused(syncId)) break;
    queuedPasses(syncId);
    post(appEventSyncTextClear, 1);
    lsSyncSleep(syncId, pauseMs, autoSyncFlag);
    if (lsSyncWaitPaused(syncId)) break;
    if (startup) {
      startupHousekeeping();
      startup = false;
    } else {
      laterHousekeeping(&lastSave);
    }
    // Sleeps the full interval, not the remainder: an iteration that took 5000 ms is followed by
    // 19 steps of 1111 ms, 21109 ms more.
    if (since(began) < kIterationMs) lsSyncSleep(syncId, kIterationMs, autoSyncFlag);
    if (lsSyncWaitPaused(syncId)) break;
  }
  post(appEventSyncTextClear, 0);
  // The order matters: the record goes first, so no signal can reach closed events, and the flag
  // is set last, so a stopper that sees it knows the final log line is written.
  lsRemoveSyncThread(syncId);
  logMsg(logDetail, "sync thread ended.", syncId, 0, LOGSRC, __LINE__);
  if (end) end->ended.store(true, std::memory_order_release);
}

// The caller must hold g_lock. The pause event starts out set when pauses are already held, so a
// thread started during a pause keeps still from its first check.
statusCode createLocked() {
  const uHandle abortEvent = pf::eventCreate(false), pauseEvent = pf::eventCreate(g_pauses > 0);
  if (!abortEvent || !pauseEvent) {
    pf::eventClose(abortEvent);
    pf::eventClose(pauseEvent);
    logErr(stFail, LOGSRC, __LINE__);
    return stFail;
  }
  if (!g_threads) {
    g_threads = new std::vector<syncThreadRec>();
    g_threads->reserve(2);
  }
  const uint32_t id = ++g_idCounter;
  syncThreadRec r;
  r.syncId = id;
  r.handle = std::make_shared<syncThreadEnd>();
  r.abortEvent = abortEvent;
  r.pauseEvent = pauseEvent;
  r.tag = lsSyncTag;
  // Pushed before the thread starts, because the thread looks itself up by id.
  g_threads->push_back(r);  // ids only grow: the table stays sorted
  try {
    std::thread(syncThread, id).detach();
  } catch (...) {
    // The counter is not taken back: g_idCounter then names no record, lookups of the current
    // thread find none, and the next start uses a fresh id.
    g_threads->pop_back();
    pf::eventClose(abortEvent);
    pf::eventClose(pauseEvent);
    logMsg(logNormal, "syncThread could not be started", id, 0, LOGSRC, __LINE__);
    return stFail;
  }
  return stOk;
}

// Takes void* to serve as the callback of waitDelivering. The acquire load pairs with the release
// store at the thread's end, so whatever the thread wrote before it is visible here.
bool ended(void* end) { return static_cast<syncThreadEnd*>(end)->ended.load(std::memory_order_acquire); }

}  // namespace

const lsSyncHooks& lsSyncUp() { return g_hooks.get(); }
void lsSetSyncHooks(const lsSyncHooks* t) {
  if (t)
    g_hooks.merge(*t);
  else
    g_hooks.set(nullptr);
}

// ---- the pause count ------------------------------------------------------------------------

void lsSyncThreadPause() {
  std::lock_guard g(g_lock);
  // Counted even when no thread exists; createLocked reads the count for the next one. Setting the
  // event does not wait: a caller that needs the thread at rest calls lsSyncThreadWaitStill
  // afterwards.
  ++g_pauses;
  if (syncThreadRec* r = findLocked(g_idCounter)) pf::eventSet(r->pauseEvent);
}

void lsSyncThreadResume() {
  std::lock_guard g(g_lock);
  // A resume without a matching pause is ignored; decrementing 0 would wrap to a huge count. With
  // two pauses held, the first resume leaves 1 and the thread stays paused.
  if (g_pauses == 0) return;
  if (--g_pauses > 0) return;
  if (syncThreadRec* r = findLocked(g_idCounter)) pf::eventReset(r->pauseEvent);
  g_wake.notify_all();
}

uint32_t lsSyncThreadPauses() {
  std::lock_guard g(g_lock);
  return g_pauses;
}

// True once the current thread sleeps or waits out a pause, or when there is none; false if
// boundMs passes first. The answer lasts only while the caller holds a pause, since a sleeping
// thread otherwise goes back to work.
bool lsSyncThreadWaitStill(uint32_t boundMs) {
  std::unique_lock l(g_lock);
  return g_stillChanged.wait_for(l, std::chrono::milliseconds(boundMs), [] {
    const syncThreadRec* r = findLocked(g_idCounter);
    return !r || g_still == r->syncId;
  });
}

// ---- start and stop ---------------------------------------------------------------------------

statusCode lsStartSyncThread(bool) {
  std::lock_guard g(g_lock);
  if (const syncThreadRec* r = findLocked(g_idCounter); r && r->pauseEvent) return stOk;
  return createLocked();
}

statusCode lsCreateSyncThread() {
  std::lock_guard g(g_lock);
  return createLocked();
}

// Works in two locked steps so that the log line is written without the lock. No record pointer is
// carried across the gap, only the id.
bool lsStopSyncThread(uint32_t boundMs) {
  uint32_t id = 0, threadId = 0;
  {
    std::lock_guard g(g_lock);
    const syncThreadRec* r = findLocked(g_idCounter);
    if (!r) return true;
    id = r->syncId;
    threadId = r->threadId;
  }
  logMsg(logDetail, "aborting SyncThread...", id, threadId, LOGSRC, __LINE__);
  std::shared_ptr<syncThreadEnd> end;
  {
    std::lock_guard g(g_lock);
    // Looked up by the saved id, not the counter, so a thread started in between is not aborted by
    // mistake.
    syncThreadRec* r = findLocked(id);
    if (!r) return true;  // it ended meanwhile
    pf::eventSet(r->abortEvent);
    pf::eventReset(r->pauseEvent);
    // This reference keeps the flag valid for the wait below, even after the thread has erased its
    // record.
    end = r->handle;
    g_wake.notify_all();
  }
  if (ended(end.get())) return true;
  if (boundMs == 0) return false;
  // Delivery must go on during the wait: the thread may be inside a sent event that the waiting
  // thread has to handle, and a plain block would stall both until the bound.
  if (uiUp().waitDelivering(ended, end.get(), boundMs)) return true;
  logMsg(logNormal, "sync thread did not end in time.", id, boundMs, LOGSRC, __LINE__);
  return false;
}

bool lsAbortSyncThread(bool wait) { return lsStopSyncThread(wait ? 3000 : 0); }

// ---- what the thread and AutoSync ask ---------------------------------------------------------

bool lsAsStop(uint32_t syncId, bool ignoreSetting) {
  {
    std::lock_guard g(g_lock);
    const syncThreadRec* r = findLocked(syncId);
    if (!r || pf::eventIsSet(r->abortEvent) || pf::eventIsSet(r->pauseEvent)) return true;
  }
  return !ignoreSetting && !optGetBool(prfUseAutoSync);
}

bool lsSyncIsPaused(uint32_t syncId) {
  std::lock_guard g(g_lock);
  const syncThreadRec* r = findLocked(syncId);
  return r && pf::eventIsSet(r->pauseEvent);
}

syncThreadRec lsFindSyncThread(uint32_t syncId) {
  size_t count = 0;
  {
    std::lock_guard g(g_lock);
    // Returned by value, as a pointer would not outlast the lock. The copy keeps the end flag
    // alive, but its two events are closed when the record is removed.
    if (const syncThreadRec* r = findLocked(syncId)) return *r;
    count = g_threads ? g_threads->size() : 0;
  }
  logErr(count ? stNotFound : stFail, LOGSRC, __LINE__);
  logMsg(logNormal, "syncThreadID not found...", syncId, static_cast<int64_t>(count), LOGSRC, __LINE__);
  return syncThreadRec{};
}

namespace {

// The thread is still while it sleeps: it looks at the pause before it
// works again.
class stillWhile {
 public:
  explicit stillWhile(uint32_t syncId) : syncId_(syncId) {
    std::lock_guard g(g_lock);
    g_still = syncId;
    g_stillChanged.notify_all();
  }
  ~stillWhile() {
    std::lock_guard g(g_lock);
    // Cleared only if it is still this thread's id; a newer thread may have entered its own
    // meanwhile.
    if (g_still == syncId_) g_still = 0;
  }
  stillWhile(const stillWhile&) = delete;
  stillWhile& operator=(const stillWhile&) = delete;

 private:
  const uint32_t syncId_;
};

}  // namespace

void lsSyncSleep(uint32_t syncId, uint32_t ms, bool autoSyncFlag) {
  if (ms == 0 || aborted(syncId)) return;
  const stillWhile still(syncId);
  // Whole steps only: 22000 ms gives 19 steps, and a delay below 1111 ms gives none. An abort is
  // noticed within one step; a pause does not cut the sleep short.
  for (uint32_t steps = ms / kStepMs; steps > 0; --steps) {
    dbSleep(kStepMs);
    if (aborted(syncId)) return;
    if (!autoSyncFlag && optGetBool(prfUseAutoSync)) return;
  }
}

// Returns true when the thread must end, false when it may work. Abort is tested before pause, so
// it gets through whatever the pause count.
bool lsSyncWaitPaused(uint32_t syncId) {
  std::unique_lock l(g_lock);
  const auto leave = [&](bool result) {
    // Runs under the lock on both ways out, so the thread is no longer reported as still by the
    // time it resumes work.
    if (g_still == syncId) g_still = 0;
    return result;
  };
  for (;;) {
    // Looked up anew on each turn, because wait_for releases the lock and the table may change.
    // The turn also absorbs spurious wake-ups; the timeout only bounds how long a change can go
    // unnoticed.
    const syncThreadRec* r = findLocked(syncId);
    if (!r || pf::eventIsSet(r->abortEvent)) return leave(true);
    if (!pf::eventIsSet(r->pauseEvent)) return leave(false);
    if (g_still != syncId) {
      g_still = syncId;
      g_stillChanged.notify_all();
    }
    g_wake.wait_for(l, std::chrono::milliseconds(kPausePollMs));
  }
}

void lsRemoveSyncThread(uint32_t syncId) {
  std::lock_guard g(g_lock);
  if (!g_threads) return;
  for (auto it = g_threads->begin(); it != g_threads->end(); ++it) {
    if (it->syncId != syncId) continue;
    pf::eventClose(it->abortEvent);
    pf::eventClose(it->pauseEvent);
    g_threads->erase(it);
    // Wakes lsSyncThreadWaitStill, for which a vanished current record counts as still.
    g_stillChanged.notify_all();
    return;
  }
}

void lsQueueAutoSync(uint32_t folderId) {
  std::lock_guard g(g_lock);
  // Duplicates are dropped only while the first entry is still waiting; the order of arrival is
  // kept.
  if (std::find(g_queued.begin(), g_queued.end(), folderId) == g_queued.end()) g_queued.push_back(folderId);
}

uint32_t lsCurrentSyncId() {
  std::lock_guard g(g_lock);
  return g_idCounter;
}

uint32_t lsSyncThreadCount() {
  std::lock_guard g(g_lock);
  return g_threads ? static_cast<uint32_t>(g_threads->size()) : 0;
}

// ---- the periodic save ------------------------------------------------------------------------

statusCode lsdc(bool quiet) {
  post(appEventSyncSaveCatalogs, 0);
  uint32_t t = dbTick();
  dbSaveAllChanged();
  // Measured before the sleep that follows, so the logged figure covers the save alone.
  const uint32_t saveMs = since(t);
  dbSleep(446);
  post(appEventSyncTextClear2, 0);
  if (optGetBool(prfScnShowPerformanceStats) || optGetBool(prfShowDebugMenu)) catsOnline();
  if (!optGetBool(prfDoAutoUpdate)) {
    if (!quiet) logMsg(logDetail, "lsdc: saving open catalog changes...", saveMs, 0, LOGSRC, __LINE__);
    return stOk;
  }
  post(appEventAutoUpdateRunning, 0);
  post(appEventObjectChanged, 0);  // sent: the item views refresh before the hand-over
  t = dbTick();
  dbAutoUpdate().handOver();
  const uint32_t handOverMs = since(t);
  dbSleep(446);
  post(appEventSyncTextClear2, 1);
  if (!quiet)
    logMsg(logDetail, "lsdc: saving open catalog changes & handling AutoUpdate...", saveMs, handOverMs, LOGSRC,
           __LINE__);
  return stOk;
}
