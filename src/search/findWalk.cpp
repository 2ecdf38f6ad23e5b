// The item walkers: the entry, record and combined walks of one catalog, cut
// into chunks that one or several workers test under the catalog's lock, and
// the committing of their hits in item order on the find's thread.
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/log.h"
#include "database/dbCatHeader.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "search/findEngine.h"
#include "search/findHits.h"

namespace {

constexpr statusCode stNotRegistered = 22002;

std::atomic<uint32_t> g_workers{0};
std::atomic<uint32_t> g_chunkItems{0};

uint64_t chunkItems() {
  const uint32_t n = g_chunkItems.load();
  return n ? n : dbLockChunk;
}
thread_local std::atomic<uint8_t>* t_stop = nullptr;

enum class walkKind { entries, records, both };

// An entry of the item being tested.
struct entryRef {
  uint32_t type, length;
  const uint8_t* data;
};

// What a row needs during the walk, worked out once.
struct rowPlan {
  fndeEntryTest entry;
  fndeRecordTest record;
  int16_t kind;
  fndeEntryTypes types;
  uint32_t only = fndeNoType;  // found items: the one entry type the row is offered
};

// The walk's fixed part, shared by its workers.
struct walkPlan {
  findContext* run;
  uint32_t catId, folder;
  walkKind kind;
  bool isAND, utf8;
  uint32_t count, entryRows;  // rows, and the entry rows among them (first)
  std::vector<rowPlan> rows;
  const findCriterion* criteria;
  bool kept = false;  // found items: their copies, not a catalog, are tested
};

// The hits of one chunk, in walk order, with their copies built.
struct chunkOut {
  std::vector<uint32_t> items;
  std::vector<foundItem> hits;
  std::vector<std::string> entries;
  std::vector<statusCode> built;
  int64_t orphanAt = -1;    // the place among the hits where the first orphan of the chunk lay
  uint32_t orphanId = 0;
  statusCode end = stOk;    // the walk ends after this chunk's hits (a missing catalog, a cancel)
};

// Where the cutting of chunks stands: the next entry (or record) to walk,
// valid while no writer has held the catalog since.
struct cutter {
  uint64_t offset = 0;    // store offset, or table index for the record walk
  uint32_t nextId = 0;    // the id it stands at, for finding the place again after an edit
  uint64_t writes = 0;
  bool started = false, ended = false;
  uint32_t chunks = 0;
};

bool cancelledNow(const findContext* run) { return fndeRunCancelled(run); }

// ---- testing one item -------------------------------------------------------------------------------------

class itemTester;
thread_local const itemTester* t_testing = nullptr;

class itemTester {
 public:
  explicit itemTester(const walkPlan& p) : p_(p), rows_(p.criteria, p.criteria + p.count) {}
  itemTester(const itemTester&) = delete;
  itemTester& operator=(const itemTester&) = delete;
  // The similar-photo rows' sums of this worker go to the program's totals.
  ~itemTester() {
    for (const findCriterion& c : rows_) fndeAddSimilarSums(c);
  }

  enum outcome { none, hit, orphan };

  // The item with its entries (together in the store) and its record (null
  // for none).
  outcome test(uint32_t id, const uint8_t* first, uint64_t bytes, const itemInfo* record) {
    id_ = id;
    record_ = record;
    gather(first, bytes);
    withEntries_ = p_.kept || first != nullptr;
    for (findCriterion& c : rows_) c.currentItem = id;
    // The tests ask this item's other entries and its record through it.
    struct current {
      const itemTester* was;
      explicit current(const itemTester* t) : was(t_testing) { t_testing = t; }
      ~current() { t_testing = was; }
    } held(this);
    switch (p_.kind) {
      case walkKind::records: return recordWalk();
      case walkKind::entries: return p_.isAND ? entriesAll() : entriesAny();
      case walkKind::both: return p_.isAND ? bothAll() : bothAny();
    }
    return none;
  }

  int entryOf(uint32_t type, const uint8_t** bytes, uint32_t* length) const {
    if (!withEntries_) return -1;
    for (const entryRef& e : es_)
      if (e.type == type) {
        *bytes = e.data;
        *length = e.length;
        return 1;
      }
    return 0;
  }
  const itemInfo* record() const { return record_; }

