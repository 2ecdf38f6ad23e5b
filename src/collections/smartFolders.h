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
// App events 32773 and 32774 with a catalog token: every loaded album that
// points into the catalog is written (32774, when changed) and reloaded,
// and 32780 is posted for it. 0.
int64_t sfOnCatalogEvent(uint32_t event, const Token& t);

// ---- the default smart folders --------------------------------------------------------------------

// Called by sfInit when the local storage was new; the default smart
// folders register their maker here. Default: nothing.
void sfSetDefaultSmartFoldersEntry(void (*create)());
void sfCreateDefaultSmartFolders();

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

  static constexpr auto members() {
    return std::tuple{&sfQueryHooks::readFile, &sfQueryHooks::writeFile, &sfQueryHooks::freeQuery,
                      &sfQueryHooks::copyQuery};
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

// Registers the collection members of the token engine's table.
void sfInstallTokenHooks();

// ---- for tests ----------------------------------------------------------------------------------

uint64_t sfCount(uint16_t kind);  // records of kind 6/8 (groups), 7, 9
