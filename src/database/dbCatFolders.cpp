// dbCatFolders: the catalog-folder list, the folder-name store, the locked
// test and marks, new and deleted catalog folders, the folder summary.
#include "database/dbCatFolders.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <memory>
#include <mutex>
#include <shared_mutex>

#include "core/conversion.h"
#include "core/lockLoop.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/database.h"
#include "database/dbCatHeader.h"
#include "database/dbCatValues.h"
#include "database/dbCodes.h"
#include "database/dbHooks.h"
#include "database/dbTokenLists.h"
#include "database/dbTokenParents.h"
#include "database/dbTokenPath.h"
#include "database/dbUnload.h"
#include "database/tokenEngine.h"
#include "system/debug.h"
#include "system/fileEngine.h"
#include "resources/stringTable.h"
#include "system/uiServices.h"

namespace {

// ids and records are parallel arrays: the same index means the same folder, so both change
// together under the exclusive lock. The name store has a mutex of its own, which namesLock takes.
struct folderList {
  std::shared_mutex lock;
  std::vector<uint32_t> ids;     // ascending folder ids, searched
  std::vector<catFld*> records;  // the record of each id, same order
  // Removed records wait here until the whole list is freed, because dbFindCatFld hands out plain
  // pointers that are used after the lock is gone.
  std::vector<catFld*> setAside;
  std::atomic<uint32_t> counter{0};
  // Rises when a folder is added or removed and when the list is freed, but not when a field of a
  // record changes.
  std::atomic<uint64_t> version{1};
  FDA names{};
  std::atomic<bool> namesMade{false};
};

folderList& list() {
  static folderList l;
  return l;
}

// The index of the id, or -1. Under the lock.
int64_t indexOf(const folderList& l, uint32_t id) {
  // lower_bound gives the first id that is not smaller, so equality has to be tested too: among 0,
  // 3 and 7, a search for 5 lands on 7 and must answer -1.
  auto it = std::lower_bound(l.ids.begin(), l.ids.end(), id);
  return it != l.ids.end() && *it == id ? it - l.ids.begin() : -1;
}

// Under the exclusive lock.
void freeAll(folderList& l) {
  // This ends the life of the pointers given out by dbFindCatFld, those of removed folders
  // included.
  for (catFld* r : l.records) delete r;
  for (catFld* r : l.setAside) delete r;
  l.ids.clear();
  l.records.clear();
  l.setAside.clear();
  // The version goes on rising instead of starting again, so a summary kept from the former list
  // cannot match the new one.
  l.version.fetch_add(1, std::memory_order_acq_rel);
  if (l.namesMade.exchange(false)) {
    memFreeFDA(&l.names);
    l.names = FDA{};
  }
}

// Holds the name store's mutex for the life of the object. Without a store the handle is 0 and
// nothing is released at the end.
class namesLock {
 public:
  namesLock() : m_(dbCatFldNames() ? dbCatFldNames()->mutex : 0) { uLockLoop(m_); }
  ~namesLock() {
    if (m_) uReleaseMutex(m_);
  }
  // A copy would release the same mutex a second time.
  namesLock(const namesLock&) = delete;
  namesLock& operator=(const namesLock&) = delete;

 private:
  uHandle m_;
};

std::u16string decimal(uint32_t n) {
  std::u16string d;
  // The loop body runs before the test, so 0 gives "0" and not an empty text.
  do d.insert(d.begin(), static_cast<char16_t>(u'0' + n % 10)); while (n /= 10);
  return d;
}

// A set of folder ids: a table by id while the ids are dense (they come from
// one counter), else a sorted list.
class folderSet {
 public:
  explicit folderSet(std::vector<uint32_t> ids) : ids_(std::move(ids)) {
    // The sum is made in 64 bits, as the largest 32-bit id plus one would wrap to 0. Ten ids up to
    // 4000 need 4001 bytes, within the limit of 4136, and get a table; with an id of 1,000,000
    // among them they are sorted instead.
    const uint64_t top = ids_.empty() ? 0 : uint64_t{*std::max_element(ids_.begin(), ids_.end())} + 1;
    if (top <= 4 * ids_.size() + 4096) {
      table_.assign(top, 0);
      for (uint32_t id : ids_) table_[id] = 1;
    } else {
      std::sort(ids_.begin(), ids_.end());
    }
  }
  bool has(uint32_t id) const {
    // An empty table beside a non-empty id list means the sorted form. An empty set also takes
    // this branch and answers false for any id.
    if (!table_.empty() || ids_.empty()) return id < table_.size() && table_[id];
    return std::binary_search(ids_.begin(), ids_.end(), id);
  }