 private:
  void gather(const uint8_t* first, uint64_t bytes) {
    es_.clear();
    view_ = FDA{};
    view_.capacity = view_.used = bytes;
    view_.data = const_cast<uint8_t*>(first);
    view_.cacheId = fdaNoId;
    view_.cacheOffset = -1;
    uint64_t o = 0;
    while (bytes - o >= fdaHeaderSize) {
      fdaEntry e;
      std::memcpy(&e, first + o, sizeof e);
      if (e.length > bytes - o - fdaHeaderSize) break;  // the cut left out what does not fit
      es_.push_back({e.type, e.length, first + o + fdaHeaderSize});
      o += fdaHeaderSize + e.length;
    }
  }

  const entryRef* firstOf(uint32_t type) const {
    if (type == fndeNoType) return es_.empty() ? nullptr : &es_[0];
    for (const entryRef& e : es_)
      if (e.type == type) return &e;
    return nullptr;
  }
  bool onEntry(uint32_t i, const entryRef& e) {
    return p_.rows[i].entry(e.type, e.length, e.data, &rows_[i], p_.utf8);
  }
  bool offered(uint32_t i, const entryRef& e) {
    const rowPlan& r = p_.rows[i];
    const bool fits = r.only != fndeNoType ? e.type == r.only : fndeKindFitsEntry(r.kind, e.type);
    return fits && onEntry(i, e);
  }

  // A row after the first on the item, the walk standing on entry E: its
  // entry of the row's type, then of the second type. In the combined walk a
  // missing entry of the first type fails the row at once, and the second
  // type is always the item's own entry.
  bool furtherRow(uint32_t i, const entryRef& E, bool combined) {
    const rowPlan& r = p_.rows[i];
    if (r.kind == faAnyText) return fndeAnyTextOfItem(id_, &view_, r.entry, &rows_[i], p_.utf8);
    bool holds;
    if (E.type == r.types.first) {
      holds = onEntry(i, E);
    } else {
      const entryRef* x = firstOf(r.types.first);
      if (!x && combined) return false;
      holds = x && onEntry(i, *x);
    }
    if (!holds && r.types.second != fndeNoType) {
      if (!combined && E.type == r.types.second) {
        holds = onEntry(i, E);
      } else {
        const entryRef* x = firstOf(r.types.second);
        holds = x && onEntry(i, *x);
      }
    }
    return holds;
  }

  // Rows 1 .. n-1 on the item from entry k, which passed row 0. The result
  // depends on the entry only when it is not the first of its type: for the
  // first entries of their types one answer serves them all.
  bool restFrom(uint32_t k, uint32_t n, bool combined, int8_t* firstAnswer) {
    const entryRef& E = es_[k];
    const bool firstOfItsType = firstOf(E.type) == &E;
    if (firstOfItsType && *firstAnswer >= 0) return *firstAnswer == 1;
    bool all = true;
    for (uint32_t i = 1; i < n && all; ++i) all = furtherRow(i, E, combined);
    if (firstOfItsType) *firstAnswer = all;
    return all;
  }

  outcome hitOrOrphan() const { return record_ ? hit : orphan; }

  outcome entriesAll() {
    int8_t answer = -1;
    for (uint32_t k = 0; k < es_.size(); ++k) {
      if (!offered(0, es_[k])) continue;
      if (restFrom(k, p_.count, false, &answer)) return hitOrOrphan();
    }
    return none;
  }
  outcome entriesAny() {
    for (const entryRef& e : es_)
      for (uint32_t i = 0; i < p_.count; ++i)
        if (offered(i, e)) return hitOrOrphan();
    return none;
  }
  // The record tests that read the searched catalog's store read a found
  // item's copies instead.
  bool onRecord(uint32_t i) {
    const rowPlan& r = p_.rows[i];
    if (p_.kept && r.record == fndeAnyTextLacks) {
      findCriterion contains = rows_[i];
      contains.op = 0;
      return !fndeAnyTextOfItem(id_, &view_, fndeTextContains, &contains, p_.utf8);
    }
    if (p_.kept && r.record == fndeNoFileCheck) {
      const entryRef* e = firstOf(ieMd5);
      return !e || e->length == 0;
    }
    return r.record(record_, &rows_[i]);
  }
  bool recordRows(uint32_t from, bool all) {
    for (uint32_t i = from; i < p_.count; ++i) {
      const bool holds = onRecord(i);
      if (all ? !holds : holds) return !all;
    }
    return all;
  }
  outcome recordWalk() {
    if (p_.count == 0 || !record_) return none;
    return recordRows(0, p_.isAND) ? hit : none;
  }
  outcome bothAll() {
    int8_t answer = -1;
    for (uint32_t k = 0; k < es_.size(); ++k) {
      if (!offered(0, es_[k]) || !restFrom(k, p_.entryRows, true, &answer)) continue;
      if (!record_) return orphan;
      // The record rows answer alike for every entry of the item.
      return recordRows(p_.entryRows, true) ? hit : none;
    }
    return none;
  }
  outcome bothAny() {
    bool recordFailed = false;  // the record rows answer alike for every entry
    for (const entryRef& e : es_) {
      for (uint32_t i = 0; i < p_.entryRows; ++i)
        if (offered(i, e)) return hitOrOrphan();
      if (recordFailed) continue;
      if (!record_) return orphan;
      if (recordRows(p_.entryRows, false)) return hit;
      recordFailed = true;
    }
    return none;
  }

