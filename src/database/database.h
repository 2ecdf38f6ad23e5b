// The catalog list: one header record (CatHeader) for every catalog the
// program knows, whether or not its items are in memory, kept in ascending
// order of catalog id (catInfos). Every catalog routine finds its catalog by
// id through dbGetCatPtr. This module also gives catalog ids, makes new empty
// catalogs, inserts a header with its texts into the catalog-name store, has
// the user-interface thread do that for workers (app event 32907), and keeps
// the two flag words by which every part marks a catalog busy or changed.
//
// Concurrency (decided here for the whole database). The user interface,
// scans, imports, loaders, exports and finds read and change the list at once:
// - A header keeps one address from its insertion until the catalog storage
//   is released (dbFreeCatList): the list holds pointers to headers, and a
//   header taken out of the list is set aside, not freed. A pointer from
//   dbGetCatPtr therefore never dangles, even while other threads insert or
//   remove catalogs; a removed catalog is simply no longer found.
// - The list itself is guarded by a reader-writer lock: lookups and walks
//   share it, inserting and removing hold it alone. No callback, upcall or
//   log line runs while it is held.
// - An update of a catalog from its volume puts a new header object in the
//   place of the old one (dbSwapCatHeader), so no reader ever sees a header
//   whose tables change under it; the old one is set aside and its data are
//   freed once no worker that reads catalogs (a find, an item-store walk, a
//   preview, a comparison, an import, each holding its busy mark) reads the
//   catalog. Busy and change marks are set and cleared on the listed header
//   with the list's lock held shared, so none is lost to the replacement.
// - Catalog ids come from one atomic counter (dbNextCatalogId).
// - useFlags and changedFlags are atomic words: setting and clearing bits are
//   atomic read-modify-write operations, and dbCatClaimUse claims a busy bit
//   with compare-and-swap, which is what keeps two saves of a catalog apart.
// - The cached answers in a header (online state and tick, track count, used
//   size, UUID checksum) are read and written atomically (dbHdrLoad/Store).
//   Every other field is written by the one operation that owns the catalog at
//   the time (its load, scan, update or save, each under its use bit) and read
//   in place by the others.
// - Loading a catalog's data (the catalog files' lsLoadCatData) claims use
//   flag 2 by compare-and-swap (dbCatClaimUse): of two threads loading one
//   catalog exactly one loads, the other is told at once (-1). The loader
//   installs the item table, the item data store and the BLOB index into the
//   header under the list's lock (dbInstallCatData), and unloading takes them
//   out the same way (dbTakeCatData); whether a catalog is loaded is read
//   under that lock too (dbCatDataCounts).
// - An unload never frees what another thread reads: a thread that walks a
//   catalog's items holds a busy mark in useFlags while it does, and the
//   memory quota unloads only idle catalogs (useFlags at most 1). The unload
//   claims use flag 2 itself, so that it never meets a load or a save.
// - The bytes the loaded catalogs hold (dbCatDataBytes) are one atomic count.
// - Tick counts (dbTick, lastUseTick) are milliseconds of the monotonic
//   clock as 32 bits, compared by their unsigned difference.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/dbCodes.h"

// The catalog's BLOB index (its previews), owned by the BLOB engine of the
// catalog files: entries {u32 item id, u32 kind, u32 size, u64 offset from
// the data start}; a data start of 0 means the index is not loaded.
struct blobIndex {
  DA entries;
  uint64_t dataStart;
  uint32_t gap;
  uint64_t total;
};
// Kinds of BLOB (four characters, the first in the most significant byte).
constexpr uint32_t blobKindPreview = 0x6B617465;  // 'kate': an item's preview picture
constexpr uint32_t blobKindAudio = 0x6C75646F;    // 'ludo': an audio clip of an audio file

