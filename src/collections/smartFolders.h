// The collection store: the user's smart folders (saved queries), albums
// (saved lists of catalog items) and the groups that arrange them, and the
// answers behind the collection tokens (kinds 6 to 9).
//
// On disk every smart folder is one ".query" file, every album one ".album"
// file (collections/albumEngine.h) and every group one folder, below the
// storage folder: the local one, $XDG_DATA_HOME/Orvisto/DatabaseCollections.fld/,
// or the shared one, the catalog folder's Shared.Database.Information/, when
// that holds both "albums" and "smartFolders". In memory three tables, each a
// DA with its own mutex kept in ascending id order: smart folders, albums,
// groups. Ids live for the run and never repeat: smart folders from 34,
// albums from 47, groups from 12; groups 0 (the top), 1 (the album root,
// "albums") and 2 (the smart-folder root, "smartFolders") are fixed.
//
// Threads: everything runs on the user-interface thread except the query
// pass (sfLoadAllQueries), which the sync thread runs once. A record is
// touched only under the store's lock, and no pointer into a table outlives
// it: the pass takes the smart-folder ids under the lock, marks a record
// "loading" (state 1), reads its file without any lock, and installs the
// query only while the record is still there and still loading, else frees
// it. A requester that meets state 1 waits in steps of 500 ms. sfFree tells
// the pass to stop (tested between files) and waits for it with a bound.
//
// Files are written whole (temp file, flush, rename): a failed write keeps
// the old file and the record's changed mark, and sfSaveChanged reports how
// many failed.
#pragma once
#include <cstdint>
#include <tuple>

#include "core/memoryEngine.h"
#include "core/queryConditions.h"
#include "core/status.h"
#include "core/stringEngine.h"
#include "core/token.h"

struct findQuery;  // the search engine's query (search/queryEngine.h)

// ---- storage -------------------------------------------------------------------------------

enum : uint32_t {
  sfStorageLocal = 34556,   // the program's data folder, "DatabaseCollections.fld"
  sfStorageShared = 34557,  // the catalog folder, "Shared.Database.Information"
  sfStorageAuto = 34558,    // the shared one when it exists, else the local one
};
// sfCreateStorage: the "smartFolders" folder was made by this call.
inline constexpr statusCode sfStorageCreated = 22763;

// The selector in force: sfStorageAuto until the first path request, which
// replaces it by the one chosen. The database refresh sets it back.
uint32_t sfStorageMode();
void sfSetStorageMode(uint32_t selector);
// The storage path with a trailing '/'; empty for any other selector.
strBlock sfStoragePath(uint32_t selector);
// True when the shared storage holds both "albums" and "smartFolders".
bool sfSharedStorageExists();
// Makes the local storage and its two folders where missing: 22763 when
// "smartFolders" was made; else the status of the last folder made; 0 when
// nothing had to be made.
statusCode sfCreateStorage();

// ---- records --------------------------------------------------------------------------------

struct sfSmartFolderInfo {
  uint32_t id;
  uint32_t groupId;
  strBlock name;      // the file name without ".query"
  findQuery* query;   // owned; null until loaded
  uint16_t queryState;  // 0 not loaded, 1 being loaded, 2 loaded
  uint8_t changed;
  uint32_t created;   // rwTime, not shifted to local time
  uint32_t modified;
};

struct sfAlbumInfo {
  uint32_t id;
  uint32_t groupId;  // -1 when not known
  strBlock name;      // albumName, or fileName when the file has none
  strBlock fileName;  // with ".album"
  int64_t itemCount;  // numItems when entered (-1: none), the list's count once loaded
  DA items;           // 18-byte tokens
  DA kept;            // the file's entries of catalogs not in the list (albumKeptEntry)
  uint8_t loaded;
  uint8_t changed;
  uint32_t created;   // rwTime, not shifted
  uint32_t modified;
  int64_t fileSize;   // -1 unknown
  int16_t label;      // -1 not read yet
};

struct sfGroupInfo {
  uint32_t id;
  uint32_t parentId;  // -1 for the top
  uint16_t kind;      // 6 album group, 8 smart-folder group, 0 the top
  strBlock name;
  uint32_t created;   // rwTime, local time
  uint32_t modified;
};

// The fixed groups and the first ids.
enum : uint32_t { sfGroupTop = 0, sfGroupAlbums = 1, sfGroupSmartFolders = 2, sfLastFixedGroup = 10 };
inline constexpr uint32_t sfFirstSmartFolderId = 34, sfFirstAlbumId = 47, sfFirstGroupId = 12;

// ---- the store -------------------------------------------------------------------------------

