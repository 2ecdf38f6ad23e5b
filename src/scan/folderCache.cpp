// Module scan: the folder path cache of flat listings.
#include "scan/folderCache.h"

#include <vector>

#include "core/log.h"
#include "database/database.h"
#include "database/dbItemData.h"
#include "database/dbItems.h"
#include "prefs/optionIds.h"
#include "prefs/options.h"
#include "scan/scan.h"

// Prepares the two holders of remembered folders: the index, which answers lookups from path to
// id, and the store, which keeps the same entries. A store from earlier use is not freed here, so
// fcFree comes first when a context is used again.
statusCode fcInit(fcContext* c, uint32_t rootId, char separator) {
  c->rootId = rootId;
  c->separator = separator;
  c->index.clear();
  c->depthLogged = false;
  c->cache = FDA{};
  return memInitFDA(&c->cache, fcStoreBytes, true);
}

void fcFree(fcContext* c) {
  memFreeFDA(&c->cache);
  c->index.clear();
  // Clearing a hash table keeps its buckets; rehash(0) lets it give them up.
  c->index.rehash(0);
}

// The result is wider than an id, so that -1 can mean "not cached" without taking a value from the
// ids.
int64_t fcLookup(const fcContext& c, std::string_view path) {
  const auto it = c.index.find(path);
  return it == c.index.end() ? -1 : int64_t(it->second);
}

// The first id remembered for a path stays; a second call for it changes nothing. The store is
// filled before the index, so a failed store leaves the path unknown to both.
statusCode fcRemember(fcContext* c, std::string_view path, uint32_t id) {
  if (c->index.find(path) != c->index.end()) return stOk;
  const statusCode st = memAFDae(&c->cache, id, fcEntryType, uint32_t(path.size()), path.data());
  if (st != stOk) return st;
  c->index.emplace(std::string(path), id);
  return stOk;
}

// Gives the id of the path itself if cached, otherwise that of its parent: "a/b" gives the id of
// "a". The path is looked up as given, without tidying, and nothing is created. An unknown parent
// returns stOk with fcNotFound as the id, so callers must test the id as well as the status.
statusCode fcFolderIdForPath(const fcContext& c, std::string_view path, uint32_t* id) {
  *id = c.rootId;
  if (path.empty()) return stFail;
  if (path.size() == 1 && path[0] == c.separator) return stOk;
  if (const int64_t found = fcLookup(c, path); found >= 0) {
    *id = uint32_t(found);
    return stOk;
  }
  const size_t last = path.rfind(c.separator);
  if (last == std::string_view::npos) {
    *id = 0;
    return stFail;
  }
  // The only separator stands at the front, so the parent is the root.
  if (last == 0) return stOk;
  const int64_t parent = fcLookup(c, path.substr(0, last));
  *id = parent < 0 ? fcNotFound : uint32_t(parent);
  return stOk;
}

std::string fcTidyPath(std::string_view path, char separator) {
  std::string out;
  out.reserve(path.size());
  for (size_t i = 0; i < path.size(); ++i) {
    const char ch = path[i];
    // Drops leading and repeated separators, so at most one can remain at the end for the line
    // after the loop: "//a///b/" becomes "a/b".
    if (ch == separator && (out.empty() || out.back() == separator)) continue;
    out.push_back(ch);
  }
  if (!out.empty() && out.back() == separator) out.pop_back();
  return out;
}

