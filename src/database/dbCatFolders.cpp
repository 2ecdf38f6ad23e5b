// dbCatFolders: the catalog-folder list and its id counter.
#include "database/dbCatFolders.h"

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <vector>

#include "database/database.h"

namespace {

struct folderList {
  std::shared_mutex lock;
  std::vector<uint32_t> ids;    // ascending folder ids, searched
  std::vector<catFld*> records; // the record of each id, same order
  std::vector<catFld*> setAside;
  std::atomic<uint32_t> counter{0};
};

folderList& list() {
  static folderList l;
  return l;
}

// The index of the id, or -1. Under the lock.
int64_t indexOf(const folderList& l, uint32_t id) {
  auto it = std::lower_bound(l.ids.begin(), l.ids.end(), id);
  return it != l.ids.end() && *it == id ? it - l.ids.begin() : -1;
}

void freeAll(folderList& l) {
  for (catFld* r : l.records) delete r;
  for (catFld* r : l.setAside) delete r;
  l.ids.clear();
  l.records.clear();
  l.setAside.clear();
}

}  // namespace

void dbInitCatFldList() {
  folderList& l = list();
  std::unique_lock g(l.lock);
  freeAll(l);
  l.counter.store(0, std::memory_order_release);
}

void dbFreeCatFldList() {
  folderList& l = list();
  std::unique_lock g(l.lock);
  freeAll(l);
}

uint32_t dbNextCatFldId() { return list().counter.fetch_add(1, std::memory_order_acq_rel) + 1; }
uint32_t dbLastCatFldId() { return list().counter.load(std::memory_order_acquire); }
void dbSetLastCatFldId(uint32_t v) { list().counter.store(v, std::memory_order_release); }

statusCode dbAddCatFld(const catFld& record) {
  if (record.folderId == dbNoFolder) return stFail;
  auto copy = std::make_unique<catFld>(record);
  folderList& l = list();
  std::unique_lock g(l.lock);
  auto it = std::lower_bound(l.ids.begin(), l.ids.end(), record.folderId);
  if (it != l.ids.end() && *it == record.folderId) return stFail;
  size_t at = static_cast<size_t>(it - l.ids.begin());
  l.ids.insert(it, record.folderId);
  l.records.insert(l.records.begin() + static_cast<std::ptrdiff_t>(at), copy.release());
  return stOk;
}

statusCode dbFindCatFld(uint32_t folderId, catFld** out) {
  folderList& l = list();
  std::shared_lock g(l.lock);
  int64_t i = indexOf(l, folderId);
  if (i < 0) return stNotFound;
  if (out) *out = l.records[static_cast<size_t>(i)];
  return stOk;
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
