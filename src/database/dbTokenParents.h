// Parent tokens, re-parenting after a move, the read-only test of every
// editing command, and the store of an item's EXIF record with its GPS group
// after geotagging. The tokens are those of dbTokenValues.h (kinds 1, 2, 3
// and 5). No lock of its own: single words are changed in place under the
// catalog list's concurrency rules.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/token.h"

// The parent token: the root catalog folder is its own parent; a catalog's
// is its folder's token; an item's is its parent item, or the catalog for
// the top level; a found item's as the item's it stands for. The empty token
// (kind 0) for other kinds and for a hit the find engine does not know.
Token dbTokenResolve(const Token& t);

// A catalog folder's parent or a catalog's folder becomes the new parent
// folder (a kind-1 token): 0; -1 for other kinds, a missing object (logged)
// or a parent of another kind. Nothing is marked changed.
statusCode dbSetTokenParent(const Token& t, const Token& newParent);

// True when the object may not be changed: a folder not editable; a catalog
// (also for its items) whose file cannot be written, or a 64-bit one while
// writing extended catalogs is off; a found item as the item it stands for.
// Every failed lookup answers false.
bool dbTokenIsReadOnly(const Token& t);

// Stores the EXIF record with its GPS group (entry 0x10006) of an item, or
// of a found item in the find engine's copy. An item gets the metadata flag
// (what the has-GPS test asks for) and its catalog the changed marks of the
// item table and the item data. The store's status; stNotFound for a missing
// catalog (logged); -1 for other kinds; nothing changes on failure.
statusCode dbSetItemGps(const Token& t, uint32_t entryType, const uint8_t* record, uint32_t length);