 private:
  std::vector<uint32_t> ids_;
  std::vector<uint8_t> table_;
};

// A single slot for the latest summary, with the list versions it was made from; a request for
// another folder replaces it.
struct keptSummary {
  std::mutex lock;
  bool valid = false;
  uint64_t catVersion = 0, fldVersion = 0;
  catFldSummary summary{};
};

keptSummary& kept() {
  static keptSummary k;
  return k;
}

}  // namespace

// ---- the list ----------------------------------------------------------------------

statusCode dbInitCatFldList() {
  folderList& l = list();
  std::unique_lock g(l.lock);
  freeAll(l);
  // The next id handed out is then 1, which leaves 0 to the root.
  l.counter.store(0, std::memory_order_release);
  statusCode st = memInitFDA(&l.names, 22000, true);
  // The flag is set after the store is complete, with release order, so a thread that sees it
  // through dbCatFldNames also sees a finished store. If the store could not be made the flag
  // stays false.
  if (st == stOk) l.namesMade.store(true, std::memory_order_release);
  return st;
}

// The id counter keeps its value here; dbInitCatFldList is what sets it back.
void dbFreeCatFldList() {
  folderList& l = list();
  std::unique_lock g(l.lock);
  freeAll(l);
}

// fetch_add returns the old value, hence the + 1: from 7 the caller gets 8. Two threads asking at
// once get different ids.
uint32_t dbNextCatFldId() { return list().counter.fetch_add(1, std::memory_order_acq_rel) + 1; }
uint32_t dbLastCatFldId() { return list().counter.load(std::memory_order_acquire); }
// The value should be no lower than the highest id in the list, or dbNextCatFldId gives out ids
// that dbAddCatFld then refuses as duplicates.
void dbSetLastCatFldId(uint32_t v) { list().counter.store(v, std::memory_order_release); }

statusCode dbAddCatFld(const catFld& record) {
  if (record.folderId == dbNoFolder) return stFail;
  // The copy is made before the lock is taken, which keeps the allocation out of the locked part;
  // if the id turns out to be a duplicate, the unique_ptr frees it.
  auto copy = std::make_unique<catFld>(record);
  folderList& l = list();
  std::unique_lock g(l.lock);
  auto it = std::lower_bound(l.ids.begin(), l.ids.end(), record.folderId);
  if (it != l.ids.end() && *it == record.folderId) return stFail;
  // The index is worked out now because the insertion into ids makes the iterator invalid, and the
  // record must go to the same place.
  size_t at = static_cast<size_t>(it - l.ids.begin());
  l.ids.insert(it, record.folderId);
  l.records.insert(l.records.begin() + static_cast<std::ptrdiff_t>(at), copy.release());
  l.version.fetch_add(1, std::memory_order_acq_rel);
  return stOk;
}

statusCode dbRemoveCatFld(uint32_t folderId) {
  folderList& l = list();
  {
    std::unique_lock g(l.lock);
    int64_t i = indexOf(l, folderId);
    if (i < 0) return stNotFound;
    l.setAside.push_back(l.records[static_cast<size_t>(i)]);
    l.records.erase(l.records.begin() + i);
    l.ids.erase(l.ids.begin() + i);
    l.version.fetch_add(1, std::memory_order_acq_rel);
  }
  // The list's lock has been released by now, so this function does not hold it while it waits for
  // the names' mutex.
  if (FDA* names = dbCatFldNames()) {
    namesLock hold;
    memDeleteFDAId(names, folderId);
  }
  return stOk;
}

