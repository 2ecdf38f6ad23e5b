// The catalog-folder tree: the folder list, one catFld record per catalog
// folder in ascending folder id (record 0 the root catalog folder, the
// catalog folder the program works in), and the folder-name store
// catFldNames with the texts of each folder. Catalogs name their folder in
// their header (CatHeader.parentFolderId); folders name their parent in
// parentId, so the two lists form the catalog tree under the root.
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
// Single fields are read and written in place through dbHdrLoad/dbHdrStore
// (database.h), since AutoSync, the quick launch cache and the user
// interface change them on different threads. The name store carries its
// own lock, held by every routine here while it reads or changes the store.
//
// Parent ids come from outside (the quick launch cache, the folder scan) and
// may form cycles: every walk up or down the tree is bounded by the number of
// records, and a chain that does not end at the root counts as not found
// (logged once per walk).
#pragma once
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <utility>
#include <vector>

#include "core/memoryEngine.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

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
  uint8_t locked;        // its catalogs and sub-folders may not be changed; set for a
                         // folder reached through a shortcut (its target: text 4)
  uint32_t mark;         // tick stamp set through dbSetTokenMark; 0 unset
};
static_assert(sizeof(catFld) == 44 && offsetof(catFld, infoByteA) == 36 && offsetof(catFld, mark) == 40,
              "catFld is the 44-byte record of the quick launch cache");

constexpr uint32_t dbNoFolder = 0xFFFFFFFFu;

// Texts of the folder-name store (UTF-8).
enum : uint32_t {
  cfName = 1,            // the name on disk; the root: the full path of the root catalog folder
  cfComment = 2,         // from the folder-info file
  cfShortcutName = 3,    // a folder reached through a shortcut: the shortcut's file name
  cfShortcutTarget = 4,  // ... and the full path of its target folder
};

// ---- the list ----------------------------------------------------------------------

// Makes the list and the name store anew and empty and sets the id counter
// to 0 (the root's id). Records of an earlier list are freed.
statusCode dbInitCatFldList();
// Frees every record (in the list and set aside) and the name store.
void dbFreeCatFldList();

// The id counter: dbNextCatFldId increments it and gives the new value.
uint32_t dbNextCatFldId();
uint32_t dbLastCatFldId();
void dbSetLastCatFldId(uint32_t v);  // the quick launch cache restores a stored value

// Inserts a copy of the record at its sorted place (records are normally
// appended, since ids only grow). 0; -1 when the id is already in the list
// or is 0xFFFFFFFF.
statusCode dbAddCatFld(const catFld& record);
// Takes the record out of the list (set aside, see above) and every text of
// the id out of the name store. 0, or stNotFound when the id is not in the list.
statusCode dbRemoveCatFld(uint32_t folderId);

// 0 and the record in place (stable, see above), or stNotFound when no record
// has the id; no log line.
statusCode dbFindCatFld(uint32_t folderId, catFld** out);
// A copy of a record read field by field (for the quick launch cache).
catFld dbCatFldCopy(const catFld& record);
// Copies of every record in list order, read under the list's lock (for
// the quick launch cache).
std::vector<catFld> dbCatFldRecords();
// The parent folder id; 0xFFFFFFFF when the id is not in the list.
uint32_t dbCatFldParent(uint32_t folderId);
// Number of records.
uint32_t dbCatFldCount();
// Each record's (folder id, parent id), in list order.
std::vector<std::pair<uint32_t, uint32_t>> dbCatFldLinks();
// Changes with every insertion and removal.
uint64_t dbCatFldVersion();

// The folders below a folder in depth-first pre-order, siblings in ascending
// id, each with its parent and its depth below the folder (0 for the direct
// sub-folders). 0; stNotFound when the folder is not in the list or a folder is
// reached twice, as in a cycle of parents (logged), with the walk as far as
// it came.
struct catFldVisit {
  uint32_t folderId;
  uint32_t parentId;
  uint32_t depth;
};
statusCode dbCatFldWalk(uint32_t folderId, std::vector<catFldVisit>* below);

// ---- the name store ----------------------------------------------------------------