// One item record of a catalog's item table (kept in ascending item id; items
// stand parent before child). Stored as these 36 bytes, little-endian.
struct __attribute__((packed)) itemInfo {
  uint32_t itemId;
  uint32_t parentId;  // 0: the catalog's top level
  uint64_t size;      // a folder: the summed size below it
  uint32_t flags;
  uint32_t typeCode;  // a folder: the number of its direct children
  uint32_t creator;
  uint32_t created;   // rwTime
  uint32_t modified;  // rwTime
};
static_assert(sizeof(itemInfo) == 36, "itemInfo is 36 bytes");

// The header of a catalog. The fields are those of the catalog header; the
// record in memory also carries live descriptors (item table, item data
// store, BLOB index), so it is not itself a stored form: the catalog file and
// the quick launch cache write their own forms of it.
struct CatHeader {
  // What the summaries of catalog folders add up, together at the front so
  // that a walk over many headers reads few cache lines of each.
  uint32_t catalogId;
  uint32_t parentFolderId;   // the catalog folder holding the catalog file
  uint64_t capacity;         // bytes of the catalogued volume
  uint64_t freeBytes;
  uint64_t fileCount;        // an audio CD: the low 32 bits are its tracks
  uint64_t folderCount;
  uint64_t catFileSize;
  uint64_t usedSizeCache;    // summed size of the items; 0 not computed
  uint32_t mediumKind;       // 0..30
  uint16_t useFlags;         // catUse*; atomic: dbCatSetUse, dbCatClaimUse
  uint16_t changedFlags;     // catChanged*; atomic: dbCatMarkChanged
  DA itemTable;              // itemInfo records; capacity 0: items not in memory
  uint32_t format;           // catFormat*: 0 not yet saved
  uint32_t created;          // rwTime
  uint32_t modified;
  uint32_t updated;          // last update from the volume (64-bit files only)
  uint32_t volumeCreated;
  uint32_t volumeModified;
  uint32_t fileSystem;       // 0..21
  uint64_t itemCount;        // records of the item table
  uint32_t headerSize;       // header block of the catalog file: 144 or 200
  uint32_t ceSize;           // catalog-text block
  uint32_t itemInfoSize;     // one item record in the file (36)
  uint64_t inSize;           // item-data block
  uint64_t blobZoneSize;     // BLOB section; 0: no previews
  uint32_t flags;            // catFlag*
  uint32_t createdBy;        // versionStamp
  uint32_t modifiedBy;
  uint32_t updatedBy;        // 64-bit files only
  uint32_t catOptions;       // option bits (catOption* of database/dbCodes.h)
  uint32_t fileWord2;        // carried unchanged between file and memory
  uint32_t formatRevision;   // 2 is written; 3 or more: read only
  uint32_t fileWord3;
  FDA itemData;              // the item data store
  uint16_t fileAccess;       // catAccess*
  uint8_t fileShort;         // the file is shorter than its header says
  uint8_t fileReadOnly;      // the file carries no write bit
  uint8_t viaShortcut;       // found through a catalog shortcut (entry 41 its target)
  uint32_t mark;             // tick stamp of the catalog-folder tree; 0 unset
  blobIndex blobs;
  uint64_t blobZoneOffset;   // file offset of the BLOB section
  uint32_t lastUseTick;      // tick of the last load or use
  uint32_t trackCountCache;  // 0 or 0xFFFFFFFF: not computed
  int8_t onlineState;        // -1: never tested
  uint32_t onlineTick;       // 0xFFFFFFFF: none
  uint32_t uuidChecksum;     // strChecksum of the UUID text; 0 not computed
};
static_assert(offsetof(CatHeader, itemTable) == 64, "the summed fields fill the header's first 64 bytes");

// Atomic access to a header field that several threads read and write in
// place (the flag words and the cached answers).
template <class T>
inline T dbHdrLoad(const T& field) {
  return std::atomic_ref<T>(const_cast<T&>(field)).load(std::memory_order_acquire);
}
template <class T>
inline void dbHdrStore(T& field, T v) {
  std::atomic_ref<T>(field).store(v, std::memory_order_release);
}

// ---- the list ----------------------------------------------------------------------

