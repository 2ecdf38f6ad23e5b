// database: the catalog list, catalog ids, new catalogs and the flag words.
#include "database/database.h"
#include "database/dbRename.h"

#include <algorithm>
#include <condition_variable>
#include <memory>
#include <functional>
#include <mutex>
#include <new>
#include <queue>
#include <shared_mutex>
#include <thread>

#if defined(__SANITIZE_ADDRESS__)
#include <sanitizer/asan_interface.h>
#define ORV_ASAN_POISON(p, n) ASAN_POISON_MEMORY_REGION(p, n)
#define ORV_ASAN_UNPOISON(p, n) ASAN_UNPOISON_MEMORY_REGION(p, n)
#else
#define ORV_ASAN_POISON(p, n) ((void)(p), (void)(n))
#define ORV_ASAN_UNPOISON(p, n) ((void)(p), (void)(n))
#endif

#include "core/conversion.h"
#include "core/stringStores.h"
#include "core/upcalls.h"
#include "database/dbCatHeader.h"
#include "database/dbCatNames.h"
#include "database/dbCatTexts.h"
#include "database/dbCatValues.h"
#include "database/dbCatFolders.h"
#include "database/dbHooks.h"
#include "database/dbTokenPath.h"
#include "database/dbTokenValues.h"
#include "database/tokenEngine.h"
#include "database/dbItemData.h"
#include "database/dbSave.h"
#include "prefs/optionsLabels.h"
#include "system/debug.h"
#include "core/lockLoop.h"

namespace {

// A reader-writer lock for data that is read far more often than changed.
// Each reader counts itself in a slot of its own cache line (threads take the
// slots in turn), so readers on different threads never write to the same
// memory; a writer raises its flag, which turns new readers away, and waits
// until every slot is empty. Writers come first: a reader that finds the flag
// raised steps back and waits until it drops.
class readMostlyLock {
 public:
  void lock_shared() {
    std::atomic<uint32_t>& slot = mySlot();
    for (;;) {
      slot.fetch_add(1, std::memory_order_seq_cst);
      if (!writer_.load(std::memory_order_seq_cst)) return;
      slot.fetch_sub(1, std::memory_order_release);
      while (writer_.load(std::memory_order_acquire)) std::this_thread::yield();
    }
  }
  void unlock_shared() { mySlot().fetch_sub(1, std::memory_order_release); }
  void lock() {
    writers_.lock();
    writer_.store(true, std::memory_order_seq_cst);
    for (auto& s : slots_)
      while (s.readers.load(std::memory_order_acquire) != 0) std::this_thread::yield();
  }
  void unlock() {
    writer_.store(false, std::memory_order_release);
    writers_.unlock();
  }

 private:
  static constexpr size_t kSlots = 64;
  struct alignas(64) slot {
    std::atomic<uint32_t> readers{0};
  };
  std::atomic<uint32_t>& mySlot() {
    thread_local const size_t mine = nextSlot_.fetch_add(1, std::memory_order_relaxed) % kSlots;
    return slots_[mine].readers;
  }
  inline static std::atomic<size_t> nextSlot_{0};
  slot slots_[kSlots];
  alignas(64) std::atomic<bool> writer_{false};
  std::mutex writers_;
};

// A reader-writer lock in which a waiting writer holds new readers back, so
// that readers who take it again and again (a walk, chunk by chunk) let an
// edit in between two of their holds. Writers queue in order of arrival.
class catRwLock {
 public:
  void lockShared() {
    std::unique_lock g(m_);
    readersGo_.wait(g, [this] { return !writing_ && waiting_ == 0; });
    ++readers_;
  }
  void unlockShared() {
    std::lock_guard g(m_);
    if (--readers_ == 0 && waiting_) writerGo_.notify_all();
  }
  void lock(void* self) {
    std::unique_lock g(m_);
    ++waiting_;
    if (auto queued = g_writerQueued.load(std::memory_order_acquire)) queued(self);
    writerGo_.wait(g, [this] { return !writing_ && readers_ == 0; });
    --waiting_;
    writing_ = true;
  }
  bool tryLock() {
    std::lock_guard g(m_);
    if (writing_ || readers_ || waiting_) return false;
    writing_ = true;
    return true;
  }
  void unlock() {
    std::lock_guard g(m_);
    writing_ = false;
    if (waiting_) writerGo_.notify_all();
    else readersGo_.notify_all();
  }
  inline static std::atomic<void (*)(void*)> g_writerQueued{nullptr};