  const walkPlan& p_;
  std::vector<findCriterion> rows_;  // this worker's copies: the tests write the current item
  std::vector<entryRef> es_;
  FDA view_{};  // the item's entries as a store of their own
  uint32_t id_ = 0;
  const itemInfo* record_ = nullptr;
  bool withEntries_ = false;
};

}  // namespace

int fndeWalkerEntry(uint32_t type, const uint8_t** bytes, uint32_t* length) {
  if (!t_testing || !bytes || !length) return -1;
  return t_testing->entryOf(type, bytes, length);
}

const itemInfo* fndeItemRecord(const findCriterion* c) {
  if (t_testing) return t_testing->record();
  itemInfo* record = nullptr;
  if (!c || dbItemIndex(c->folderSetCatalog, c->currentItem, &record, -1) != stOk) return nullptr;
  return record;
}

namespace {

// ---- cutting and testing chunks -----------------------------------------------------------------------

const itemInfo* tableAt(const CatHeader* h, uint64_t i) {
  return static_cast<const itemInfo*>(static_cast<const void*>(h->itemTable.data)) + i;
}

uint64_t tableLowerBound(const CatHeader* h, uint32_t id) {
  const itemInfo* items = tableAt(h, 0);
  return uint64_t(std::lower_bound(items, items + h->itemTable.count, id,
                                   [](const itemInfo& it, uint32_t v) { return it.itemId < v; }) -
                  items);
}

// The first entry whose id is at least the id (walked from the start: only
// after an edit moved what the walk stood on).
uint64_t storeLowerBound(const FDA& d, uint32_t id) {
  uint64_t o = 0;
  while (d.used - o >= fdaHeaderSize) {
    fdaEntry e;
    std::memcpy(&e, d.data + o, sizeof e);
    if (e.id >= id || e.length > d.used - o - fdaHeaderSize) break;
    o += fdaHeaderSize + e.length;
  }
  return o;
}

class catalogWalk {
 public:
  explicit catalogWalk(walkPlan& p) : p_(p) {}

  // Cuts the next chunk and tests it, with the catalog's lock held shared
  // for both; then builds the hits' copies with the lock given back. False
  // when no chunk was left; *k is the chunk's number.
  bool next(chunkOut* out, uint32_t* k, std::mutex& cutLock, itemTester& tester) {
    {
      dbCatReadLock lock(p_.catId);
      const CatHeader* h = dbGetCatPtr(p_.catId);
      uint64_t from = 0, to = 0;
      {
        std::lock_guard<std::mutex> g(cutLock);
        if (cut_.ended) return false;
        *k = cut_.chunks++;
        if (!h) {
          out->end = stNotRegistered;
          cut_.ended = true;
        } else if (!cutNext(h, &from, &to)) {
          cut_.ended = true;
          --cut_.chunks;
          return false;
        }
      }
      if (h) testChunk(h, from, to, out, tester);
    }
    build(out);
    return true;
  }

  bool ended(std::mutex& cutLock) {
    std::lock_guard<std::mutex> g(cutLock);
    return cut_.ended;
  }
  uint32_t chunks(std::mutex& cutLock) {
    std::lock_guard<std::mutex> g(cutLock);
    return cut_.chunks;
  }

