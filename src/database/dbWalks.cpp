// dbWalks: verification, online census and walks over catalogs.
#include "database/dbWalks.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "core/byteOrder.h"
#include "core/conversion.h"
#include "core/log.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatNames.h"
#include "database/dbCatValues.h"
#include "database/dbHooks.h"
#include "database/dbItemData.h"
#include "database/dbRename.h"
#include "database/dbSave.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "prefs/options.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "system/uiServices.h"

namespace {

constexpr uint32_t onlineWindowMs = 22000;
constexpr uint32_t stampNetworkStartPath = 0x57050600;
constexpr uint32_t stampRepairFirst = 0x57010700, stampRepairLast = 0x570500FF;

// The catalogs this run repaired.
std::mutex g_repairedLock;
std::set<uint32_t> g_repaired;

bool wasRepaired(uint32_t catId) {
  std::lock_guard g(g_repairedLock);
  return g_repaired.count(catId) != 0;
}
bool markRepaired(uint32_t catId) {
  std::lock_guard g(g_repairedLock);
  return g_repaired.insert(catId).second;
}

// Loads the catalog's data when it is not in memory: whether it loaded now.
// The verification's own load verifies nothing more.
bool loadIfNeeded(uint32_t catId, CatHeader* h, statusCode* status, bool verify) {
  *status = stOk;
  if (dbCatDataCounts(h)) return false;
  *status = dbCatFiles().loadCatData(catId, 1, verify);
  if (*status != stOk) logErr(*status, LOGSRC, __LINE__, catId);
  return *status == stOk;
}

struct repairTarget {
  uint32_t id;
  uint32_t type;
};

// One pass over the store: each damaged record is repaired once; true when
// one was.
bool repairEntries(CatHeader* h) {
  std::vector<repairTarget> targets;
  memWalkFDA(&h->itemData, &targets, [](uint32_t id, uint32_t type, uint32_t, const uint8_t*, void* ctx) {
    if (type == ieAudioTags || type == ieIptc) static_cast<std::vector<repairTarget>*>(ctx)->push_back({id, type});
    return true;
  });
  bool changed = false;
  for (const repairTarget& t : targets) {
    uint32_t length = 0;
    uint8_t* d = nullptr;
    if (memGetFDA(&h->itemData, t.id, t.type, &length, &d) != stOk || !d) continue;
    if (t.type == ieAudioTags) {
      for (uint32_t at : {36u, 26u}) {
        if (length < at + 2) continue;
        const uint16_t v = static_cast<uint16_t>(d[at] << 8 | d[at + 1]);
        if (v > 1024) {
          std::swap(d[at], d[at + 1]);
          changed = true;
        }
      }
    } else if (length >= 56 && getBE32(d + 8) == 0x48) {
      putBE32(d + 8, 0x44);
      std::memmove(d + 52, d + 56, length - 56);  // the last four bytes stay
      changed = true;
    }
  }
  return changed;
}

// The repair changes entries in place, under the catalog's lock held alone;
// the original file is kept before the repair is saved over it.
void repairCatalog(uint32_t catId, CatHeader* h) {
  bool changed = false;
  {
    dbCatWriteLock lock(catId);
    changed = repairEntries(h);
  }
  if (!changed) return;
  strBlock file = dbCatFilePath(catId);
  dbKeepDamagedOriginal(file, "repair");
  memFreeDA(&file);
  dbCatMarkChanged(catId, catChangedItemData);
}

// Moves a share out of the start path (\\server\share\rest): the rest,
// read through the start-path conversion, is stored again as the start path
// (which converts it back to the stored form); the share goes to field 512
// in the form a reconnect stores it.
void splitNetworkStartPath(uint32_t catId) {
  strBlock stored = dbCatText(catId, ceStartPath);
  const std::u16string_view v = strView(stored);
  if (v.size() >= 2 && v[0] == u'\\' && v[1] == u'\\') {
    strBlock rest{}, root{};
    if (feSplitRoot(stored, &rest, &root) == stOk) {
      const Token t = dbCatToken(catId);
      strBlock path = dbStartPathFromStored(strView(rest));
      dbRenameItemFile(t, ceStartPath, path, true);
      memFreeDA(&path);
      if (strLength(root)) dbRenameItemFile(t, ceUncRoot, root, true);
    }
    memFreeDA(&rest);
    memFreeDA(&root);
  }
  memFreeDA(&stored);
}

void average(float* avg, float share) { *avg = *avg == 0 ? share : (*avg + share) / 2; }

}  // namespace