 private:
  std::mutex m_;
  std::condition_variable readersGo_, writerGo_;
  uint32_t readers_ = 0, waiting_ = 0;
  bool writing_ = false;
};

// What a catalog keeps beside its header for the whole run, at one address
// (an update's new header takes over the old one's): the counts of its
// reader marks and its reader-writer lock.
struct catSync {
  std::mutex marks;  // a count and its bit change together
  uint32_t counts[5]{};
  catRwLock rw;
  std::atomic<uint64_t> writes{0};  // holds taken alone so far
};

// The count of a reader mark's bit, by bit order: 0x0008, 0x0010, 0x0020,
// 0x0100, 0x0200.
constexpr uint16_t kCountedBits[5] = {catUseSearched, catUseItemStore, catUsePreview, catUseCompared, catUseImport};

struct catList {
  readMostlyLock lock;
  std::vector<uint32_t> ids;          // ascending catalog ids, searched
  std::vector<CatHeader*> headers;    // the header of each id, same order
  std::vector<catSync*> syncs;        // what each keeps beside it, same order
  std::vector<catSync*> syncsAside;   // of catalogs taken out of the list
  std::vector<CatHeader*> setAside;   // taken out of the list, freed with it
  std::vector<CatHeader*> replaced;   // set aside by an update, their data not yet freed
  std::atomic<size_t> replacedCount{0};
  std::atomic<uint64_t> version{1};   // changes with every insertion and removal
};

catList& list() {
  static catList l;
  return l;
}

// The last header each thread looked up, good while the list's version is
// unchanged: asking again for the same catalog (as accessors called in a row
// do) costs no search and no lock.
struct lastLookup {
  uint64_t version = 0;
  uint32_t id = dbNoCatalog;
  CatHeader* header = nullptr;
  catSync* sync = nullptr;
};
thread_local lastLookup t_last;

std::atomic<uint32_t> g_lastId{dbFirstCatalogCounter};

// The memory of headers: blocks of slots on cache-line boundaries, handed out
// in address order (the lowest free slot first), so that the headers of a
// list built in id order lie one after the other, as in an array, and a walk
// over the list reads memory in order. Blocks are kept for the process.
class headerSlots {
 public:
  void* take() {
    std::lock_guard g(lock_);
    if (free_.empty() && !grow()) return nullptr;
    void* p = free_.top();
    free_.pop();
    ORV_ASAN_UNPOISON(p, kSlotBytes);
    return p;
  }
  void give(void* p) {
    std::lock_guard g(lock_);
    ORV_ASAN_POISON(p, kSlotBytes);
    free_.push(p);
  }

 private:
  static constexpr size_t kLine = 64;
  static constexpr size_t kSlotBytes = (sizeof(CatHeader) + kLine - 1) / kLine * kLine;
  static constexpr size_t kSlotsPerBlock = 256;
  bool grow() {
    void* block = ::operator new(kSlotBytes * kSlotsPerBlock, std::align_val_t{kLine}, std::nothrow);
    if (!block) return false;
    blocks_.push_back(block);
    for (size_t i = 0; i < kSlotsPerBlock; ++i) {
      void* slot = static_cast<char*>(block) + i * kSlotBytes;
      ORV_ASAN_POISON(slot, kSlotBytes);
      free_.push(slot);
    }
    return true;
  }
  std::mutex lock_;
  std::vector<void*> blocks_;
  std::priority_queue<void*, std::vector<void*>, std::greater<void*>> free_;
};

headerSlots& slots() {
  static headerSlots* s = new headerSlots;  // outlives every list
  return *s;
}

// A copy of a header in a slot, counted in the memory statistics like the
// containers are.
CatHeader* newHeader(const CatHeader& h) {
  void* slot = slots().take();
  if (!slot) return nullptr;
  auto* p = new (slot) CatHeader(h);
  memStatsCount(memStatsAdd, 0, 0, sizeof(CatHeader), sizeof(CatHeader));
  return p;
}

// Gives back a header's slot without touching its data.
void dropHeader(CatHeader* h) {
  h->~CatHeader();
  slots().give(h);
  memStatsCount(memStatsSub, 0, 0, sizeof(CatHeader), sizeof(CatHeader));
}

void freeHeader(CatHeader* h) {
  if (!h) return;
  memFreeDA(&h->itemTable);
  memFreeFDA(&h->itemData);
  memFreeDA(&h->blobs.entries);
  dropHeader(h);
}

// Index of the id in the sorted list, or -1 (caller holds the lock).
int64_t indexOf(const catList& l, uint32_t id) {
  auto it = std::lower_bound(l.ids.begin(), l.ids.end(), id);
  return (it != l.ids.end() && *it == id) ? it - l.ids.begin() : -1;
}

void logNotFound(uint32_t catId) { logMsg(logDetail, "Catalog (ID/index) NOT found!", catId, -1, LOGSRC, __LINE__); }

// Stores the texts of a newly listed catalog in the catalog-name store: used
// up whatever the result.
statusCode addTexts(uint32_t catId, FDA* texts) {
  if (!texts->data || texts->used == 0) {
    memFreeFDA(texts);
    return stOk;
  }
  FDA* store = dbCatNames();
  if (!store) {
    memFreeFDA(texts);
    return stInvalid;
  }
  // A texts FDA made elsewhere is keyed to this catalog whatever ids it had.
  if (memSetFDAId(texts, catId) != stOk) {
    memFreeFDA(texts);
    return stInvalid;
  }
  uMutexGuard lock(store->mutex);
  // The store's last id (the incremental check starts at its cached last id).
  uint32_t first = 0, last = 0;
  statusCode check = store->used ? memCheckFDA(store, &first, &last, true) : statusCode{stOk};
  statusCode st = stInvalid;
  if (!store->used || (check == stOk && catId > last)) {
    st = memAppendFDA(texts, store, true);  // frees the texts on success
    if (st == stOk) return stOk;
  }
  if (st == stInvalid) {
    if (check != stOk || last < first)
      logFmt(logDetail, LOGSRC, __LINE__, "catNames check dataID problem... corrupt? (%lu|%lu;%lu) %lu", first, last,
             catId, static_cast<uint32_t>(check));
    int64_t off = 0;
    if (memFindFDA(store, catId, fdaAnyType, &off) == stOk) {
      logMsg(logDetail, "catNames already holds texts of the catalog", catId, off, LOGSRC, __LINE__);
      st = -2;
    } else {
      st = memMergeFDA(store, texts, true);
      if (st != stOk) logErr(st, LOGSRC, __LINE__, catId);
    }
  } else {
    logErr(st, LOGSRC, __LINE__, catId);
  }
  memFreeFDA(texts);
  return st;
}

}  // namespace

