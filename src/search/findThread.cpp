// The find thread: one run of a find over its search list, the search of one
// catalog, the notices of a run, and starting, joining and ending runs.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "core/serviceTable.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "database/dbTokenValues.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

constexpr statusCode stNoCriteria = 22423;
constexpr statusCode stNoCatalogs = 22424;
constexpr statusCode stNotRegistered = 22002;
constexpr statusCode stBulkImport = 22003;

// ---- the hooks of a run -----------------------------------------------------------------------------

int catalogMatches(findContext* run, uint32_t catId, const CatHeader* h) { return fndeTestCatalog(run, catId, h) ? 1 : 0; }
void noWindow(uint32_t, const Token&) {}

constinit serviceTable<fndeRunHooks> g_runHooks{
    {catalogMatches, fndeWalkCatalog, fndeFindInFoundItems, noWindow, fndeFindInFolder}};

// ---- the runs -------------------------------------------------------------------------------------------

struct runRecord {
  std::thread thread;
  bool ended = false;
  bool folder = false;  // a find in folder
  statusCode status = 0;
  std::atomic<uint8_t> stop{0};  // the engine's own cancel (shutdown, fndeCancelRun)
  // A record dropped with its thread still joinable (the program's end
  // without a shutdown) joins an ended thread and lets a running one go.
  ~runRecord() {
    if (!thread.joinable()) return;
    if (ended)
      thread.join();
    else
      thread.detach();
  }
};

std::mutex g_runsLock;
std::condition_variable g_runEnded;
std::map<uint32_t, std::unique_ptr<runRecord>> g_runs;

// The run's own stop, set by the shutdown (fndeThreadStop).
bool cancelled(const findContext& c) {
  const std::atomic<uint8_t>* stop = fndeThreadStop();
  return (c.cancel && c.cancel->load(std::memory_order_acquire)) || (stop && stop->load(std::memory_order_acquire));
}

uint32_t elapsedMs(std::chrono::steady_clock::time_point since) {
  return uint32_t(std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - since).count());
}

// ---- the run's own copy of the request ----------------------------------------------------------------

void copyDA(const DA& from, DA* to) {
  *to = DA{};
  if (from.data) memCopyDA(&from, to);
}

// A deep copy of what the run reads: the request's lists and texts. The
// compiled state, folder sets and prepared texts are the run's own.
findContext runCopyOf(const findContext& c) {
  findContext r = c;
  r.hits = nullptr;
  r.compiled = DA{};
  r.searchList = DA{};
  copyDA(c.selectedCatalogs, &r.selectedCatalogs);
  copyDA(c.criteria, &r.criteria);
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(r.criteria.data));
  for (uint64_t i = 0; rows && i < r.criteria.count; ++i) {
    const auto* src = static_cast<const findCriterion*>(static_cast<const void*>(c.criteria.data)) + i;
    copyDA(src->value, &rows[i].value);
    copyDA(src->value2, &rows[i].value2);
    rows[i].folderSet = DA{};
    rows[i].needles = nullptr;
    if (rows[i].refImage) queryRetainImage(rows[i].refImage);
  }
  return r;
}

void freeRunCopy(findContext* r) {
  fndeReleaseCompiled(r);
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(r->criteria.data));
  for (uint64_t i = 0; rows && i < r->criteria.count; ++i) {
    memFreeDA(&rows[i].value);
    memFreeDA(&rows[i].value2);
    memFreeDA(&rows[i].folderSet);
    queryReleaseImage(rows[i].refImage);
  }
  memFreeDA(&r->criteria);
  memFreeDA(&r->selectedCatalogs);
  memFreeDA(&r->searchList);
}

// The sync thread's pause held by one run.
class syncPause {
 public:
  void take() {
    if (held_) return;
    lsSyncThreadPause();
    held_ = true;
  }
  ~syncPause() {
    if (held_) lsSyncThreadResume();
  }

 private:
  bool held_ = false;
};

