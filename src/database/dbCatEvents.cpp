// dbCatEvents: finding items by name and created date, with the sorted copies of lookup contexts.
#include "database/dbCatEvents.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <iterator>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <vector>

#include "core/stringSearch.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItemTexts.h"
#include "database/dbItems.h"
#include "system/debug.h"

namespace {

// A record with the columns its look-ups search in place of the copy: the
// created date and item id of every record of the copy, in the copy's
// order, eight bytes a record; a bit for each that is named by its original
// file name; and the date of every kBlock-th, which stays in the processor's
// caches where the records would not. A context look-up halves the sample
// and then reads one block of keys for each date: one wait on memory where
// the halving of the records waits at every step. Empty when they could not
// be made (the copy's records are searched then).
constexpr uint64_t kBlock = 16;

struct eventKey {
  uint32_t created;
  uint32_t itemId;
};

struct eventEntry {
  catEventRecord record;
  std::vector<eventKey> keys;
  std::vector<uint64_t> originalNames;
  std::vector<uint32_t> sample;  // keys[j * kBlock].created
};

struct eventList {
  std::shared_mutex lock;
  std::vector<eventEntry> records;
};

eventList& events() {
  static eventList l;
  return l;
}

std::atomic<uint32_t> g_nextContext{catEventFirstContext};

constexpr int64_t kShift = 60;  // minutes: one daylight-saving hour

bool dateMatches(uint32_t candidate, uint32_t date) {
  const int64_t d = int64_t(candidate) - int64_t(date);
  return d == 0 || d == kShift || d == -kShift;
}

// The name in the catalog's text form, as the item data store keeps it.
std::string storedForm(std::u16string_view name, bool utf8) {
  return utf8 ? strViewToUtf8(name) : strViewToAnsi(name);
}

bool utf8Catalog(uint32_t catId) {
  const CatHeader* h = dbFindCatPtr(catId);
  return !h || (h->flags & catFlagUtf8Texts);
}

// The text of a stored name in the catalog's form.
std::u16string storedText(const uint8_t* data, uint32_t length, bool utf8) {
  strBlock s = utf8 ? strFromUtf8(data, length) : strFromAnsi(reinterpret_cast<const char*>(data), length);
  std::u16string v(strView(s));
  memFreeDA(&s);
  return v;
}

int compareCreated(void*, const void* a, const void* b) {
  const uint32_t x = static_cast<const itemInfo*>(a)->created, y = static_cast<const itemInfo*>(b)->created;
  return x < y ? -1 : x > y ? 1 : 0;
}

const itemInfo* recordAt(const DA& table, uint64_t i) {
  return reinterpret_cast<const itemInfo*>(table.data + i * sizeof(itemInfo));
}

// The record's index, or -1 (the caller holds the list's lock).
int64_t findRecord(const eventList& l, uint32_t catId, uint32_t contextId) {
  for (size_t i = 0; i < l.records.size(); ++i)
    if (l.records[i].record.catalogId == catId && l.records[i].record.contextId == contextId)
      return static_cast<int64_t>(i);
  return -1;
}

// The walk over the item data store of a name-only look-up.
struct nameWalk {
  uint32_t catId;
  const CatHeader* header;
  std::u16string_view name;
  uint32_t length;
  uint32_t checksum;
  uint32_t parentFilter;
  bool utf8;
  uint32_t found;
};

bool visitName(uint32_t id, uint32_t type, uint32_t length, const uint8_t* data, void* ctx) {
  auto* w = static_cast<nameWalk*>(ctx);
  if ((type != ieName && type != ieOriginalName) || length != w->length || memChecksum(data, length) != w->checksum)
    return true;
  if (w->parentFilter != dbNoItem) {
    itemInfo* rec = nullptr;
    if (dbItemIndex(w->catId, id, &rec, -1) == stOk && rec && rec->parentId != w->parentFilter) return true;
  }
  if (storedText(data, length, w->utf8) != w->name) return true;
  w->found = id;
  return false;
}

// The three dates a created date matches, in the table's order: an hour
// earlier, the date, an hour later. A date outside the unsigned range is
// not one (valid false).
struct matchDates {
  uint32_t date[3];
  bool valid[3];
};

matchDates datesAround(uint32_t created) {
  matchDates m{};
  for (int k = 0; k < 3; ++k) {
    const int64_t wanted = int64_t(created) + (k - 1) * kShift;
    m.valid[k] = wanted >= 0 && wanted <= int64_t(UINT32_MAX);
    m.date[k] = m.valid[k] ? static_cast<uint32_t>(wanted) : created;
  }
  return m;
}

// For each of the three dates, the first of the n keys (ascending, n > 0)
// at or after it; keyAt(i) is the i-th key, at addressOf(i). The three
// searches halve in step, without branching on the keys, and every key the
// next step may look at is fetched while this one is compared: the searches
// wait on memory together, not one after the other.
template <class KeyAt, class AddressOf>
void firstAtOrAfter(uint64_t n, const KeyAt& keyAt, const AddressOf& addressOf, const uint32_t (&date)[3],
                    uint64_t (&at)[3]) {
  uint64_t base[3] = {0, 0, 0};
  while (n > 1) {
    const uint64_t half = n / 2, rest = n - half;
    if (rest > 1)
      for (int k = 0; k < 3; ++k) {
        __builtin_prefetch(addressOf(base[k] + rest / 2 - 1));
        __builtin_prefetch(addressOf(base[k] + half + rest / 2 - 1));
      }
    for (int k = 0; k < 3; ++k) base[k] = keyAt(base[k] + half - 1) < date[k] ? base[k] + half : base[k];
    n = rest;
  }
  for (int k = 0; k < 3; ++k) at[k] = base[k] + (keyAt(base[k]) < date[k] ? 1 : 0);
}

// A date-sorted table of item records as the searches read it.
struct tableView {
  const DA& table;
  uint64_t count() const { return table.count; }
  void firstAtOrAfter(const uint32_t (&date)[3], uint64_t (&at)[3]) const {
    ::firstAtOrAfter(
        table.count, [this](uint64_t i) { return created(i); }, [this](uint64_t i) { return address(i); }, date, at);
  }
  uint32_t created(uint64_t i) const { return recordAt(table, i)->created; }
  const void* address(uint64_t i) const { return recordAt(table, i); }
  uint32_t itemId(uint64_t i) const { return recordAt(table, i)->itemId; }
  bool originalName(uint64_t i) const { return (recordAt(table, i)->flags & itemFlagOriginalName) != 0; }
  const itemInfo* record(uint64_t i) const { return recordAt(table, i); }
};

// The columns of a context's record.
struct keyView {
  const eventEntry& entry;
  uint64_t count() const { return entry.keys.size(); }
  void firstAtOrAfter(const uint32_t (&date)[3], uint64_t (&at)[3]) const {
    const std::vector<uint32_t>& s = entry.sample;
    const eventKey* keys = entry.keys.data();
    const uint64_t n = entry.keys.size();
    // The first sample at or after the date, j, puts the first key at or
    // after it behind key (j - 1) * kBlock and at most at j * kBlock.
    uint64_t j[3];
    ::firstAtOrAfter(
        s.size(), [&s](uint64_t i) { return s[i]; }, [&s](uint64_t i) { return s.data() + i; }, date, j);
    uint64_t lo[3], hi[3];
    for (int k = 0; k < 3; ++k) {
      lo[k] = j[k] == 0 ? 0 : (j[k] - 1) * kBlock + 1;
      hi[k] = std::min(j[k] * kBlock, n);
      if (lo[k] < hi[k]) {
        __builtin_prefetch(keys + lo[k]);
        __builtin_prefetch(keys + hi[k] - 1);
      }
    }
    for (int k = 0; k < 3; ++k) {
      uint64_t before = 0;
      for (uint64_t i = lo[k]; i < hi[k]; ++i) before += keys[i].created < date[k] ? 1 : 0;
      at[k] = lo[k] + before;
    }
  }
  uint32_t created(uint64_t i) const { return entry.keys[i].created; }
  const void* address(uint64_t i) const { return entry.keys.data() + i; }
  uint32_t itemId(uint64_t i) const { return entry.keys[i].itemId; }
  bool originalName(uint64_t i) const { return (entry.originalNames[i / 64] >> (i % 64)) & 1; }
  const itemInfo* record(uint64_t) const { return nullptr; }
};

// The stored name of an item: its original file name when it has one.
struct storedName {
  const uint8_t* data = nullptr;
  uint32_t length = 0;
  bool found = false;
};

inline __attribute__((always_inline)) storedName nameOf(uint32_t itemId, bool originalName, FDA* store) {
  storedName n;
  uint8_t* data = nullptr;
  if (store && memGetFDA(store, itemId, originalName ? ieOriginalName : ieName, &n.length, &data) == stOk) {
    n.data = data;
    n.found = true;
  }
  return n;
}

// Whether the record passes the filter's words; exactCase tells whether its
// name is then compared with case.
bool passes(const itemInfo& r, const catEventFilter* filter, bool* exactCase) {
  *exactCase = filter && filter->exactCase;
  if (!filter || !filter->hasFlags) return true;
  constexpr uint32_t kInArchive = itemFlagInArchive, kArchive = itemFlagArchive, kFolder = itemFlagFolder;
  const uint32_t f = filter->flags;
  if ((r.flags & kInArchive) != (f & kInArchive) || (r.flags & kFolder) != (f & kFolder) ||
      (r.flags & kArchive) != (f & kArchive))
    return false;
  *exactCase = *exactCase || (f & (kInArchive | kFolder)) != 0;
  if (filter->hasSizeAndDate && ((r.flags & kInArchive) || (f & kInArchive)))
    return r.size == filter->size && dateMatches(r.modified, filter->modified);
  return true;
}

// Whether the stored name equals the name (ignoring case unless exactCase);
// bytes is the length of the name in the catalog's text form.
bool sameName(const storedName& stored, std::u16string_view name, size_t bytes, bool utf8, bool exactCase) {
  const uint32_t length = stored.length;
  const uint8_t* data = stored.data;
  if (!stored.found || length != bytes) return false;
  // A plain ASCII name reads the same in both text forms: widened in place.
  char16_t wide[256];
  bool ascii = length <= std::size(wide);
  for (uint32_t k = 0; k < length && ascii; ++k) {
    ascii = data[k] < 0x80;
    wide[k] = data[k];
  }
  return ascii ? strEqualView(std::u16string_view(wide, length), name, !exactCase)
               : strEqualView(storedText(data, length, utf8), name, !exactCase);
}

// dbCatEventsSearch over a table or a context's columns: the first record of
// the three dates, in their order, that passes the filter and is named so.
template <class View>
uint32_t searchSorted(const View& v, bool utf8, uint32_t created, std::u16string_view name, FDA* store,
                      const catEventFilter* filter) {
  const uint64_t n = v.count();
  if (n == 0) return dbNoItem;
  // The name is fetched while the records are searched.
  __builtin_prefetch(name.data());
  // Only three dates match, so the records between them are never walked:
  // each date's first record is found by a search, all three at once.
  const matchDates m = datesAround(created);
  uint64_t at[3];
  v.firstAtOrAfter(m.date, at);
  // The names of the first record of the earlier date and of the date are
  // read before either is compared (the later date's only when it is
  // reached): where the earlier date has a record of another name, both
  // reads wait on memory at once.
  storedName early[2];
  for (int k = 0; k < 2; ++k)
    if (m.valid[k] && at[k] < n && v.created(at[k]) == m.date[k])
      early[k] = nameOf(v.itemId(at[k]), v.originalName(at[k]), store);
  // The length of the name in the catalog's text form: an ASCII name is its
  // own form in both.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
  const size_t bytes = ascii ? name.size() : storedForm(name, utf8).size();
  for (int k = 0; k < 3; ++k) {
    if (!m.valid[k]) continue;
    for (uint64_t i = at[k]; i < n && v.created(i) == m.date[k]; ++i) {
      bool exactCase = false;
      if (const itemInfo* r = v.record(i); r && !passes(*r, filter, &exactCase)) continue;
      const storedName stored = k < 2 && i == at[k] ? early[k] : nameOf(v.itemId(i), v.originalName(i), store);
      if (sameName(stored, name, bytes, utf8, exactCase)) return v.itemId(i);
    }
  }
  return dbNoItem;
}

// The columns of a context's record from its sorted copy; false when memory
// runs out.
bool makeKeys(const DA& sorted, eventEntry* e) {
  if (!sorted.data || sorted.elementSize != sizeof(itemInfo)) return false;
  try {
    e->keys.resize(sorted.count);
    e->originalNames.assign((sorted.count + 63) / 64, 0);
    e->sample.resize((sorted.count + kBlock - 1) / kBlock);
  } catch (const std::bad_alloc&) {
    e->keys = {};
    e->originalNames = {};
    e->sample = {};
    return false;
  }
  for (uint64_t i = 0; i < sorted.count; ++i) {
    const itemInfo* r = recordAt(sorted, i);
    e->keys[i] = {r->created, r->itemId};
    if (r->flags & itemFlagOriginalName) e->originalNames[i / 64] |= uint64_t{1} << (i % 64);
    if (i % kBlock == 0) e->sample[i / kBlock] = r->created;
  }
  return true;
}

// A context look-up: the context's copy of the catalog, made on first use.
uint32_t contextLookup(uint32_t catId, std::u16string_view name, uint32_t created, catEventContext* context,
                       const CatHeader* h) {
  eventList& l = events();
  FDA* store = const_cast<FDA*>(&h->itemData);
  const bool utf8 = (h->flags & catFlagUtf8Texts) != 0;
  const bool known = context->contextId != 0 && context->contextId != 0xFFFFFFFFu;
  auto search = [&](const eventEntry& e) {
    const DA& table = e.record.table;
    if (!table.data || table.count == 0 || table.elementSize != sizeof(itemInfo)) return dbNoItem;
    if (e.keys.size() == table.count) return searchSorted(keyView{e}, utf8, created, name, store, nullptr);
    return searchSorted(tableView{table}, utf8, created, name, store, nullptr);
  };
  if (known) {
    std::shared_lock g(l.lock);
    if (const int64_t i = findRecord(l, catId, context->contextId); i >= 0)
      return search(l.records[static_cast<size_t>(i)]);
  }
  DA sorted{};
  if (dbCatEventsSortedTable(catId, &sorted) != stOk) return dbNoItem;
  if (dbCatEventsAdd(catId, context, &sorted) != stOk) return dbNoItem;
  std::shared_lock g(l.lock);
  const int64_t i = findRecord(l, catId, context->contextId);
  if (i < 0) return dbNoItem;
  return search(l.records[static_cast<size_t>(i)]);
}

}  // namespace