 private:
  // The next span [from, to) of store offsets (or table places) holding at
  // most dbLockChunk items; false at the end. With the cutting lock held.
  bool cutNext(const CatHeader* h, uint64_t* from, uint64_t* to) {
    const uint64_t writes = dbCatWriteCount(p_.catId);
    if (p_.kind == walkKind::records) {
      if (!h->itemTable.data) return false;
      const uint64_t n = h->itemTable.count;
      if (cut_.started && writes != cut_.writes) cut_.offset = tableLowerBound(h, cut_.nextId);
      cut_.started = true;
      cut_.writes = writes;
      if (cut_.offset >= n) return false;
      *from = cut_.offset;
      *to = std::min<uint64_t>(n, cut_.offset + chunkItems());
      cut_.offset = *to;
      cut_.nextId = *to < n ? tableAt(h, *to)->itemId : 0;
      if (*to >= n) cut_.ended = true;
      return true;
    }
    const FDA& d = h->itemData;
    if (!d.data) return false;
    if (cut_.started && (writes != cut_.writes || cut_.offset > d.used)) cut_.offset = storeLowerBound(d, cut_.nextId);
    cut_.started = true;
    cut_.writes = writes;
    uint64_t o = cut_.offset;
    *from = o;
    uint64_t items = 0;
    uint32_t last = 0;
    bool stopped = false;
    while (d.used - o >= fdaHeaderSize) {
      fdaEntry e;
      std::memcpy(&e, d.data + o, sizeof e);
      if (e.length > d.used - o - fdaHeaderSize) {  // a broken chain ends the walk here
        stopped = true;
        break;
      }
      if (items == 0 || e.id != last) {
        if (items == chunkItems()) {
          cut_.nextId = e.id;
          break;
        }
        ++items;
        last = e.id;
      }
      o += fdaHeaderSize + e.length;
    }
    *to = o;
    cut_.offset = o;
    if (stopped || d.used - o < fdaHeaderSize) cut_.ended = true;
    return *to > *from;
  }

  void testChunk(const CatHeader* h, uint64_t from, uint64_t to, chunkOut* out, itemTester& tester) {
    auto take = [&](uint32_t id, itemTester::outcome o) {
      if (o == itemTester::none) return;
      if (o == itemTester::orphan) {
        if (out->orphanAt < 0) {
          out->orphanAt = int64_t(out->items.size());
          out->orphanId = id;
        }
        return;
      }
      out->items.push_back(id);
    };
    if (p_.kind == walkKind::records) {
      for (uint64_t i = from; i < to; ++i) {
        if (cancelledNow(p_.run)) {
          out->end = -1;
          return;
        }
        const itemInfo* r = tableAt(h, i);
        take(r->itemId, tester.test(r->itemId, nullptr, 0, r));
      }
      return;
    }
    const FDA& d = h->itemData;
    const uint64_t n = h->itemTable.data ? h->itemTable.count : 0;
    uint64_t at = 0;
    bool placed = false;
    uint64_t o = from;
    while (o < to) {
      fdaEntry e;
      std::memcpy(&e, d.data + o, sizeof e);
      const uint32_t id = e.id;
      const uint64_t start = o;
      // The item's entries lie together.
      do {
        o += fdaHeaderSize + e.length;
        if (o >= to) break;
        std::memcpy(&e, d.data + o, sizeof e);
      } while (e.id == id);
      if (cancelledNow(p_.run)) {
        out->end = -1;
        return;
      }
      // Its record: the table follows the store in id order.
      if (!placed || (at > 0 && tableAt(h, at - 1)->itemId >= id)) {
        at = n ? tableLowerBound(h, id) : 0;
        placed = true;
      }
      while (at < n && tableAt(h, at)->itemId < id) ++at;
      const itemInfo* record = at < n && tableAt(h, at)->itemId == id ? tableAt(h, at) : nullptr;
      take(id, tester.test(id, d.data + start, o - start, record));
    }
  }

  // The copies of the chunk's hits, with no catalog lock held by the walk.
  void build(chunkOut* out) {
    out->hits.resize(out->items.size());
    out->entries.resize(out->items.size());
    out->built.resize(out->items.size());
    for (size_t i = 0; i < out->items.size(); ++i) {
      if (cancelledNow(p_.run)) {
        out->built[i] = -1;
        out->items.resize(i + 1);
        break;
      }
      out->built[i] = fndeBuildHit(Token{tokenKindItem, p_.folder, p_.catId, out->items[i], 0}, &out->hits[i],
                                   &out->entries[i]);
    }
  }

  walkPlan& p_;
  cutter cut_;
};

// ---- committing -----------------------------------------------------------------------------------------

class committer {
 public:
  explicit committer(walkPlan& p) : p_(p) {}

