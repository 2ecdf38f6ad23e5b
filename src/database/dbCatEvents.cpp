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

struct eventList {
  std::shared_mutex lock;
  std::vector<catEventRecord> records;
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
    if (l.records[i].catalogId == catId && l.records[i].contextId == contextId) return static_cast<int64_t>(i);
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

// The first record of lo .. hi (sorted by created date) made at or after the
// date, or hi. The halving steps do not branch on the records, and both
// records the next step may look at are fetched while this one is compared:
// a large table's search waits on memory, not on guesses.
uint64_t firstAtOrAfter(const DA& sorted, uint64_t lo, uint64_t hi, uint32_t date) {
  if (lo >= hi) return hi;
  uint64_t base = lo, n = hi - lo;
  while (n > 1) {
    const uint64_t half = n / 2, rest = n - half;
    if (rest > 1) {
      __builtin_prefetch(recordAt(sorted, base + rest / 2 - 1));
      __builtin_prefetch(recordAt(sorted, base + half + rest / 2 - 1));
    }
    base = recordAt(sorted, base + half - 1)->created < date ? base + half : base;
    n = rest;
  }
  return base + (recordAt(sorted, base)->created < date ? 1 : 0);
}

// The record's item id when it is the file: the filter's words agree and its
// name (its original file name when it has one) equals the name, ignoring
// case unless the filter marks a folder or an item inside an archive; else
// 0xFFFFFFFF. bytes is the length of the name in the catalog's text form.
uint32_t candidate(const itemInfo& r, std::u16string_view name, size_t bytes, bool utf8, FDA* store,
                   const catEventFilter* filter) {
  bool exactCase = false;
  if (filter && filter->hasFlags) {
    constexpr uint32_t kInArchive = itemFlagInArchive, kArchive = itemFlagArchive, kFolder = itemFlagFolder;
    const uint32_t f = filter->flags;
    if ((r.flags & kInArchive) != (f & kInArchive) || (r.flags & kFolder) != (f & kFolder) ||
        (r.flags & kArchive) != (f & kArchive))
      return dbNoItem;
    exactCase = (f & (kInArchive | kFolder)) != 0;
    if (filter->hasSizeAndDate && ((r.flags & kInArchive) || (f & kInArchive))) {
      if (r.size != filter->size || !dateMatches(r.modified, filter->modified)) return dbNoItem;
    }
  }
  const uint32_t type = (r.flags & itemFlagOriginalName) ? ieOriginalName : ieName;
  uint32_t length = 0;
  uint8_t* data = nullptr;
  if (!store || memGetFDA(store, r.itemId, type, &length, &data) != stOk || length != bytes) return dbNoItem;
  // A plain ASCII name reads the same in both text forms: widened in place.
  char16_t wide[256];
  bool ascii = length <= std::size(wide);
  for (uint32_t k = 0; k < length && ascii; ++k) {
    ascii = data[k] < 0x80;
    wide[k] = data[k];
  }
  const bool same = ascii ? strEqualView(std::u16string_view(wide, length), name, !exactCase)
                          : strEqualView(storedText(data, length, utf8), name, !exactCase);
  return same ? r.itemId : dbNoItem;
}

// A context look-up: the context's copy of the catalog, made on first use.
uint32_t contextLookup(uint32_t catId, std::u16string_view name, uint32_t created, catEventContext* context,
                       const CatHeader* h) {
  eventList& l = events();
  FDA* store = const_cast<FDA*>(&h->itemData);
  const bool known = context->contextId != 0 && context->contextId != 0xFFFFFFFFu;
  if (known) {
    std::shared_lock g(l.lock);
    if (const int64_t i = findRecord(l, catId, context->contextId); i >= 0)
      return dbCatEventsSearch(l.records[static_cast<size_t>(i)].table, catId, created, name, store, nullptr);
  }
  DA sorted{};
  if (dbCatEventsSortedTable(catId, &sorted) != stOk) return dbNoItem;
  if (dbCatEventsAdd(catId, context, &sorted) != stOk) return dbNoItem;
  std::shared_lock g(l.lock);
  const int64_t i = findRecord(l, catId, context->contextId);
  if (i < 0) return dbNoItem;
  return dbCatEventsSearch(l.records[static_cast<size_t>(i)].table, catId, created, name, store, nullptr);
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
  const bool utf8 = utf8Catalog(catId);
  // The length of the name in the catalog's text form: an ASCII name is its
  // own form in both.
  const bool ascii = std::all_of(name.begin(), name.end(), [](char16_t c) { return c < 0x80; });
  const size_t bytes = ascii ? name.size() : storedForm(name, utf8).size();
  // Only three dates match: an hour earlier, the date, an hour later, in
  // the table's order. The first is found by a binary search of the table,
  // each next one by one that widens from where the last ended (it lies
  // near), so the records between the dates are never walked.
  uint64_t from = 0;
  for (int64_t shift : {-kShift, int64_t{0}, kShift}) {
    const int64_t wanted = int64_t(created) + shift;
    if (wanted < 0 || wanted > int64_t(UINT32_MAX)) continue;
    const uint32_t date = static_cast<uint32_t>(wanted);
    uint64_t lo = from, hi = sorted.count;
    if (from > 0) {
      // The first record at or after the date lies within from + step.
      uint64_t step = 1;
      while (from + step < sorted.count && recordAt(sorted, from + step)->created < date) {
        lo = from + step + 1;
        step *= 2;
      }
      hi = std::min<uint64_t>(from + step, sorted.count);
    }
    uint64_t i = firstAtOrAfter(sorted, lo, hi, date);
    for (; i < sorted.count && recordAt(sorted, i)->created == date; ++i)
      if (const uint32_t id = candidate(*recordAt(sorted, i), name, bytes, utf8, store, filter); id != dbNoItem)
        return id;
    from = i;
  }
  return dbNoItem;
}

statusCode dbDeleteCatEvents(uint32_t contextId) {
  std::vector<DA> freed;
  {
    eventList& l = events();
    std::unique_lock g(l.lock);
    auto keep = std::stable_partition(l.records.begin(), l.records.end(),
                                      [&](const catEventRecord& r) { return r.contextId != contextId; });
    for (auto it = keep; it != l.records.end(); ++it) freed.push_back(it->table);
    l.records.erase(keep, l.records.end());
  }
  for (DA& t : freed) memFreeDA(&t);
  return stOk;
}

bool dbCatEventsUsesCatalog(uint32_t catId) {
  eventList& l = events();
  std::shared_lock g(l.lock);
  return std::any_of(l.records.begin(), l.records.end(), [&](const catEventRecord& r) { return r.catalogId == catId; });
}

catEventRecord dbCatEventsRecord(uint32_t catId, uint32_t contextId) {
  eventList& l = events();
  std::shared_lock g(l.lock);
  const int64_t i = findRecord(l, catId, contextId);
  return i < 0 ? catEventRecord{} : l.records[static_cast<size_t>(i)];
}

statusCode dbCatEventsAdd(uint32_t catId, catEventContext* context, DA* sorted) {
  if (!context || !sorted) {
    if (sorted) memFreeDA(sorted);
    return stInvalid;
  }
  if (context->contextId == 0 || context->contextId == 0xFFFFFFFFu) context->contextId = g_nextContext.fetch_add(1);
  eventList& l = events();
  statusCode st = stOk;
  {
    std::unique_lock g(l.lock);
    if (findRecord(l, catId, context->contextId) < 0) {
      try {
        l.records.push_back({context->contextId, catId, *sorted});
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
