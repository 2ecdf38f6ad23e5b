// Updating a catalog after a rescan of its volume (a full update or a
// QuickUpdate, also a scheduled one): the scan thread has built a whole new
// catalog in memory (header, item table, item data store, texts, a BLOB
// writer of previews), and dbuc puts it in the place of the old one under
// the old catalog id, keeps what belongs to the catalog rather than to the
// volume (its place in the catalog-folder tree, its creation data, colour
// label and identity), and saves it into the old catalog's file.
//
// The new header becomes the catalog's header as a new object in the
// catalog list (dbSwapCatHeader, database.h): readers that found the old
// one keep reading its tables, which are freed once no worker reads the
// catalog, and the busy marks others set on the old header (a pane's, a
// find's) stay on the new one for their owners to clear.
#pragma once
#include <cstdint>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "database/database.h"

struct blobWriter;

// The milliseconds between two attempts to acquire the catalog's file, and
// the number of attempts.
constexpr uint32_t dbUpdateRetryMs = 2222;
constexpr uint32_t dbUpdateAttempts = 6;

// Replaces the catalog by the new one. The scan marked the catalog with use
// flag 0x0080, which dbuc clears at the end. newTexts (keyed by any id) are
// copied into the catalog-name store on the user-interface thread, entries
// of the same type replacing the catalog's, the others staying; damaged
// texts are not used. The BLOB writer goes to the save; progressWindow (0:
// none) shows that the catalog is being saved.
// 0 once the new catalog has replaced the old one, also when its save
// failed (the catalog keeps its changed marks for the next save); then the
// catalog owns the new header's tables. -1 for an unknown catalog; the
// status of acquiring the file when six attempts fail, with nothing
// changed and the new header's tables still the caller's. newTexts stay the
// caller's.
statusCode dbuc(const CatHeader& newHeader, uint32_t catId, FDA* newTexts, blobWriter* w, uint32_t progressWindow);

// Has the user-interface thread copy the texts into the catalog-name store
// under the catalog id (request 22370005 of app event 32907; run directly on
// that thread): the copy's status.
statusCode dbCatNotifyTexts(uint32_t catId, FDA* texts);
