// The item walkers as plainly as they can be written: callbacks of the store
// walk (memWalkFDA) that test entry by entry, looking up the catalog, the
// item's other entries (memFindFDA) and its record (memFindDA) each time, and
// a callback of the table walk (memWalkDA). The engine's walk must find what
// these find, in the same order. With two mends: an entry whose item has no
// record is passed over (the first logged once per catalog), where the
// plain walk would end, and a date row compared with the EXIF or XMP date
// fetches the EXIF or IPTC record in later places.
#pragma once
#include <cstdint>
#include <cstring>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "database/database.h"
#include "search/findEngine.h"

namespace literal {

struct walk {
  findContext* run;
  uint32_t catId = 0, folder = 0;
  bool orphanLogged = false;
  bool skipping = false;
  uint32_t skipId = 0;
  statusCode status = 0;
};

inline findCriterion* rowsOf(findContext* run) {
  return static_cast<findCriterion*>(static_cast<void*>(run->criteria.data));
}
inline const findTestPair* pairsOf(findContext* run) {
  return static_cast<const findTestPair*>(static_cast<const void*>(run->compiled.data));
}
inline uint32_t countOf(findContext* run) {
  if (!run->criteria.data || !run->compiled.data) return 0;
  return uint32_t(std::min(run->criteria.count, run->compiled.count));
}

enum class step { proceed, next, end };

// The common start of every call.
inline step commonStart(walk& w, uint32_t id, CatHeader** h) {
  findContext* run = w.run;
  if (run->catalogId == tokenNoId) return step::end;
  *h = dbGetCatPtr(run->catalogId);
  if (!*h) return step::end;
  if (id == run->lastHitItem && run->catalogId == run->lastHitCatalog) return step::next;
  if (fndeRunCancelled(run)) {
    w.status = -1;
    return step::end;
  }
  if (w.skipping && w.skipId == id) return step::next;
  return step::proceed;
}

inline bool cancelled(walk& w) {
  if (!fndeRunCancelled(w.run)) return false;
  w.status = -1;
  return true;
}

inline void orphan(walk& w, uint32_t id) {
  if (!w.orphanLogged)
    logMsg(logNormal, "fndeWalk: item data without an item record passed over (catalog, item)", w.catId, id,
           LOGSRC, __LINE__);
  w.orphanLogged = true;
  w.skipping = true;
  w.skipId = id;
}

// Adding a hit: true to go on.
inline bool addHit(walk& w, CatHeader* h, uint32_t id) {
  if (cancelled(w)) return false;
  int64_t at = -1;
  if (!h->itemTable.data || memFindDA(&h->itemTable, id, &at) != stOk) {
    orphan(w, id);
    return true;
  }
  const statusCode st = fndeAddHit(w.run->findId, Token{tokenKindItem, w.folder, w.catId, id, 0});
  if (st != stOk) {
    w.status = st;
    return false;
  }
  w.run->lastHitCatalog = w.catId;
  w.run->lastHitItem = id;
  return true;
}

// The item's entry of the type (any type: its first): false when missing.
inline bool fetch(CatHeader* h, uint32_t id, uint32_t type, uint32_t* t, uint32_t* n, const uint8_t** d) {
  int64_t off = 0;
  if (!h->itemData.data || memFindFDA(&h->itemData, id, type, &off) != stOk || off < 0) return false;
  fdaEntry e;
  std::memcpy(&e, h->itemData.data + off, sizeof e);
  *t = e.type;
  *n = e.length;
  *d = h->itemData.data + off + fdaHeaderSize;
  return true;
}

// A further entry row on the item, the walk on entry E: 1 holds, 0 fails,
// -1 the item is passed over.
inline int furtherRow(walk& w, CatHeader* h, uint32_t i, uint32_t id, uint32_t type, uint32_t length,
                      const uint8_t* data, bool combined) {
  findContext* run = w.run;
  findCriterion* c = rowsOf(run) + i;
  const fndeEntryTest test = pairsOf(run)[i].entryTest;
  c->currentItem = id;
  if (c->kind == faAnyText) return fndeAnyTextOfItem(id, &h->itemData, test, c, run->utf8) ? 1 : 0;
  const fndeEntryTypes t = fndeEntryTypesOfKind(c->kind, c->op);
  bool r = false;
  uint32_t ft = 0, fn = 0;
  const uint8_t* fd = nullptr;
  if (type == t.first) {
    r = test(type, length, data, c, run->utf8);
  } else if (fetch(h, id, t.first, &ft, &fn, &fd)) {
    r = test(ft, fn, fd, c, run->utf8);
  } else if (combined) {
    return -1;
  }
  if (!r && t.second != fndeNoType) {
    if (!combined && type == t.second) {
      r = test(type, length, data, c, run->utf8);
    } else {
      if (!fetch(h, id, t.second, &ft, &fn, &fd)) return -1;
      r = test(ft, fn, fd, c, run->utf8);
    }
  }
  return r ? 1 : 0;
}

inline bool onOffered(walk& w, uint32_t i, uint32_t id, uint32_t type, uint32_t length, const uint8_t* data) {
  findCriterion* c = rowsOf(w.run) + i;
  c->currentItem = id;
  if (!fndeKindFitsEntry(c->kind, type)) return false;
  return pairsOf(w.run)[i].entryTest(type, length, data, c, w.run->utf8);
}

inline bool entries(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  walk& w = *static_cast<walk*>(ctx);
  CatHeader* h = nullptr;
  const step s = commonStart(w, id, &h);
  if (s != step::proceed) return s == step::next;
  const uint32_t n = countOf(w.run);
  if (n == 0) return false;
  if (w.run->isAND) {
    if (cancelled(w)) return false;
    if (!onOffered(w, 0, id, type, length, data)) return true;
    for (uint32_t i = 1; i < n; ++i) {
      if (cancelled(w)) return false;
      if (furtherRow(w, h, i, id, type, length, data, false) != 1) return true;
    }
    return addHit(w, h, id);
  }
  for (uint32_t i = 0; i < n; ++i) {
    if (cancelled(w)) return false;
    if (onOffered(w, i, id, type, length, data)) return addHit(w, h, id);
  }
  return true;
}

inline bool entriesAndRecords(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  walk& w = *static_cast<walk*>(ctx);
  CatHeader* h = nullptr;
  const step s = commonStart(w, id, &h);
  if (s != step::proceed) return s == step::next;
  findContext* run = w.run;
  const uint32_t n = countOf(run), f = uint32_t(run->entryTests);
  if (run->isAND) {
    if (cancelled(w)) return false;
    if (!onOffered(w, 0, id, type, length, data)) return true;
    for (uint32_t i = 1; i < f; ++i) {
      if (cancelled(w)) return false;
      if (furtherRow(w, h, i, id, type, length, data, true) != 1) return true;
    }
  } else {
    for (uint32_t i = 0; i < f; ++i) {
      if (cancelled(w)) return false;
      if (onOffered(w, i, id, type, length, data)) return addHit(w, h, id);
    }
  }
  int64_t at = -1;
  if (!h->itemTable.data || memFindDA(&h->itemTable, id, &at) != stOk) {
    orphan(w, id);
    return true;
  }
  const itemInfo* record = static_cast<const itemInfo*>(memAtDA(&h->itemTable, uint64_t(at)));
  for (uint32_t i = f; i < n; ++i) {
    if (cancelled(w)) return false;
    findCriterion* c = rowsOf(run) + i;
    c->currentItem = id;
    const bool r = pairsOf(run)[i].recordTest(record, c);
    if (run->isAND && !r) return true;
    if (!run->isAND && r) return addHit(w, h, id);
  }
  return run->isAND ? addHit(w, h, id) : true;
}

inline bool records(uint64_t, void* element, void* ctx, void*) {
  walk& w = *static_cast<walk*>(ctx);
  itemInfo record;
  std::memcpy(&record, element, sizeof record);
  CatHeader* h = nullptr;
  const step s = commonStart(w, record.itemId, &h);
  if (s != step::proceed) return s == step::next;
  findContext* run = w.run;
  const uint32_t n = countOf(run);
  if (n == 0) return true;
  for (uint32_t i = 0; i < n; ++i) {
    if (cancelled(w)) return false;
    findCriterion* c = rowsOf(run) + i;
    c->currentItem = record.itemId;
    const bool r = pairsOf(run)[i].recordTest(&record, c);
    if (run->isAND && !r) return true;
    if (!run->isAND && r) return addHit(w, h, record.itemId);
  }
  return run->isAND ? addHit(w, h, record.itemId) : true;
}

// The walk of the catalog that the run's switches choose.
inline statusCode walkCatalog(findContext* run, uint32_t catId) {
  walk w{run};
  w.catId = catId;
  dbCatParentFolder(catId, &w.folder);
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return 22002;
  if (run->entryWalk) memWalkFDA(&h->itemData, &w, entries);
  else if (run->recordWalk && h->itemTable.data)
    memWalkDA(&h->itemTable, &w, nullptr, records, h->itemTable.count);
  else if (run->combinedWalk) memWalkFDA(&h->itemData, &w, entriesAndRecords);
  return w.status;
}

}  // namespace literal