// The pointer outlives the lock and stays usable until the list is freed, even if the folder is
// removed meanwhile. Other threads may change the record, so its fields are read and written
// through dbHdrLoad, dbHdrStore or an atomic_ref. A null out makes this a test of existence.
statusCode dbFindCatFld(uint32_t folderId, catFld** out) {
  folderList& l = list();
  std::shared_lock g(l.lock);
  int64_t i = indexOf(l, folderId);
  if (i < 0) return stNotFound;
  if (out) *out = l.records[static_cast<size_t>(i)];
  return stOk;
}

// The fields are loaded one by one, so a copy taken during a change can mix old and new values. A
// field added to catFld must be added here as well, or copies show it as zero.
catFld dbCatFldCopy(const catFld& r) {
  catFld c{};
  c.folderId = dbHdrLoad(r.folderId);
  c.parentId = dbHdrLoad(r.parentId);
  c.created = dbHdrLoad(r.created);
  c.modified = dbHdrLoad(r.modified);
  c.folderStamp = dbHdrLoad(r.folderStamp);
  c.infoWord = dbHdrLoad(r.infoWord);
  c.editable = dbHdrLoad(r.editable);
  c.label = dbHdrLoad(r.label);
  c.infoDate = dbHdrLoad(r.infoDate);
  c.infoByteA = dbHdrLoad(r.infoByteA);
  c.expanded = dbHdrLoad(r.expanded);
  c.syncBusy = dbHdrLoad(r.syncBusy);
  c.locked = dbHdrLoad(r.locked);
  c.mark = dbHdrLoad(r.mark);
  return c;
}

std::vector<catFld> dbCatFldRecords() {
  folderList& l = list();
  std::shared_lock g(l.lock);
  std::vector<catFld> v;
  v.reserve(l.records.size());
  for (const catFld* r : l.records) v.push_back(dbCatFldCopy(*r));
  return v;
}

uint32_t dbCatFldParent(uint32_t folderId) {
  folderList& l = list();
  std::shared_lock g(l.lock);
  int64_t i = indexOf(l, folderId);
  return i < 0 ? dbNoFolder : dbHdrLoad(l.records[static_cast<size_t>(i)]->parentId);
}

uint32_t dbCatFldCount() {
  folderList& l = list();
  std::shared_lock g(l.lock);
  return static_cast<uint32_t>(l.ids.size());
}

// Takes the pairs of id and parent under one lock, so dbCatFldWalk can work on a consistent tree
// without holding it. The ascending order of the ids is something the walk depends on.
std::vector<std::pair<uint32_t, uint32_t>> dbCatFldLinks() {
  folderList& l = list();
  std::shared_lock g(l.lock);
  std::vector<std::pair<uint32_t, uint32_t>> v;
  v.reserve(l.ids.size());
  for (size_t i = 0; i < l.ids.size(); ++i) v.emplace_back(l.ids[i], dbHdrLoad(l.records[i]->parentId));
  return v;
}

uint64_t dbCatFldVersion() { return list().version.load(std::memory_order_acquire); }