// Makes the list anew and empty and sets the id counter to 22 (the first
// catalog of a run gets 23). Headers of an earlier list are freed with
// everything they hold. Also makes the catalog-name store anew.
statusCode dbInitCatList();
// Frees every header (in the list and set aside), with its item table, item
// data store and BLOB index, and the catalog-name store.
void dbFreeCatList();

// The header of the catalog, or null: id 0xFFFFFFFF fails without a log line;
// an id not in the list logs "Catalog (ID/index) NOT found!" (level 2, id, -1).
CatHeader* dbGetCatPtr(uint32_t catId);
// The same without a log line (for routines with log lines of their own).
CatHeader* dbFindCatPtr(uint32_t catId);
// The same with a list index: index 0xFFFFFFFF looks the id up; any other
// index is used directly, and one at or beyond the count logs stNotFound and
// "catPtr could not be obtained" (level 2, id, index). 0 and the header, or
// 22002.
statusCode dbGetCatPtr(uint32_t catId, uint32_t index, CatHeader** out);

// Number of catalogs in the list.
uint32_t dbCatCount();
// Changes with every insertion and removal.
uint64_t dbCatListVersion();
// The headers in list order at the moment of the call (each stays valid, see
// above); for walks over all catalogs.
std::vector<CatHeader*> dbCatSnapshot();

// The listed headers in list order, read in place for as long as the view
// lives: it holds the list's lock shared, so that no header joins or leaves
// the list meanwhile. For short walks that read header fields only: while it
// lives its thread calls nothing that takes the list's lock (no look-up of a
// catalog by id, no snapshot, no second view).
class dbCatListView {
 public:
  dbCatListView();
  ~dbCatListView();
  dbCatListView(const dbCatListView&) = delete;
  dbCatListView& operator=(const dbCatListView&) = delete;
  CatHeader* const* begin() const { return first_; }
  CatHeader* const* end() const { return first_ + count_; }
  size_t size() const { return count_; }

 private:
  CatHeader* const* first_;
  size_t count_;
};

// Copies of the headers in list order, taken under the list's lock, with
// the descriptors of their data (item table, item data store, BLOB index)
// left empty; the item table's capacity and count say whether the catalog
// was loaded. For the quick launch cache.
std::vector<CatHeader> dbCatHeaderCopies();

// The id counter: dbNextCatalogId increments it and gives the new value;
// dbTempCatalogId gives -1 minus the new value (temporary catalogs count down
// from 0xFFFFFFFF). The quick launch cache restores a stored value.
uint32_t dbNextCatalogId();
uint32_t dbTempCatalogId();
uint32_t dbLastCatalogId();
void dbSetLastCatalogId(uint32_t v);

// ---- adding catalogs -------------------------------------------------------------------

// Inserts a copy of the header at its sorted place and its texts into the
// catalog-name store: appended behind the store's entries when their id is
// above all others, else merged at their place. The texts (an FDA whose
// entries carry the header's catalog id) are used up: freed whatever the
// result. 0; -1 when the id is already in the list or a texts FDA is missing;
// -2 when the store already holds texts of that id; the store's failure
// otherwise. On every failure the list is left as it was and the header's
// tables stay the caller's.
statusCode dbAddCatalog(const CatHeader& header, FDA* texts);

// The request record of app event 32907, by which a worker has the
// user-interface thread change the catalog list (dbRequestAddCatalog: the
// header with its texts) or the catalog-name store (dbRequestCopyTexts: every
// entry of the texts stored under the token's catalog id) or a text field of
// an object (dbRequestSetField: dbRenameItemFile of the token with the field
// id and the text, persisted). The app manager hands it to dbRunCatRequest
// on that thread; a record whose parts do not fit its code answers 22003 and
// changes nothing.
struct dbCatRequest {
  uint32_t code;             // dbRequestAddCatalog
  statusCode result;
  const CatHeader* header;
  FDA* texts;
  Token token;               // the catalog's token {2, parent folder, catalog, -1}; the object's
  uint32_t fieldId = 0;      // dbRequestSetField: the field and its new text
  const strBlock* text = nullptr;
};
void dbRunCatRequest(dbCatRequest* r);