// Loads the next catalog of the list on a thread of its own while the
// current one is walked: only with more than one walk worker, for a catalog
// not in memory that fits in the quota with the catalogs loaded. The catalog
// carries the search mark while it loads, so that no quota unloads it then.
class readAhead {
 public:
  readAhead(findContext* run, uint32_t catId) : run_(run) {
    if (catId == tokenNoId || fndeWalkWorkers() == 1 || cancelled(*run)) return;
    if (dbCatIsLoaded(catId) || dbCatTestUse(catId, catUseImport)) return;
    const CatHeader* h = dbFindCatPtr(catId);
    if (!h) return;
    const uint64_t size = h->itemCount * sizeof(itemInfo) + h->inSize;
    if (dbCatDataBytes() + size > lsMemQuota()) return;
    try {
      thread_ = std::thread([this, catId] {
        dbCatUseMark loading(catId, catUseSearched);
        if (dbCatFiles().loadCatData(catId, 1, 1) == stOk && dbCatIsLoaded(catId)) loaded_ = catId;
      });
    } catch (const std::system_error&) {
    }
  }
  ~readAhead() { join(); }
  readAhead(const readAhead&) = delete;
  readAhead& operator=(const readAhead&) = delete;
  void join() {
    if (!thread_.joinable()) return;
    thread_.join();
    if (loaded_ != tokenNoId) run_->readAhead = loaded_;
  }

 private:
  findContext* run_;
  std::thread thread_;
  uint32_t loaded_ = tokenNoId;
};

// The end of a run (step 12): the end notices unless cancelled, the log
// lines, and the cancel event reset.
statusCode endRun(const findContext& c, statusCode st, std::chrono::steady_clock::time_point start) {
  const bool wasCancelled = cancelled(c);
  if (!wasCancelled) {
    fndeNotify(32803, c, 0, 1, 1);
    fndeNotify(32805, c, 0);
    fndeNotify(32804, c, 0, 1, 0xFFFF);
    if (st == stOk && optGetBool(prfPlaySound)) shellUp().postMessage(32880, nullptr, 0);
    fndeNotify(32806, c, 0);
    if (st != stOk && st != -1) shellUp().postMessage(32889, nullptr, st);
  }
  uint32_t catalogsWithHits = 0;
  const uint32_t hits = fndeHitCount(c.findId, &catalogsWithHits);
  const uint32_t ms = elapsedMs(start);
  logMsg(logNormal, "find completed", c.findId, ms, LOGSRC, __LINE__);
  logMsg(logNormal, "elapsed time..(in secs), nItems", ms / 1000, hits, LOGSRC, __LINE__);
  logFmt(logNormal, LOGSRC, __LINE__, "found %lu items in %lu catalogs.", uint64_t(hits), uint64_t(catalogsWithHits));
  if (c.cancel) c.cancel->store(0);
  return st;
}

}  // namespace

const fndeRunHooks& fndeRun() { return g_runHooks.get(); }
void fndeSetRunHooks(const fndeRunHooks* t) { g_runHooks.set(t); }

bool fndeRunCancelled(const findContext* run) { return run && cancelled(*run); }

// ---- notices ------------------------------------------------------------------------------------------------

void fndeNotify(uint32_t event, const findContext& c, uint32_t count, uint16_t first, uint16_t second, uint16_t flag) {
  findNotice n{c.windowId, c.findId, count, 0, first, second, flag};
  shellUp().postMessage(event, &n, 0);
}

statusCode fndePostHitCounts(uint32_t findId, findContext* ctx) {
  findContext* c = ctx;
  if (!c && fndeGetFindCtx(findId, &c) != stOk) return stNotRegistered;
  if (c->hits && !c->hits->list.empty()) {
    fndeNotify(32808, *c, c->nextHitId);
    fndeNotify(32802, *c, uint32_t(c->hits->list.size()));
  }
  if (!ctx) fndeReleaseFindCtx(c);
  return stOk;
}

// ---- one run ---------------------------------------------------------------------------------------------

