// The hierarchy walk.
#include "exchange/exportWalk.h"

#include <algorithm>
#include <string>
#include <vector>

#include "core/log.h"
#include "core/memoryEngine.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbItems.h"
#include "database/dbTokenLists.h"
#include "database/tokenEngine.h"
#include "exchange/exportFields.h"
#include "exchange/exportItems.h"
#include "system/uiServices.h"

namespace {

// A levels setting of this value or more switches the depth limit off; the comparison in beyond is
// strict, so 9999 itself already counts as no limit.
constexpr int32_t kAllLevels = 9999;

bool isXml(const exportSettings& s) { return s.format == expFormatXml; }
// With levels 2, depth 2 still passes and depth 3 is beyond. With levels 9999 no depth is beyond,
// so a chain deeper than 9999 folders is not cut off.
bool beyond(const exportSettings& s, int64_t depth) { return s.levels < kAllLevels && depth > s.levels; }

std::string decimal(uint32_t v) { return std::to_string(v); }

// The callers pass only literal tags and decimal ids, so nothing is escaped here; text that comes
// out of a catalog must not be written this way.
void writeAscii(pf::fileHandle file, const std::string& text) {
  strBlock t = strFromAnsi(text.c_str());
  expWriteText(file, t);
  memFreeDA(&t);
}

// Borrowed, not owned: the flag must outlive every walk of this thread, or be replaced by null
// through expWalkSetStop before it goes away.
thread_local const std::atomic<bool>* t_stop = nullptr;

// Sets the progress window's position (when asked) and count: false once
// the user cancelled or the export is stopped.
bool reportCount(uint32_t progress, uint64_t count, bool position) {
  bool go = true;
  if (position) go = uiUp().progressPos(progress, count) != stCancelled;
  // The call stands left of "&& go" so that the count is still updated when the position call has
  // already reported a cancel.
  go = uiUp().progressCount(progress, count) != stCancelled && go;
  return go && !(t_stop && t_stop->load());
}

// A catalog's items by parent: node 0 is the root, node k (1..n) the item
// ids[k - 1]; the children of node k are kids[first[k] .. first[k + 1]), in
// ascending item id. Built from one pass over the item table.
struct folderIndex {
  uint32_t catId = dbNoCatalog;
  const CatHeader* header = nullptr;
  uint64_t writes = 0;
  // Parallel arrays in ascending item id, without duplicates and without id 0; node() searches ids
  // by halving and depends on that order.
  std::vector<uint32_t> ids, parents, flags;
  std::vector<uint32_t> first, kids;

