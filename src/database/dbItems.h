// The item table of a catalog: one itemInfo record (database.h) per
// catalogued file or folder, in ascending item id, every folder ahead of the
// items below it and a folder's type-code word holding its number of direct
// children. This module finds an item by id and reads and changes its fields.
//
// Every routine takes a catalog id and an item id, finds the catalog (with
// the lookup's log lines) and loads its data first when the item table is
// not in memory (the catalog files' loader). Item id 0 stands for the
// catalog's top level, 0xFFFFFFFF is invalid; "missing" below means the
// catalog is not in the list, its data cannot be loaded, or the item is not
// in the table. The accessors that read or write a field take the catalog's
// lock (database.h) for the read, shared, or for the write, alone; the
// routines that hand out a record or the header in place (dbCatWithItems,
// dbItemIndex) take none: their callers hold the lock while they use what
// they got, and keep no record pointer beyond it.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "database/database.h"

// itemInfo.flags.
enum : uint32_t {
  itemFlagFolder = 0x80000000,
  itemFlagShortcut = 0x40000000,     // a .lnk file
  itemFlagArchive = 0x20000000,      // shown as a folder of its contents; the kind in the low byte
  itemFlagInArchive = 0x10000000,
  itemFlagCompressed = 0x08000000,
  itemFlagSystem = 0x04000000,
  itemFlagReadOnly = 0x02000000,
  itemFlagHidden = 0x01000000,
  itemFlagComment = 0x00800000,      // item data 2
  itemFlagTagged = 0x00400000,       // item data 0x10008
  itemFlagOriginalName = 0x00200000, // item data 4
  itemFlagDocText = 0x00100000,      // item data 9
  itemFlagVersion = 0x00080000,      // item data 5 and 7
  itemFlagMetadata = 0x00040000,     // an IPTC or media-info record
  itemFlagPreview = 0x00010000,      // a preview in the BLOB section
  itemFlagLabelMask = 0x00000F00,
  itemFlagLabelShift = 8,
  itemFlagArchiveKindMask = 0x000000FF,
};

// The codes of an audio-CD track item.
constexpr uint32_t itemTypeCdTrack = 0x44437561;
constexpr uint32_t itemCreatorCdTrack = 0x4443444E;

constexpr uint32_t dbNoItem = 0xFFFFFFFFu;

// The catalog's header with its items in memory: 0, or stNotFound for a catalog
// not in the list (logged), or the status of the failed load.
statusCode dbCatWithItems(uint32_t catId, CatHeader** out);
// The same with the catalog's lock taken (shared, or alone) into lock: the
// load, when one is needed, runs before the lock is taken, and the header
// is the one listed once it is held.
statusCode dbCatItemsShared(uint32_t catId, dbCatReadLock& lock, CatHeader** out);
statusCode dbCatItemsAlone(uint32_t catId, dbCatWriteLock& lock, CatHeader** out);

// 0 and the item's index in the table; stNotFound for item id 0 (no log line), an
// item not in the table, or a catalog not in the list; the load's status.
statusCode ciifID(uint32_t catId, uint32_t itemId, uint32_t* index);
// 0 and the record at the index, or of the item id when index is -1; stNotFound
// for catalog id -1, item id 0 or -1 without an index, or an index beyond
// the table; the load's status.
statusCode dbItemIndex(uint32_t catId, uint32_t itemId, itemInfo** record, int64_t index);
// True when ciifID finds the item; otherwise the status in *status and a log line.
bool dbInvalidCatItem(uint32_t catId, uint32_t itemId, statusCode* status = nullptr);
// 0 and the id of the item at the index; stNotFound for a missing catalog or an
// index beyond the table; -1 when loading fails.
statusCode dbItemIdAt(uint32_t catId, uint64_t index, uint32_t* itemId);

uint32_t dbItemParent(uint32_t catId, uint32_t itemId);  // 0 for 0; -1 for -1 or missing
uint32_t dbItemFlags(uint32_t catId, uint32_t itemId);   // 0 for 0, -1 or missing
// The code of the archive format in the low byte of an archive folder's
// flags (dbArchiveKindCode of formats 1 to 12); 0 otherwise.
uint32_t dbArchiveFormatCode(uint32_t flags);
// 0; -1 for item id 0 or -1, catalog id -1 or a missing item. Marks nothing changed.
statusCode dbSetItemFlags(uint32_t catId, uint32_t itemId, uint32_t flags);
uint64_t dbItemSize(uint32_t catId, uint32_t itemId);    // 0 when missing
// dbItemSize of each of n items of the catalog into sizes, read with one hold
// of the catalog's lock a chunk of dbLockChunk items (a list's fill).
void dbItemSizes(uint32_t catId, const uint32_t* itemIds, uint64_t n, uint64_t* sizes);
uint32_t dbItemDate1(uint32_t catId, uint32_t itemId);   // created; 0 for 0 or -1; -1 when missing
uint32_t dbItemDate2(uint32_t catId, uint32_t itemId);   // modified; as dbItemDate1
// A file item's type code in *typeCode (a folder writes nothing): 0; item id
// -1 gives 0; a missing catalog or item 22002.
statusCode dbItemFolderInfo(uint32_t catId, uint32_t itemId, uint32_t* typeCode);
bool dbItemIsArchive(uint32_t catId, uint32_t itemId);
// An item of an audio CD (kinds 5 and 11) with the track type code.
bool dbItemIsAudioCdTrack(uint32_t catId, uint32_t itemId);
// The code of an archive kind (its letters from the lowest byte: ZIP is
// 0x0050495A); 0 for other kinds.
uint32_t dbArchiveKindCode(uint32_t kind);

// Calls fn with every item of the catalog in table order, each item once
// (loading the catalog first when needed). The walk holds the item-store
// reader mark throughout and the catalog's lock shared per chunk of
// dbLockChunk items, so an edit gets in between two chunks; after an edit
// that added or removed items the walk goes on with the first item whose id
// is above the last one walked. fn runs under the lock: it reads, and calls
// nothing that waits for the user, a file or another catalog's lock. 0;
// stCancelled when fn returned false; 22002 or the load's failure.
using dbItemWalkFn = bool (*)(const itemInfo& item, void* ctx);
statusCode dbWalkItems(uint32_t catId, dbItemWalkFn fn, void* ctx);

// One item's fields in one record.
struct itemSummary {
  uint32_t catalogId;
  uint32_t itemId;
  uint32_t parentId;
  uint32_t flags;
  uint64_t size;
  uint32_t label;  // flags bits 8-11: filled on reading, ignored on writing
  uint32_t created;
  uint32_t modified;
  uint32_t creator;
  uint32_t typeCode;
};
// 0 and the summary; stNotFound for item id 0 or -1, catalog id -1 or a missing item.
statusCode dbItemRecord(uint32_t catId, uint32_t itemId, itemSummary* out);
// Stores parent, size, flags, dates and codes of the summary's item and
// marks the item table changed. 0, or stNotFound as dbItemRecord.
statusCode dbSetItemRecord(const itemSummary& s);