// Lists the folders below the given one, a parent before its children and siblings by ascending
// id; direct children have depth 0 and the folder itself is left out. After a failure the list may
// be partly filled.
statusCode dbCatFldWalk(uint32_t folderId, std::vector<catFldVisit>* below) {
  below->clear();
  const auto links = dbCatFldLinks();
  // Ids from one counter are dense: then a table by id gives each record's
  // index, else a search of the links (ascending in id).
  std::vector<uint32_t> byId;
  const uint64_t top = links.empty() ? 0 : uint64_t{links.back().first} + 1;
  if (top <= 4 * links.size() + 4096) {
    byId.assign(top, UINT32_MAX);
    for (uint32_t i = 0; i < links.size(); ++i) byId[links[i].first] = i;
  }
  auto indexOfId = [&](uint32_t id) -> int64_t {
    if (!byId.empty() || links.empty()) return id < byId.size() && byId[id] != UINT32_MAX ? int64_t{byId[id]} : -1;
    auto it = std::lower_bound(links.begin(), links.end(), id, [](const auto& a, uint32_t v) { return a.first < v; });
    return it != links.end() && it->first == id ? it - links.begin() : -1;
  };
  const int64_t start = indexOfId(folderId);
  if (start < 0) return stNotFound;
  // The children of each record, in ascending id since the links are: the
  // children of record p are child[first[p] .. first[p + 1]).
  const size_t n = links.size();
  std::vector<int64_t> parentOf(n);
  std::vector<uint32_t> first(n + 1, 0), child(n);
  for (size_t i = 0; i < n; ++i) {
    // Folder 0 gets no parent whatever its record says. A record whose parent is not in the list
    // gets -1 as well, so no walk from another folder reaches it.
    parentOf[i] = links[i].first == 0 ? -1 : indexOfId(links[i].second);
    // Counts go one slot too high on purpose, so that the running sum below turns them into start
    // positions. With a root at index 0 and two children, first becomes 0, 2, 2, 2 and the root's
    // children are child[0] and child[1].
    if (parentOf[i] >= 0) ++first[static_cast<size_t>(parentOf[i]) + 1];
  }
  for (size_t p = 0; p < n; ++p) first[p + 1] += first[p];
  {
    // A copy of the start positions serves as the write positions, since first itself is still
    // needed by push.
    std::vector<uint32_t> next(first.begin(), first.end() - 1);
    for (size_t i = 0; i < n; ++i)
      if (parentOf[i] >= 0) child[next[static_cast<size_t>(parentOf[i])]++] = static_cast<uint32_t>(i);
  }
  std::vector<uint8_t> seen(n, 0);
  seen[static_cast<size_t>(start)] = 1;
  std::vector<std::pair<uint32_t, uint32_t>> stack;  // index, depth
  auto push = [&](size_t p, uint32_t depth) {
    // Pushed from last to first, so that the smallest id is on top of the stack and comes out
    // first.
    for (uint32_t c = first[p + 1]; c-- > first[p];) stack.emplace_back(child[c], depth);
  };
  push(static_cast<size_t>(start), 0);
  below->reserve(n);
  while (!stack.empty()) {
    const auto [i, depth] = stack.back();
    stack.pop_back();
    // A record has one parent, so the walk can meet a folder twice only if the starting folder
    // lies on a cycle. If 5 and 6 name each other as parent, a walk from 5 visits 6 and then finds
    // 5 again.
    if (seen[i]) {
      logMsg(logNormal, "db: catFolders name each other as parent", folderId, links[i].first, LOGSRC, __LINE__);
      return stNotFound;
    }
    seen[i] = 1;
    below->push_back(catFldVisit{links[i].first, links[i].second, depth});
    push(i, depth + 1);
  }
  return stOk;
}

// ---- the name store ----------------------------------------------------------------

FDA* dbCatFldNames() {
  folderList& l = list();
  return l.namesMade.load(std::memory_order_acquire) ? &l.names : nullptr;
}

strBlock dbCatFldText(uint32_t folderId, uint32_t type) {
  FDA* f = dbCatFldNames();
  if (!f) return strBlock{};
  namesLock hold;
  return fdaGetString(f, folderId, type);
}

statusCode dbSetCatFldText(uint32_t folderId, uint32_t type, std::u16string_view text) {
  FDA* f = dbCatFldNames();
  if (!f) return stFail;
  namesLock hold;
  return fdaSetString(strFromView(text), f, folderId, type, -1, 0, true);
}

// ---- questions about a folder ---------------------------------------------------------

bool dbCatFldLocked(uint32_t folderId) {
  // An unknown folder counts as not locked.
  catFld* r = nullptr;
  return dbFindCatFld(folderId, &r) == stOk && dbHdrLoad(r->locked) != 0;
}

statusCode dbLockCatFld(uint32_t folderId) {
  catFld* r = nullptr;
  if (dbFindCatFld(folderId, &r) == stOk) dbHdrStore(r->locked, uint8_t{1});
  return stOk;
}