statusCode dbCatEventsSortedTable(uint32_t catId, DA* out) {
  if (!out) return stInvalid;
  CatHeader* h = nullptr;
  dbCatReadLock itemsLock;
  statusCode st = dbCatItemsShared(catId, itemsLock, &h);
  if (st != stOk) return st;
  *out = DA{};
  // An empty table gives an empty copy with a buffer, so that the record
  // tells a catalog without items from one never sorted.
  if (h->itemTable.count == 0) return memInitDA(out, sizeof(itemInfo), 1, true);
  st = memCopyDA(&h->itemTable, out);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, catId);
    return st;
  }
  memSortDA(out, nullptr, compareCreated);
  return stOk;
}

uint32_t dbCatEvents(uint32_t catId, std::u16string_view name, uint32_t created, catEventContext* context,
                     uint32_t parentFilter) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) {
    if (catId != dbNoCatalog) logErr(stNotFound, LOGSRC, __LINE__, catId);
    return dbNoItem;
  }
  dbCatReadLock itemsLock;
  if (dbCatItemsShared(catId, itemsLock, &h) != stOk) return dbNoItem;
  if (context && created != 0xFFFFFFFFu) return contextLookup(catId, name, created, context, h);

  if (created != 0xFFFFFFFFu) {
    // The item table in order; the display name with exact case.
    const DA& table = h->itemTable;
    for (uint64_t i = 0; i < table.count; ++i) {
      const itemInfo* r = recordAt(table, i);
      if (!dateMatches(r->created, created)) continue;
      const Token t{tokenKindItem, h->parentFolderId, catId, r->itemId, 0};
      strBlock shown = dbItemFieldText(t, 1, 0, -1);
      const bool same = strView(shown) == name;
      memFreeDA(&shown);
      if (same) return r->itemId;
    }
    return dbNoItem;
  }

  // Name only: the names and original file names, filtered by length and
  // checksum before a text is made. Both are taken over the name as the
  // catalog stores it (UTF-8, or Windows-1252 in older catalogs).
  nameWalk w{catId, h, name, 0, 0, parentFilter, utf8Catalog(catId), dbNoItem};
  const std::string bytes = storedForm(name, w.utf8);
  if (bytes.size() > UINT32_MAX) return dbNoItem;
  w.length = static_cast<uint32_t>(bytes.size());
  w.checksum = memChecksum(bytes.data(), bytes.size());
  memWalkFDA(&h->itemData, &w, visitName);
  return w.found;
}