// ---- the list ----------------------------------------------------------------------

statusCode dbInitCatList() {
  dbFreeCatList();
  g_lastId.store(dbFirstCatalogCounter);
  {
    std::unique_lock g(list().lock);
    list().ids.reserve(60);
    list().headers.reserve(60);
  }
  return dbInitCatNames();
}

void dbFreeCatList() {
  std::vector<CatHeader*> all;
  std::vector<catSync*> syncs;
  {
    std::unique_lock g(list().lock);
    all.swap(list().headers);
    syncs.swap(list().syncs);
    syncs.insert(syncs.end(), list().syncsAside.begin(), list().syncsAside.end());
    list().syncsAside.clear();
    list().ids.clear();
    list().version.fetch_add(1);
    all.insert(all.end(), list().setAside.begin(), list().setAside.end());
    list().setAside.clear();
    list().replaced.clear();
    list().replacedCount.store(0);
  }
  for (CatHeader* h : all) freeHeader(h);
  for (catSync* c : syncs) delete c;
  dbFreeCatNames();
}

CatHeader* dbFindCatPtr(uint32_t catId) {
  if (catId == dbNoCatalog) return nullptr;
  catList& l = list();
  const uint64_t version = l.version.load(std::memory_order_acquire);
  if (t_last.id == catId && t_last.version == version) return t_last.header;
  std::shared_lock g(l.lock);
  int64_t i = indexOf(l, catId);
  if (i < 0) return nullptr;
  CatHeader* h = l.headers[static_cast<size_t>(i)];
  t_last = {l.version.load(std::memory_order_relaxed), catId, h, l.syncs[static_cast<size_t>(i)]};
  return h;
}

CatHeader* dbGetCatPtr(uint32_t catId) {
  CatHeader* h = dbFindCatPtr(catId);
  if (!h && catId != dbNoCatalog) logNotFound(catId);
  return h;
}

statusCode dbGetCatPtr(uint32_t catId, uint32_t index, CatHeader** out) {
  if (out) *out = nullptr;
  if (index == dbNoCatalog) {
    CatHeader* h = dbGetCatPtr(catId);
    if (out) *out = h;
    return h ? stOk : stNotFound;
  }
  CatHeader* h = nullptr;
  {
    std::shared_lock g(list().lock);
    if (index < list().headers.size()) h = list().headers[index];
  }
  if (!h) {
    logErr(stNotFound, LOGSRC, __LINE__);
    logMsg(logDetail, "catPtr could not be obtained", catId, index, LOGSRC, __LINE__);
    return stNotFound;
  }
  if (out) *out = h;
  return stOk;
}

uint32_t dbCatCount() {
  std::shared_lock g(list().lock);
  return static_cast<uint32_t>(list().headers.size());
}

uint64_t dbCatListVersion() { return list().version.load(std::memory_order_acquire); }

std::vector<CatHeader*> dbCatSnapshot() {
  std::shared_lock g(list().lock);
  return list().headers;
}

dbCatListView::dbCatListView() {
  list().lock.lock_shared();
  first_ = list().headers.data();
  count_ = list().headers.size();
}

dbCatListView::~dbCatListView() { list().lock.unlock_shared(); }

