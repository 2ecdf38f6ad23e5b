// Token values by field id: the numbers behind catalog-folder, catalog, item
// and found-item tokens (kinds 1, 2, 3 and 5), each answered by one row of a
// dispatch table by (kind, field id); the colour label, the kind test of an
// item, a catalog's modifier version and the dispatch of field texts by
// kind. A field id is the low 16 bits of the argument. No value is
// 0xFFFFFFFF (32-bit) or all ones (64-bit); lookup failures are logged and
// give that answer too. Nothing here shows a message.
//
// Stored records come from catalog files made elsewhere: a word is read only
// where the entry holds it, and an entry too short for it answers as one
// without that value (0).
//
// The operations run on any thread and take no lock of their own: they read
// and write single words of the catalog list, the folder list and loaded
// item tables in place, under the catalog list's concurrency rules.
#pragma once
#include <cstdint>

#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

constexpr uint32_t dbNoValue32 = 0xFFFFFFFFu;
constexpr uint64_t dbNoValue64 = ~uint64_t{0};

// Kind ids of dbTokenIsFolder: 122500 plus the kind number of a name's
// ending (ftKindNumber); 132004 asks for the folder bit.
enum : uint32_t {
  kindIdBase = 122500,
  kindIdImage = 131017,
  kindIdArchive = 131019,
  kindIdFolder = 132004,
};

// The auto-update list's time words behind fields 401, 402 and 405.
enum : uint32_t { aupdTimeValue = 3542, aupdLastStart = 3543, aupdNextStart = 3544 };

// The 64-bit value: sizes of folders and catalogs (105-108, 114, 702, 703);
// an item's or found item's size for every field id.
uint64_t dbTokenValue(const Token& t, uint32_t fieldId);
// The 32-bit value: dates (rwTime) and the auto-update times.
uint32_t dbTokenInt(const Token& t, uint32_t fieldId);
// Writes a date (or an auto-update time) in place, marking nothing changed.
// 0; -1 for a field or kind without a row, or a failed lookup (logged); the
// auto-update list's or find engine's status.
statusCode dbSetTokenInt(const Token& t, uint32_t fieldId, uint32_t value);

// The colour label: a catalog's or item's 0-15, a catalog folder's whole
// label word; 0xFFFFFFFF on failure and for other kinds.
uint32_t dbTokenLabel(const Token& t);
// Sets the label: a folder's word unmasked (persist: its folder-info file is
// written), a catalog's or item's low four bits (persist: the header or the
// item table marked changed). The lookup's status (logged); 0 and nothing
// changed for other kinds.
statusCode dbSetTokenValue(const Token& t, uint32_t label, bool persist);

// Items and found items only: 132004 the folder bit; any other kind id
// whether it is 122500 plus the kind number of the item's name (131017
// pictures, 131019 archives).
bool dbTokenIsFolder(const Token& t, uint32_t kindId);

// The versionStamp of the program that last saved the catalog; 0xFFFFFFFF
// for other kinds and a failed lookup (logged). The field id is not used.
uint32_t dbCatModifierVersion(const Token& t, uint32_t fieldId);

// The field's text as a new string (at most maxLength characters, 0 all; the
// form as the text modules take it), by kind: catalog folders and catalogs
// (dbCatTexts), items and found items (dbItemTexts). Other kinds give an
// empty string.
strBlock dbTokenText(const Token& t, uint32_t fieldId, uint32_t maxLength, int32_t form);
