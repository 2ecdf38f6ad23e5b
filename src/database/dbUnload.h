// Unloading a catalog's data (its item table, item data store and BLOB
// index; the header stays in the catalog list), the count of the bytes the
// loaded catalogs hold, and the catalog positions in random order that the
// memory quota of the catalog files sorts by its own criteria.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"

// The bytes held by loaded catalogs' item tables and item data as the
// memory quota counts them (catDataBytes): one atomic count. Adding is the
// quota's business, subtracting the unload's.
uint64_t dbCatDataBytes();
void dbSetCatDataBytes(uint64_t v);
void dbAddCatDataBytes(uint64_t n);
// Takes n off the count, which never goes below 0.
void dbSubCatDataBytes(uint64_t n);

// Drops the catalog's data. -1 for an unknown catalog (22002 logged), for a
// catalog in use (useFlags above 1) with onlyIdle, and while it is loaded or
// saved by another thread; 0 and nothing posted for a catalog not loaded.
// With saveFirst a catalog with changes is saved first (its result does not
// stop the unload). Logs "catalog unloaded", posts app event 32780 with the
// token {2, 0, catalog, 0, 0} and whether it was in use, subtracts the freed
// bytes from dbCatDataBytes when that holds as many ("catalog released"),
// and clears the busy marks. The freed bytes go to *freed when given.
statusCode dbUnloadCatalog(uint32_t catId, bool onlyIdle, bool saveFirst, uint64_t* freed);

// A new list (element size 4, with its own lock) of the positions 0 to n - 1
// of the catalog list in random order: 0, or the list's failure.
statusCode dbShuffledCatIndexes(DA* out);