std::vector<CatHeader> dbCatHeaderCopies() {
  std::shared_lock g(list().lock);
  std::vector<CatHeader> v;
  v.reserve(list().headers.size());
  for (const CatHeader* h : list().headers) {
    CatHeader c = *h;
    c.useFlags = dbHdrLoad(h->useFlags);
    c.changedFlags = dbHdrLoad(h->changedFlags);
    c.onlineState = dbHdrLoad(h->onlineState);
    c.onlineTick = dbHdrLoad(h->onlineTick);
    c.usedSizeCache = dbHdrLoad(h->usedSizeCache);
    c.trackCountCache = dbHdrLoad(h->trackCountCache);
    c.uuidChecksum = dbHdrLoad(h->uuidChecksum);
    const DA items = h->itemTable;
    c.itemTable = DA{};
    c.itemTable.elementSize = items.elementSize;
    c.itemTable.capacity = items.capacity;
    c.itemTable.count = items.count;
    c.itemData = FDA{};
    c.blobs = blobIndex{};
    v.push_back(c);
  }
  return v;
}

uint32_t dbNextCatalogId() { return g_lastId.fetch_add(1) + 1; }
uint32_t dbTempCatalogId() { return ~dbNextCatalogId(); }
uint32_t dbLastCatalogId() { return g_lastId.load(); }
void dbSetLastCatalogId(uint32_t v) { g_lastId.store(v); }

// ---- adding catalogs -------------------------------------------------------------------

statusCode dbAddCatalog(const CatHeader& header, FDA* texts) {
  const uint32_t catId = header.catalogId;
  if (!texts) return stFail;
  CatHeader* copy = nullptr;
  bool present = false;
  {
    std::unique_lock g(list().lock);
    catList& l = list();
    auto it = std::lower_bound(l.ids.begin(), l.ids.end(), catId);
    present = catId == dbNoCatalog || (it != l.ids.end() && *it == catId);
    if (!present) {
      copy = newHeader(header);
      catSync* sync = copy ? new (std::nothrow) catSync : nullptr;
      if (copy && !sync) {
        freeHeader(copy);
        copy = nullptr;
      }
      // Temporary catalogs (ids from the top) and normal ones keep one
      // ascending order: each goes to its sorted place.
      if (copy) {
        l.syncs.insert(l.syncs.begin() + (it - l.ids.begin()), sync);
        l.headers.insert(l.headers.begin() + (it - l.ids.begin()), copy);
        l.ids.insert(it, catId);
        l.version.fetch_add(1, std::memory_order_release);
      }
    }
  }
  if (present) {
    memFreeFDA(texts);
    return stFail;
  }
  if (!copy) {
    logErr(stNoMemory, LOGSRC, __LINE__, catId);
    memFreeFDA(texts);
    return stNoMemory;
  }
  statusCode st = addTexts(catId, texts);
  if (st != stOk) {
    // Undo the insertion; the header may already have been handed out, so it
    // is set aside rather than freed. Its tables stay the caller's: the copy
    // forgets them, so that freeing the list does not free them a second time.
    dbRemoveCatHeader(catId);
    std::unique_lock g(list().lock);
    copy->itemTable = DA{};
    copy->itemData = FDA{};
    copy->blobs = blobIndex{};
  }
  return st;
}

statusCode dbRemoveCatHeader(uint32_t catId) {
  std::unique_lock g(list().lock);
  int64_t i = indexOf(list(), catId);
  if (i < 0) return stNotFound;
  catList& l = list();
  l.setAside.push_back(l.headers[static_cast<size_t>(i)]);
  l.syncsAside.push_back(l.syncs[static_cast<size_t>(i)]);
  l.syncs.erase(l.syncs.begin() + i);
  l.headers.erase(l.headers.begin() + i);
  l.ids.erase(l.ids.begin() + i);
  l.version.fetch_add(1, std::memory_order_release);
  return stOk;
}

void dbRunCatRequest(dbCatRequest* r) {
  if (!r) return;
  if (r->code == dbRequestAddCatalog && r->header) {
    r->result = dbAddCatalog(*r->header, r->texts);
  } else if (r->code == dbRequestCopyTexts && r->texts && r->token.kind == tokenKindCatalog) {
    FDA* store = dbCatNames();
    if (!store) {
      r->result = stInvalid;
      return;
    }
    dbCatNamesLock lock;
    r->result = memCopyFDAToId(r->texts, store, r->token.id2);
  } else if (r->code == dbRequestSetField && r->text && tokenIsValidKind(r->token)) {
    r->result = dbRenameItemFile(r->token, r->fieldId, *r->text, true);
  } else {
    r->result = stInvalid;
  }
}

statusCode dbCatNotify(const CatHeader& header, FDA* texts) {
  if (!texts) return stFail;
  dbCatRequest r{dbRequestAddCatalog, stFail, &header, texts, dbCatToken(header.catalogId), 0, nullptr};
  r.token.id2 = header.catalogId;
  if (shellUp().onUiThread()) {
    dbRunCatRequest(&r);
  } else {
    shellUp().postMessage(appEventUiRequest, &r, 0);
  }
  return r.result;
}

