// Setting the texts of catalog folders, catalogs, items and found items by
// field id, and renaming on disk what a name stands for: the catalog folder,
// the catalog file, or the item's file together with its XMP sidecar.
//
// Texts are stored where the field lives (the folder-name store, the
// catalog-name store in its text form, the item data), with the item flags
// of the entries and the changed marks of the catalog. A name that goes to
// disk stays in its folder: an empty name, ".", ".." and a name holding '/'
// or a NUL are refused. A catalog folder reached through a shortcut is
// renamed as its link, never its target. Runs on the user-interface thread;
// a catalog being saved or updated (use flag 0x0040) is left alone.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

// Stores the text of the field (the string is not freed). persist: a folder
// comment also goes to the folder-info file; catalog fields 13 and 512-514
// mark the texts changed. 0 (also for a field the kind does not serve);
// -1 a refused name, a busy catalog or a path that cannot be made; stNotFound an
// unknown catalog; stAccessDenied a catalog whose file cannot be written (nothing
// changed); stFileExists an existing file left in place; the rename's, store's or
// load's status.
statusCode dbRenameItemFile(const Token& t, uint32_t fieldId, const strBlock& text, bool persist);
// The catalog's share path (field 512) from the reconnection.
statusCode dbSetCatUncPath(const Token& catalog, const char16_t* text);

// True for a name that may name a file in a folder: not empty, not "." or
// "..", without '/' or NUL.
bool dbIsSafeFileName(std::u16string_view name);
