// Item files on disk and item previews: bringing an item's size and dates up
// to date from its file, deleting an item with (or without) its file, and
// the catalog's way to the BLOB section of its file (the index loaded on
// demand, the BLOB tests, the in-place overwrite of a preview).
//
// An item's preview item is the item whose BLOBs stand for it: tagged value
// 30 when present, else the item itself.
//
// The paths an item stands for come from the drive engine. A deletion never
// reaches beyond one item: the catalog's top level (item 0), "/", a volume
// root and the catalogued folder itself are refused.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"
#include "database/database.h"

// Loads the catalog's BLOB index when its file has a BLOB section and the
// index is not loaded yet: 0 also when nothing is to load; the open's or
// read's status (logged); stNotFound for a missing catalog.
statusCode dbLoadBlobIndex(uint32_t catId);
// A copy of the index descriptor (its entries shared with the catalog),
// loaded first when needed: 0; the load's status; 22002.
statusCode dbBlobIndex(uint32_t catId, blobIndex* out);
// The item id of the index's last entry; -1 when the index is empty, cannot
// be loaded or the catalog is missing.
uint32_t dbCatLastBlobItem(uint32_t catId);
// The id of the last item with a preview and, in *jpegsAfter, the JPEG files
// after it that lie in no archive: stNotFound (count untouched) when no item has
// a preview; -1 for a missing catalog or a failed load.
int64_t dbCatLastPreviewItem(uint32_t catId, uint32_t* jpegsAfter);
// True and the stored size when the index holds the item's BLOB of the kind.
bool dbReadBlob(uint32_t catId, uint32_t itemId, uint32_t kind, uint32_t* size);
// As dbReadBlob; with exact false the item's preview item is asked.
bool dbItemHasBlob(uint32_t catId, uint32_t itemId, uint32_t kind, uint32_t* size, bool exact);

// Targets of dbWriteItemBlob besides an item id.
constexpr int64_t blobTargetPreviewItem = -1;
constexpr int64_t blobTargetItem = -2;
// Overwrites the target's photo preview in the catalog file in place (the
// bytes must fit into the stored BLOB; the rest becomes zero bytes), sets
// the catalog's modifiedBy and announces the item (app event 32771). Kept
// apart from a save by use flag 0x0040: -1 while one runs. 0; -2 without a
// BLOB section; the writer's status; stNotFound for a missing catalog.
statusCode dbWriteItemBlob(uint32_t catId, uint32_t itemId, uint32_t length, const void* bytes, int64_t target);

// Takes size, modification and birth time of the item's file (path, or the
// drive engine's path of the item, asked with ask) from one status query and
// stores them; a size change reaches the folders above. A changed file drops
// the item's MD5 digest in a catalog that keeps digests. A found item is
// done as its item and the find engine's record updated. 0; stFileNotFound without a
// path; the query's status with nothing changed; stNotFound for a missing
// catalog or item (and item 0); 13 for other kinds.
statusCode dbItemLocalPath(const Token& t, const strBlock* path, bool ask);

// Removes the item (a folder with everything below it, in one pass over the
// item table and the item data) and, with deleteFile, first its file or
// folder into the trash. With confirm, dialog 199 is asked when deletions
// are confirmed. 0; stCancelled declined; stFileNotFound item 0, a path not found or not
// agreeing with the item (a folder for a file), or a root or the catalogued
// folder; the trash's status with nothing changed; stNotFound or the load's status.
statusCode dbDeleteItemFile(uint32_t catId, uint32_t itemId, bool deleteFile, bool confirm);