// dbAddCatalog on the user-interface thread: run directly when the caller is
// that thread (or when no shell has registered one); otherwise sent to it as
// app event 32907, whose handler runs the request before the send returns.
// The status of dbAddCatalog; -1 without texts.
statusCode dbCatNotify(const CatHeader& header, FDA* texts);

// Makes a new empty catalog (a folder catalog with folderCatalog) in the
// catalog folder parentFolderId, adds it to the list, saves its file and
// announces it (app event 32786). A temporary catalog takes an id counted
// down from 0xFFFFFFFF. The status of the save; a failed insertion stops
// before the save and returns its status. The id goes to *outId when given
// (also after a failed save).
statusCode dbNewCatalog(bool folderCatalog, uint32_t parentFolderId, uint32_t* outId, bool temporary);

// Takes the header out of the list (it stays valid, set aside); the texts
// stay in the store. 0, or stNotFound when the id is not in the list.
statusCode dbRemoveCatHeader(uint32_t catId);

// Puts a new header object, a copy of fresh, in the place of the catalog's
// header, under the list's lock held alone: keep (may be null; it only
// copies fields) takes what stays from the old header, and the busy and
// change marks carry over as they stand. The old header is set aside with
// its item table, item data store and BLOB index, which readers that found
// it may still read. 0 and the old header; stNotFound when the id is not in the
// list (fresh is then not used); 22001.
statusCode dbSwapCatHeader(uint32_t catId, const CatHeader& fresh, void (*keep)(CatHeader* fresh, const CatHeader& old),
                           CatHeader** replaced);
// Frees the data of the catalog's replaced headers once no worker reads the
// catalog: none of the marks of a find, an item-store walk, a preview, a
// comparison or an import is set. Runs again whenever a mark is cleared.
void dbReleaseReplacedData(uint32_t catId);

// The catalog's token {kind 2, parent folder id, catalog id, 0xFFFFFFFF}; the
// parent folder is 0 for a catalog not in the list.
Token dbCatToken(uint32_t catId);

// ---- a catalog's data in memory (see the concurrency rules above) -------------------------

// True when the header has an item table; the number of its records and the
// bytes its item data store uses when asked.
bool dbCatDataCounts(const CatHeader* h, uint64_t* items = nullptr, uint64_t* dataUsed = nullptr);
// Puts a loaded catalog's descriptors into its header (which takes them
// over), under the list's lock. A BLOB index the header already holds is
// kept, and the one given freed.
void dbInstallCatData(CatHeader* h, const DA& items, const FDA& data, const blobIndex& blobs);
// Takes the descriptors out again, leaving the header without data; the
// caller frees what it got. Marks of refuse keep the data in place: a
// reader of previews may take its mark after the caller's claim and then
// copy the preview index, which it reads without a lock, so the marks are
// tested under the list's lock, where the readers copy it; when one is set
// nothing is taken and false is returned.
bool dbTakeCatData(CatHeader* h, DA* items, FDA* data, blobIndex* blobs, uint16_t refuse = 0);
// The preview index read on demand: a fresh index is installed only while
// the catalog holds none (a load or another reader may have installed one
// first, which stays since readers hold copies of it); the fresh one is
// freed otherwise. Both under the catalog list's lock.
void dbAdoptBlobIndex(CatHeader* h, blobIndex* fresh);
void dbCopyBlobIndex(const CatHeader* h, blobIndex* out);
// Puts a header read anew from the catalog's file in the place of the one in
// the list, under the list's lock. The header keeps its address, id, parent
// folder, busy marks, catalog-tree mark, last-load tick and read-only flag;
// the cached answers are forgotten (the UUID checksum and used size come
// from the new header). An unloaded catalog only (its data would be lost):
// 0, stNotFound when the catalog is unknown, -1 while it is loaded.
statusCode dbReplaceCatHeader(uint32_t catId, const CatHeader& fresh);

// ---- flag words --------------------------------------------------------------------------