bool dbClaimCatFldSync(uint32_t folderId) {
  catFld* r = nullptr;
  if (dbFindCatFld(folderId, &r) != stOk) return false;
  uint8_t clear = 0;
  // The flag goes from 0 to 1 in one step, so of two threads claiming the same folder one gets
  // true and the other false. The winner has to call dbReleaseCatFldSync.
  return std::atomic_ref<uint8_t>(r->syncBusy).compare_exchange_strong(clear, 1, std::memory_order_acq_rel);
}

// Clears the flag without checking who set it, so it is for the holder of the claim alone.
void dbReleaseCatFldSync(uint32_t folderId) {
  catFld* r = nullptr;
  if (dbFindCatFld(folderId, &r) == stOk) dbHdrStore(r->syncBusy, uint8_t{0});
}

// Climbs from the token's folder, or from the folder that holds the catalog, and answers true at
// the first locked one. Kinds other than folder and catalog, after normalizing, give false.
bool dbTokenInLockedFolder(const Token& t) {
  if (t.kind == 0 || t.kind > tokenKindColumn) return false;
  Token n = t;
  n = tokenNormalize(n, false);
  if (n.kind != tokenKindCatFolder && n.kind != tokenKindCatalog) return false;
  uint32_t folder = n.id1, next;
  if (n.kind == tokenKindCatalog) {
    dbCatParentFolder(n.id2, &folder);
    next = dbCatFldParent(folder);
  } else {
    next = n.id4;  // the token's own parent, then the list's
  }
  // Up to the root: a chain longer than the list has a cycle.
  for (uint32_t steps = dbCatFldCount() + 1; steps; --steps) {
    if (dbCatFldLocked(folder)) return true;
    // Folder 0 is the root: reaching it, or having it as parent, ends the climb with "not locked".
    if (folder == 0 || next == 0) return false;
    // A parent that is not known, or a folder that is its own parent, breaks the chain; it is
    // logged and treated as not locked.
    if (next == dbNoFolder || next == folder) break;
    folder = next;
    next = dbCatFldParent(folder);
  }
  logToken("db: catFolder chain does not reach the library, not locked", &t, LOGSRC, __LINE__);
  return false;
}

bool dbTokenIsLocked(const Token& t) {
  // A token of no valid kind counts as locked, so a caller that asks before changing something
  // leaves it alone.
  if (!tokenIsValidKind(t)) return true;
  if (dbTokenIsReadOnly(t) || tokenIsReadOnly(t)) return true;
  Token n = t;
  n = tokenNormalize(n, false);
  // An item has no folder chain of its own and is judged by its catalog.
  if (n.kind == tokenKindItem) n = dbCatToken(n.id2);
  return dbTokenInLockedFolder(n);
}

uint32_t dbTokenMarkAge(const Token& t) {
  uint32_t mark;
  if (t.kind == tokenKindCatFolder) {
    catFld* r = nullptr;
    if (dbFindCatFld(t.id1, &r) != stOk) return 0xFFFFFFFFu;
    mark = dbHdrLoad(r->mark);
  } else if (t.kind == tokenKindCatalog) {
    CatHeader* h = t.id2 == dbNoCatalog ? nullptr : dbGetCatPtr(t.id2);
    if (!h) return 0xFFFFFFFFu;
    mark = dbHdrLoad(h->mark);
  } else {
    return 0xFFFFFFFFu;
  }
  // 0 means no mark, or one set in this very tick. The unsigned difference stays right when the
  // tick counter wraps: a mark of 0xFFFFFFF0 and a tick of 0x10 give 0x20.
  return mark ? dbTick() - mark : 0;
}