// Adds a folder as the next item: its name goes into the item data, then its row into the item
// table. The counters rise only when both are stored, so after a failure the next item gets the
// same id.
statusCode fcNewFolderItem(ScanRecord* r, fcContext* c, std::string_view path, std::string_view name,
                           uint32_t parentId, uint32_t* id, uint32_t flags, rwTime date, rwTime created) {
  scanOwned& own = *r->own;
  const uint32_t newId = r->itemCount + 1;
  statusCode st = memAFDae(&own.itemData, newId, ieName, uint32_t(name.size()), name.data());
  if (st != stOk) {
    if (optGetInt(prfLoggingLevel) > 1) logErr(st, LOGSRC, __LINE__, newId);
    logMsg(logDetail, ("folder item not made: " + std::string(path)).c_str(), st, newId, LOGSRC, __LINE__);
    return st;
  }
  *id = newId;
  itemInfo item{};
  item.itemId = newId;
  item.parentId = parentId;
  item.flags = flags | fcFolderFlags;
  item.created = created;
  item.modified = date;
  st = memAppendDA(&own.itemTable, &item);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, newId, r->itemCount);
    memDeleteFDA(&own.itemData, newId, ieName);  // the id goes to the next item
    return st;
  }
  ++r->folderCount;
  ++r->itemCount;
  int64_t row = -1;
  // The parent's typeCode goes up by one for each folder made below it; a parent without a row is
  // passed over.
  if (memFindDA(&own.itemTable, parentId, &row) == stOk && row >= 0)
    ++reinterpret_cast<itemInfo*>(own.itemTable.data)[row].typeCode;
  fcRemember(c, path, newId);  // a path left out is made again when named again
  return stOk;
}

// Returns the id of the folder for a path and makes the levels that are missing. An empty path, or
// one of separators only, means the root. If a level cannot be made, id stays at the root, while
// the levels made before it remain.
statusCode fcFolderForPath(ScanRecord* r, fcContext* c, std::string_view path, uint32_t* id, uint32_t flags,
                           rwTime date) {
  *id = c->rootId;
  if (path.empty()) return stOk;
  const char sep = c->separator;
  // Most paths name a folder made already: one probe for them, before any tidying.
  if (const int64_t found = fcLookup(*c, path); found >= 0) {
    *id = uint32_t(found);
    return stOk;
  }
  std::string p = fcTidyPath(path, sep);
  if (p.empty()) return stOk;

  // The ends of the levels: p.substr(0, ends[k]) names level k + 1.
  std::vector<size_t> ends;
  // For "a/b/c" the ends are 1, 3 and 5.
  for (size_t i = 0; i < p.size(); ++i)
    if (p[i] == sep) ends.push_back(i);
  ends.push_back(p.size());
  if (ends.size() > fcMaxDepth) {
    // The ends are cut first, because the path is then shortened to the last one that remains. The
    // message appears once per context.
    ends.resize(fcMaxDepth);
    p.resize(ends.back());
    if (!c->depthLogged)
      logMsg(logNormal, "folder path too deep; deeper levels go into its last folder", int64_t(fcMaxDepth),
             c->rootId, LOGSRC, __LINE__);
    c->depthLogged = true;
  }

  // The deepest level cached already, then the missing levels top-down.
  size_t have = ends.size();
  uint32_t parent = c->rootId;
  // Searches from the deepest level upwards. With "a/b/c" and only "a" cached as 7, have falls
  // from 3 to 1 and parent becomes 7, so "b" and "c" are made.
  while (have > 0) {
    const int64_t found = fcLookup(*c, std::string_view(p).substr(0, ends[have - 1]));
    if (found >= 0) {
      parent = uint32_t(found);
      break;
    }
    --have;
  }
  // The shortened or tidied path can be cached in full although the path as given was not.
  if (have == ends.size()) {
    *id = parent;
    return stOk;
  }
  for (size_t k = have; k < ends.size(); ++k) {
    const size_t start = k == 0 ? 0 : ends[k - 1] + 1;
    const std::string_view level = std::string_view(p).substr(0, ends[k]);
    const std::string_view name = std::string_view(p).substr(start, ends[k] - start);
    uint32_t made = 0;
    // Only the last level gets the date, since it belongs to the folder named; levels made on the
    // way get 0.
    const statusCode st =
        fcNewFolderItem(r, c, level, name, parent, &made, flags, k + 1 == ends.size() ? date : 0, 0);
    if (st != stOk) return st;
    parent = made;
  }
  *id = parent;
  return stOk;
}
