// The tables of the collection store behind smartFolders.h: the three
// record tables, the run-long id counters and the store's lock. For the
// store's own modules; everyone else goes through smartFolders.h.
//
// Every record is reached under the store's lock (storeLock, re-entrant);
// the pointers the look-ups give are good while it is held, since an append
// may move a table's records and a removal moves the ones after it.
#pragma once
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

#include "collections/smartFolders.h"

namespace sfStore {

std::recursive_mutex& storeMutex();

class storeLock {
 public:
  storeLock() : lock_(storeMutex()) {}
  std::unique_lock<std::recursive_mutex>& held() { return lock_; }

 private:
  std::unique_lock<std::recursive_mutex> lock_;
};

// Waits up to 500 ms for a query load to end, the lock released meanwhile.
void waitForLoad(storeLock& lock);
// Wakes the waiters (the lock held).
void loadEnded();

// Makes the tables that do not exist yet (room for 12, their own mutex).
void makeTables();
// Frees every record and the tables.
void freeTables();
void setInitialised(bool on);
// Appends the fixed groups 0, 1 and 2.
void addFixedGroups();

// The records by id (the lock held); null when missing.
sfSmartFolderInfo* smartFolder(uint32_t id);
sfAlbumInfo* albumRecord(uint32_t id);
sfGroupInfo* groupRecord(uint32_t id);

// Appends a record with the next id, which it returns (the record's id is
// set); the record takes over the strings and lists. -1 when the append
// failed (what the record held is freed).
uint32_t addSmartFolder(sfSmartFolderInfo* r);
uint32_t addAlbum(sfAlbumInfo* r);
uint32_t addGroup(sfGroupInfo* r);

// The ids of the smart folders, in table order.
std::vector<uint32_t> smartFolderIds();
// Calls back for every record in table order (the lock held).
void forEachAlbum(const std::function<void(sfAlbumInfo*)>& f);
void forEachSmartFolder(const std::function<void(sfSmartFolderInfo*)>& f);
void forEachGroup(const std::function<void(sfGroupInfo*)>& f);

statusCode dropRecord(const Token& t);

// The store's records by the kind of their tokens: groups (kinds 6 and 8),
// albums (7) and smart folders (9). Each member runs under the store lock.
struct recordKind {
  uint16_t kind;
  const char* logWord;   // the word of the move's log line
  uint32_t firstOwnId;   // the lowest id of a record of its own (smart folders 0 to 2 are the find's)
  // The record's group field (a group's parent group, an album's or smart
  // folder's group); null when the record is missing.
  uint32_t* (*groupField)(const Token& t);
  statusCode (*drop)(const Token& t);  // frees and removes the record: 0; stNotFound
  uint64_t (*count)();                 // the records of the family
  strBlock (*text)(const Token& t, uint32_t fieldId);                           // smartFoldersTokens.cpp
  statusCode (*rename)(const Token& t, uint32_t fieldId, const strBlock& text);  // smartFoldersEdit.cpp
};
// The entry of a collection kind; null for any other kind.
const recordKind* recordKindOf(uint16_t kind);

strBlock groupText(const Token& t, uint32_t fieldId);
strBlock albumText(const Token& t, uint32_t fieldId);
strBlock smartFolderText(const Token& t, uint32_t fieldId);
statusCode renameGroupRecord(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode renameAlbumRecord(const Token& t, uint32_t fieldId, const strBlock& text);
statusCode renameSmartFolderRecord(const Token& t, uint32_t fieldId, const strBlock& text);

// ---- paths of the editing and moving modules ----------------------------------------------------

// The path without its trailing '/' (a folder's path keeps a lone "/").
std::u16string withoutSlash(std::u16string path);
// The last part of the path, and the folder before it (with its '/').
std::u16string lastPart(const std::u16string& path);
std::u16string folderOf(const std::u16string& path);
// The name without its extension (feCutExtension).
std::u16string cutExtension(std::u16string name);
// sfTokenPath as text.
std::u16string pathOf(const Token& t);
bool pathIsThere(const std::u16string& path);
// The group token of a group id, kind and parent from its record.
Token groupTokenOf(uint32_t groupId);
// Moves a file or folder (never over an existing one): the file layer's status.
statusCode moveOnDisk(const std::u16string& from, const std::u16string& to);
// App event 32769 or 32770 with a copy of the token.
void sendEvent(uint32_t event, const Token& t);

}  // namespace sfStore