  // The node of the item id; -1 when no item has it.
  int64_t node(uint32_t itemId) const {
    // Id 0 is answered before the search because the root is no row of the item table.
    if (itemId == 0) return 0;
    const auto it = std::lower_bound(ids.begin(), ids.end(), itemId);
    return it != ids.end() && *it == itemId ? int64_t(it - ids.begin()) + 1 : -1;
  }
  uint32_t itemId(uint32_t node) const { return node ? ids[node - 1] : 0; }
  uint32_t parentId(uint32_t node) const { return node ? parents[node - 1] : 0; }
  bool isFolder(uint32_t node) const { return node && (flags[node - 1] & itemFlagFolder); }
  // Assigning a fresh index gives the vectors' memory back, which emptying each of them would not
  // do.
  void clear() { *this = folderIndex{}; }
};
// One index per thread: the pointer that indexOf hands out turns stale in content as soon as the
// same thread asks for another catalog or calls expWalkForget.
thread_local folderIndex t_index;

struct itemRow {
  uint32_t id, parent, flags;
};

// The index of the catalog, built anew when the thread's index is of
// another catalog or the catalog changed since (a write under its lock, a
// new header). 0, or the failure of the walk over its items.
statusCode indexOf(uint32_t catId, const folderIndex** out) {
  folderIndex& x = t_index;
  const CatHeader* h = dbFindCatPtr(catId);
  // Header and write count are read before the items are walked. A write that comes in during the
  // build then leaves the older count stored, and the next call builds again.
  const uint64_t writes = dbCatWriteCount(catId);
  if (x.catId == catId && x.header == h && x.writes == writes && dbCatIsLoaded(catId)) {
    *out = &x;
    return stOk;
  }
  // Clearing resets catId to dbNoCatalog, which both callers refuse beforehand, so an index whose
  // build failed halfway is never taken for a valid one.
  x.clear();
  std::vector<itemRow> rows;
  const statusCode st = dbWalkItems(
      catId,
      [](const itemInfo& item, void* ctx) {
        static_cast<std::vector<itemRow>*>(ctx)->push_back({item.itemId, item.parentId, item.flags});
        return true;
      },
      &rows);
  if (st != stOk) return st;
  // Tables hold ascending ids; one from elsewhere may not, or may repeat an
  // id (the first one counts).
  if (!std::is_sorted(rows.begin(), rows.end(), [](const itemRow& a, const itemRow& b) { return a.id < b.id; }))
    std::stable_sort(rows.begin(), rows.end(), [](const itemRow& a, const itemRow& b) { return a.id < b.id; });
  rows.erase(std::unique(rows.begin(), rows.end(), [](const itemRow& a, const itemRow& b) { return a.id == b.id; }),
             rows.end());
  // Id 0 stands for the root, so a row carrying it would be mistaken for node 0.
  rows.erase(std::remove_if(rows.begin(), rows.end(), [](const itemRow& r) { return r.id == 0; }), rows.end());

  const size_t n = rows.size();
  x.ids.resize(n);
  x.parents.resize(n);
  x.flags.resize(n);
  for (size_t i = 0; i < n; ++i) {
    x.ids[i] = rows[i].id;
    x.parents[i] = rows[i].parent;
    x.flags[i] = rows[i].flags;
  }
  // The swap frees the rows before the next arrays are allocated, which keeps the peak memory of a
  // large catalog down.
  std::vector<itemRow>().swap(rows);
  // Each item's parent node (items whose parent is not there belong to no
  // folder), counted, then placed in ascending node order.
  std::vector<int64_t> parentNode(n);
  // A counting sort. Items 1 and 2 with parent 0 and item 3 with parent 1 give n = 3 and five
  // entries; the counts, stored one place up, are 0 2 1 0 0, and the running sum makes them 0 2 3
  // 3 3. The root's children are then kids[0..2) and those of node 1 kids[2..3), while nodes 2 and
  // 3 have empty ranges.
  x.first.assign(n + 2, 0);
  for (size_t i = 0; i < n; ++i) {
    parentNode[i] = x.node(x.parents[i]);
    if (parentNode[i] >= 0) ++x.first[size_t(parentNode[i]) + 1];
  }
  for (size_t k = 1; k < x.first.size(); ++k) x.first[k] += x.first[k - 1];
  // Smaller than n when some items name a parent that is not there.
  x.kids.resize(x.first[n + 1]);
  // A copy serves as the write cursors, because first must keep the start of each range.
  std::vector<uint32_t> fill(x.first.begin(), x.first.end() - 1);
  for (size_t i = 0; i < n; ++i)
    if (parentNode[i] >= 0) x.kids[fill[size_t(parentNode[i])]++] = uint32_t(i + 1);
  // The key is set last, once the arrays are complete.
  x.catId = catId;
  x.header = h;
  x.writes = writes;
  *out = &x;
  return stOk;
}

// Writes the Folder start tag and the folder's own fields.
void openFolder(pf::fileHandle file, uint32_t catId, uint32_t itemId, uint32_t parentId, const exportSettings& s,
                const exportJob* job) {
  if (isXml(s))
    writeAscii(file, "<Folder ID=\"" + decimal(itemId) + "\" parentID=\"" + decimal(parentId) + "\" CatID=\"" +
                         decimal(catId) + "\">\n");
  // In text and CSV this line is all a folder produces; with folderInfo off it leaves no trace
  // there.
  if (s.folderInfo) expWriteItem(file, tokenItem(catId, itemId), s, job);
}

void closeFolder(pf::fileHandle file, const exportSettings& s) {
  if (isXml(s)) writeAscii(file, "</Folder>\n");
}

}  // namespace