namespace {

// The UUID checksum of a catalog, computed when it is not kept yet: over the
// stored bytes, as the catalog's load and the uniqueness test take it (a
// damaged entry's text would give another sum).
uint32_t uuidSumOf(uint32_t catId) {
  uint32_t sum = dbCatUUIDSum(catId);
  if (sum == 0) {
    const std::string uuid = dbCatEntry(catId, ceUuid);
    if (!uuid.empty()) {
      sum = dbUUIDChecksum(uuid);
      dbSetCatUUIDSum(catId, sum);
    }
  }
  return sum;
}

// One catalog; maybeDouble false when no other catalog has its UUID (the
// texts then need no comparing). A catalog that needs nothing but a look at
// its header is not marked: the mark guards the work on it.
statusCode verifyOne(CatHeader* h, catBlockShares* shares, bool maybeDouble) {
  const uint32_t catId = h->catalogId;
  if (h->format == catFormatOldest) return stOk;
  if (shares && h->catFileSize) {
    const double size = static_cast<double>(h->catFileSize);
    shares->items = static_cast<float>(double(h->itemInfoSize) * double(h->itemCount) * 100 / size);
    shares->itemData = static_cast<float>(double(h->inSize) * 100 / size);
    shares->blobs = static_cast<float>(double(h->blobZoneSize) * 100 / size);
    shares->texts = static_cast<float>(double(h->ceSize) * 100 / size);
    shares->fileSize = static_cast<uint32_t>(h->catFileSize);
    shares->capacity = h->capacity;
  }
  const bool split = h->createdBy == stampNetworkStartPath || h->modifiedBy == stampNetworkStartPath;
  const bool repair = h->modifiedBy >= stampRepairFirst && h->modifiedBy <= stampRepairLast &&
                      h->createdBy >= stampRepairFirst && !wasRepaired(catId);
  const bool summed = dbHdrLoad(h->uuidChecksum) != 0;
  if (!maybeDouble && h->catFileSize && !split && !repair) {
    if (!summed) uuidSumOf(catId);
    return stOk;
  }
  dbCatUseMark mark(catId, catUseItemStore);
  const Token t{tokenKindCatalog, dbHdrLoad(h->parentFolderId), catId, dbNoCatalog, 0};
  if (maybeDouble && !dbCatUUIDIsUnique(catId)) logToken("catVerify: catalog UUID is NOT unique! ", &t, LOGSRC, __LINE__);
  if (!summed) uuidSumOf(catId);
  if (!h->catFileSize) {
    strBlock path = dbTokenPath(t, true);
    logFmt(logNormal, LOGSRC, __LINE__, "catVerify: catFileSize is zero! %s %x (%u, %u)", path, h->modifiedBy, catId,
           h->ceSize);
    memFreeDA(&path);
  }
  const bool readOnly = (split || repair) && dbTokenIsReadOnly(t);
  if (!readOnly && split) splitNetworkStartPath(catId);

  bool loaded = false;
  if (!readOnly && repair) {
    statusCode st = stOk;
    loaded = loadIfNeeded(catId, h, &st, false);
    // Only a repair that ran counts: after a failed load a later
    // verification (the next load's) repairs the catalog.
    if (dbCatDataCounts(h) && markRepaired(catId)) {
      repairCatalog(catId, h);
      dbCatMarkChanged(catId, catChangedHeader);
    }
  }
  mark.release();
  // A repair loaded for its own sake is saved before it leaves memory.
  if (loaded) dbUnloadCatalog(catId, false, true, nullptr);
  return stOk;
}

// The UUID as the test compares it: its text with ASCII letters in upper
// case, as UTF-8.
std::string uuidKeyOf(uint32_t catId) {
  strBlock uuid = dbCatText(catId, ceUuid);
  std::string k = strViewToUtf8(strView(uuid));
  memFreeDA(&uuid);
  for (char& c : k)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return k;
}

// A hash of the bytes with the ASCII letters in upper case, eight at a
// time; false when a byte is not plain ASCII (0, or above 0x7F).
bool upperCaseHash(const uint8_t* d, uint32_t n, uint64_t* out) {
  constexpr uint64_t ones = 0x0101010101010101ull, highs = 0x8080808080808080ull, mul = 0x9E3779B97F4A7C15ull;
  uint64_t h = mul ^ n, odd = 0;
  for (uint32_t at = 0; at < n; at += 8) {
    uint64_t w = 0x2020202020202020ull;  // the last word filled with spaces
    std::memcpy(&w, d + at, std::min<uint32_t>(8, n - at));
    odd |= (w | ((w - ones) & ~w)) & highs;
    // With every byte below 0x80 no sum carries into the next byte: a byte's
    // high bit tells 'a' <= byte (+0x1F) and not 'z' < byte (+0x05).
    const uint64_t lower = (w + 0x1F * ones) & ~(w + 0x05 * ones) & highs;
    w -= lower >> 2;
    h = (h ^ w) * mul;
    h ^= h >> 29;
  }
  *out = h;
  return odd == 0;
}

// For each catalog whether its UUID may be another one's too: it has none,
// or another catalog has the same. The UUIDs are told apart by a hash of
// their compared form taken straight from the stored bytes (a UUID is ASCII,
// the same in either text form of the store) in an open-addressed table;
// only catalogs whose hashes meet compare their texts.
std::vector<uint8_t> maybeDoubleUuids(const std::vector<CatHeader*>& all) {
  // A slot holds the hash's upper 40 bits and the index of the catalog that
  // brought it (all ones once it went to the met list); 0 is a free slot.
  constexpr uint64_t indexMask = 0xFFFFFF, moved = indexMask;
  std::vector<uint8_t> out(all.size(), 0);
  size_t slots = 16;
  while (slots < all.size() + all.size() / 2) slots *= 2;
  std::vector<uint64_t> table(slots, 0);
  std::vector<std::pair<uint64_t, uint32_t>> met;  // (hash, index) of hashes seen twice or more
  bool plain = all.size() < moved;
  {
    dbCatNamesLock lock;
    FDA* names = dbCatNames();
    for (size_t i = 0; i < all.size() && plain; ++i) {
      uint32_t length = 0;
      uint8_t* d = nullptr;
      uint64_t h = 0;
      if (names && names->used && memGetFDA(names, all[i]->catalogId, ceUuid, &length, &d) == stOk && d)
        plain = upperCaseHash(d, length, &h);
      if (length == 0) out[i] = 1;  // no UUID
      h = (h | (indexMask + 1)) & ~indexMask;
      size_t at = (h >> 24) & (slots - 1);
      while (table[at] && (table[at] & ~indexMask) != h) at = (at + 1) & (slots - 1);
      if (!table[at]) {
        table[at] = h | i;
      } else {
        if ((table[at] & indexMask) != moved) {
          met.emplace_back(h, static_cast<uint32_t>(table[at] & indexMask));
          table[at] |= moved;
        }
        met.emplace_back(h, static_cast<uint32_t>(i));
      }
    }
  }
  if (!plain) {
    // A text that is not plain ASCII (a damaged entry) reads otherwise in the
    // two text forms, so its hash says nothing: every text is compared.
    std::vector<std::string> keys;
    for (CatHeader* h : all) keys.push_back(uuidKeyOf(h->catalogId));
    std::vector<std::string> sorted = keys;
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < all.size(); ++i) {
      const auto range = std::equal_range(sorted.begin(), sorted.end(), keys[i]);
      out[i] = keys[i].empty() || range.second - range.first > 1;
    }
    return out;
  }
  std::sort(met.begin(), met.end());
  for (size_t g = 0; g < met.size();) {
    size_t e = g + 1;
    while (e < met.size() && met[e].first == met[g].first) ++e;
    std::vector<std::pair<std::string, uint32_t>> keys;
    for (size_t k = g; k < e; ++k) keys.emplace_back(uuidKeyOf(all[met[k].second]->catalogId), met[k].second);
    std::sort(keys.begin(), keys.end());
    for (size_t k = 0; k + 1 < keys.size(); ++k)
      if (keys[k].first == keys[k + 1].first) out[keys[k].second] = out[keys[k + 1].second] = 1;
    g = e;
  }
  return out;
}

}  // namespace