Token dbCatToken(uint32_t catId) {
  uint32_t folder = 0;
  if (catId != dbNoCatalog) {
    std::shared_lock g(list().lock);
    int64_t i = indexOf(list(), catId);
    if (i >= 0) folder = list().headers[static_cast<size_t>(i)]->parentFolderId;
  }
  return Token{tokenKindCatalog, folder, catId, dbNoCatalog, 0};
}

// ---- a catalog's data in memory ---------------------------------------------------------

bool dbCatDataCounts(const CatHeader* h, uint64_t* items, uint64_t* dataUsed) {
  if (!h) return false;
  std::shared_lock g(list().lock);
  const bool loaded = h->itemTable.capacity != 0;
  if (items) *items = loaded ? uint64_t(h->itemTable.count) : 0;
  if (dataUsed) *dataUsed = loaded && h->itemData.data ? uint64_t(h->itemData.used) : 0;
  return loaded;
}

void dbInstallCatData(CatHeader* h, const DA& items, const FDA& data, const blobIndex& blobs) {
  if (!h) return;
  blobIndex unused = blobs;
  {
    dbCatWriteLock alone(h->catalogId);
    std::unique_lock g(list().lock);
    h->itemTable = items;
    h->itemData = data;
    // An index read before the load (a preview looked up while the items
    // were out) stays: readers may hold it, and it was read from the same file.
    if (!memDAHasData(&h->blobs.entries)) std::swap(h->blobs, unused);
  }
  if (memDAHasData(&unused.entries)) dbBlobs().init(&unused);
}

void dbAdoptBlobIndex(CatHeader* h, blobIndex* fresh) {
  if (!h || !fresh) return;
  {
    std::unique_lock g(list().lock);
    if (!h->blobs.dataStart && !memDAHasData(&h->blobs.entries)) std::swap(h->blobs, *fresh);
  }
  dbBlobs().init(fresh);
}

void dbCopyBlobIndex(const CatHeader* h, blobIndex* out) {
  if (!h || !out) return;
  std::shared_lock g(list().lock);
  *out = h->blobs;
}

// Read under the list's lock, which every install and take of the items
// holds: a find's read-ahead loads a catalog while other finds ask.
bool dbCatIsLoaded(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return false;
  std::shared_lock g(list().lock);
  return h->itemTable.capacity != 0;
}

bool dbTakeCatData(CatHeader* h, DA* items, FDA* data, blobIndex* blobs, uint16_t refuse) {
  if (!h) return false;
  dbCatWriteLock alone(h->catalogId);
  std::unique_lock g(list().lock);
  if (dbHdrLoad(h->useFlags) & refuse) return false;
  if (items) *items = h->itemTable;
  if (data) *data = h->itemData;
  if (blobs) *blobs = h->blobs;
  memDetachDA(&h->itemTable);
  memDetachFDA(&h->itemData);
  h->blobs = blobIndex{};
  return true;
}

statusCode dbReplaceCatHeader(uint32_t catId, const CatHeader& fresh) {
  dbCatWriteLock alone(catId);
  std::unique_lock g(list().lock);
  int64_t i = indexOf(list(), catId);
  if (i < 0) return stNotFound;
  CatHeader* h = list().headers[static_cast<size_t>(i)];
  if (h->itemTable.capacity) return stFail;
  CatHeader n = fresh;
  n.catalogId = h->catalogId;
  n.parentFolderId = h->parentFolderId;
  n.useFlags = dbHdrLoad(h->useFlags);
  n.mark = h->mark;
  n.lastUseTick = h->lastUseTick;
  n.fileReadOnly = h->fileReadOnly;
  n.itemTable = h->itemTable;
  n.itemData = h->itemData;
  n.blobs = h->blobs;
  n.trackCountCache = 0;
  n.onlineState = -1;
  n.onlineTick = 0xFFFFFFFFu;
  *h = n;
  list().version.fetch_add(1, std::memory_order_release);
  return stOk;
}

statusCode dbSwapCatHeader(uint32_t catId, const CatHeader& fresh, void (*keep)(CatHeader* fresh, const CatHeader& old),
                           CatHeader** replaced) {
  if (replaced) *replaced = nullptr;
  CatHeader* n = newHeader(fresh);
  if (!n) {
    logErr(stNoMemory, LOGSRC, __LINE__, catId);
    return stNoMemory;
  }
  {
    dbCatWriteLock alone(catId);
    std::unique_lock g(list().lock);
    catList& l = list();
    const int64_t i = indexOf(l, catId);
    if (i >= 0) {
      CatHeader* old = l.headers[static_cast<size_t>(i)];
      if (keep) keep(n, *old);
      n->catalogId = catId;
      n->useFlags = dbHdrLoad(old->useFlags);
      n->changedFlags = dbHdrLoad(old->changedFlags);
      l.headers[static_cast<size_t>(i)] = n;
      l.setAside.push_back(old);
      l.replaced.push_back(old);
      l.replacedCount.store(l.replaced.size(), std::memory_order_release);
      l.version.fetch_add(1, std::memory_order_release);
      if (replaced) *replaced = old;
      return stOk;
    }
  }
  dropHeader(n);
  return stNotFound;
}