// Depth first with an explicit stack: each frame remembers where it stands in its child list, so a
// file between two sub-folders is written between them.
statusCode expWalkFolder(pf::fileHandle file, uint32_t catId, uint32_t folderItemId, int32_t depth,
                         const exportSettings& s, uint32_t progress, uint64_t* count, const exportJob* job,
                         bool reportProgress) {
  if (beyond(s, depth)) return expStBeyondLevels;
  if (catId == dbNoCatalog || !dbGetCatPtr(catId)) return stNotFound;  // logged by the look-up
  const dbCatUseMark mark(catId, catUseItemStore);                      // the catalog stays loaded meanwhile
  const folderIndex* x = nullptr;
  statusCode st = indexOf(catId, &x);
  if (st != stOk) {
    logErr(st, expLogSource, __LINE__, catId, folderItemId);
    return st;
  }
  const int64_t top = x->node(folderItemId);
  if (top < 0) {
    logErr(stNotFound, expLogSource, __LINE__, catId, folderItemId);
    return stNotFound;
  }
  // Starts from the caller's total, so that the progress count runs on across several catalogs.
  uint64_t written = count ? *count : 0;

  struct openFolderFrame {
    uint32_t node;
    uint32_t next;  // the position of its next child in kids
    int32_t depth;
  };
  std::vector<openFolderFrame> open;
  // Marks just the folders on the current path. If 10 and 11 name each other as parent, a walk
  // from 10 opens 10, then 11, then finds 10 still marked and skips it; a walk from the root
  // reaches neither.
  std::vector<uint8_t> isOpen(x->ids.size() + 1, 0);
  openFolder(file, catId, folderItemId, x->parentId(uint32_t(top)), s, job);
  open.push_back({uint32_t(top), x->first[size_t(top)], depth});
  isOpen[size_t(top)] = 1;
  while (!open.empty()) {
    // This reference must not be used after the push_back below, which may move the frames; the
    // child and its depth are therefore taken first.
    openFolderFrame& f = open.back();
    // An empty folder has equal start and end and is closed on its first turn.
    if (f.next == x->first[size_t(f.node) + 1]) {
      closeFolder(file, s);
      isOpen[f.node] = 0;
      open.pop_back();
      // Closing a folder also asks for a cancel, so a tree of empty folders can be stopped. After
      // the outermost folder nothing is left to stop, and the question is skipped.
      if (open.empty() || reportCount(progress, written, reportProgress)) continue;
      st = stCancelled;
      break;
    }
    // The position moves on before the child is opened, so that the parent resumes with the next
    // sibling.
    const uint32_t child = x->kids[f.next++];
    const uint32_t childId = x->itemId(child);
    if (x->isFolder(child)) {
      const int32_t d = f.depth + 1;
      if (beyond(s, d)) continue;  // a sub-folder beyond the limit writes nothing
      if (isOpen[child]) {
        // A folder inside itself, as a damaged catalog may hold it.
        logMsg(logDetail, "export: a folder that holds itself is left out", catId, childId, expLogSource, __LINE__);
        continue;
      }
      openFolder(file, catId, childId, x->parentId(child), s, job);
      open.push_back({child, x->first[child], d});
      isOpen[child] = 1;
      continue;
    }
    expWriteItem(file, tokenItem(catId, childId), s, job);
    ++written;
    if (!reportCount(progress, written, reportProgress)) {
      st = stCancelled;
      break;
    }
  }
  for (; !open.empty(); open.pop_back()) closeFolder(file, s);  // what a cancel left open
  // Also set after a cancel, with the files written until then.
  if (count) *count = written;
  return st;
}

statusCode expWalkChildren(uint32_t catId, uint32_t folderItemId, DA* out) {
  if (!out) return stFail;
  // The list is set up before any look-up can fail, so a caller gets a valid empty list along with
  // the failure status.
  memInitDA(out, sizeof(Token), 16, false);
  if (catId == dbNoCatalog || !dbGetCatPtr(catId)) return stNotFound;
  const dbCatUseMark mark(catId, catUseItemStore);
  const folderIndex* x = nullptr;
  statusCode st = indexOf(catId, &x);
  if (st != stOk) return st;
  const int64_t node = x->node(folderItemId);
  if (node < 0) return stNotFound;
  for (uint32_t k = x->first[size_t(node)]; k < x->first[size_t(node) + 1]; ++k) {
    const Token t = tokenItem(catId, x->itemId(x->kids[k]));
    memAppendDA(out, &t);
  }
  return stOk;
}

void expWalkForget() { t_index.clear(); }
void expWalkSetStop(const std::atomic<bool>* stop) { t_stop = stop; }

// Tells of the stop flag only; a cancel in the progress window does not show here.
bool expWalkStopped() { return t_stop && t_stop->load(); }