  // The chunk's hits in order: the cancel read before each, an item stored
  // once (the last hit), the first orphan of the catalog logged. 0, or the
  // status that ends the walk.
  statusCode commit(chunkOut& out) {
    for (size_t i = 0; i <= out.items.size(); ++i) {
      if (out.orphanAt == int64_t(i) && !orphanLogged_) {
        orphanLogged_ = true;
        logMsg(logNormal, "fndeWalk: item data without an item record passed over (catalog, item)", p_.catId,
               out.orphanId, LOGSRC, __LINE__);
      }
      if (i == out.items.size()) break;
      if (cancelledNow(p_.run)) return -1;
      const uint32_t id = out.items[i];
      if (p_.run->lastHitCatalog == p_.catId && p_.run->lastHitItem == id) continue;
      statusCode st = out.built[i];
      if (st == stOk) st = fndeStoreHit(p_.run->findId, out.hits[i], out.entries[i]);
      if (st != stOk) return st;
      p_.run->lastHitCatalog = p_.catId;
      p_.run->lastHitItem = id;
    }
    if (out.end == -1 || cancelledNow(p_.run)) return -1;
    return out.end;
  }

 private:
  walkPlan& p_;
  bool orphanLogged_ = false;
};

// The walk workers set (0: one per core), at most 64.
uint32_t walkWorkerCount() {
  uint32_t n = g_workers.load();
  if (n == 0) n = std::max(1u, std::thread::hardware_concurrency());
  return std::min(n, 64u);
}

uint32_t workersFor(const CatHeader* h) {
  const uint32_t n = walkWorkerCount();
  // A catalog of one chunk is tested where it is.
  const uint64_t chunk = chunkItems();
  if (!h || !h->itemTable.data || h->itemTable.count <= chunk) return 1;
  return uint32_t(std::min<uint64_t>(n, (h->itemTable.count + chunk - 1) / chunk));
}

// The plan of a walk of the catalog with the run's rows; false when the walk
// has nothing to do (no rows, or rows that are not of its kind).
bool planWalk(findContext* run, uint32_t catId, walkKind kind, walkPlan* p) {
  const uint64_t n = std::min<uint64_t>(run->criteria.data ? run->criteria.count : 0,
                                        run->compiled.data ? run->compiled.count : 0);
  if (n == 0) return false;
  p->run = run;
  p->catId = catId;
  p->kind = kind;
  p->isAND = run->isAND != 0;
  p->utf8 = run->utf8 != 0;
  p->count = uint32_t(n);
  p->criteria = static_cast<const findCriterion*>(static_cast<const void*>(run->criteria.data));
  const auto* pairs = static_cast<const findTestPair*>(static_cast<const void*>(run->compiled.data));
  for (uint32_t i = 0; i < p->count; ++i) {
    const findCriterion& c = p->criteria[i];
    p->rows.push_back({pairs[i].entryTest, pairs[i].recordTest, c.kind, fndeEntryTypesOfKind(c.kind, c.op)});
    if (pairs[i].entryTest) p->entryRows = i + 1;
  }
  // Each walk takes the rows of its kind (compilation puts the entry rows first).
  for (uint32_t i = 0; i < p->count; ++i) {
    const bool wantEntry = kind == walkKind::entries || (kind == walkKind::both && i < p->entryRows);
    if (wantEntry ? !p->rows[i].entry : !p->rows[i].record) return false;
  }
  return !(kind == walkKind::both && (p->entryRows == 0 || p->entryRows == p->count));
}

// The walk the run's switches choose (fndeWalkCatalog's choice).
bool kindOfRun(const findContext* run, walkKind* kind) {
  if (run->entryWalk) *kind = walkKind::entries;
  else if (run->recordWalk) *kind = walkKind::records;
  else if (run->combinedWalk) *kind = walkKind::both;
  else return false;
  return true;
}

// ---- catalogs walked ahead of their turn ----------------------------------------------------------------

// One catalog of the search list walked on a thread of its own before the
// find's thread reaches it: its chunks with their hits and copies, kept
// until the find's thread commits them at the catalog's turn.
struct aheadWalk {
  uint32_t catId = tokenNoId;
  walkKind kind = walkKind::entries;
  findContext run{};                // the run's copy, made on the find's thread
  std::vector<findCriterion> rows;  // its rows, with this catalog's folder sets
  std::thread thread;
  std::vector<chunkOut> chunks;
  bool whole = false;  // the chunks are the catalog's whole walk
};

std::atomic<uint64_t> g_aheadCommitted{0};

}  // namespace