uint32_t dbCatEventsSearch(const DA& sorted, uint32_t catId, uint32_t created, std::u16string_view name,
                           FDA* store, const catEventFilter* filter) {
  if (!sorted.data || sorted.count == 0 || sorted.elementSize != sizeof(itemInfo)) return dbNoItem;
  return searchSorted(tableView{sorted}, utf8Catalog(catId), created, name, store, filter);
}

statusCode dbDeleteCatEvents(uint32_t contextId) {
  std::vector<DA> freed;
  {
    eventList& l = events();
    std::unique_lock g(l.lock);
    auto keep = std::stable_partition(l.records.begin(), l.records.end(),
                                      [&](const eventEntry& e) { return e.record.contextId != contextId; });
    for (auto it = keep; it != l.records.end(); ++it) freed.push_back(it->record.table);
    l.records.erase(keep, l.records.end());
  }
  for (DA& t : freed) memFreeDA(&t);
  return stOk;
}

bool dbCatEventsUsesCatalog(uint32_t catId) {
  eventList& l = events();
  std::shared_lock g(l.lock);
  return std::any_of(l.records.begin(), l.records.end(),
                     [&](const eventEntry& e) { return e.record.catalogId == catId; });
}

catEventRecord dbCatEventsRecord(uint32_t catId, uint32_t contextId) {
  eventList& l = events();
  std::shared_lock g(l.lock);
  const int64_t i = findRecord(l, catId, contextId);
  return i < 0 ? catEventRecord{} : l.records[static_cast<size_t>(i)].record;
}

statusCode dbCatEventsAdd(uint32_t catId, catEventContext* context, DA* sorted) {
  if (!context || !sorted) {
    if (sorted) memFreeDA(sorted);
    return stInvalid;
  }
  if (context->contextId == 0 || context->contextId == 0xFFFFFFFFu) context->contextId = g_nextContext.fetch_add(1);
  // The columns, made before the list is locked; without them the
  // record's copy is searched.
  eventEntry e{{context->contextId, catId, *sorted}, {}, {}, {}};
  makeKeys(*sorted, &e);
  eventList& l = events();
  statusCode st = stOk;
  {
    std::unique_lock g(l.lock);
    if (findRecord(l, catId, context->contextId) < 0) {
      try {
        l.records.push_back(std::move(e));
        memDetachDA(sorted);
        return stOk;
      } catch (const std::bad_alloc&) {
        st = stNoMemory;
      }
    }
  }
  if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
  memFreeDA(sorted);
  return st;
}