// Makes the tables, chooses the storage (making the local one and the
// default smart folders on a first start), scans it and enters the fixed
// groups. Always 0; a second call while initialised does nothing.
statusCode sfInit();
bool sfInitialised();
// Enters the fixed groups and scans "albums" (and "smartFolders" with the flag).
statusCode sfLoadStorage(bool scanSmartFolders);
// Enters the folder's files and sub-folders (as groups, each before its own
// contents), in byte order of their names; names beginning with "._" are
// passed over, a link to a folder is not followed, a link to a file is read
// as that file.
void sfScanFolder(const strBlock& folder, uint32_t parentGroupId);
// Enters an album or query file: its token (kind 7 or 9), or the empty token.
Token sfLoadFile(const strBlock& path, uint32_t groupId);
// True for a ".query" file holding "<TilvanQuery>" or an ".album" file
// holding "<VeskoraAlbum>" (extensions compared with case).
bool sfFileKind(const strBlock& path);

// The query of a smart folder, read from its file when not loaded: 0 (also
// when the file could not be read: the record stays not loaded and the next
// request tries again); stNotFound for a smart folder not in the table.
statusCode sfLoadQuery(const Token& t);
bool sfQueryIsLoaded(const Token& t);
// The sync thread's pass over every smart folder: the status of the last
// load; 22002 when the table shrank during the pass.
statusCode sfLoadAllQueries();

// Reads the album's items from its file into the record: the status of
// albumReadItems, with its read report.
statusCode sfla(const Token& album, uint16_t* report = nullptr);
bool sfAlbumIsLoaded(const Token& album);
// True when the album holds changes not yet written to its file.
bool sfAlbumIsChanged(const Token& album);
// Writes one album (only when loaded) or smart folder (only with a query),
// when changed or always without onlyChanged: the write's status, 0 when
// nothing was written or for other kinds; stNotFound for no record.
// The changed mark goes only when the write succeeded.
statusCode sfSaveToken(const Token& t, bool onlyChanged);
// Writes every changed album that is loaded (or whose file is missing) and
// every changed smart folder with a query: the number of writes that failed
// (each logged).
uint32_t sfSaveChanged();
// Drops the album's items and reads its file's head again.
void sfReloadAlbum(const Token& album);
// Removes the record of the token (kinds 6 to 9) and frees what it owns:
// 0; stNotFound when there is none.
statusCode sfDropRecord(const Token& t);
// Frees the store (stopping the query pass first); the id counters go on.
void sfFree();
// A catalog replaced (app event 32773) or its update started (32774): every
// loaded album that points into it is reloaded, after being written when
// changed for an update, and 32780 is posted for it. Other tokens than
// catalogs change nothing. The shell connects them to the catalog signals.
void sfCatalogReplaced(const Token& catalog);
void sfCatalogUpdateStarted(const Token& catalog);

// ---- the default smart folders --------------------------------------------------------------------

// Called by sfInit when the local storage was new; the default smart
// folders register their maker here, which answers how many it made (sfInit
// logs "default smart Folders (re-)created." only then). Default: none.
void sfSetDefaultSmartFoldersEntry(uint32_t (*create)());
uint32_t sfCreateDefaultSmartFolders();

// The nine default smart folders as data: the name's string, whether all
// conditions must hold, and the conditions in their order.
struct sfDefaultSmartFolder {
  uint32_t nameString;
  bool isAND;
  const queryCondition* conditions;
  uint32_t count;
};
struct sfDefaultList {
  const sfDefaultSmartFolder* folders;
  uint32_t count;
};
sfDefaultList sfDefaultSmartFolders();
// The maker (registered as the entry by the program): the storage made
// where missing; in the smartFolders folder of the storage in force, each
// default whose name (in the user's language) has no file or folder yet is
// made under the smart-folder root with its query, and announced (32769);
// then every changed album and smart folder is written. How many it made.
uint32_t sfMakeDefaultSmartFolders();

// ---- queries: the search engine, registered above ---------------------------------------------

struct sfQueryHooks {
  // queryReadXML: a new query from the file; null when it cannot be read. Default: null.
  findQuery* (*readFile)(const strBlock& path);
  // queryWriteXML: the status of the whole-file write. Default: -1.
  statusCode (*writeFile)(const findQuery* q, const strBlock& path);
  // queryFree with the record. Default: nothing.
  void (*freeQuery)(findQuery* q);
  // findQueryNew: a copy of the query that owns all it holds. Default: null.
  findQuery* (*copyQuery)(const findQuery* q);
  // queryFromConditions: a new query of the conditions. Default: null.
  findQuery* (*fromConditions)(uint8_t isAND, const queryCondition* conditions, uint32_t count);