struct fndeWalkAhead::state {
  findContext* run = nullptr;
  std::atomic<uint8_t>* stop = nullptr;
  std::vector<std::unique_ptr<aheadWalk>> walks;
};

namespace {

thread_local fndeWalkAhead::state* t_ahead = nullptr;

// The walk of one catalog ahead of its turn, on its own thread: a copy of
// the run whose rows carry this catalog's folder sets, tested and built as
// the find's thread would, without storing anything.
void walkAhead(std::atomic<uint8_t>* stop, aheadWalk* a) {
  fndeSetThreadStop(stop);
  dbCatUseMark searching(a->catId, catUseSearched);  // no quota unloads it meanwhile
  if (!dbCatIsLoaded(a->catId)) return;
  const CatHeader* h = dbGetCatPtr(a->catId);
  if (!h) return;
  findContext& run = a->run;
  run.catalogId = a->catId;
  run.utf8 = (h->flags & catFlagUtf8Texts) != 0;
  fndeBuildFolderSets(&run, a->catId);
  walkPlan p{};
  if (!planWalk(&run, a->catId, a->kind, &p)) {
    a->whole = true;
  } else if (dbCatParentFolder(a->catId, &p.folder) == stOk) {
    catalogWalk walk(p);
    itemTester tester(p);
    std::mutex cutLock;
    fndeBeginCatalogPaths(a->catId);
    for (;;) {
      chunkOut out;
      uint32_t k = 0;
      if (!walk.next(&out, &k, cutLock, tester)) {
        a->whole = true;
        break;
      }
      const bool end = out.end != stOk;
      a->chunks.push_back(std::move(out));
      if (end || cancelledNow(&run)) break;  // the find's thread walks it again at its turn
    }
    fndeEndCatalogPaths();
  }
  fndeFreeFolderSets(&run);
}

// The catalog's walk done ahead for this run and walk, taken out of the set
// (its thread joined); null when there is none or it did not end whole.
std::unique_ptr<aheadWalk> takeAhead(const findContext* run, uint32_t catId, walkKind kind) {
  fndeWalkAhead::state* s = t_ahead;
  if (!s || s->run != run) return nullptr;
  for (auto it = s->walks.begin(); it != s->walks.end(); ++it) {
    if ((*it)->catId != catId) continue;
    std::unique_ptr<aheadWalk> a = std::move(*it);
    s->walks.erase(it);
    if (a->thread.joinable()) a->thread.join();
    if (!a->whole || a->kind != kind) return nullptr;
    return a;
  }
  return nullptr;
}

statusCode runWalk(findContext* run, uint32_t catId, walkKind kind) {
  if (!run || catId == tokenNoId) return stOk;
  walkPlan p{};
  if (!planWalk(run, catId, kind, &p)) return stOk;
  if (dbCatParentFolder(catId, &p.folder) != stOk || !dbFindCatPtr(catId)) {
    dbGetCatPtr(catId);  // its log line
    return stNotRegistered;
  }

  catalogWalk walk(p);
  committer commit(p);
  if (std::unique_ptr<aheadWalk> a = takeAhead(run, catId, kind)) {
    g_aheadCommitted.fetch_add(1);
    for (chunkOut& out : a->chunks)
      if (const statusCode st = commit.commit(out); st != stOk) return st;
    return stOk;
  }
  std::mutex cutLock;
  uint32_t workers = 1;
  {
    dbCatReadLock lock(catId);
    workers = workersFor(dbGetCatPtr(catId));
  }
  if (workers <= 1) {
    itemTester tester(p);
    for (;;) {
      chunkOut out;
      uint32_t k = 0;
      if (!walk.next(&out, &k, cutLock, tester)) return stOk;
      if (const statusCode st = commit.commit(out); st != stOk) return st;
    }
  }

  // Several workers: chunks numbered as cut, committed in that order.
  std::mutex m;
  std::condition_variable cv;
  std::map<uint32_t, std::unique_ptr<chunkOut>> done;
  uint32_t committed = 0;
  bool stop = false;
  const uint32_t ahead = 2 * workers + 2;
  std::atomic<uint8_t>* stopFlag = fndeThreadStop();
  std::vector<std::thread> threads;
  std::atomic<uint32_t> running{0};
  auto work = [&] {
    fndeSetThreadStop(stopFlag);
    fndeBeginCatalogPaths(catId);
    itemTester tester(p);
    for (;;) {
      {
        std::unique_lock<std::mutex> g(m);
        cv.wait(g, [&] { return stop || walk.chunks(cutLock) < committed + ahead; });
        if (stop) break;
      }
      auto out = std::make_unique<chunkOut>();
      uint32_t k = 0;
      if (!walk.next(out.get(), &k, cutLock, tester)) break;
      std::lock_guard<std::mutex> g(m);
      done.emplace(k, std::move(out));
      cv.notify_all();
    }
    fndeEndCatalogPaths();
    std::lock_guard<std::mutex> g(m);
    running.fetch_sub(1);
    cv.notify_all();
  };
  for (uint32_t i = 0; i < workers; ++i) {
    running.fetch_add(1);
    try {
      threads.emplace_back(work);
    } catch (const std::system_error&) {
      running.fetch_sub(1);
      break;
    }
  }
  statusCode st = stOk;
  if (threads.empty()) {
    itemTester tester(p);
    for (;;) {
      chunkOut out;
      uint32_t k = 0;
      if (!walk.next(&out, &k, cutLock, tester)) break;
      if ((st = commit.commit(out)) != stOk) break;
    }
    return st;
  }
  for (uint32_t k = 0;; ++k) {
    std::unique_ptr<chunkOut> out;
    {
      std::unique_lock<std::mutex> g(m);
      for (;;) {
        auto it = done.find(k);
        if (it != done.end()) {
          out = std::move(it->second);
          done.erase(it);
          break;
        }
        if (running.load() == 0) break;  // every chunk cut is in done
        if (cancelledNow(run)) {
          st = -1;
          break;
        }
        cv.wait_for(g, std::chrono::milliseconds(2));
      }
    }
    if (!out || st != stOk) break;
    st = commit.commit(*out);
    {
      std::lock_guard<std::mutex> g(m);
      committed = k + 1;
      if (st != stOk) stop = true;
      cv.notify_all();
    }
    if (st != stOk) break;
  }
  {
    std::lock_guard<std::mutex> g(m);
    stop = true;
    cv.notify_all();
  }
  for (std::thread& t : threads) t.join();
  return st;
}

}  // namespace