FDA* dbCatFldNames();  // null before dbInitCatFldList
// The text; unallocated when missing.
strBlock dbCatFldText(uint32_t folderId, uint32_t type);
// Stores the text (UTF-8); the store's status, -1 without a store.
statusCode dbSetCatFldText(uint32_t folderId, uint32_t type, std::u16string_view text);

// ---- questions about a folder ---------------------------------------------------------

// The locked flag; false when the folder is not found.
bool dbCatFldLocked(uint32_t folderId);
// Sets the locked flag when the folder exists; always 0.
statusCode dbLockCatFld(uint32_t folderId);
// AutoSync's busy mark (syncBusy), claimed by compare-and-swap so that two
// passes never both take a folder: true when this call set it; false when
// it was set already or the folder is not found.
bool dbClaimCatFldSync(uint32_t folderId);
void dbReleaseCatFldSync(uint32_t folderId);
// True when the catalog folder itself, the folder of a catalog, or a folder
// above either is locked; items and other kinds are never in one.
bool dbTokenInLockedFolder(const Token& t);
// False when the object may be changed (labels, deleting, renaming, new
// catalog folders in it): true for a read-only object (a catalog whose file
// cannot be written, also a 64-bit one while writing extended catalogs is
// off, with its items; a found item as the item it stands for), for one in
// a locked catalog folder (an item by its catalog) and for the empty token.
bool dbTokenIsLocked(const Token& t);

// Milliseconds (dbTick) since the missing mark of a catalog folder (kind 1)
// or catalog (kind 2) was set; 0 when it is not set; 0xFFFFFFFF when the
// object is not found or the kind is another.
uint32_t dbTokenMarkAge(const Token& t);
// Sets the mark when it is not set yet, or clears it with 0 (a mark keeps
// its first time). 0, or stNotFound (logged) when the folder or catalog is not
// found.
statusCode dbSetTokenMark(const Token& t, uint32_t tick);

// ---- creating, deleting, summing -------------------------------------------------------

// Makes a new catalog folder on disk in the place (a catalog folder, or the
// folder of a catalog or item; the token becomes the parent folder's token)
// named "New Catalog Folder", with " 1", " 2" ... while the name is taken,
// adds its record and name and announces it (app event 32788). 0 and the
// new id; -1 for a place without a folder; the creation's failure (shown,
// logged, nothing added).
statusCode dbNewCatFld(Token* place, uint32_t* newId);

// Deletes a catalog folder with the catalogs and folders in it from the tree
// and, with onDisk, the folder from the disk (into the trash). With ask the
// user confirms the deletion of a folder that holds something. A folder on
// disk holding files that are no catalogs or catalog folders is refused
// (message 22020). The root (0) is refused. A folder reached through a
// shortcut is left as it is on disk: only its shortcut goes to the trash, and
// its contents leave the tree alone. 0; -1 refused or declined; stNotFound for a
// folder not in the list or in a cycle of parents; the first failing
// deletion's status.
statusCode dbDeleteCatFld(uint32_t folderId, bool onDisk, bool ask);

// The summary of a catalog folder over the catalogs in it and below it.
struct catFldSummary {
  uint32_t folderId;
  uint32_t parentId;
  uint32_t catalogs;    // in the folder and every folder below it
  uint32_t subFolders;  // direct sub-folders only
  uint64_t capacity;
  uint64_t free;
  uint64_t used;        // the catalogs' kept used sizes (0 when never computed)
  uint64_t files;
  uint64_t folders;
  uint32_t audioCDs;    // catalogs of audio CDs, extended ones included
  uint32_t tracks;      // their tracks
  uint32_t duration;    // their seconds
  uint64_t fileSizes;   // bytes of the catalog files
  uint32_t inMemory;    // catalogs with their items in memory or a busy mark
  uint8_t expanded;
  uint8_t infoByteA;
  uint8_t syncBusy;
  uint32_t created;
  uint32_t modified;
  uint32_t editable;
  uint32_t label;
  uint32_t infoDate;
  uint32_t computedAt;  // rwTime (UTC) of the computation
};
// 0 and the summary; stNotFound when the folder is not found or lies in a cycle
// of parents (logged). The last summary is kept: asked again for the same
// folder within the same minute, with neither list changed meanwhile, it is
// served from the copy.
statusCode dbCatFldSummary(uint32_t folderId, catFldSummary* out);