void dbReleaseReplacedData(uint32_t catId) {
  if (list().replacedCount.load(std::memory_order_acquire) == 0) return;
  std::vector<CatHeader*> released;
  {
    // Never waits: a reader that holds the lock frees them with its mark's end.
    dbCatWriteLock alone(catId, true);
    if (!alone.owned() && dbFindCatPtr(catId)) return;
    std::unique_lock g(list().lock);
    catList& l = list();
    const int64_t i = indexOf(l, catId);
    if (i >= 0 && (dbHdrLoad(l.headers[static_cast<size_t>(i)]->useFlags) & dbReaderMarks)) return;
    auto gone = std::stable_partition(l.replaced.begin(), l.replaced.end(),
                                      [&](const CatHeader* h) { return h->catalogId != catId; });
    released.assign(gone, l.replaced.end());
    l.replaced.erase(gone, l.replaced.end());
    l.replacedCount.store(l.replaced.size(), std::memory_order_release);
  }
  for (CatHeader* h : released) {
    memFreeDA(&h->itemTable);
    memFreeFDA(&h->itemData);
    dbBlobs().init(&h->blobs);
  }
}

statusCode dbNewCatalog(bool folderCatalog, uint32_t parentFolderId, uint32_t* outId, bool temporary) {
  CatHeader h{};
  h.catalogId = temporary ? dbTempCatalogId() : dbNextCatalogId();
  h.headerSize = 144;
  h.parentFolderId = parentFolderId;
  h.fileSystem = fileSystemFat32;
  h.itemInfoSize = sizeof(itemInfo);
  h.created = cnvNowRwTime(false);
  h.modified = cnvNowRwTime(false);
  h.createdBy = cnvOwnVersionStamp;
  h.modifiedBy = cnvOwnVersionStamp;
  h.changedFlags = catChangedNew;
  h.onlineState = -1;
  h.onlineTick = 0xFFFFFFFFu;
  h.flags = catFlagUtf8Texts;  // its texts below are UTF-8
  if (folderCatalog) h.flags |= catFlagFolderCatalog;
  if (outId) *outId = h.catalogId;

  FDA texts{};
  statusCode st = memInitFDA(&texts, 512, false);
  if (st != stOk) return st;
  // Each text is appended also when it is empty (a serial number without
  // prefix, counter and suffix): the entry is there to be edited.
  auto append = [&](uint32_t type, strBlock text) {
    DA utf8 = strToUtf8(text);
    memAFDae(&texts, h.catalogId, type, static_cast<uint32_t>(utf8.count), utf8.data);
    memFreeDA(&utf8);
    memFreeDA(&text);
  };
  append(ceName, strFromResource(strIdNewCatalog));
  append(ceVolumeName, strFromResource(strIdNewCatalog));
  append(ceSerialNumber, optNextTextNumber());
  append(ceUuid, strNewGuid());
  uint8_t usedSize[dbUsedSizeRecordSize];
  dbUsedSizeRecord(0, usedSize);
  memAFDae(&texts, h.catalogId, ceUsedSize, sizeof usedSize, usedSize);

  st = dbAddCatalog(h, &texts);
  if (st != stOk) {
    logErr(st, LOGSRC, __LINE__, h.catalogId);
    return st;
  }
  st = dbSaveCatalog(h.catalogId, nullptr);
  if (st != stOk) logErr(st, LOGSRC, __LINE__, h.catalogId);
  Token t = dbCatToken(h.catalogId);
  shellUp().postMessage(appEventCatalogAdded, &t, 0);
  return st;
}

// ---- flag words --------------------------------------------------------------------------

statusCode dbCatParentFolder(uint32_t catId, uint32_t* folderId) {
  CatHeader* h = dbGetCatPtr(catId);
  if (!h) return stNotFound;
  if (folderId) *folderId = h->parentFolderId;
  return stOk;
}

uint16_t dbCatUseFlags(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h ? dbHdrLoad(h->useFlags) : 0;
}

bool dbCatTestUse(uint32_t catId, uint16_t mask) {
  CatHeader* h = dbGetCatPtr(catId);
  return !h || (dbHdrLoad(h->useFlags) & mask) == mask;
}

namespace {

// The header in the list, looked up and changed with the list's lock held
// shared, so that a flag word is changed on the header that is listed: an
// update that puts a new header in the place of the old one (dbSwapCatHeader,
// holding the lock alone) carries the words over and misses no change.
// Null when the id is not in the list (logged, after the lock).
template <class F>
bool withListedHeader(uint32_t catId, F change) {
  if (catId == dbNoCatalog) return false;
  {
    std::shared_lock g(list().lock);
    const int64_t i = indexOf(list(), catId);
    if (i >= 0) {
      change(list().headers[static_cast<size_t>(i)], *list().syncs[static_cast<size_t>(i)]);
      return true;
    }
  }
  logNotFound(catId);
  return false;
}

}  // namespace