statusCode dbSetTokenMark(const Token& t, uint32_t tick) {
  uint32_t* word = nullptr;
  if (t.kind == tokenKindCatFolder) {
    catFld* r = nullptr;
    if (dbFindCatFld(t.id1, &r) == stOk) word = &r->mark;
  } else if (t.kind == tokenKindCatalog && t.id2 != dbNoCatalog) {
    if (CatHeader* h = dbGetCatPtr(t.id2)) word = &h->mark;
  }
  if (!word) {
    logErr(stNotFound, LOGSRC, __LINE__, t.kind, t.kind == tokenKindCatalog ? t.id2 : t.id1);
    return stNotFound;
  }
  std::atomic_ref<uint32_t> mark(*word);
  if (tick == 0) {
    mark.store(0, std::memory_order_release);
  } else {
    // A mark already set is kept, so the age counts from the first marking: with 500 stored, a
    // call with 900 changes nothing and still returns stOk. Tick 0 is the way to clear it.
    uint32_t unset = 0;
    mark.compare_exchange_strong(unset, tick, std::memory_order_acq_rel);
  }
  return stOk;
}

// ---- creating, deleting, summing -------------------------------------------------------

statusCode dbNewCatFld(Token* place, uint32_t* newId) {
  if (!place) return stFail;
  uint32_t folder = place->id1;
  // A token that is not a folder and names none is placed by its catalog's folder. The caller's
  // token is then rewritten to the folder token, so it shows where the new folder went.
  if (place->kind != tokenKindCatFolder && folder == dbNoFolder) {
    if (place->id2 == dbNoCatalog || dbCatParentFolder(place->id2, &folder) != stOk) return stFail;
  }
  *place = tokenCatFolder(folder);
  strBlock parentPath = dbTokenPath(*place, true);
  if (!strLength(parentPath)) {
    memFreeDA(&parentPath);
    logToken("could not create new catalogFolder... no path of", place, LOGSRC, __LINE__);
    return stNotFound;
  }
  const std::u16string base(resStringText(strIdNewCatFolder));
  std::u16string name = base;
  const std::u16string parent(strView(parentPath));
  memFreeDA(&parentPath);
  strBlock path{};
  uint32_t sysError = 0;
  statusCode st;
  // The plain name is tried first, then the same with " 1", " 2" and so on. Creating the folder is
  // itself the test for a taken name, which leaves no gap between looking and making. The test for
  // 0 ends the loop should the counter wrap.
  for (uint32_t n = 1;; ++n) {
    memFreeDA(&path);
    path = strFromView(parent + name);
    st = feCreateFolder(path, false, &sysError);
    if (st != stFileExists || n == 0) break;
    name = base + u" " + decimal(n);
  }
  if (st != stOk) {
    uiUp().showSysError(sysError, verbCreating, path);
    logErr(st, LOGSRC, __LINE__);
    logMsgStr(logNormal, strDuplicateTemp(path), "could not create new catalogFolder...", 0, st, sysError, LOGSRC, __LINE__);
    memFreeDA(&path);
    return st;
  }
  memFreeDA(&path);
  catFld r{};
  // The id is taken after the folder exists on disk, so a failed creation uses up no id and leaves
  // no record.
  r.folderId = dbNextCatFldId();
  r.parentId = folder;
  r.created = r.modified = cnvNowRwTime(false);
  r.editable = 1;
  st = dbAddCatFld(r);
  if (st == stOk) st = dbSetCatFldText(r.folderId, cfName, name);
  if (st != stOk) return st;
  Token t = tokenCatFolder(r.folderId);
  // Posted after both record and name are stored, so that a receiver can look them up.
  shellUp().postMessage(appEventCatFolderAdded, &t, 0);
  if (newId) *newId = r.folderId;
  return stOk;
}