statusCode fndeFindThread(uint32_t findId) {
  const auto start = std::chrono::steady_clock::now();
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return stNotRegistered;
  logMsg(logNormal, "find starting", findId, int64_t(dbTick()), LOGSRC, __LINE__);
  logMsg(logDetail, "hFindDlgWnd", c->windowId, int64_t(c->windowHandle), LOGSRC, __LINE__);

  // The run's own copy, compiled; the registered context stays as the window made it.
  findContext run = runCopyOf(*c);
  statusCode st = fndeCompileCriteria(&run);
  if (st != stOk) {
    fndeReleaseFindCtx(c);
    const statusCode end = endRun(run, st, start);
    freeRunCopy(&run);
    return end;
  }

  if (run.mode == scopeFoundItems) {
    logMsg(logNormal, "find in found items...", findId, 0, LOGSRC, __LINE__);
    fndeReleaseFindCtx(c);
    fndeRun().findInFoundItems(&run);
    fndeNotify(32803, run, 0, 1, 0xFFFF);
    fndeNotify(32805, run, 0);
    fndeNotify(32804, run, 0, 1, 0xFFFF);
    if (!cancelled(run) && optGetBool(prfPlaySound)) shellUp().postMessage(32880, nullptr, 0);
    logMsg(logNormal, "find found ended", findId, run.windowId, LOGSRC, __LINE__);
    logMsg(logNormal, "elapsed time..:", elapsedMs(start), 0, LOGSRC, __LINE__);
    freeRunCopy(&run);
    return stOk;
  }

  syncPause pause;
  pause.take();
  if ((st = fndeBuildSearchList(&run)) != stOk) logErr(st, LOGSRC, __LINE__, findId);
  const uint64_t listCount = run.searchList.data ? run.searchList.count : 0;
  if (listCount == 0) {
    fndeReleaseFindCtx(c);
    const statusCode end = endRun(run, stNoCatalogs, start);
    freeRunCopy(&run);
    return end;
  }
  if (!c->hits) c->hits = new findHitStore();
  c->lastHitCatalog = c->lastHitItem = tokenNoId;
  c->lastListNotice = dbTick();
  run.lastHitCatalog = run.lastHitItem = tokenNoId;
  fndeReleaseFindCtx(c);

  fndeNotify(32799, run, uint32_t(listCount));
  fndeNotify(32802, run, 0);
  const auto* list = static_cast<const searchEntry*>(static_cast<const void*>(run.searchList.data));
  run.readAhead = tokenNoId;
  std::vector<uint32_t> ids;
  for (uint64_t i = 0; i < listCount && i < run.searchList.count; ++i) ids.push_back(list[i].catalogId);
  fndeWalkAhead ahead(&run);
  for (uint64_t i = 0; i < listCount && i < run.searchList.count; ++i) {
    if (list[i].catalogId == tokenNoId) break;
    uint32_t folder = 0;
    dbCatParentFolder(list[i].catalogId, &folder);
    // The small catalogs in memory that follow are walked side by side meanwhile.
    ahead.start(ids.data() + i + 1, uint32_t(ids.size() - i - 1));
    readAhead next(&run, i + 1 < listCount && i + 1 < run.searchList.count ? list[i + 1].catalogId : tokenNoId);
    fndeSearchCatalog(&run, Token{tokenKindCatalog, folder, list[i].catalogId, tokenNoId, 0});
    next.join();
    if (cancelled(run)) break;
    fndePostHitCounts(findId, nullptr);
    fndeNotify(32800, run, uint32_t(listCount - i - 1));
  }
  // A catalog loaded ahead that the run did not reach goes again.
  if (run.readAhead != tokenNoId) dbUnloadCatalog(run.readAhead, true, true, nullptr);
  st = stOk;
  if (!cancelled(run)) {
    if (fndeGetFindCtx(findId, &c) == stOk) {
      fndePostHitCounts(findId, c);
      fndeReleaseFindCtx(c);
    } else {
      st = stNotRegistered;
    }
  }
  const statusCode end = endRun(run, st, start);
  freeRunCopy(&run);
  return end;
}