int32_t dbCatSetUse(uint32_t catId, bool set, uint16_t mask) {
  int32_t result = stNotFound;
  bool cleared = false;
  withListedHeader(catId, [&](CatHeader* h, catSync& sync) {
    std::atomic_ref<uint16_t> w(h->useFlags);
    if (!(mask & dbReaderMarks)) {
      if (set) {
        result = w.fetch_or(mask) | mask;
        return;
      }
      uint16_t old = w.load();
      while ((old & mask) == mask && !w.compare_exchange_weak(old, static_cast<uint16_t>(old & ~mask))) {
      }
      cleared = (old & mask) == mask;
      result = cleared ? (old & ~mask) : old;
      return;
    }
    std::lock_guard g(sync.marks);
    if (set) {
      for (size_t k = 0; k < 5; ++k)
        if (mask & kCountedBits[k]) ++sync.counts[k];
      result = w.fetch_or(mask) | mask;
      return;
    }
    const uint16_t old = w.load();
    if ((old & mask) != mask) {
      result = old;
      return;
    }
    // A bit set without a count (a word copied in whole) goes with its first clear.
    uint16_t gone = static_cast<uint16_t>(mask & ~dbReaderMarks);
    for (size_t k = 0; k < 5; ++k) {
      if (!(mask & kCountedBits[k])) continue;
      if (sync.counts[k] > 0) --sync.counts[k];
      if (sync.counts[k] == 0) gone |= kCountedBits[k];
    }
    result = w.fetch_and(static_cast<uint16_t>(~gone)) & ~gone;
    cleared = (gone & dbReaderMarks) != 0;
  });
  if (cleared) dbReleaseReplacedData(catId);
  return result;
}

bool dbCatAddUse(uint32_t catId, uint16_t mask) { return dbCatSetUse(catId, true, mask) != stNotFound; }

dbMarkCounts dbCatMarkCounts(uint32_t catId) {
  dbMarkCounts c{};
  if (catId == dbNoCatalog) return c;
  std::shared_lock g(list().lock);
  const int64_t i = indexOf(list(), catId);
  if (i < 0) return c;
  catSync& sync = *list().syncs[static_cast<size_t>(i)];
  std::lock_guard m(sync.marks);
  c = {sync.counts[0], sync.counts[1], sync.counts[2], sync.counts[3], sync.counts[4]};
  return c;
}

bool dbCatClaimUse(uint32_t catId, uint16_t claim, uint16_t refuse) {
  bool claimed = false;
  withListedHeader(catId, [&](CatHeader* h, catSync&) {
    std::atomic_ref<uint16_t> w(h->useFlags);
    uint16_t old = w.load();
    do {
      if (old & (refuse | claim)) return;
    } while (!w.compare_exchange_weak(old, static_cast<uint16_t>(old | claim)));
    claimed = true;
  });
  return claimed;
}

statusCode dbCatMarkChanged(uint32_t catId, uint16_t bits) {
  return withListedHeader(catId, [&](CatHeader* h, catSync&) { std::atomic_ref<uint16_t>(h->changedFlags).fetch_or(bits); })
             ? stOk
             : stNotFound;
}

uint16_t dbCatChangedFlags(uint32_t catId) {
  CatHeader* h = dbGetCatPtr(catId);
  return h ? dbHdrLoad(h->changedFlags) : 0;
}

// ---- the catalog's lock ----------------------------------------------------------------

namespace {

// What this thread holds of which catalog's lock: holds taken shared and
// alone, nested ones counted.
struct heldLock {
  catSync* sync;
  uint32_t shared;
  uint32_t alone;
};
thread_local std::vector<heldLock> t_held;

heldLock* heldOf(catSync* s) {
  for (heldLock& h : t_held)
    if (h.sync == s) return &h;
  return nullptr;
}

void dropHeld(catSync* s) {
  for (size_t i = 0; i < t_held.size(); ++i)
    if (t_held[i].sync == s) {
      t_held[i] = t_held.back();
      t_held.pop_back();
      return;
    }
}

// The catalog's lock, looked up by id (the list's lock held only for the
// look-up, never while the catalog's lock is waited for); null for an id
// not in the list.
catSync* syncOf(uint32_t catId) {
  if (catId == dbNoCatalog) return nullptr;
  catList& l = list();
  const uint64_t version = l.version.load(std::memory_order_acquire);
  if (t_last.id == catId && t_last.version == version) return t_last.sync;
  if (!dbFindCatPtr(catId)) return nullptr;
  return t_last.id == catId ? t_last.sync : nullptr;
}

}  // namespace

void* dbCatLockShared(uint32_t catId) {
  catSync* s = syncOf(catId);
  if (!s) return nullptr;
  if (heldLock* h = heldOf(s)) {
    ++h->shared;
    return s;
  }
  s->rw.lockShared();
  t_held.push_back({s, 1, 0});
  return s;
}