// 0, or the search failure; stNotFound for id -1 or an unknown catalog.
statusCode dbCatParentFolder(uint32_t catId, uint32_t* folderId);
uint16_t dbCatUseFlags(uint32_t catId);  // 0 when unknown
// True when every bit of the mask is set; also true for id -1 or an unknown catalog.
bool dbCatTestUse(uint32_t catId, uint16_t mask);
// Set: ORs the mask in (one count more of each reader mark in it) and
// returns the new word. Clear: only when all its bits are set, gives back
// one count of each reader mark (its bit goes when the count reaches 0) and
// takes the other bits out; returns the new word. stNotFound for id -1 or an
// unknown catalog.
int32_t dbCatSetUse(uint32_t catId, bool set, uint16_t mask);
// Sets the bits of claim unless one of the refuse bits (or a bit of claim)
// is already set, as one compare-and-swap. False when refused or the
// catalog is unknown.
bool dbCatClaimUse(uint32_t catId, uint16_t claim, uint16_t refuse);

// The marks of useFlags are of three sorts:
// - Counted reader marks (dbReaderMarks: searched 0x0008, item store 0x0010,
//   preview 0x0020, compared 0x0100, import 0x0200). Each has a count per
//   catalog beside the word, and its bit is set while its count is above 0:
//   dbCatSetUse with set takes one count of each such bit of the mask and
//   with clear gives one back, so any number of readers may hold one at
//   once and the first to end leaves the bit to the others. A count and its
//   bit change together, under the catalog's mark mutex.
// - Claims (loading 0x0002, saving 0x0040, scan 0x0080): excluding marks,
//   taken by compare-and-swap with dbCatClaimUse and cleared by their holder.
// - Plain marks (kept loaded 0x0001, shown 0x0004): bits, set and cleared.
// Readers of the word (dbCatUseFlags, dbCatTestUse, the quota's idle test,
// dbReleaseReplacedData, the texts) see bits as before.
constexpr uint16_t dbReaderMarks = catUseSearched | catUseItemStore | catUsePreview | catUseCompared | catUseImport;
// The counts of the catalog's reader marks in the order of the bits (all 0
// for an unknown catalog): for tests and the log.
struct dbMarkCounts {
  uint32_t searched, itemStore, preview, compared, import;
};
dbMarkCounts dbCatMarkCounts(uint32_t catId);
// Takes one count of every reader mark of the mask and sets the other bits:
// false (nothing taken) for id -1 or an unknown catalog.
bool dbCatAddUse(uint32_t catId, uint16_t mask);

// A reader mark held for a scope: one count taken at the start and given
// back at the end (or by release), so that marks nest and several threads
// hold the same mark at once.
class dbCatUseMark {
 public:
  dbCatUseMark(uint32_t catId, uint16_t mask) : catId_(catId), mask_(mask), owned_(dbCatAddUse(catId, mask)) {}
  ~dbCatUseMark() { release(); }
  dbCatUseMark(const dbCatUseMark&) = delete;
  dbCatUseMark& operator=(const dbCatUseMark&) = delete;
  void release() {
    if (owned_) dbCatSetUse(catId_, false, mask_);
    owned_ = false;
  }

 private:
  uint32_t catId_;
  uint16_t mask_;
  bool owned_;
};
// ---- the catalog's reader-writer lock -------------------------------------------------------
//
// Every listed catalog has a reader-writer lock beside its header, one for
// the run (an update's new header keeps it). It guards the item table and
// the item data store:
// - Readers share it: the item accessors for one read, and every walk over
//   items or entries (finds, exports, the views, the inspector, the catalog
//   checks, the statistics, the verification, the save's copy of what it
//   writes). A walk takes it per chunk of dbLockChunk items and gives it
//   back between chunks (dbCatReadLock::yield), and holds a reader mark for
//   the whole walk, which keeps the catalog loaded and its data in place.
// - Writers hold it alone: the item setters (records, texts, tagged values,
//   IPTC, GPS, renames and moves, entry replacements), installing and
//   taking out a catalog's data (dbInstallCatData, dbTakeCatData: the load,
//   the unload, the update's install) and the header swap. The memory
//   quota only tries it, and skips a catalog whose lock is held.
// - A waiting writer holds new readers back, so an edit waits for at most
//   one chunk of each walk.
// - Nothing holds it across a call out of the database: no app event, user
//   question, generator request, load or file write runs under it.
// - Holds are counted per thread: a thread that holds the lock either way
//   may take it again shared; one that holds it shared and takes it alone
//   gives its shared hold up for the edit and takes it back after (what it
//   read may have changed, as after any edit of its own).
// - Order: a catalog's lock before the list's; a thread waits for one
//   catalog's lock at a time, never holding another catalog's.
// Ids not in the list take no lock (a header outside the list has no
// readers but its maker).
constexpr uint64_t dbLockChunk = 4096;

