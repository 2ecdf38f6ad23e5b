// Services over many catalogs: the verification of a catalog (its UUID, its
// file's block shares, the repairs of damage that earlier versions left),
// the online census, and the walks that call a callback for every item data
// entry of one catalog, a list of catalogs or every catalog, loading and
// unloading each catalog around the walk (at most one extra catalog in
// memory at a time). A catalog is marked 0x0010 while it is verified or
// walked.
//
// The repaired records come from catalog files made elsewhere: a word is
// read and changed only where the entry holds it. A catalog is repaired at
// most once per run, never when it is read-only, and a catalog the repair
// loaded is saved before it is unloaded again.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"

// The shares of the catalog file's blocks in percent of its size.
struct catBlockShares {
  float items;
  float itemData;
  float blobs;
  float texts;
  uint32_t fileSize;  // its low 32 bits
  uint64_t capacity;
};

// Walk statistics.
struct catWalkStats {
  uint32_t catalogs;
  uint32_t loadMs;
  uint32_t walkMs;
};

// Verifies one catalog: 0; -1 for an unknown catalog (logged).
statusCode catVerifyOne(uint32_t catId, catBlockShares* shares);
// Verifies every catalog, with the block shares logged at logging level 2.
void catVerify();
// Logs how many catalogs' volumes were seen online in the last 22 seconds.
void catsOnline();

// Every entry of the catalog's loaded item data store, in order, to the
// callback (false stops it): the catalog's lock is held shared per chunk of
// dbLockChunk entries and given back between chunks, so that an edit waits
// for one chunk at most. After an edit got in, the walk goes on behind the
// last entry walked and calls resumed (when given) first, for walkers that
// keep places in the item table. The caller holds a reader mark (the data
// stays loaded) and no shared hold of its own (a nested hold never yields).
// 0 at the end or when the callback stopped; stNotFound for a catalog not
// loaded or gone.
statusCode dbWalkStore(uint32_t catId, fdaWalkFn callback, void* ctx, void (*resumed)(void* ctx) = nullptr);
// Walks the catalog's item data store with the callback (false stops it).
// The load's status (0 when it was in memory; the walk goes on with what is
// there); -1 for an unknown catalog.
statusCode dbWalkCatalog(uint32_t catId, fdaWalkFn callback, void* ctx, catWalkStats* stats);
// Walks the catalogs of the token list, or every catalog, showing each name
// in the progress window when one is given (for every catalog only with
// showNames) and stepping it: the last walk's status, stCancelled when the window
// was cancelled.
statusCode dbWalkCatalogList(const DA& tokens, fdaWalkFn callback, void* ctx, uint32_t progressId,
                             catWalkStats* stats);
statusCode dbWalkCatalogs(fdaWalkFn callback, void* ctx, uint32_t progressId, bool showNames, catWalkStats* stats);

// Makes catVerifyOne the verification that follows a catalog's load
// (dbModuleHooks::verifyCatalog); at start-up.
void catVerifyRegisterHooks();

// For tests: forgets which catalogs this run repaired.
void catVerifyForgetRepairs();
