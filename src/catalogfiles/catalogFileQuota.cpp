// catalogFile: the memory quota of loaded catalogs and the unloading that keeps to it.
#include <atomic>
#include <vector>

#include "catalogfiles/catalogFile.h"
#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbHooks.h"
#include "database/dbUnload.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"

namespace {

// Stands in for the real memory size until lsInitMemQuota has run, and also when the system does
// not tell it.
constexpr uint64_t kBaseWhenUnknown = 0x10000000;  // 256 MiB
constexpr int16_t kPercentMin = 10, kPercentMax = 80;
constexpr uint64_t kHeaderAloneBytes = 400;
constexpr uint64_t kItemBytes = 36;
// Freed on top of the excess, so that the next small load does not pass the quota again at once.
constexpr uint64_t kFreeBeyond = 90000;

std::atomic<uint64_t> g_base{kBaseWhenUnknown};
std::atomic<int16_t> g_percent{40};
std::atomic<uint64_t> g_quota{40 * (kBaseWhenUnknown / 100)};

// Must follow every change of the base or the percentage, as the quota is stored and not derived
// on reading. Dividing first keeps the product small: 268435456 / 100 = 2684354, times 40 gives
// 107374160.
void recompute() { g_quota.store(uint64_t(g_percent.load()) * (g_base.load() / 100)); }

// What decides a catalog's place in the unload order.
struct unloadKey {
  bool hasEvents;
  uint32_t idle;
};
unloadKey keyOf(uint32_t position) {
  CatHeader* h = nullptr;
  // A position without a catalog gets the key that sorts last.
  if (dbGetCatPtr(0, position, &h) != stOk || !h) return {true, 0};
  return {dbModules().catHasEvents(h->catalogId), dbCatIdleTime(h->catalogId)};
}
// Negative means a is unloaded earlier: catalogs without event data come first, and among equals
// the one idle longer, so 90,000 ms goes before 50,000 ms.
int compareKeys(const unloadKey& a, const unloadKey& b) {
  if (a.hasEvents != b.hasEvents) return a.hasEvents ? 1 : -1;
  if (a.idle != b.idle) return a.idle > b.idle ? -1 : 1;
  return 0;
}

}  // namespace

void lsInitMemQuota() {
  uint64_t base = kBaseWhenUnknown;
  memStatus s{};
  if (memGetStatus(&s) == stOk) {
    // The smaller value counts, since a process cannot use more than its address space, however
    // much memory is installed.
    base = s.totalPhysical < s.totalVirtual ? s.totalPhysical : s.totalVirtual;
  } else {
    logErr(stFail, LOGSRC, __LINE__);
  }
  logMsg(logNormal, "MEMORY: physical / max. available memory", static_cast<int64_t>(s.totalPhysical),
         static_cast<int64_t>(s.totalVirtual), LOGSRC, __LINE__);
  // A stored percentage outside the range the preferences page offers gives
  // no quota or an absurd one: it is held to that range.
  auto stored = static_cast<int32_t>(optGetInt(prfMemUsage));
  // Limited before it is narrowed to 16 bits; the other way round a stored 65576 would pass as 40.
  // A stored 0xFFFFFFFB reads as -5 and becomes 10.
  g_percent.store(static_cast<int16_t>(stored < kPercentMin ? kPercentMin : stored > kPercentMax ? kPercentMax : stored));
  g_base.store(base);
  dbSetCatDataBytes(0);
  recompute();
  logMsg(logDetail, "MEMORY: memQuota initialized...:", g_percent.load(), static_cast<int64_t>(g_quota.load()), LOGSRC,
         __LINE__);
}

void lsSetMemBase(uint64_t bytes) {
  g_base.store(bytes);
  recompute();
}
uint64_t lsMemBase() { return g_base.load(); }
int16_t lsMemPercent() { return g_percent.load(); }
uint64_t lsMemQuota() { return g_quota.load(); }

