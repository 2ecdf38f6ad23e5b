// The registry of find contexts, the engine's start and the pacing of the
// notices.
#include <algorithm>
#include <atomic>
#include <mutex>

#include "core/lockLoop.h"
#include "core/log.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "search/findEngine.h"

namespace {

constexpr uint32_t firstFindId = 23754;
constexpr statusCode stNoContext = 22002;
constexpr uint32_t defaultPacing = 2u | (222u << 8);

struct contextRegistry {
  uHandle mutex = 0;
  DA contexts{};  // findContext, ascending find id
  uint32_t nextId = firstFindId;
};

contextRegistry g_registry;
std::mutex g_registrySetUp;

// The registry, set up on first use (or at the engine's start).
contextRegistry& registry() {
  const std::lock_guard<std::mutex> g(g_registrySetUp);
  if (!g_registry.mutex) {
    g_registry.mutex = pf::mutexCreate();
    const statusCode st = memInitDA(&g_registry.contexts, sizeof(findContext), 5, true);
    if (st != stOk) logErr(st, LOGSRC, __LINE__);
  }
  return g_registry;
}

std::atomic<uint32_t> g_pacing{defaultPacing};

findContext* contextAt(contextRegistry& r, uint32_t findId) {
  int64_t index = -1;
  if (memFindDA(&r.contexts, findId, &index) != stOk || index < 0) return nullptr;
  return reinterpret_cast<findContext*>(r.contexts.data) + index;
}

}  // namespace

void fndeStartEngine() {
  (void)fndeUpperTable();
  (void)registry();
  fndeInitDisplayPerformance();
}

void fndeFreeFindContexts() {
  const std::lock_guard<std::mutex> g(g_registrySetUp);
  if (!g_registry.mutex) return;
  auto* c = reinterpret_cast<findContext*>(g_registry.contexts.data);
  for (uint64_t i = 0; c && i < g_registry.contexts.count; ++i) {
    if (c[i].lock) pf::mutexClose(c[i].lock);
    fndeFreeHits(&c[i]);
  }
  memFreeDA(&g_registry.contexts);
  pf::mutexClose(g_registry.mutex);
  g_registry.mutex = 0;  // the ids go on counting: none is given twice
}

uint32_t fndeRegisterFindCtx(const findContext* request) {
  if (!request) return 0;
  contextRegistry& r = registry();
  const uMutexGuard held(r.mutex);
  findContext c = *request;
  statusCode st;
  if (c.findId == 0) {
    c.findId = r.nextId++;
    c.lock = pf::mutexCreate();
    st = memAppendDA(&r.contexts, &c);  // ids only grow: the order stays
  } else {
    const findContext* stored = contextAt(r, c.findId);
    if (stored && stored->lock) c.lock = stored->lock;
    if (stored) {
      // The results carry on: their store and the hit ids, which never go back.
      if (!c.hits) c.hits = stored->hits;
      c.nextHitId = std::max(c.nextHitId, stored->nextHitId);
    }
    if (!c.lock) c.lock = pf::mutexCreate();
    st = memSortedSetDA(&r.contexts, c.findId, &c, true);
  }
  if (st != stOk) logErr(st, LOGSRC, __LINE__, c.findId);
  return c.findId;
}

statusCode fndeGetFindCtx(uint32_t findId, findContext** out) {
  if (out) *out = nullptr;
  contextRegistry& r = registry();
  if (uLockLoop(r.mutex) != stOk) return stNoContext;
  findContext* c = contextAt(r, findId);
  if (!c || !out) {
    uReleaseMutex(r.mutex);
    return stNoContext;
  }
  uLockLoop(c->lock);
  *out = c;
  return stOk;
}

statusCode fndeReleaseFindCtx(findContext* ctx) {
  if (!ctx) return -1;
  uReleaseMutex(ctx->lock);
  uReleaseMutex(registry().mutex);
  return stOk;
}

statusCode fndeEmptyFindCtx(uint32_t findId) {
  findContext* c = nullptr;
  const statusCode st = fndeGetFindCtx(findId, &c);
  if (st != stOk) return st;
  auto* rows = static_cast<findCriterion*>(static_cast<void*>(c->criteria.data));
  for (uint64_t i = 0; rows && i < c->criteria.count; ++i) {
    memFreeDA(&rows[i].value);
    memFreeDA(&rows[i].value2);
    memFreeDA(&rows[i].folderSet);
  }
  memFreeDA(&c->criteria);
  memFreeDA(&c->selectedCatalogs);
  memFreeDA(&c->searchList);
  fndeFreeHits(c);
  c->cancel = nullptr;
  return fndeReleaseFindCtx(c);
}

uint32_t fndeInitDisplayPerformance() {
  uint32_t v = defaultPacing;
  const uint32_t option = optGetInt(prfFindDisplayPerformance);
  if (option != 0xFFFFFFFFu) {
    v = option;
    logMsg(logDetail, "init: fdpi override", v, -1, LOGSRC, __LINE__, -1, true);
  }
  optSetInt(prfFindDisplayPerformance, v);
  g_pacing.store(v);
  return v;
}

uint32_t fndeDisplayPerformance() { return g_pacing.load(); }