  static constexpr auto members() {
    return std::tuple{&sfQueryHooks::readFile, &sfQueryHooks::writeFile, &sfQueryHooks::freeQuery,
                      &sfQueryHooks::copyQuery, &sfQueryHooks::fromConditions};
  }
};
const sfQueryHooks& sfQueries();
void sfSetQueryHooks(const sfQueryHooks* t);

// ---- collection tokens ---------------------------------------------------------------------------

// The group of a record: a group's parent, an album's or smart folder's
// group; -1 for other kinds or no record.
uint32_t sfParentGroupId(const Token& t);
// The kind of the group record (6 or 8; 0 the top); -1 when missing.
uint32_t sfGroupKind(uint32_t groupId);
// New lists (capacity 20, no lock): the sub-groups, smart folders and
// albums of a group; the empty (invalid) token asks for every record.
DA sfSubGroups(const Token& t);
DA sfGroupSmartFoldersOf(const Token& t);
DA sfGroupAlbumsOf(const Token& t);
DA sfGroupChildren(const Token& t);
// The text of a field (1, 5, 6, 14, 61, 62, 101, 105, 109, 114, 116, 118,
// 1101, 1141-1143 by kind); empty when it does not apply.
strBlock sfTokenText(const Token& t, uint32_t fieldId);
// The group's folder (ending in '/') or the album's or query's file.
strBlock sfTokenPath(const Token& t);
// Fields 116 and 118 of an album or smart folder; 0xFFFFFFFF otherwise.
uint32_t sfTokenInt(const Token& t, uint32_t fieldId);
// The album's item count (0 when missing); read from the file when unknown.
int64_t sfAlbumItemCount(const Token& album);
// The colour label 0-15 (from the file once); -1 when missing.
int32_t sfAlbumLabel(const Token& album);
// A loaded album is marked changed; another gets its file's label line
// rewritten at once. 0.
statusCode sfSetAlbumLabel(const Token& album, uint32_t label);
// A new copy of the album's items, loaded first when needed (posting 32779
// once); *status the load's status.
DA sfAlbumItems(const Token& album, statusCode* status = nullptr, uint16_t* report = nullptr);
// The smart folder's query (owned by the table), loaded when needed; null
// when it cannot be loaded.
findQuery* sfSmartFolderQuery(const Token& t);
// The first collection token whose name (or, for a text holding '/', path)
// matches, ignoring case; the empty token otherwise. A temporary text is freed.
Token sfFindToken(strBlock text);

struct albumSummary {
  uint32_t albumId;
  uint32_t catalogs;
  uint32_t itemElements;
  uint64_t size;
};
albumSummary sfAlbumSummary(const Token& album);
strBlock sfAlbumSummaryText(const albumSummary& s);

// ---- editing -----------------------------------------------------------------------------------
//
// Every change is made twice: in the tables and in the storage, where a group
// is a folder, an album an ".album" file and a smart folder a ".query" file
// in the folder of its group. Names that become file or folder names go
// through strSanitizeFileName, so that a storage on a share stays valid for
// Windows. Everything here runs on the user-interface thread; the store's
// lock is never held while the user is asked something or an app event is
// sent.