void lsSetMemQuota(int16_t percent) {
  // Out-of-range values are ignored here, not limited as at the start. A lower quota unloads
  // nothing by itself; the next lsCheckMemQuota acts on it.
  if (percent == g_percent.load() || percent < kPercentMin || percent > kPercentMax) return;
  g_percent.store(percent);
  recompute();
  logMsg(logDetail, "new memQuota set...:", percent, static_cast<int64_t>(g_quota.load()), LOGSRC, __LINE__);
}

statusCode lsCatalogMemSize(uint32_t catId, uint64_t* size) {
  if (size) *size = 0;
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stNotFound;
  }
  uint64_t items = 0, used = 0;
  const bool loaded = dbCatDataCounts(h, &items, &used) && h->itemData.data;
  // 10 items with 500 bytes of item data count 10 * 36 + 500 = 860.
  if (size) *size = loaded ? kItemBytes * items + used : kHeaderAloneBytes;
  return stOk;
}

// Each call adds the catalog's size to the running total, so it belongs once after each load.
void lsCheckMemQuota(uint32_t catId) {
  if (catId == dbNoCatalog) return;
  uint64_t size = 0;
  if (lsCatalogMemSize(catId, &size) == stOk) dbAddCatDataBytes(size);
  const uint64_t held = dbCatDataBytes(), quota = g_quota.load();
  if (held > quota) {
    logMsg(logDetail, "need to clean up memory", static_cast<int64_t>(held), static_cast<int64_t>(quota), LOGSRC,
           __LINE__);
    // With 90,108 bytes held and a quota of 40,000 this asks for 50,108. The catalog just loaded
    // is exempt.
    lsFreeMemory(held - quota, catId);
  }
}

int lsUnloadOrder(uint32_t a, uint32_t b) { return compareKeys(keyOf(a), keyOf(b)); }

// A needed of 0 sets no limit: every catalog that may go is unloaded. A keepCatId of 0 exempts
// none.
void lsFreeMemory(uint64_t needed, uint32_t keepCatId) {
  const uint64_t target = needed + kFreeBeyond;
  DA order{};
  if (dbShuffledCatIndexes(&order) != stOk) return;
  // The keys are taken once, so that the order stays one order while it is
  // sorted (the idle times grow meanwhile).
  std::vector<unloadKey> keys(order.count);
  // Indexed by position in the catalog list, not by place in the shuffled order, because the
  // comparison looks keys up by position.
  for (uint64_t i = 0; i < order.count; ++i) keys[i] = keyOf(static_cast<uint32_t>(i));
  memSortDA(&order, &keys, [](void* ctx, const void* a, const void* b) {
    const auto& k = *static_cast<std::vector<unloadKey>*>(ctx);
    uint32_t x = *static_cast<const uint32_t*>(a), y = *static_cast<const uint32_t*>(b);
    return x < k.size() && y < k.size() ? compareKeys(k[x], k[y]) : 0;
  });

  const uint32_t now = dbTick();
  uint64_t sum = 0;
  for (uint64_t i = 0; i < order.count; ++i) {
    const uint32_t position = *static_cast<const uint32_t*>(memAtDA(&order, i));
    CatHeader* h = nullptr;
    if (dbGetCatPtr(0, position, &h) != stOk || !h) {
      logErr(stNotFound, LOGSRC, __LINE__, position);
      continue;
    }
    const uint32_t catId = h->catalogId;
    // Event data is asked for again, as it may have arrived since the keys were taken.
    if ((keepCatId != 0 && catId == keepCatId) || dbModules().catHasEvents(catId)) continue;
    uint64_t items = 0, freed = 0;
    // Skips catalogs without items in memory and those used in this very tick.
    if (!dbCatDataCounts(h, &items) || items == 0 || dbHdrLoad(h->lastUseTick) == now) continue;
    // A catalog that cannot be unloaded adds nothing to the sum, and the loop goes on to the next.
    if (dbUnloadCatalog(catId, true, true, &freed) == stOk) sum += freed;
    if (sum > target && needed != 0) {
      logMsg(logDetail, "cleaned up memory", static_cast<int64_t>(sum), static_cast<int64_t>(dbCatDataBytes()), LOGSRC,
             __LINE__);
      break;
    }
  }
  memFreeDA(&order);
}