fndeWalkAhead::fndeWalkAhead(findContext* run) : s_(new state) {
  s_->run = run;
  s_->stop = fndeThreadStop();
  t_ahead = s_.get();
}

fndeWalkAhead::~fndeWalkAhead() {
  if (t_ahead == s_.get()) t_ahead = nullptr;
  for (auto& a : s_->walks)
    if (a->thread.joinable()) a->thread.join();
}

void fndeWalkAhead::start(const uint32_t* catIds, uint32_t count) {
  findContext* run = s_->run;
  walkKind kind{};
  if (!run || !catIds || fndeWalkWorkers() == 1 || run->mode == scopeCatalogMetadata || !kindOfRun(run, &kind) ||
      fndeRun().walkCatalog != fndeWalkCatalog || fndeRunCancelled(run))
    return;
  uint32_t inFlight = 0;
  for (const auto& a : s_->walks) inFlight += a->thread.joinable();
  const uint32_t most = walkWorkerCount();
  for (uint32_t i = 0; i < count && inFlight < most; ++i) {
    const uint32_t catId = catIds[i];
    if (catId == tokenNoId) break;
    bool known = false;
    for (const auto& a : s_->walks) known = known || a->catId == catId;
    if (known || !dbCatIsLoaded(catId) || dbCatTestUse(catId, catUseImport)) continue;
    {
      // Only catalogs of one chunk: a larger one is cut among the workers at its turn.
      dbCatReadLock lock(catId);
      const CatHeader* h = dbGetCatPtr(catId);
      if (!h || !h->itemTable.data || h->itemTable.count > chunkItems()) continue;
    }
    auto a = std::make_unique<aheadWalk>();
    a->catId = catId;
    a->kind = kind;
    // The copy shares the rows' texts and compiled tests (read only) and
    // carries folder sets of its own.
    a->run = *run;
    const uint64_t n = run->criteria.data ? run->criteria.count : 0;
    const auto* rows = static_cast<const findCriterion*>(static_cast<const void*>(run->criteria.data));
    a->rows.assign(rows, rows + n);
    for (findCriterion& c : a->rows) {
      c.folderSet = DA{};
      c.folderSetCatalog = 0;
    }
    a->run.criteria.data = reinterpret_cast<uint8_t*>(a->rows.data());
    a->run.criteria.count = a->run.criteria.capacity = n;
    try {
      a->thread = std::thread(walkAhead, s_->stop, a.get());
    } catch (const std::system_error&) {
      return;
    }
    s_->walks.push_back(std::move(a));
    ++inFlight;
  }
}