// ---- one catalog ----------------------------------------------------------------------------------------------

statusCode fndeSearchCatalog(findContext* run, const Token& catalog) {
  if (!run || catalog.kind != tokenKindCatalog) return -1;
  const uint32_t catId = catalog.id2;
  statusCode st = stOk;
  if (tokenIsValidKind(catalog)) {
    const CatHeader* h = dbGetCatPtr(catId);
    if (!h) {
      logMsg(logNormal, "Catalog (ID/index) NOT found!", catId, -1, LOGSRC, __LINE__);
      st = stNotRegistered;
    }
    if (fndeRun().testCatalog(run, catId, h) == 1) fndeAddHit(run->findId, catalog);
  }
  if (cancelled(*run)) return -1;
  if (dbCatTestUse(catId, catUseImport) && dbGetCatPtr(catId)) {
    logFmt(logNormal, LOGSRC, __LINE__,
           "findEngine: disregarding catID %lu at this time due to it currently undergoing a bulk import right now!",
           uint64_t(catId));
    return stBulkImport;
  }
  {
    strBlock name = dbTokenText(catalog, 101, 0, -1);
    logFmt(logDetail, LOGSRC, __LINE__, "search Catalog ... %s (%lu)", strViewToUtf8(strView(name)), uint64_t(catId));
    memFreeDA(&name);
  }
  if (run->mode == scopeCatalogMetadata) return st;

  const auto start = std::chrono::steady_clock::now();
  // The mark first, so that no memory quota unloads the catalog between its
  // load and its walk; two finds over one catalog each hold a count.
  dbCatUseMark searching(catId, catUseSearched);
  bool loadedHere = run->readAhead == catId;
  if (loadedHere) run->readAhead = tokenNoId;
  if (!dbCatIsLoaded(catId)) {
    // One thread loads a catalog at a time: when another find (or its read-ahead) holds the load, the
    // run waits for that load rather than walking an empty catalog, and loads itself when it failed.
    statusCode lst = stOk;
    for (int attempt = 0; attempt < 2 && !dbCatIsLoaded(catId); ++attempt) {
      lst = dbCatFiles().loadCatData(catId, 1, 1);
      for (int i = 0; i < 120000 && !dbCatIsLoaded(catId) && (dbCatUseFlags(catId) & catUseLoading); ++i) {
        if (cancelled(*run)) return -1;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
      }
    }
    if (!dbCatIsLoaded(catId)) logErr(lst != stOk ? lst : stFail, LOGSRC, __LINE__, catId);
    loadedHere = true;
  }
  const uint32_t before = fndeHitCount(run->findId);
  const CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logMsg(logNormal, "Catalog (ID/index) NOT found!", catId, -1, LOGSRC, __LINE__);
    st = stNotRegistered;
  } else {
    run->catalogId = catId;
    run->utf8 = (h->flags & catFlagUtf8Texts) != 0;
    fndeBuildFolderSets(run, catId);
    fndeBeginCatalogPaths(catId);
    st = fndeRun().walkCatalog(run, catId);
    fndeEndCatalogPaths();
    fndeFreeFolderSets(run);
  }
  const uint32_t after = fndeHitCount(run->findId);
  if (logLine::loggingLevel() >= 2) {
    const CatHeader* now = dbGetCatPtr(catId);
    logFmt(logDetail, LOGSRC, __LINE__, "fndeCatResult: searched catID %lu (with %llu items), found %lu items in %lu ms.",
           uint64_t(catId), uint64_t(now ? now->itemCount : 0), uint64_t(after - before), uint64_t(elapsedMs(start)));
  }
  if (after > before) {
    findContext* c = nullptr;
    if (fndeGetFindCtx(run->findId, &c) == stOk) {
      ++c->catalogsWithHits;
      fndeReleaseFindCtx(c);
    }
  }
  searching.release();
  // Only when idle: a catalog another find or a view still uses stays.
  if (loadedHere || dbCatUseFlags(catId) == 0) dbUnloadCatalog(catId, true, true, nullptr);
  return st;
}