statusCode catVerifyOne(uint32_t catId, catBlockShares* shares) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stFail;
  }
  return verifyOne(h, shares, true);
}

void catVerify() {
  const bool withShares = optGetInt(prfLoggingLevel) >= 2;
  const uint32_t start = dbTick();
  float std4[4] = {}, blob4[4] = {};
  uint64_t maxFile = 0, maxCapacity = 0;
  const uint64_t listed = dbCatListVersion();
  const std::vector<CatHeader*> all = dbCatSnapshot();
  const std::vector<uint8_t> doubles = maybeDoubleUuids(all);
  for (size_t i = 0; i < all.size(); ++i) {
    CatHeader* h = all[i];
    // A catalog that left the list meanwhile is not verified.
    if (dbCatListVersion() != listed && dbFindCatPtr(h->catalogId) != h) {
      logErr(stNotFound, LOGSRC, __LINE__, h->catalogId);
      continue;
    }
    catBlockShares s{};
    if (verifyOne(h, withShares ? &s : nullptr, doubles[i] != 0) != stOk || !withShares || !h->catFileSize)
      continue;
    float* g = s.blobs == 0 ? std4 : blob4;
    average(&g[0], s.items);
    average(&g[1], s.itemData);
    average(&g[2], s.blobs);
    average(&g[3], s.texts);
    maxFile = std::max<uint64_t>(maxFile, s.fileSize);
    maxCapacity = std::max(maxCapacity, s.capacity);
  }
  if (!withShares || all.empty()) return;
  logFmt(logDetail, LOGSRC, __LINE__, "catVerify: std, pct: II %.3f - IN %.3f - BZ %.3f - CE %.3f", double(std4[0]),
         double(std4[1]), double(std4[2]), double(std4[3]));
  logFmt(logDetail, LOGSRC, __LINE__, "catVerify: blobs, pct: II %.3f - IN %.3f - BZ %.3f - CE %.3f", double(blob4[0]),
         double(blob4[1]), double(blob4[2]), double(blob4[3]));
  const auto size = [](uint64_t n) {
    char buf[cnvSizeBufferSize];
    cnvBytesToText(n, buf, 4, sizeof buf);
    return std::string(buf);
  };
  logFmt(logDetail, LOGSRC, __LINE__, "catVerify: catFileSizes %s/%s ; volumeSizes %s/%s (%lums)",
         size(maxFile).c_str(),
         size(maxFile / all.size()).c_str(), size(maxCapacity).c_str(), size(maxCapacity / all.size()).c_str(),
         static_cast<unsigned long>(dbTick() - start));
}