void dbCatUnlockShared(void* lock) {
  auto* s = static_cast<catSync*>(lock);
  heldLock* h = s ? heldOf(s) : nullptr;
  if (!h || h->shared == 0) return;
  if (--h->shared == 0 && h->alone == 0) {
    dropHeld(s);
    s->rw.unlockShared();
  }
}

bool dbCatYieldShared(void* lock) {
  auto* s = static_cast<catSync*>(lock);
  heldLock* h = s ? heldOf(s) : nullptr;
  // Only the outermost of the thread's holds can let a writer in.
  if (!h || h->shared != 1 || h->alone != 0) return false;
  const uint64_t before = s->writes.load(std::memory_order_acquire);
  s->rw.unlockShared();
  s->rw.lockShared();
  return s->writes.load(std::memory_order_acquire) != before;
}

void* dbCatLockAlone(uint32_t catId, bool tryOnly) {
  catSync* s = syncOf(catId);
  if (!s) return nullptr;
  heldLock* h = heldOf(s);
  if (h && h->alone) {
    ++h->alone;
    return s;
  }
  uint32_t shared = 0;
  if (h) {
    // This thread reads the catalog itself: its shared hold is given up for
    // the time of the edit (as if it had edited before reading on) and taken
    // back after. A try never gives it up.
    if (tryOnly) return nullptr;
    shared = h->shared;
    dropHeld(s);
    s->rw.unlockShared();
  }
  if (tryOnly) {
    if (!s->rw.tryLock()) return nullptr;
  } else {
    s->rw.lock(s);
  }
  t_held.push_back({s, shared, 1});
  return s;
}

void dbCatUnlockAlone(void* lock) {
  auto* s = static_cast<catSync*>(lock);
  heldLock* h = s ? heldOf(s) : nullptr;
  if (!h || h->alone == 0) return;
  if (--h->alone != 0) return;
  const uint32_t shared = h->shared;
  dropHeld(s);
  s->writes.fetch_add(1, std::memory_order_release);
  s->rw.unlock();
  if (shared) {
    s->rw.lockShared();
    t_held.push_back({s, shared, 0});
  }
}

bool dbCatLockHeld(uint32_t catId) {
  catSync* s = syncOf(catId);
  return s && heldOf(s);
}

bool dbCatHoldsAnyLock() { return !t_held.empty(); }

void dbSetCatWriterQueued(void (*queued)(void* lock)) {
  catRwLock::g_writerQueued.store(queued, std::memory_order_release);
}

void* dbCatLockOf(uint32_t catId) { return syncOf(catId); }

uint64_t dbCatWriteCount(uint32_t catId) {
  catSync* s = syncOf(catId);
  return s ? s->writes.load(std::memory_order_acquire) : 0;
}

// ---- upcalls ------------------------------------------------------------------------------

void dbInstallUpcalls() {
  dbUpcalls t{};
  t.catValue = [](uint32_t catId, uint16_t fieldId) { return dbCatValue(catId, fieldId); };
  t.catFormat = [](uint32_t catId, int32_t* access) {
    uint16_t a = 0;
    int32_t f = dbCatFormat(catId, &a);
    if (access) *access = f < 0 ? -1 : a;
    return f;
  };
  t.catNameFlag = [](uint32_t catId) { return dbCatNameFlag(catId) != 0; };
  t.catNames = []() -> void* { return dbCatNames(); };
  t.itemName = [](uint32_t catId, uint32_t itemId, uint32_t, char* buf255) { return dbItemName(catId, itemId, buf255); };
  t.catFldNames = []() -> void* { return dbCatFldNames(); };
  t.tokenInLockedFolder = [](const Token* tok) { return tok && dbTokenInLockedFolder(*tok); };
  t.catDisplayName = [](strBlock* out, uint32_t catId) -> statusCode {
    if (!out) return stFail;
    *out = dbCatDisplayName(catId);
    return strLength(*out) ? stOk : stNotFound;
  };
  t.tokenValue = [](const Token* tok, uint16_t fieldId) { return tok ? dbTokenValue(*tok, fieldId) : dbNoValue64; };
  // Every layer asks the one dispatch of the token engine for a text.
  t.tokenText = [](strBlock* out, const Token* tok, uint16_t fieldId, int32_t maxLength, int32_t form) -> statusCode {
    if (!out || !tok) return stFail;
    *out = tokenGetText(*tok, fieldId, static_cast<uint32_t>(maxLength), form);
    return stOk;
  };
  t.tokenTextTemp = [](strBlock* out, const Token* tok, uint16_t fieldId) -> statusCode {
    if (!out || !tok) return stFail;
    *out = tokenTextTemp(*tok, fieldId);
    return stOk;
  };
  tokenFillUpcalls(t);
  setDbUpcalls(&t);
  tokenTextHooks texts{};
  texts.description = [](const Token* tok) { return tok ? tokenDescription(*tok, 0) : strBlock{}; };
  tokenSetTextHooks(&texts);
}