// A new smart folder in the group (id1 of the token), holding a copy of the
// query when one is given (then written at once; a failed write is logged):
// its token (kind 9); the empty token when its file could not be made (the
// record is dropped again and the failure logged). A name the sanitiser or
// the numbering changed is stored as changed.
Token sfNewSmartFolder(const Token& group, const strBlock& name, const findQuery* query);
// A new empty album in the group: its token (kind 7); the file exists empty
// until the write-back writes the album. The empty token when the file could
// not be made.
Token sfNewAlbum(const Token& group, const strBlock& name);
// A new group in the group of the token (an album or smart folder stands for
// its group): its token (kind 6 or 8); the empty token for other kinds and
// when its folder could not be made.
Token sfNewGroup(const Token& parent, const strBlock& name);
// Makes the folder (kinds 6, 8) or empty file (7, 9) of a new object in the
// folder of its group, numbering the name when the path is taken; *name
// becomes the final name (without the extension unless keepExtension). The
// status of the creation; stInvalid for an empty name, "." or "..".
statusCode sfCreateFile(const Token& t, strBlock* name, bool keepExtension);
// Renames or names (field 1 the shown name, 5 the file or folder name, 102
// the record only): 0 or the move's status; 1 when a group's new name is
// taken (with the error sound); -1 when refused (the roots, a missing
// record, an empty name, another field). An album that is not loaded gets
// its new name written into its file at once and is not marked changed.
statusCode sfSetText(const Token& t, uint32_t fieldId, const strBlock& text);
// Moves the album's or smart folder's file to the new name (numbered when
// taken); *name becomes the final name without the extension. 0 when
// nothing had to move; stFileNotFound when the file is not there (the name
// is still made final); else the move's status.
statusCode sfRenameFile(const Token& t, strBlock* name);
// Replaces the smart folder's query by a copy of the given one and marks it
// changed (written at the next write-back): 0; stNotFound when missing.
statusCode sfSetQuery(const Token& t, const findQuery* query);
// Deletes a group: its albums and smart folders go to the trash, its
// sub-groups are deleted the same way, then its folder goes. Refused (-1)
// for the fixed groups, when the folder or one of its sub-folders holds an
// entry that is no child's file or folder (the message 22020, nothing
// changed), and when the user cancels the question (asked once for a group
// that has children, with ask). The first failure ends the deletion with its
// status; what was deleted stays deleted.
statusCode sfDeleteGroup(uint32_t groupId, bool removeFolder, bool ask);
// Deletes a collection object: a group through sfDeleteGroup (asking); an
// album's or smart folder's file goes to the trash, then its record is
// dropped and app event 32770 sent. A file that cannot be trashed keeps the
// record (the error is shown, nothing sent); a missing file counts as
// deleted. -1 for other kinds.
statusCode sfDeleteToken(const Token& t);
// Every token of the list (or the single token without one), going on after
// a failure: the status of the last deletion.
statusCode sfDeleteTokens(const Token& t, const DA* list);
// Copies a ".query" or ".album" file into the root folder of its kind
// (never over a file of the same name), enters it under that root (group 1
// or 2) and sends app event 32769: its token; the empty token on failure
// (logged). The name is the part after the last '/'; an empty name, "." and
// ".." are refused.
Token sfImportFile(const strBlock& path);

// ---- moving and album contents -------------------------------------------------------------------

// The question when a moved object's name is taken in the target: the path
// that exists and whether " Apply to All" is offered (more than one token
// moves). "Append" is never offered.
struct sfFileExistsRequest {
  const strBlock* path;
  bool applyToAll;
};
struct sfUiHooks {
  // The "File Exists" dialog: a choice code (fileExists* of
  // database/dbMove.h: 3 cancel, 4 replace, 5 rename, 6 skip, 8 to 10 the
  // Apply-to-All forms). Default: uiServices::dialog(uiDlgFileExists), any
  // answer that is no such code (a headless one) read as Skip.
  uint16_t (*fileExists)(const sfFileExistsRequest& request);
  static constexpr auto members() { return std::tuple{&sfUiHooks::fileExists}; }
};
const sfUiHooks& sfUi();
void sfSetUiHooks(const sfUiHooks* t);

// Gives the record the group (kinds 6, 8: the parent; 7, 9: the group);
// nothing moves on disk. 0; stNotFound when the record is missing.
statusCode sfSetParentGroup(const Token& t, uint32_t groupId);
// Moves a group, album or smart folder into the target group, folder or file
// with it. answer carries the "File Exists" choice from token to token of a
// batch (an Apply-to-All choice is used without asking; a Cancel with
// applyToAll refuses at once). 0; -1 when refused, skipped or cancelled;
// the move's status. A renamed object takes its new name only once the move
// succeeded.
statusCode sfMoveToken(const Token& t, const Token& target, bool applyToAll, uint16_t* answer);
// Moves the token or every token of the list (reduced in place to those
// that moved) into the target; copy only changes the log's wording. 0 when
// the list still holds a token; else the last move's status; 13 for a list
// without tokens.
statusCode sfMoveTokens(const Token& t, DA* list, const Token& target, bool copy);
// Appends the item (normalised; kind 3 only, else -1) to the album, without
// looking for a double, and marks the album changed: the append's status.
// An album whose file exists but gives no list is refused with the load
// status (stInvalid for a file whose root never ends) and left as it is; a
// missing or empty file is an empty album.
statusCode sfAlbumAddItem(const Token& album, const Token& item);
// Appends every item of the list that is not in the album yet: the status
// of the last token handled; 0 when the album is missing or no list is
// given; the load status as with sfAlbumAddItem.
statusCode sfAlbumAddTokens(const Token& album, const DA* list);
// The first index of the item in the album's list (not loaded for this); -1.
int64_t sfAlbumItemIndex(const Token& album, const Token& item);
// Removes one entry of the item and marks the album changed: 0; -1 when the
// item is not in the album, the token no item or the album missing; the
// load status as with sfAlbumAddItem.
statusCode sfAlbumRemoveToken(const Token& album, const Token& item);

// Registers the collection members of the token engine's table.
void sfInstallTokenHooks();

// ---- for tests ----------------------------------------------------------------------------------

uint64_t sfCount(uint16_t kind);  // records of kind 6/8 (groups), 7, 9