void catsOnline() {
  const uint32_t start = dbTick();
  const std::vector<CatHeader*> all = dbCatSnapshot();
  uint32_t online = 0, older = 0, other = 0, unchecked = 0;
  for (CatHeader* h : all) {
    const int8_t state = dbHdrLoad(h->onlineState);
    const uint32_t tick = dbHdrLoad(h->onlineTick);
    if (state == -1 || tick == 0xFFFFFFFFu) {
      ++unchecked;
    } else if (static_cast<uint32_t>(start - tick) <= onlineWindowMs) {  // wrap-safe
      if (state == 1) ++online;
      else ++other;
    } else {
      ++older;
    }
  }
  if (optGetInt(prfLoggingLevel) >= 1 && !all.empty())
    logFmt(logNormal, LOGSRC, __LINE__,
           "catsOnline: %lu catalogs, %lu online, %lu offline, %lu unknown, %lu unchecked (%lums)",
           static_cast<unsigned long>(all.size()), static_cast<unsigned long>(online),
           static_cast<unsigned long>(older), static_cast<unsigned long>(other), static_cast<unsigned long>(unchecked),
           static_cast<unsigned long>(dbTick() - start));
}

namespace {

// Where a walk over an item data store stands, chunk by chunk: the id of the
// last entry walked and how many entries of that id were.
struct storeWalk {
  fdaWalkFn callback;
  void* ctx;
  uint32_t lastId = 0;
  uint64_t ofLast = 0;
};

bool walkEntry(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto* w = static_cast<storeWalk*>(ctx);
  if (w->ofLast == 0 || id != w->lastId) {
    w->lastId = id;
    w->ofLast = 0;
  }
  ++w->ofLast;
  return w->callback(id, type, length, data, w->ctx);
}

bool entryId(uint32_t id, uint32_t, uint32_t, const uint8_t*, void* ctx) {
  *static_cast<uint32_t*>(ctx) = id;
  return true;
}

// The place of the walk in a store that an edit changed (entries are in
// ascending id): behind the entries of lower ids and as many entries of the
// last id as were walked.
uint64_t resumeAt(FDA* store, const storeWalk& w) {
  if (w.ofLast == 0) return 0;
  int64_t found = 0;
  uint64_t off = memFindFDA(store, w.lastId, fdaAnyType, &found) == stOk && found > 0 ? uint64_t(found) : 0;
  uint64_t skipped = 0;
  for (;;) {
    const uint64_t at = off;
    uint32_t id = 0;
    if (at >= store->used) return at;
    const statusCode st = memWalkFDAFrom(store, &off, 1, &id, entryId);
    if (st != stOk && st != stNotFound) return store->used;
    if (id > w.lastId || (id == w.lastId && skipped++ >= w.ofLast)) return at;
  }
}

}  // namespace

