// Unloading and deleting catalogs: dropping a catalog's data (its item
// table, item data store and BLOB index; the header stays in the catalog
// list), the count of the bytes the loaded catalogs hold, the catalog
// positions in random order that the memory quota of the catalog files sorts
// by its own criteria, deleting a catalog from the list (and its file into
// the trash), and releasing every catalog at shutdown.
//
// An unload never frees what another thread reads: a thread that walks a
// catalog's items holds a busy mark in useFlags, and only two marks give way
// to an unload that is not only-when-idle: 0x0001 (kept loaded) and 0x0004
// (shown in a pane, which drops it on app event 32780).
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/token.h"

// The bytes held by loaded catalogs' item tables and item data as the
// memory quota counts them (catDataBytes): one atomic count. Adding is the
// quota's business, subtracting the unload's.
uint64_t dbCatDataBytes();
void dbSetCatDataBytes(uint64_t v);
void dbAddCatDataBytes(uint64_t n);
// Takes n off the count, which never goes below 0.
void dbSubCatDataBytes(uint64_t n);

// Drops the catalog's data. -1 for an unknown catalog (stNotFound logged); with
// onlyIdle for a catalog in use (useFlags above 1); without it for a busy
// mark other than 0x0001 and 0x0004; and while another thread loads or saves
// it; with onlyIdle also while another thread holds the catalog's lock
// (never waited for), without it after waiting for the lock alone. 0 and
// nothing posted for a catalog not loaded. With saveFirst a catalog
// with changes is saved first (its result does not stop the unload). Logs
// "catalog unloaded", posts app event 32780 with the token {2, 0, catalog, 0,
// 0} and whether it was in use, subtracts the freed bytes from
// dbCatDataBytes when that holds as many ("catalog released"), and clears
// the marks 0x0001 and 0x0004. The freed bytes go to *freed when given.
// A thread that holds some catalog's lock waits for no other: the lock is
// then only tried, and a changed catalog is left loaded (-1) unsaved.
statusCode dbUnloadCatalog(uint32_t catId, bool onlyIdle, bool saveFirst, uint64_t* freed);

// Unloads, saving first, every catalog at or below a catalog folder or
// catalog token (before they are moved on disk): the status of the last
// unload; -1 for another kind.
statusCode dbUnloadTokenCatalogs(const Token& t);

// Removes a catalog from the list and its texts from the store, with
// deleteFile its file into the trash first (a catalog reached through a
// catalog shortcut: the shortcut). Unless silent, asks first (dialog 199)
// when prfConfirmDeletion is on. App event 32770 announces it. 0 (also for a
// catalog not in the list, after its message); stCancelled declined; the unload's
// or the file deletion's failure, with the catalog left in the list.
statusCode dbDeleteCatalog(uint32_t catId, bool deleteFile, bool silent);

// At shutdown, after the saves: unloads every catalog and empties the
// catalog list and the catalog-name store. The status of emptying the store.
statusCode dbReleaseAllCatalogs();

// A new list (element size 4, with its own lock) of the positions 0 to n - 1
// of the catalog list in random order: 0, or the list's failure.
statusCode dbShuffledCatIndexes(DA* out);
