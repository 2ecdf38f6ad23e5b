// The catalog-folder list: one catFld record per catalog folder, in
// ascending folder id, record 0 the root catalog folder (the catalog folder
// the program works in). Catalogs name their folder in their header
// (CatHeader.parentFolderId); folders name their parent in parentId, so the
// two lists form the catalog tree under the root.
//
// Folder ids are run-time numbers from one counter that the storage
// initialisation sets to 0 (the root takes 0); a creator of a record takes
// the counter plus one (dbNextCatFldId).
//
// Concurrency, as for the catalog list (database.h): a record keeps one
// address from its insertion until the folder storage is freed
// (dbFreeCatFldList); a removed record is set aside, not freed, so a pointer
// from dbFindCatFld never dangles. The list itself is guarded by a
// reader-writer lock that no routine holds across a call out of this module.
// Single fields are read and written in place: the words that several
// threads change (syncBusy, locked, mark) through dbHdrLoad/dbHdrStore.
#pragma once
#include <cstddef>
#include <cstdint>

#include "core/status.h"

// The catalog-folder record, 44 bytes; the quick launch cache stores the list
// as these records, little-endian.
struct catFld {
  uint32_t folderId;     // 0: the root catalog folder
  uint32_t parentId;     // 0xFFFFFFFF for the root
  uint32_t created;      // rwTime of the folder on disk
  uint32_t modified;     // rwTime
  uint32_t folderStamp;  // kept in the folder's folder-info file
  uint32_t infoWord;     // a word of the folder-info file, kept as it is
  uint32_t editable;     // 1: texts and label may be changed; else read-only
  uint32_t label;        // colour label 0..15
  uint32_t infoDate;     // rwTime of the folder-info file; 0 none
  uint8_t infoByteA;     // a byte of the folder-info file, kept
  uint8_t expanded;      // the node is expanded in the catalog tree
  uint8_t syncBusy;      // AutoSync works on the folder
  uint8_t locked;        // its catalogs and sub-folders may not be changed
  uint32_t mark;         // tick stamp set through dbSetTokenMark; 0 unset
};
static_assert(sizeof(catFld) == 44 && offsetof(catFld, infoByteA) == 36 && offsetof(catFld, mark) == 40,
              "catFld is the 44-byte record of the quick launch cache");

constexpr uint32_t dbNoFolder = 0xFFFFFFFFu;

// Makes the list anew and empty and sets the id counter to 0 (the root's
// id). Records of an earlier list are freed.
void dbInitCatFldList();
// Frees every record, in the list and set aside.
void dbFreeCatFldList();

// The id counter: dbNextCatFldId increments it and gives the new value.
uint32_t dbNextCatFldId();
uint32_t dbLastCatFldId();
void dbSetLastCatFldId(uint32_t v);  // the quick launch cache restores a stored value

// Inserts a copy of the record at its sorted place (records are normally
// appended, since ids only grow). 0; -1 when the id is already in the list
// or is 0xFFFFFFFF.
statusCode dbAddCatFld(const catFld& record);

// 0 and the record in place (stable, see above), or 22002 when no record
// has the id; no log line.
statusCode dbFindCatFld(uint32_t folderId, catFld** out);
// The parent folder id; 0xFFFFFFFF when the id is not in the list.
uint32_t dbCatFldParent(uint32_t folderId);
// Number of records.
uint32_t dbCatFldCount();