// Deletes a folder with its contents: checks, an optional question, the contents, the folder on
// disk and last the record. It calls itself for the sub-folders. A failure on the way stops it,
// and what was deleted before stays deleted.
statusCode dbDeleteCatFld(uint32_t folderId, bool onDisk, bool ask) {
  // The root is the whole catalog folder: never deleted.
  if (folderId == 0) {
    logMsg(logNormal, "db: catFolder deletion denied: the library itself", 0, 0, LOGSRC, __LINE__);
    return stFail;
  }
  // A chain of sub-folders that comes back to a folder would never end.
  std::vector<catFldVisit> below;
  // The list itself is not used further. The call proves that the folder exists and that the
  // recursion below comes to an end.
  if (dbCatFldWalk(folderId, &below) != stOk) return stNotFound;
  const Token t = tokenCatFolder(folderId);
  strBlock target = dbCatFldText(folderId, cfShortcutTarget);
  const bool linked = dbCatFldLocked(folderId) && strLength(target);
  memFreeDA(&target);
  strBlock path = dbTokenPath(t, true);
  // A folder reached through a shortcut lies elsewhere: only the shortcut is
  // ours to remove, its contents merely leave the tree.
  strBlock link = linked ? dbCatFldShortcutPath(folderId) : strBlock{};
  if (onDisk && !strLength(linked ? link : path)) {
    memFreeDA(&path);
    memFreeDA(&link);
    return stOk;
  }
  // Both counts stay 0 for a linked folder or when the disk is left alone, so the comparison below
  // cannot refuse those. With 3 files and 1 folder on disk but 3 tokens in the tree, 3 < 4 means
  // something unknown lies there, and the deletion is denied.
  uint32_t files = 0, folders = 0;
  if (onDisk && !linked) feCountFolderEntries(path, &files, &folders);
  DA contents{};
  statusCode st = dbListFolderTokens(folderId, &contents, false);
  const uint64_t inTree = contents.count;
  if (st == stOk && inTree < uint64_t{files} + folders) {
    uiMessagesUp().couldNotSave(uiMsgFolderHoldsStrays, stOk, nullptr);
    logMsgStr(logNormal, strDuplicateTemp(path), "db: catFolder deletion denied: ", 0, files, folders, LOGSRC, __LINE__);
    st = stFail;
  } else if (st == stOk) {
    logMsgStr(logNormal, strDuplicateTemp(path), "db: deleting catFolder: ", 0, static_cast<int64_t>(inTree), files, LOGSRC,
              __LINE__);
    if (inTree && ask && !linked && uiUp().ask(uiAskDeleteCatFolder) != uiAnswerOk) {
      logMsgStr(logNormal, strDuplicateTemp(path), "db: catFolder deletion averted by user: ", 0, files, folders, LOGSRC,
                __LINE__);
      st = stFail;
    }
  }
  // Catalogs first, then the sub-folders, each without a question of its own.
  const bool contentsOnDisk = onDisk && !linked;
  for (int pass = 0; st == stOk && pass < 2; ++pass) {
    for (uint64_t i = 0; st == stOk && i < contents.count; ++i) {
      Token c;
      // The token is copied out of the array's raw bytes into a variable of its own before it is
      // used.
      std::memcpy(&c, memAtDA(&contents, i), sizeof c);
      // For a linked folder contentsOnDisk is false, which is passed down through the sub-folders
      // too.
      if (pass == 0 && c.kind == tokenKindCatalog) st = dbDeleteCatalog(c.id2, contentsOnDisk, true);
      if (pass == 1 && c.kind == tokenKindCatFolder) st = dbDeleteCatFld(c.id1, contentsOnDisk, false);
    }
  }
  memFreeDA(&contents);
  if (st == stOk && onDisk) {
    if (linked) {
      st = feDelete(strDuplicateTemp(link), true);
    } else {
      // Done while the folder still exists, as it works by the folder's path.
      dbCatFiles().deleteFolderInfo(path);
      st = feRemoveFolder(strDuplicate(path), true, true, true);
    }
  }
  // A folder or shortcut that is already gone from the disk counts as deleted, so its record does
  // not stay behind.
  if (st == stOk || st == stFileNotFound) {
    st = stOk;
    // The record goes last: until here a failure leaves the folder in the tree, where the deletion
    // can be tried again.
    dbRemoveCatFld(folderId);
    logToken("token", &t, LOGSRC, __LINE__);
    Token gone = t;
    shellUp().postMessage(appEventObjectRemoved, &gone, 0);
  }
  logMsgStr(logNormal, strDuplicateTemp(path), "db: catFolder deleted: ", 0, static_cast<int64_t>(inTree), st, LOGSRC,
            __LINE__);
  memFreeDA(&path);
  memFreeDA(&link);
  return st;
}