statusCode expCatalogStart(const Token& catalog, pf::fileHandle file, const exportSettings& s, const exportJob* job) {
  if (isXml(s))
    writeAscii(file, "<Catalog ID=\"" + decimal(catalog.id2) + "\" CatFldID=\"" + decimal(catalog.id1) + "\">\n");
  if (!s.catalogInfo) return stOk;
  if (!isXml(s) && s.columnHeaders) {
    const statusCode st = expCatInfoHeader(file, s);
    // A failed header line is logged but does not keep the info line from being written.
    if (st != stOk) logErr(st, expLogSource, __LINE__, catalog.id2);
  }
  const statusCode st = expCatInfoLine(file, catalog.id2, s, job);
  if (st != stOk) logErr(st, expLogSource, __LINE__, catalog.id2);
  return st;
}

statusCode expCatalogEnd(pf::fileHandle file, const exportSettings& s) {
  if (isXml(s)) writeAscii(file, "</Catalog>\n");
  return stOk;
}

statusCode expWalkCatalog(const Token& catalog, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                          uint64_t* count, const exportJob* job) {
  // The status is not used: a failed info line is logged there and the items still follow.
  expCatalogStart(catalog, file, s, job);
  statusCode st = stOk;
  if (s.levels > 0) {
    if (s.columnHeaders && !isXml(s)) expItemHeader(file, s);
    st = expWalkFolder(file, catalog.id2, 0, 1, s, progress, count, job, true);
  }
  expCatalogEnd(file, s);
  return st;
}

statusCode expWalkCatalogFolder(const Token& folder, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                                uint64_t* count, const exportJob* job) {
  DA children{};
  statusCode st = dbListFolderTokens(folder.id1, &children, false);
  if (st != stOk) {
    logErr(st, expLogSource, __LINE__, folder.id1);
    memFreeDA(&children);
    return st;
  }
  if (isXml(s))
    writeAscii(file, "<CatalogFolder ID=\"" + decimal(folder.id1) + "\" parentID=\"" + decimal(folder.id4) + "\">\n");
  // Only a cancel ends the loop. Another failure lets the next child run, whose status then
  // replaces it.
  for (uint64_t i = 0; i < children.count && st != stCancelled; ++i) {
    const Token child = tokenListAt(&children, i);
    if (child.kind == tokenKindCatFolder) st = expWalkCatalogFolder(child, file, s, progress, count, job);
    else if (child.kind == tokenKindCatalog) st = expWalkCatalog(child, file, s, progress, count, job);
  }
  memFreeDA(&children);
  if (isXml(s)) writeAscii(file, "</CatalogFolder>\n");
  return st;
}

statusCode expWalkAlbum(const Token& album, pf::fileHandle file, const exportSettings& s, uint32_t progress,
                        uint64_t* count, const exportJob* job) {
  DA entries = tokenChildren(album, 0);
  if (!entries.count) {
    memFreeDA(&entries);
    return stOk;
  }
  if (isXml(s))
    writeAscii(file, "<Album ID=\"" + decimal(album.id2) + "\" FldID=\"" + decimal(album.id1) + "\">\n");
  statusCode st = stOk;
  // Counted from 0 for the album, so its progress position starts at its own first entry; the sum
  // is added to the caller's count at the end.
  uint64_t own = 0;
  if (s.levels >= 0) {
    if (s.columnHeaders && !isXml(s)) expItemHeader(file, s);
    for (uint64_t i = 0; i < entries.count; ++i) {
      const Token e = tokenListAt(&entries, i);
      if (e.kind != tokenKindItem && e.kind != tokenKindCatalog) continue;
      // A catalog entry, or an item entry of id 0, is the catalog's root.
      const uint32_t itemId = e.kind == tokenKindCatalog || e.id3 == tokenNoId ? 0 : e.id3;
      if (itemId == 0 || (dbItemFlags(e.id2, itemId) & itemFlagFolder)) {
        // Progress position is off inside the walk and set once per entry below, while the count
        // still advances with each file. Depth 0 lets levels 0 write this folder's files, as its
        // sub-folders at depth 1 are beyond.
        st = expWalkFolder(file, e.id2, itemId, 0, s, progress, &own, job, false);
      } else {
        expWriteItem(file, tokenItem(e.id2, itemId), s, job);
        ++own;
      }
      if (st == stCancelled || !reportCount(progress, own, true)) {
        st = stCancelled;
        break;
      }
      // A missing catalog or folder has been logged by the walk and must not fail the album, so
      // the next entry starts from 0.
      st = stOk;
    }
  }
  memFreeDA(&entries);
  if (isXml(s)) writeAscii(file, "</Album>\n");
  if (count) *count += own;
  return st;
}