statusCode dbWalkStore(uint32_t catId, fdaWalkFn callback, void* ctx, void (*resumed)(void* ctx)) {
  storeWalk w{callback, ctx};
  dbCatReadLock lock(catId);
  uint64_t offset = 0;
  for (;;) {
    CatHeader* h = dbFindCatPtr(catId);
    if (!h || !h->itemData.data) return stNotFound;
    const statusCode st = memWalkFDAFrom(&h->itemData, &offset, dbLockChunk, &w, walkEntry);
    if (st == stNotFound || st == stCancelled) return stOk;  // the end, or stopped
    if (st != stOk) return st;
    if (lock.yield()) {
      h = dbFindCatPtr(catId);
      if (!h || !h->itemData.data) return stNotFound;
      offset = resumeAt(&h->itemData, w);
      if (resumed) resumed(ctx);
    }
  }
}

statusCode dbWalkCatalog(uint32_t catId, fdaWalkFn callback, void* ctx, catWalkStats* stats) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__, catId);
    return stFail;
  }
  dbCatUseMark mark(catId, catUseItemStore);
  const uint32_t t0 = dbTick();
  statusCode st = stOk;
  const bool loaded = loadIfNeeded(catId, h, &st, true);
  const uint32_t t1 = dbTick();
  dbWalkStore(catId, callback, ctx);
  const uint32_t t2 = dbTick();
  mark.release();
  // Only the verification that followed the load can have changed it: that
  // repair is saved, not dropped.
  if (loaded) dbUnloadCatalog(catId, true, true, nullptr);
  if (stats) {
    ++stats->catalogs;
    stats->loadMs += t1 - t0;
    stats->walkMs += t2 - t1;
  }
  return st;
}

namespace {

statusCode walkIds(const std::vector<uint32_t>& ids, fdaWalkFn callback, void* ctx, uint32_t progressId,
                   bool showNames, catWalkStats* stats) {
  const uint32_t start = dbTick();
  statusCode st = stOk;
  uint32_t walked = 0;
  for (size_t i = 0; i < ids.size(); ++i) {
    if (progressId && showNames) {
      strBlock name = dbCatText(ids[i], ceName);
      uiProgressUp().folderText(progressId, name);
      memFreeDA(&name);
    }
    st = dbWalkCatalog(ids[i], callback, ctx, stats);
    ++walked;
    if (progressId && uiProgressUp().barPosition(progressId, i + 1) == stCancelled) {
      st = stCancelled;
      break;
    }
  }
  const uint32_t ms = dbTick() - start;
  logFmt(logDetail, LOGSRC, __LINE__, "dbwac: walked %lu (of %lu) catalogs in %lu ms/%lu s.",
         static_cast<unsigned long>(walked),
         static_cast<unsigned long>(ids.size()), static_cast<unsigned long>(ms), static_cast<unsigned long>(ms / 1000));
  return st;
}

}  // namespace

statusCode dbWalkCatalogList(const DA& tokens, fdaWalkFn callback, void* ctx, uint32_t progressId,
                             catWalkStats* stats) {
  std::vector<uint32_t> ids;
  for (uint64_t i = 0; i < tokens.count; ++i) {
    Token t{};
    if (tokens.data && tokens.elementSize == sizeof(Token)) std::memcpy(&t, memAtDA(&tokens, i), sizeof t);
    ids.push_back(t.kind == tokenKindCatalog ? t.id2 : dbNoCatalog);
  }
  return walkIds(ids, callback, ctx, progressId, true, stats);
}

statusCode dbWalkCatalogs(fdaWalkFn callback, void* ctx, uint32_t progressId, bool showNames, catWalkStats* stats) {
  std::vector<uint32_t> ids;
  for (CatHeader* h : dbCatSnapshot()) ids.push_back(h->catalogId);
  return walkIds(ids, callback, ctx, progressId, showNames, stats);
}

void catVerifyRegisterHooks() {
  dbModuleHooks m{};
  m.verifyCatalog = [](uint32_t catId) { return catVerifyOne(catId, nullptr); };
  dbMergeModuleHooks(m);
}

void catVerifyForgetRepairs() {
  std::lock_guard g(g_repairedLock);
  g_repaired.clear();
}