statusCode dbCatFldSummary(uint32_t folderId, catFldSummary* out) {
  if (!out) return stFail;
  const uint32_t minute = cnvNowRwTime(false);
  // The versions are read before the data. If a list changes during the summing, the summary is
  // kept under the older version and the next call computes it anew.
  const uint64_t catVersion = dbCatListVersion(), fldVersion = dbCatFldVersion();
  {
    keptSummary& k = kept();
    std::lock_guard g(k.lock);
    // The time stamp is part of the test because changed header or folder fields need not raise a
    // version; such changes show once the stamp moves on.
    if (k.valid && k.summary.folderId == folderId && k.summary.computedAt == minute && k.catVersion == catVersion &&
        k.fldVersion == fldVersion) {
      *out = k.summary;
      return stOk;
    }
  }
  catFld* record = nullptr;
  if (dbFindCatFld(folderId, &record) != stOk) return stNotFound;
  const catFld r = dbCatFldCopy(*record);
  catFldSummary s{};
  s.folderId = r.folderId;
  s.parentId = r.parentId;
  s.expanded = r.expanded;
  s.infoByteA = r.infoByteA;
  s.syncBusy = r.syncBusy;
  s.created = r.created;
  s.modified = r.modified;
  s.editable = r.editable;
  s.label = r.label;
  s.infoDate = r.infoDate;
  s.computedAt = minute;

  std::vector<catFldVisit> below;
  if (dbCatFldWalk(folderId, &below) != stOk) return stNotFound;
  // The folder itself belongs to the set, so catalogs lying directly in it are counted.
  std::vector<uint32_t> folders{folderId};
  for (const catFldVisit& v : below) {
    folders.push_back(v.folderId);
    // subFolders counts direct children, while the catalog sums below cover the whole tree under
    // the folder.
    if (v.depth == 0) s.subFolders += 1;
  }
  const folderSet inside(std::move(folders));
  // The headers are read in place under the list's lock; the tracks and
  // seconds of audio CDs, which need look-ups of their own, after it.
  std::vector<uint32_t> audioCDs;
  {
    const dbCatListView headers;
    // The two lines read of each header are fetched some headers ahead, so
    // that the walk does not wait on each in turn.
    constexpr size_t ahead = 16;
    for (size_t i = 0; i < headers.size(); ++i) {
      if (i + ahead < headers.size()) {
        const char* next = reinterpret_cast<const char*>(headers.begin()[i + ahead]);
        __builtin_prefetch(next);
        __builtin_prefetch(next + offsetof(CatHeader, itemTable) + offsetof(DA, capacity));
      }
      const CatHeader* h = headers.begin()[i];
      if (!inside.has(dbHdrLoad(h->parentFolderId))) continue;
      s.catalogs += 1;
      s.capacity += h->capacity;
      s.free += h->freeBytes;
      s.used += dbHdrLoad(h->usedSizeCache);
      s.files += h->fileCount;
      s.folders += h->folderCount;
      s.fileSizes += h->catFileSize;
      // A catalog counts as in memory when its item table has room allocated or its use flags are
      // not zero.
      if (h->itemTable.capacity != 0 || dbHdrLoad(h->useFlags)) s.inMemory += 1;
      if (h->mediumKind == mkAudioCd || h->mediumKind == mkExtendedAudioCd) audioCDs.push_back(h->catalogId);
    }
  }
  s.audioCDs = static_cast<uint32_t>(audioCDs.size());
  for (uint32_t catId : audioCDs) {
    s.tracks += dbCatValue(catId, fieldCdTracks);
    s.duration += dbCatValue(catId, fieldCdDuration);
  }
  *out = s;
  // Two threads may compute at the same time; the later one overwrites the slot. Summary and
  // versions are stored under one lock, so they belong together.
  keptSummary& k = kept();
  std::lock_guard g(k.lock);
  k.valid = true;
  k.catVersion = catVersion;
  k.fldVersion = fldVersion;
  k.summary = s;
  return stOk;
}