uint64_t fndeWalkAheadCommitted() { return g_aheadCommitted.load(); }

std::atomic<uint8_t>* fndeThreadStop() { return t_stop; }
void fndeSetThreadStop(std::atomic<uint8_t>* stop) { t_stop = stop; }

void fndeSetWalkWorkers(uint32_t n) { g_workers.store(n); }
void fndeSetWalkChunkItems(uint32_t n) { g_chunkItems.store(n); }
uint32_t fndeWalkWorkers() { return g_workers.load(); }

fndeEntryTypes fndeEntryTypesOfKind(int16_t kind, int16_t op) {
  switch (kind) {
    case faKind:
    case faName:
    case faPath: return {ieName, ieOriginalName};
    case faRating:
    case faIptc:
    case faPeople:
    case faAnnotations: return {ieIptc, fndeNoType};
    case faAudio: return op == 30 ? fndeEntryTypes{ieIsrc, fndeNoType} : fndeEntryTypes{ieAudioTags, ieMediaInfo};
    case faDuration: return {ieMediaInfo, ieTagged};
    case faPhoto:
    case faResolution: return {ieMediaInfo, fndeNoType};
    case faVideo: return {ieMediaInfo, ieTagged};
    case faExif: return {ieExif, ieTagged};
    case faComment: return {ieComment, fndeNoType};
    case faContent: return {ieDocText, fndeNoType};
    case faVersion: return {ieVersion1, fndeNoType};
    case faTags: return {ieTags, ieIptc};
    case faFileCheck: return {ieMd5, fndeNoType};
    case faCreated:
    case faModified:
      if (op == 13 || op == 14) return {ieExif, fndeNoType};
      if (op == 15 || op == 16) return {ieIptc, fndeNoType};
      return {fndeNoType, fndeNoType};
    default: return {fndeNoType, fndeNoType};
  }
}

bool fndeKindFitsEntry(int16_t kind, uint32_t type) {
  switch (kind) {
    case faName:
    case faPath: return type == ieName || type == ieOriginalName;
    case faComment: return type == ieComment;
    case faVersion: return type == ieVersion1 || type == ieVersion2;
    case faFileCheck: return type == ieMd5;
    default: return true;
  }
}

statusCode fndeWalkEntries(findContext* run, uint32_t catId) { return runWalk(run, catId, walkKind::entries); }
statusCode fndeWalkRecords(findContext* run, uint32_t catId) { return runWalk(run, catId, walkKind::records); }
statusCode fndeWalkEntriesAndRecords(findContext* run, uint32_t catId) {
  return runWalk(run, catId, walkKind::both);
}

statusCode fndeWalkCatalog(findContext* run, uint32_t catId) {
  if (!run) return stOk;
  if (run->entryWalk) return fndeWalkEntries(run, catId);
  if (run->recordWalk) return fndeWalkRecords(run, catId);
  if (run->combinedWalk) return fndeWalkEntriesAndRecords(run, catId);
  return stOk;
}

// ---- found items tested again ------------------------------------------------------------------------------

struct fndeFoundItemTest::state {
  walkPlan plan{};
  std::unique_ptr<itemTester> tester;
};

fndeFoundItemTest::fndeFoundItemTest(findContext* run) : s_(std::make_unique<state>()) {
  walkKind kind{};
  if (!run || !kindOfRun(run, &kind) || !planWalk(run, 0, kind, &s_->plan)) return;
  walkPlan& p = s_->plan;
  // The copies keep their texts as UTF-8, and the parent folder's path as entry 6.
  p.kept = true;
  p.utf8 = true;
  for (rowPlan& r : p.rows) {
    if (r.kind != faPath || (r.entry != fndeTextContains && r.entry != fndeTextLacks)) continue;
    r.types = {fndeHitParentPath, fndeNoType};
    r.only = fndeHitParentPath;
  }
  s_->tester = std::make_unique<itemTester>(p);
}

fndeFoundItemTest::~fndeFoundItemTest() = default;

bool fndeFoundItemTest::ready() const { return s_->tester != nullptr; }

bool fndeTestFoundItem(fndeFoundItemTest& rows, const foundItem& hit, const uint8_t* entries, uint32_t length) {
  if (!rows.s_->tester) return false;
  return rows.s_->tester->test(hit.hitId, entries, entries ? length : 0, &hit.item) == itemTester::hit;
}