// ---- starting and ending runs -------------------------------------------------------------------------

namespace {

// Joins the threads of runs that ended and that nobody joined yet (their
// threads have nothing left to do). Their records stay, with their status,
// for the join that may still come: the window that started a run joins it
// on its completion notice, which can come after another find started.
// g_runsLock held.
void reapEnded(uint32_t except) {
  for (auto& [id, r] : g_runs)
    if (id != except && r->ended && r->thread.joinable()) r->thread.join();
}

bool startRun(uint32_t findId, bool folder) {
  uint32_t windowId = 0;
  findContext* c = nullptr;
  if (fndeGetFindCtx(findId, &c) != stOk) return false;
  windowId = c->windowId;
  fndeReleaseFindCtx(c);
  std::lock_guard<std::mutex> g(g_runsLock);
  reapEnded(findId);
  auto& slot = g_runs[findId];
  if (slot && !slot->ended) return false;
  if (slot && slot->thread.joinable()) slot->thread.join();
  slot = std::make_unique<runRecord>();
  runRecord* r = slot.get();
  r->folder = folder;
  try {
    r->thread = std::thread([findId, windowId, folder, r] {
      fndeSetThreadStop(&r->stop);
      const statusCode st = folder ? fndeRun().findInFolder(findId) : fndeFindThread(findId);
      {
        std::lock_guard<std::mutex> done(g_runsLock);
        r->status = st;
        r->ended = true;
        g_runEnded.notify_all();
      }
      // The record may be joined and gone from here on: only copies are used.
      findContext n{};
      n.findId = findId;
      n.windowId = windowId;
      fndeNotify(32807, n, uint32_t(st));
      fndeSetThreadStop(nullptr);
    });
  } catch (const std::system_error&) {
    g_runs.erase(findId);
    return false;
  }
  return true;
}

}  // namespace

bool fndeStartFind(uint32_t findId) { return startRun(findId, false); }
bool fndeStartFolderFind(uint32_t findId) { return startRun(findId, true); }

bool fndeFindRuns(uint32_t findId) {
  std::lock_guard<std::mutex> g(g_runsLock);
  auto it = g_runs.find(findId);
  return it != g_runs.end() && !it->second->ended;
}

bool fndeCancelRun(uint32_t findId) {
  std::lock_guard<std::mutex> g(g_runsLock);
  auto it = g_runs.find(findId);
  if (it == g_runs.end() || it->second->ended) return false;
  it->second->stop.store(1, std::memory_order_release);
  return true;
}

uint32_t fndeRunningFinds() {
  std::lock_guard<std::mutex> g(g_runsLock);
  uint32_t n = 0;
  for (const auto& [id, r] : g_runs)
    if (!r->ended && !r->folder) ++n;
  return n;
}

statusCode fndeJoinFind(uint32_t findId) {
  std::unique_lock<std::mutex> g(g_runsLock);
  auto it = g_runs.find(findId);
  if (it == g_runs.end()) return -1;
  std::unique_ptr<runRecord> r = std::move(it->second);
  g_runs.erase(it);
  g.unlock();
  if (r->thread.joinable()) r->thread.join();
  return r->status;
}

bool fndeShutdownFinds(uint32_t boundMs) {
  std::unique_lock<std::mutex> g(g_runsLock);
  for (auto& [id, r] : g_runs) r->stop.store(1);
  const bool allEnded = g_runEnded.wait_for(g, std::chrono::milliseconds(boundMs), [] {
    for (auto& [id, r] : g_runs)
      if (!r->ended) return false;
    return true;
  });
  if (!allEnded) {
    logMsg(logNormal, "shutdown: finds still running", int64_t(g_runs.size()), 0, LOGSRC, __LINE__);
    return false;
  }
  for (auto& [id, r] : g_runs)
    if (r->thread.joinable()) r->thread.join();
  g_runs.clear();
  return true;
}
