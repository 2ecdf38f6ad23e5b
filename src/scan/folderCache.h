// The folder path cache: the folder items of one flat listing of paths (the
// members of an archive, the items of an imported list) by their paths, so
// that each entry goes below the right folder item of the catalog a scan is
// building and every folder item is made once, the first time a path names
// it.
//
// A context belongs to one listing on one thread. It keeps each folder it
// knows as an entry (folder item id, type 1, the path's UTF-8 bytes) of its
// own store, in the order the folders were made, and beside it an index by
// the exact path bytes: a look-up is one probe, and paths are compared byte
// for byte (case and digits count as they stand).
//
// Paths are UTF-8 with the listing's separator. Before a look-up or a make,
// fcFolderForPath drops leading, repeated and trailing separators, so "a//b",
// "a/b/" and "/a/b" all name the folder b inside a. A chain deeper than
// fcMaxDepth levels ends at its fcMaxDepth-th folder (logged once per
// context): whatever lies deeper goes into that folder.
//
// Folder items made here: size 0, flags = the caller's flags | 0x90000000
// (folder, inside an archive), the type word counting the direct children
// (every folder made raises its parent's), creator 0, created 0, modified =
// the date given for the path's own folder and 0 for those made above it;
// the name goes into the scan's item data as entry type 1. Each raises the
// scan's folder and item counts.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>

#include "core/conversion.h"
#include "core/memoryEngine.h"
#include "core/status.h"

struct ScanRecord;

constexpr uint32_t fcEntryType = 1;      // the entries of the store: a folder path
constexpr uint64_t fcStoreBytes = 4096;  // the store's first capacity
constexpr uint32_t fcMaxDepth = 1024;    // folder levels made for one path
constexpr uint32_t fcFolderFlags = 0x90000000u;
constexpr uint32_t fcNotFound = 0xFFFFFFFFu;

// The index hashes and compares views, so that a look-up copies nothing.
struct fcPathHash {
  using is_transparent = void;
  size_t operator()(std::string_view s) const noexcept { return std::hash<std::string_view>{}(s); }
};

struct fcContext {
  uint32_t rootId = 0;    // the item that takes the top-level entries
  char separator = '/';   // '/' (zip, tar) or '\\' (RAR, 7-Zip)
  FDA cache{};            // (folder id, fcEntryType, path) in the order made
  std::unordered_map<std::string, uint32_t, fcPathHash, std::equal_to<>> index;  // path bytes -> folder id
  bool depthLogged = false;
};

// Sets up an empty context (a store of fcStoreBytes with its own lock):
// 0, or the store's status.
statusCode fcInit(fcContext* c, uint32_t rootId, char separator);
// Frees the store and the index; the folder items made stay in the scan.
void fcFree(fcContext* c);

// The id cached for exactly this path, or -1.
int64_t fcLookup(const fcContext& c, std::string_view path);
// Caches the path (as given) under the id; a path cached already keeps its
// first id. The store's status (a failure leaves the path uncached).
statusCode fcRemember(fcContext* c, std::string_view path, uint32_t id);

// The folder one level above an imported path (the path as given, not
// tidied). *id starts as the root id. An empty path: -1. The separator
// alone: 0 (the root). A cached path: 0 with its id. Otherwise by the last
// separator: none, *id = 0 and -1; at the start, the root and 0; further on,
// *id = the id of the text before it (fcNotFound when that is not cached)
// and 0.
statusCode fcFolderIdForPath(const fcContext& c, std::string_view path, uint32_t* id);

// Finds or makes the folder item of the path and every folder item above it
// in the scan's new catalog: 0 with its id in *id (the root for a path that
// tidies to nothing). flags and date go into the item made for the path
// itself; items made above it get the same flags and date 0. A failure to
// store a name or a record ends the chain with that status; the folders made
// above stay.
statusCode fcFolderForPath(ScanRecord* r, fcContext* c, std::string_view path, uint32_t* id, uint32_t flags,
                           rwTime date);

// Makes one folder item named name below parentId and caches it under path:
// 0 with its id in *id, or the status of the failed name or record store
// (nothing is left of the item then).
statusCode fcNewFolderItem(ScanRecord* r, fcContext* c, std::string_view path, std::string_view name,
                           uint32_t parentId, uint32_t* id, uint32_t flags, rwTime date, rwTime created);

// The path without leading, repeated or trailing separators.
std::string fcTidyPath(std::string_view path, char separator);