// The routines behind the guards below: null for an unknown catalog.
void* dbCatLockShared(uint32_t catId);
void dbCatUnlockShared(void* lock);
// Gives the thread's outermost shared hold back and takes it again, letting
// a waiting writer in: true when a writer held the lock meanwhile (what the
// reader holds pointers to may have moved). False and no change for a
// nested hold.
bool dbCatYieldShared(void* lock);
// With tryOnly: null at once when another thread holds the lock (or this
// one holds it shared).
void* dbCatLockAlone(uint32_t catId, bool tryOnly = false);
void dbCatUnlockAlone(void* lock);
// True when this thread holds the catalog's lock, either way.
bool dbCatLockHeld(uint32_t catId);
// True when this thread holds some catalog's lock, either way.
bool dbCatHoldsAnyLock();
// How many holds taken alone have ended so far (0 for an unknown catalog).
uint64_t dbCatWriteCount(uint32_t catId);
// For tests that measure what an edit waits for: queued is called the moment
// a writer joins the queue of a lock (under the lock's own mutex, so that no
// reader takes or gives back the lock meanwhile), with the lock as
// dbCatLockOf names it; null removes it.
void dbSetCatWriterQueued(void (*queued)(void* lock));
void* dbCatLockOf(uint32_t catId);

// The catalog's lock held shared for a scope.
class dbCatReadLock {
 public:
  dbCatReadLock() : lock_(nullptr) {}
  explicit dbCatReadLock(uint32_t catId) : lock_(dbCatLockShared(catId)) {}
  ~dbCatReadLock() { release(); }
  void take(uint32_t catId) {
    release();
    lock_ = dbCatLockShared(catId);
  }
  dbCatReadLock(const dbCatReadLock&) = delete;
  dbCatReadLock& operator=(const dbCatReadLock&) = delete;
  // Between two chunks of a walk: see dbCatYieldShared.
  bool yield() { return dbCatYieldShared(lock_); }
  void release() {
    dbCatUnlockShared(lock_);
    lock_ = nullptr;
  }

 private:
  void* lock_;
};

// The catalog's lock held alone for a scope; with tryOnly, owned() tells
// whether it was got.
class dbCatWriteLock {
 public:
  dbCatWriteLock() : lock_(nullptr) {}
  explicit dbCatWriteLock(uint32_t catId, bool tryOnly = false) : lock_(dbCatLockAlone(catId, tryOnly)) {}
  ~dbCatWriteLock() { release(); }
  void take(uint32_t catId) {
    release();
    lock_ = dbCatLockAlone(catId);
  }
  dbCatWriteLock(const dbCatWriteLock&) = delete;
  dbCatWriteLock& operator=(const dbCatWriteLock&) = delete;
  bool owned() const { return lock_ != nullptr; }
  void release() {
    dbCatUnlockAlone(lock_);
    lock_ = nullptr;
  }

 private:
  void* lock_;
};

// ORs the bits into changedFlags: 0, or 22002.
statusCode dbCatMarkChanged(uint32_t catId, uint16_t bits);
uint16_t dbCatChangedFlags(uint32_t catId);  // 0 when unknown

// Installs the database's entries of the foundation's upcall table.
void dbInstallUpcalls();
